// 灵感与创意: a detail-page set of up to 20 screens whose light, people and mood follow the
// seller's style photos.
import { Tag } from 'antd';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { leavePage } from '../../services/tasks/pageTasks';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { getModels, getPublicTaskTypeConfigs } from '../../services/cloud/serviceConfigs';
import { defaultAdvancedOptions, type AdvancedOptions } from '../../kits/generation/advancedOptions';
import { toast } from '../../kits/generation/toast';
import { CLEARED_ANALYSIS, SetPageView, failureText, reportAnalysisFailure, setColumnProps, supplementOf, switchFontForCategory } from '../../kits/generation/sets';
import { useSetCosts, useSetLoader, useSetPage, type SetPageLook, type SetPageSetup } from '../../kits/generation/sets';
import { InputColumn } from './components/InputColumn';
import { readInspirationAnswer, runInspirationAnalysis, analysisSubmission } from './analysis';
import { applyBriefEdit, formatInspirationBrief, parseInspirationAnalysisText } from './analysis/analysisText';
import type { InspirationBrief } from './analysis/inspirationAnalysis';
import { resolveCast, screenCast, screenSubmission } from './generation';
import { INSPIRATION_HELP } from './help';
import { useInspirationRuns } from './runs';
import { useInspirationWorks } from './works';
import { DEFAULT_TICKS, GALLERY_DIR, INSPIRATION_FOLDER, INSPIRATION_STORE, MAX_IMAGES, PAGE_SCOPE, PARAMS_KEY, POLL_PAGE, STAGING_PAGE_KEY } from './state';
import { SUPER_GALLERY_DIR, TASK_TYPE, clearSessionKeys, presetOf, refreshParams, saveParams } from './state';
import type { InspirationParams, InspirationPresetId, InspirationSession, InspirationSlot } from './state';

const LOCAL_CACHE_KEYS = ['taskTypeConfigs', 'modelConfigs', 'cache_taskTypeConfigs', 'cache_modelConfigs', 'qz_cache_taskTypeConfigs', 'qz_cache_modelConfigs'];

const SETUP: SetPageSetup<InspirationBrief, InspirationParams, InspirationSession, InspirationSlot> = {
  store: INSPIRATION_STORE,
  folder: INSPIRATION_FOLDER,
  historyFolders: [GALLERY_DIR, SUPER_GALLERY_DIR],
  stagingKey: STAGING_PAGE_KEY,
  maxImages: MAX_IMAGES,
  pollPage: POLL_PAGE,
  promptBox: {
    format: formatInspirationBrief,
    editBrief: applyBriefEdit,
    readAnalysis: (text, s, p) => parseInspirationAnalysisText(text, s.structuredData, s.styleDNA, presetOf(p.structurePresetId).items),
    briefsNeedAnalysis: true,
  },
  models: { analysisTaskType: 'detail_page_analyze', drawingTaskType: TASK_TYPE, rememberDrawing: true },
  warnWhenFull: true,
};

const LOOK: SetPageLook = {
  title: '灵感与创意',
  refreshText: '刷新页面（F5）',
  resultsTitle: '详情页方案',
  helpText: INSPIRATION_HELP,
  helpWidth: 600,
  metadataWidth: 700,
  testId: 'detail-inspiration-page',
  minHeight: '150vh',
  gridTestId: 'insp-results',
  gridColumns: 'repeat(4, 1fr)',
};

/** The cards take the set's ratio. */
const cardRatio = (aspectRatio: string) => {
  const [w, h] = aspectRatio.split(':').map(Number);
  return w > 0 && h > 0 ? `${w} / ${h}` : '1 / 1';
};

export function EcommerceDetailInspiration() {
  const page = useSetPage(SETUP);
  const { state, view, box } = page;
  const { params, setParams, session, sessionRef, paramsRef, patchSession } = state;
  const { languageModel, drawingModel } = page.models;
  const [advancedOptions, setAdvancedOptions] = useState<AdvancedOptions>(() => defaultAdvancedOptions());
  const [analysisError, setAnalysisError] = useState('');
  const preset = presetOf(params.structurePresetId);
  const costs = useSetCosts(
    useMemo(() => ({ ...analysisSubmission({ productImages: [], styleImages: [], promptText: '', preset, model: languageModel }), prompt: '', extra: {} }), [languageModel, preset]),
    params.enabledStructures,
    (ctx) => screenSubmission(ctx, page.runParams, drawingModel, [], ''),
  );

  // people: recomputed from the box while no analysis exists
  useEffect(() => {
    const s = sessionRef.current;
    if (s.analysisResult) return;
    if (!supplementOf(s.prompt) && !(s.styleDNA?.people ?? []).length) return;
    const { dna, cast } = screenCast(params, s, 'scene1');
    patchSession({ modelDna: dna, modelCast: cast });
  }, [session.prompt, session.styleDNA, params.outputLanguage, params.styleImageMode, patchSession]); // eslint-disable-line react-hooks/exhaustive-deps

  // ---------------------------------------------------------------- analysis
  const analyseNow = async () => {
    const s = sessionRef.current;
    if (s.productImages.length === 0) return setAnalysisError('没有添加商品图');
    box.cancel();
    const boxText = paramsRef.current.activeStructurePromptKey && s.analysisResult ? s.prompt : box.promptText;
    if (looksLikeStructuredAnalysis(boxText)) toast('info', '已忽略非用户提示词或长度超1000字的内容');
    setAnalysisError('');
    try {
      const p = paramsRef.current;
      const { taskId, answer } = await runInspirationAnalysis({ productImages: s.productImages, styleImages: s.styleImages, promptText: boxText, preset, model: languageModel });
      const read = readInspirationAnswer(answer, preset, p.enabledStructures, taskId);
      const category = read.facts?.category ?? s.structuredData?.category ?? '';
      const { dna, cast } = resolveCast({ supplement: supplementOf(boxText), style: read.style, outputLanguage: p.outputLanguage, category, pageId: 'scene1' });
      const nextPrompt = read.promptText ?? boxText;
      patchSession({ analysisResult: answer, structuredData: read.facts, directionData: read.briefs, styleDNA: read.style, modelDna: dna, modelCast: cast, prompt: nextPrompt });
      setParams({ activeStructurePromptKey: read.activeKey });
      box.setPromptText(read.activeKey && read.briefs?.[read.activeKey] ? formatInspirationBrief(read.briefs[read.activeKey]) : nextPrompt);
      if (read.facts && read.briefs) switchFontForCategory(read.facts.category, (fontStrategy) => setParams({ fontStrategy }));
      for (const n of read.notices) toast(n.kind, n.text);
    } catch (e) {
      reportAnalysisFailure(e, () => view.setPointsDialog(true), setAnalysisError);
    }
  };
  // the model DNA follows the output language
  const firstLanguage = useRef(true);
  useEffect(() => {
    if (firstLanguage.current) {
      firstLanguage.current = false;
      return;
    }
    patchSession({ modelDna: screenCast(params, sessionRef.current, 'scene1').dna });
  }, [params.outputLanguage]); // eslint-disable-line react-hooks/exhaustive-deps

  const clearAnalysis = () => {
    patchSession(CLEARED_ANALYSIS);
    setParams({ activeStructurePromptKey: '' });
    box.setPromptText('');
    setAnalysisError('');
    page.setLastError('');
  };

  // ---------------------------------------------------------------- runs, saving, loading
  const inspirationRuns = useInspirationRuns({ page, advancedOptions });
  const works = useInspirationWorks(page);
  const loadSet = useSetLoader({ rootPath: page.rootPath, view, linkTitle: '灵感', show: (taskGroupId, tasks, photos) => (patchSession({ taskGroupId, tasks, ...photos }), state.persist()) });
  // ---------------------------------------------------------------- resets
  const clearResults = () => {
    view.run.current++;
    patchSession({ tasks: [], taskGroupId: '' });
    view.setPreview(null);
    view.resetUrls();
    clearSessionKeys();
    saveParams(paramsRef.current);
  };
  // Both resets leave the page's stored state to `resetPage`: no timed save or queued update
  // brings the old state back.
  const clearPage = (next: InspirationParams) => {
    // The screens still drawing are saved all the same, never shown here again.
    leavePage(sessionRef.current.tasks.map((t) => t.taskId));
    page.startOver();
    state.setParamsState(next);
    view.setPreview(null);
    setAnalysisError('');
    page.setLastError('');
    resetPage(PAGE_SCOPE, { [PARAMS_KEY]: next });
  };
  const clearAll = () => clearPage({ ...paramsRef.current, styleImageMode: 'reference', activeStructurePromptKey: '' });
  const refreshPage = async () => {
    clearPage(refreshParams());
    view.setEditing(null);
    view.setMetaSlot(null);
    view.setInpaintSlot(null);
    view.history.close();
    view.setLoadedFolder(GALLERY_DIR);
    setAdvancedOptions(defaultAdvancedOptions());
    for (const k of LOCAL_CACHE_KEYS) localStorage.removeItem(k);
    try {
      const [types, models] = await Promise.all([getPublicTaskTypeConfigs(), getModels()]);
      useStore.getState().setTaskTypeConfigs(types);
      useStore.getState().setModelConfigs(models);
      toast('success', '页面已刷新');
    } catch (e) {
      toast('error', failureText(e, '刷新配置失败'));
    }
  };
  const onPresetChange = (id: InspirationPresetId) => {
    const keys = presetOf(id).items.map((i) => i.key);
    const kept = paramsRef.current.enabledStructures.filter((k) => keys.includes(k));
    setParams({ structurePresetId: id, enabledStructures: kept.length ? kept : [...DEFAULT_TICKS] });
    toast('info', id === 'classic' ? '已切换为经典版详情结构' : '已切换为专业版详情结构，建议重新分析以获得更准确的20方向消费信息');
  };

  const onAnalyze = () => void page.runs.analyse.run(analyseNow);
  const column = setColumnProps(page, costs, { hasAnalysis: !!session.analysisResult, onAnalyze, onClearAnalysis: clearAnalysis, onGenerate: () => void inspirationRuns.generate(), onClearAll: clearAll });
  const actions = { ...inspirationRuns, ...works, loadSet, onRefresh: () => void refreshPage(), onClear: clearResults, inpaintRefusal: (slot: InspirationSlot) => (view.urlOf(slot, slot.currentVersion) ? '' : '没有可用的图片') };

  return (
    <SetPageView
      page={page}
      look={{ ...LOOK, cardRatio: cardRatio(params.aspectRatio) }}
      regenerateCost={costs.regenerateCost}
      actions={actions}
      column={
        <InputColumn
          {...column}
          canGenerate={session.productImages.length > 0 && !!session.analysisResult}
          onActiveScreen={box.onActive}
          analysisError={analysisError}
          onPresetChange={onPresetChange}
          advancedOptions={advancedOptions}
          onAdvancedOptions={setAdvancedOptions}
        />
      }
      summary={(counts) => (
        <>
          <Tag>{session.tasks.length} 张</Tag>
          <Tag color="processing">{counts.running} 进行中</Tag>
          <Tag color="success">✓{counts.success}</Tag>
          <Tag color="error">✗{counts.failed}</Tag>
        </>
      )}
    />
  );
}

export default EcommerceDetailInspiration;
