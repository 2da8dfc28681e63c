// 主图海报: a matched set of up to eight main images or outdoor posters for one product.
import { useMemo } from 'react';
import { clearPagePersistence, resetPage } from '../../shell/pageMemory';
import type { DirectionBrief } from '../../services/analysis/structuredAnalysis';
import { coreKeys, getStructurePreset } from '../../presets/poster';
import { formatDirectionBrief, parseAnalysisText } from '../../kits/prompts/poster/analysisText';
import { toast } from '../../kits/generation/toast';
import { CLEARED_ANALYSIS, SetPageView, currentVersionOf, reportAnalysisFailure, setColumnProps, supplementOf, switchFontForCategory } from '../../kits/generation/sets';
import { useSetCosts, useSetLoader, useSetPage, type SetPageLook, type SetPageSetup } from '../../kits/generation/sets';
import { ParamColumn } from './components/ParamColumn';
import { applyDirectionEdit, readAnalysisAnswer, runPosterAnalysis } from './analysis';
import { posterSubmission, resolveCast } from './generation';
import { POSTER_HELP } from './help';
import { usePosterRuns } from './runs';
import { usePosterWorks } from './works';
import { GALLERY_DIR, MAX_IMAGES, PAGE_SCOPE, PARAMS_KEY, POLL_PAGE, POSTER_FOLDER, POSTER_STORE, STAGING_PAGE_KEY, defaultParams } from './state';
import type { PosterParams, PosterSession, PosterSlot } from './state';

const SETUP: SetPageSetup<DirectionBrief, PosterParams, PosterSession, PosterSlot> = {
  store: POSTER_STORE,
  folder: POSTER_FOLDER,
  historyFolders: [GALLERY_DIR, 'xiangqingye-chaoneng'],
  stagingKey: STAGING_PAGE_KEY,
  maxImages: MAX_IMAGES,
  pollPage: POLL_PAGE,
  promptBox: {
    format: formatDirectionBrief,
    editBrief: applyDirectionEdit,
    readAnalysis: (text, s, p) => {
      const parsed = parseAnalysisText(text, s.structuredData, s.styleDNA, getStructurePreset(p.structurePresetId).items);
      return parsed && { product: parsed.product, styleDNA: parsed.style, directions: parsed.directions };
    },
  },
};

const LOOK: SetPageLook = {
  title: '主图海报',
  refreshText: '刷新重置',
  resultsTitle: '主图海报方案',
  helpText: POSTER_HELP,
  testId: 'main-poster-page',
  gridTestId: 'poster-results',
  gridColumns: 'repeat(auto-fill, minmax(200px, 1fr))',
  fileMetadata: true,
};

/** A picture can be inpainted once it is saved in the shop. */
const inpaintRefusal = (url: string, slot: PosterSlot) => (url && currentVersionOf(slot)?.localPath ? '' : '当前图片尚未完成本地保存，无法局部重绘');

export function EcommerceMainPoster() {
  const page = useSetPage(SETUP);
  const { state, view, box } = page;
  const { params, setParams, session, patchSession } = state;
  const { languageModel, drawingModel } = page.models;
  const preset = getStructurePreset(params.structurePresetId);
  const costs = useSetCosts(
    useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]),
    params.enabledStructures.length ? params.enabledStructures : [''],
    (ctx) => posterSubmission(ctx, page.runParams, drawingModel, []),
  );

  // ---------------------------------------------------------------- analysis
  const analyse = async () => {
    const s = state.sessionRef.current;
    if (s.productImages.length === 0) return toast('error', '没有添加商品图');
    page.setLastError('');
    const { outputLanguage, styleImageMode: styleMode } = params;
    try {
      const answer = await runPosterAnalysis({ productImages: s.productImages, styleImages: s.styleImages, supplement: box.promptText, preset, styleMode, model: languageModel, outputLanguage });
      const read = readAnalysisAnswer(answer, preset);
      const category = read.facts?.category ?? '';
      const { dna, cast } = resolveCast({ supplement: supplementOf(box.promptText), style: read.style, outputLanguage, targetRegion: params.creativeControls.targetRegion, category, pageId: 'selling_detail' });
      patchSession({ analysisResult: answer, structuredData: read.facts, directionData: read.briefs, styleDNA: read.style, modelDna: dna, modelCast: cast, prompt: read.promptText });
      box.setPromptText(read.promptText);
      setParams({ activeStructurePromptKey: '' });
      const styleNote = read.style ? '，已提取风格DNA' : '';
      if (!read.facts) return toast('success', '灵感分析完成' + styleNote);
      if (read.incomplete) toast('warning', '分析结果可能不完整，建议重新分析');
      switchFontForCategory(category, (fontStrategy) => setParams({ fontStrategy }));
      const hasBriefs = !!read.briefs && Object.keys(read.briefs).length > 0;
      toast('success', '灵感分析完成' + styleNote + (hasBriefs ? '，已生成方向消费信息' : '，已结构化'));
    } catch (e) {
      reportAnalysisFailure(e, () => view.setPointsDialog(true), page.setLastError);
    }
  };
  const clearAnalysis = () => {
    patchSession(CLEARED_ANALYSIS);
    box.setPromptText('');
    page.setLastError('');
  };

  // ---------------------------------------------------------------- runs, saving, loading
  const posterRuns = usePosterRuns(page);
  const works = usePosterWorks(page);
  const loadSet = useSetLoader({ rootPath: page.rootPath, view, show: (taskGroupId, tasks, photos) => patchSession({ taskGroupId, tasks, ...photos }) });

  // ---------------------------------------------------------------- resets
  const clearAll = () => {
    page.startOver();
    setParams({ creativeControls: defaultParams().creativeControls, styleImageMode: 'reference', activeStructurePromptKey: '' });
    resetPage(PAGE_SCOPE);
  };
  const refreshPage = () => {
    clearAll();
    const d = defaultParams();
    state.setParamsState(d);
    resetPage(PAGE_SCOPE, { [PARAMS_KEY]: d });
    toast('success', '页面已重置');
  };
  const clearResults = () => {
    view.run.current++;
    patchSession({ tasks: [], taskGroupId: '' });
    clearPagePersistence({ ...PAGE_SCOPE, global: false });
  };
  const onPresetChange = (id: 'classic' | 'control') => {
    const next = getStructurePreset(id);
    setParams({ structurePresetId: id, enabledStructures: coreKeys(next), activeStructurePromptKey: '' });
    toast('info', '已切换为' + next.label + '，默认选择核心三张；扩展项可手动勾选，如已分析建议重新分析');
  };

  const hasAnalysis = !!session.analysisResult || !!session.structuredData;
  const onAnalyze = () => void page.runs.analyse.run(analyse);
  const column = setColumnProps(page, costs, { hasAnalysis, onAnalyze, onClearAnalysis: clearAnalysis, onGenerate: () => void posterRuns.generate(), onClearAll: clearAll });
  const actions = { ...posterRuns, ...works, loadSet, onRefresh: refreshPage, onClear: clearResults, inpaintRefusal: (slot: PosterSlot) => inpaintRefusal(view.urlOf(slot, slot.currentVersion), slot) };

  return (
    <SetPageView
      page={page}
      look={LOOK}
      regenerateCost={costs.regenerateCost}
      actions={actions}
      column={<ParamColumn {...column} onActiveDirection={box.onActive} onPresetChange={onPresetChange} category={session.structuredData?.category ?? ''} cast={session.modelCast} />}
      summary={(counts) => (
        <>
          <span>{counts.running} 进行中</span>
          <span style={{ color: '#52c41a' }}>✓{counts.success}</span>
          <span style={{ color: '#ff4d4f' }}>✗{counts.failed}</span>
        </>
      )}
    />
  );
}

export default EcommerceMainPoster;
