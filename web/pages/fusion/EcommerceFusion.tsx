// 智能融图: product photos placed into a scene (a reused background, a reference's style or an
// invented scene). One analysis pre-fills twelve fusion parameters; one drawing per slot, every
// result saved into the gallery and recorded in the run's image set.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { App as AntApp, Button, Input, Segmented, Select, Space, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { consumeNavReload, resetPage, writePageJson } from '../../shell/pageMemory';
import { FUSION_ANALYSIS_SYSTEM_PROMPT, FUSION_CONTROL_KEYS, FUSION_MODE_DEFAULTS, FUSION_SCENE_THEMES, buildImageOrderProtocol, type FusionControls, type FusionMode } from '../../presets/fusion';
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptList } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import { submitTask } from '../../services/tasks/submitTask';
import { submitAll } from '../../services/tasks/submitAll';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { leavePage, saveLeftTasks } from '../../services/tasks/pageTasks';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import { sameRound, startOver } from '../generation/resetRounds';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { ModelSelect } from '../../services/models/ModelSelect';
import { ActionArea, PINNED_PANE, runCountsText } from '../generation/ActionArea';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import { ImageGrid } from '../generation/ImageGrid';
import { HelpDialog } from '../generation/HelpDialog';
import { GalleryBrowser } from '../generation/gallerySlot';
import { useOneRun } from '../generation/useOneRun';
import { readFusionAnswer, proseOfAnswer } from './analysisReader';
import { upsertFusionSetManifest } from './fusionSetManifest';
import { SECTIONS, sectionText, writeSectionBack } from './sections';
import {
  FALLBACK_SAVE_ROOT,
  FUSION_PAGE,
  FUSION_GALLERY_DIR,
  FUSION_MODES,
  FUSION_STAGING_KEY,
  MAX_BACKGROUNDS,
  MAX_PRODUCTS,
  QUANTITY_OPTIONS,
  PAGE_SCOPE,
  SESSION_KEYS,
  clearStoredPage,
  defaultWork,
  modeLabel,
  readStoredPage,
  takeOverLegacyMemory,
  withFusionTaskType,
  DEFAULT_PARAMS,
  type FusionParams,
  type FusionSection,
  type FusionSlot,
  type FusionWork,
} from './fusionState';
import {
  analysisSupplement,
  analysisTextFor,
  fusionHistory,
  fusionImages,
  fusionPromptOf,
  fusionSubmission,
  fusionTaskOf,
  newFusionGroupId,
  planSlots,
  resultImageOf,
  saveFusionImage,
  saveFusionResult,
  saveLeftFusionTask,
  savedSlotEntry,
  setRecord,
  setTitleFor,
  slotCount,
  slotsOfManifest,
  type FusionInputs,
  type HistoryRow,
} from './fusionRun';
import { FusionControlsPanel } from './components/FusionControlsPanel';
import { FusionSlotCards } from './components/FusionSlotCards';
import { FusionHistoryDialog } from './components/FusionHistoryDialog';
import { FUSION_HELP } from './help';

// The running analysis outlives the page (leaving and coming back rebinds it).
let pendingAnalysis: RunningTaskId | null = null;

interface RunContext {
  groupId: string;
  title: string;
  record: Record<string, unknown>;
  saveRoot: string;
}

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || (typeof e === 'string' && e) || fallback;
const seqOf = (positionId: string) => Number(positionId.replace(/^\D+_?/, '')) || 0;

function startPage() {
  if (consumeNavReload()) {
    // The slots go, the tasks they were waiting for are still saved.
    leavePage(openTaskIds(useStore.getState().productFusionState.tasks as FusionSlot[]));
    useStore.getState().clearProductFusionTasks();
    clearStoredPage();
  }
  return readStoredPage();
}

export function EcommerceFusion() {
  const { message } = AntApp.useApp();
  const initial = useMemo(startPage, []);
  const [products, setProductsState] = useState<string[]>(initial.products);
  const [backgrounds, setBackgroundsState] = useState<string[]>(initial.backgrounds);
  const [params, setParamsState] = useState<FusionParams>(initial.params);
  const [work, setWork] = useState<FusionWork>(initial.work);
  const [error, setError] = useState('');
  const [analyzing, setAnalyzing] = useState(pendingAnalysis !== null);
  const [historyRows, setHistoryRows] = useState<HistoryRow[] | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [sectionDraft, setSectionDraft] = useState<string | null>(null);
  const slots = useStore((s) => s.productFusionState.tasks as FusionSlot[]);
  const setSlots = useStore((s) => s.setProductFusionTasks);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');
  const runs = useRef(new Map<string, RunContext>());
  const analyseRun = useOneRun('fusion', 'analyse');
  const generateRun = useOneRun('fusion', 'generate');
  const regenerateRun = useOneRun('fusion', 'regenerate');
  const workRef = useRef(work);
  workRef.current = work;
  const slotsRef = useRef(slots);
  slotsRef.current = slots;

  // --- page storage ----------------------------------------------------------------------
  type ListUpdate = string[] | ((cur: string[]) => string[]);
  // Updates run on the current list: two pictures taken in quick succession both stay.
  const listSetter = (set: typeof setProductsState, key: string) => (update: ListUpdate) =>
    set((cur) => {
      const next = typeof update === 'function' ? update(cur) : update;
      writePageJson(key, keptList(next));
      return next;
    });
  const setProducts = listSetter(setProductsState, SESSION_KEYS.products);
  const setBackgrounds = listSetter(setBackgroundsState, SESSION_KEYS.backgrounds);
  const setParams = (patch: Partial<FusionParams>) =>
    setParamsState((cur) => {
      const next = { ...cur, ...patch };
      writePageJson(SESSION_KEYS.params, next);
      return next;
    });
  const persistWork = useCallback(() => {
    writePageJson(SESSION_KEYS.tasks, { productImages: keptList(products), backgroundImages: keptList(backgrounds), ...workRef.current, mode: params.mode });
  }, [products, backgrounds, params.mode]);
  useEffect(() => {
    const t = setTimeout(persistWork, 2000);
    return () => clearTimeout(t);
  }, [work, persistWork]);
  useEffect(persistWork, [slots]); // eslint-disable-line react-hooks/exhaustive-deps

  // --- start-up: stored pictures shown again, old memory, the estimate's task type ----------
  useShownListAgain(initial.products, rootPath, setProductsState);
  useShownListAgain(initial.backgrounds, rootPath, setBackgroundsState);
  useEffect(() => {
    const legacy = takeOverLegacyMemory(initial);
    if (legacy) {
      if (legacy.prompt) setWork((w) => ({ ...w, prompt: legacy.prompt! }));
      if (legacy.quantity && QUANTITY_OPTIONS.some((q) => q.value === legacy.quantity)) setParams({ quantity: legacy.quantity });
      message.info(legacy.notice);
    }
    const list = withFusionTaskType(useStore.getState().taskTypeConfigs);
    if (list) {
      useStore.getState().setTaskTypeConfigs(list);
      console.log('[融入背景] 已注入缺失的任务类型到 store');
    }
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  // --- models and sizes --------------------------------------------------------------------
  const analysisOptions = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingOptions = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    setLanguageModel((cur) => chooseAnalysisModel(cur, analysisOptions, selectedLanguageModel));
    setDrawingModel((cur) => (cur && drawingOptions.some((o) => o.value === cur) ? cur : chooseDrawingModel('', drawingOptions, selectedDrawingModel)));
  }, [analysisOptions, drawingOptions, selectedLanguageModel, selectedDrawingModel]);
  const sizes = useModelSizeOptions(drawingModel || undefined);
  useEffect(() => {
    if (sizes.forcedResolution && params.resolution !== sizes.forcedResolution) setParams({ resolution: sizes.forcedResolution });
  }, [sizes.forcedResolution]); // eslint-disable-line react-hooks/exhaustive-deps

  const inputs = (): FusionInputs => ({
    params,
    products,
    backgrounds,
    controls: work.fusionControls,
    analysisText: analysisTextFor(work.prompt, work.analysisResult),
    drawingModel,
  });

  // --- estimates: the submissions the clicks make ------------------------------------------
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024 }), [languageModel]));
  const count = slotCount(params.mode, backgrounds.length, params.quantity);
  const priced = useMemo(
    () => Array.from({ length: Math.max(count, 0) }, (_, i) => fusionSubmission({ ...inputs(), analysisText: '' }, { positionId: `${params.mode}_${i + 1}`, positionLabel: '' }, '')),
    [count, params, drawingModel, products.length, backgrounds.length], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const generationCost = useSubmissionCost(priced);

  // --- image intake ------------------------------------------------------------------------
  const toPersistable = async (file: File) => {
    const dataUrl = await fileToPngDataUrl(file);
    return normalizeToPersistableUrl(dataUrl, file, useStore.getState().currentProject?.rootPath ?? '', FUSION_STAGING_KEY);
  };
  const intake = (list: string[], set: (update: ListUpdate) => void, max: number) => async (files: File[], replaceAt?: number) => {
    const file = files[0];
    if (!file) return;
    if (replaceAt === undefined && list.length >= max) return void message.warning(`最多 ${max} 张图片`);
    try {
      const url = await toPersistable(file);
      set((cur) => (replaceAt !== undefined ? cur.map((u, i) => (i === replaceAt ? url : u)) : [...cur, url].slice(0, max)));
    } catch (e) {
      message.error(messageOf(e, '图片读取失败'));
    }
  };

  // --- analysis ----------------------------------------------------------------------------
  const { bind } = useGlobalTaskSync();
  const takeAnalysis = useRef<(task: RunningTask) => void>(() => {});
  takeAnalysis.current = (task: RunningTask) => {
    pendingAnalysis = null;
    setAnalyzing(false);
    const text = task.resultData?.analysis || task.resultData?.imageUrls?.[0] || '';
    if (!text) return void setError('分析无结果');
    const record = readFusionAnswer(text);
    if (record) {
      const found = (record.fusionControls ?? {}) as Record<string, unknown>;
      const merged = { ...workRef.current.fusionControls };
      for (const key of FUSION_CONTROL_KEYS) if (typeof found[key] === 'string' && found[key]) merged[key] = found[key] as string;
      setWork((w) => ({ ...w, analysisResult: text, structuredData: record, fusionControls: merged, activeSection: 'overview' }));
      setSectionDraft(null);
      const recommended = (record.fusionPlan as Record<string, unknown> | undefined)?.recommendMode;
      if (typeof recommended === 'string' && recommended !== params.mode && FUSION_MODES.some((m) => m.value === recommended)) {
        message.info(`分析建议模式: ${modeLabel(recommended)}。当前可点击 Segmented 切换。`);
      }
      message.success('商品融合分析完成，12 项参数已自动预填');
    } else {
      setWork((w) => ({ ...w, analysisResult: text, prompt: proseOfAnswer(text) || '分析已完成,可在提示词框查看结果。' }));
      message.success('商品融合分析完成');
    }
  };
  const bindAnalysis = (taskId: RunningTaskId) =>
    bind(taskId, {
      taskType: 'image_analysis',
      taskNo: `ANA-${taskId}`,
      onSuccess: (t) => takeAnalysis.current(t),
      onFail: (t) => {
        pendingAnalysis = null;
        setAnalyzing(false);
        setError(t.errorMessage || '分析失败');
      },
    });
  useEffect(() => {
    if (pendingAnalysis !== null) bindAnalysis(pendingAnalysis);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const submitAnalysis = async () => {
    if (products.length === 0) return void message.warning('请先上传商品图片');
    const supplement = analysisSupplement(work.prompt, !!work.structuredData);
    const bgCount = params.mode === 'pure_ai' ? 0 : backgrounds.length;
    setError('');
    setAnalyzing(true);
    try {
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt: buildImageOrderProtocol(products.length, bgCount, supplement),
        model: languageModel || undefined,
        images: params.mode === 'pure_ai' ? products : [...products, ...backgrounds],
        extra: { system_prompt: FUSION_ANALYSIS_SYSTEM_PROMPT, mode: params.mode },
      });
      pendingAnalysis = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      setAnalyzing(false);
      setError('分析异常');
      message.error(messageOf(e, '分析异常'));
    }
  };

  // The button stays busy while the answer is awaited, also across a remount.
  const analyze = () => (pendingAnalysis === null ? analyseRun.run(submitAnalysis) : undefined);

  const clearAnalysis = () => {
    setWork(defaultWork(params.mode));
    setSectionDraft(null);
    setError('');
  };

  // --- section edits -----------------------------------------------------------------------
  const commitSection = () => {
    if (sectionDraft === null || !work.structuredData) return;
    const next = writeSectionBack(work.structuredData, work.activeSection, sectionDraft);
    if (next !== work.structuredData) setWork((w) => ({ ...w, structuredData: next }));
  };
  useEffect(() => {
    if (sectionDraft === null) return;
    const t = setTimeout(commitSection, 500);
    return () => clearTimeout(t);
  }, [sectionDraft]); // eslint-disable-line react-hooks/exhaustive-deps
  const boxText = work.structuredData ? (sectionDraft ?? sectionText(work.structuredData, work.activeSection)) : work.prompt;

  // --- results -----------------------------------------------------------------------------
  const patchSlot = useCallback(
    (positionId: string, patch: (s: FusionSlot) => Partial<FusionSlot>) => setSlots((cur: FusionSlot[]) => cur.map((s) => (s.positionId === positionId ? { ...s, ...patch(s) } : s))),
    [setSlots],
  );
  const manifest = (slot: FusionSlot, fields: Record<string, unknown>) => {
    if (!slot.groupId) return;
    const run = runs.current.get(slot.groupId);
    const root = run?.saveRoot || useStore.getState().currentProject?.rootPath;
    if (!root) return;
    upsertFusionSetManifest(root, FUSION_GALLERY_DIR, slot.groupId, { positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: seqOf(slot.positionId), setTitle: slot.setTitle, ...fields }, run?.record ?? null).catch((e) =>
      console.warn('[融合] 更新套图槽位失败:', e),
    );
  };

  const saveContext = (slot: Pick<FusionSlot, 'groupId'>, prompt: string) => {
    const run = slot.groupId ? runs.current.get(slot.groupId) : undefined;
    return { root: run?.saveRoot || useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT, storeName, prompt, model: drawingModel, params };
  };

  const onSlotSuccess = useRef<(positionId: string, task: RunningTask) => Promise<void>>(async () => {});
  onSlotSuccess.current = async (positionId, task) => {
    const slot = slotsRef.current.find((s) => s.positionId === positionId);
    if (!slot || String(slot.taskId) !== String(task.id)) return;
    if (slot.status === 'success' && slot.versions.length && slot.versions[slot.versions.length - 1].localPath && slot.versions[slot.versions.length - 1].prompt === slot.prompt) return;
    if (!resultImageOf(task)) return void patchSlot(positionId, () => ({ status: 'failed', error: '无结果' }));
    const { displayUrl, localPath } = await saveFusionResult(task, saveContext(slot, slot.prompt));
    patchSlot(positionId, (s) => ({
      status: 'success',
      error: undefined,
      versions: [...s.versions, { url: displayUrl, localPath: localPath || undefined, prompt: s.prompt }],
      currentVersion: s.versions.length,
    }));
    if (localPath) manifest(slot, savedSlotEntry(task.id, localPath));
  };
  // Results of slots a reset took off the screen are saved into their sets all the same.
  useEffect(() => saveLeftTasks(FUSION_PAGE, saveLeftFusionTask), []);

  const bound = useRef(new Set<string>());
  useEffect(() => {
    for (const s of slots) {
      if ((s.status !== 'queued' && s.status !== 'running') || s.taskId === undefined) continue;
      const key = `${s.positionId}|${s.taskId}`;
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      markSavedByPage(s.taskId);
      bind(s.taskId, {
        taskType: 'product_fusion',
        taskNo: `FUS-${s.taskId}`,
        prompt: s.prompt,
        onSuccess: (t) => void onSlotSuccess.current(s.positionId, t),
        onFail: (t) => patchSlot(s.positionId, () => ({ status: 'failed', error: t.errorMessage || '生成失败' })),
      });
    }
  }, [slots, bind, patchSlot]);

  // --- generation --------------------------------------------------------------------------
  const submitGeneration = async () => {
    if (products.length === 0) return void message.warning('请先上传商品图片');
    if (!work.analysisResult && !work.structuredData) return void message.warning('请先执行商品融合分析');
    if (params.mode !== 'pure_ai' && backgrounds.length === 0) return void message.warning(`模式「${modeLabel(params.mode)}」需要至少 1 张背景图,或切换到「纯AI场景」`);
    const stillShown = sameRound(FUSION_PAGE);
    const groupId = newFusionGroupId();
    leavePage(openTaskIds(slotsRef.current));
    setSlots([]);
    const i = inputs();
    const prompt = fusionPromptOf(i);
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const title = await setTitleFor(root || null, storeName, i.analysisText, params.mode);
    const planned = planSlots(params.mode, slotCount(params.mode, backgrounds.length, params.quantity), groupId, title, prompt);
    const record = setRecord({ groupId, title, storeName, params, drawingModel, products: products.length, backgrounds: backgrounds.length, controls: work.fusionControls });
    runs.current.set(groupId, { groupId, title, record, saveRoot: root || FALLBACK_SAVE_ROOT });
    const outcome = await submitAll(planned, (slot) => fusionTaskOf(fusionSubmission(i, slot, prompt), { ...slot, imageSeq: seqOf(slot.positionId) }, saveContext(slot, prompt)));
    const ids = new Map(outcome.accepted.map((a) => [a.item.positionId, a.taskId]));
    for (const id of ids.values()) markSavedByPage(id);
    const submitted = planned.map((s) => (ids.has(s.positionId) ? { ...s, taskId: ids.get(s.positionId), status: 'running' as const } : { ...s, status: 'failed' as const, error: '提交失败' }));
    // A reset while submitting leaves the emptied page as it is; the results go into the set.
    if (stillShown()) setSlots(submitted);
    else leavePage([...ids.values()]);
    if (outcome.refused.length) message.error(outcome.message);
    message.success(`已提交 ${outcome.accepted.length} 张,结果到达后自动显示`);
    if (root) {
      const images = submitted.map((s, n) => ({
        positionId: s.positionId,
        positionLabel: s.positionLabel,
        fileName: '',
        prompt,
        imageSeq: n + 1,
        setTitle: title,
        taskId: s.taskId !== undefined ? String(s.taskId) : '',
        status: s.status === 'failed' ? 'failed' : 'queued',
        ...(s.status === 'failed' ? { error: '提交失败' } : {}),
      }));
      upsertFusionSetManifest(root, FUSION_GALLERY_DIR, groupId, null, { ...record, images }).catch((e) => console.warn('[融合] 初始化套图 JSON 失败:', e));
    }
  };

  const generate = () => generateRun.run(submitGeneration);

  const resubmit = (slot: FusionSlot, prompt: string, negative: boolean, failText: string) =>
    regenerateRun.run(() => resubmitNow(slot, prompt, negative, failText), slot.positionId);
  const resubmitNow = async (slot: FusionSlot, prompt: string, negative: boolean, failText: string) => {
    const stillShown = sameRound(FUSION_PAGE);
    try {
      const { taskId } = await submitTask(fusionTaskOf(fusionSubmission(inputs(), slot, prompt, negative), { ...slot, imageSeq: seqOf(slot.positionId) }, saveContext(slot, prompt)));
      markSavedByPage(taskId);
      if (!stillShown()) return leavePage([taskId]);
      patchSlot(slot.positionId, () => ({ status: 'running', taskId, prompt, error: undefined }));
    } catch (e) {
      message.error(messageOf(e, failText));
    }
  };
  const regenerate = (slot: FusionSlot) => {
    message.info('正在重新生成...');
    void resubmit(slot, fusionPromptOf(inputs()), true, '重生成异常');
  };
  const editPrompt = (slot: FusionSlot, text: string) => {
    if (!text.trim()) {
      message.warning('提示词不能为空');
      return false;
    }
    message.info('正在以新提示词重新生成...');
    void resubmit(slot, text, false, '编辑重生成异常');
    return true;
  };

  const saveToWorks = async () => {
    const done = slotsRef.current.filter((s) => s.status === 'success');
    if (!done.length) return void message.warning('暂无成功结果可保存');
    let n = 0;
    for (const s of done) {
      const v = s.versions[s.currentVersion];
      if (!v) continue;
      if (v.localPath) {
        n++;
        continue;
      }
      try {
        const root = useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT;
        const path = await saveFusionImage({ root, url: v.url, storeName, prompt: v.prompt, model: drawingModel, params });
        patchSlot(s.positionId, (cur) => ({ versions: cur.versions.map((x, i) => (i === cur.currentVersion ? { ...x, localPath: path } : x)) }));
        n++;
      } catch (e) {
        console.warn('[融合] 保存失败:', e);
      }
    }
    message.success(`已保存 ${n} 张到作品库`);
  };

  // --- history -----------------------------------------------------------------------------
  const openHistory = async () => {
    const root = useStore.getState().currentProject?.rootPath;
    if (!root) return void message.warning('请先选择项目');
    try {
      setHistoryRows(await fusionHistory(root));
    } catch (e) {
      message.error(`加载历史套图失败: ${messageOf(e, '')}`);
    }
  };
  const loadHistory = (row: HistoryRow) => {
    try {
      const m = row.manifest;
      const loaded = slotsOfManifest(m);
      leavePage(openTaskIds(slotsRef.current));
      setSlots(loaded);
      const mode = (FUSION_MODES.some((x) => x.value === m.mode) ? m.mode : 'reuse') as FusionMode;
      setParams({
        mode,
        sceneTheme: typeof m.sceneTheme === 'string' ? m.sceneTheme : DEFAULT_PARAMS.sceneTheme,
        quantity: m.quantity !== undefined ? String(m.quantity) : DEFAULT_PARAMS.quantity,
        aspectRatio: m.aspectRatio ?? DEFAULT_PARAMS.aspectRatio,
        resolution: m.resolution ?? DEFAULT_PARAMS.resolution,
      });
      setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[mode], ...((m.fusionControls ?? {}) as Partial<FusionControls>) } }));
      setHistoryRows(null);
      message.success(`已加载 ${loaded.length} 张历史图`);
    } catch (e) {
      message.error(`加载失败: ${messageOf(e, '')}`);
    }
  };

  // Only this page starts over; the timed saves and queued list updates it leaves find their
  // keys closed by `resetPage`.
  const reset = () => {
    startOver(FUSION_PAGE);
    leavePage(openTaskIds(slotsRef.current));
    setSectionDraft(null);
    setProductsState([]);
    setBackgroundsState([]);
    setParamsState(DEFAULT_PARAMS);
    setWork(defaultWork());
    useStore.getState().clearProductFusionTasks();
    setError('');
    resetPage(PAGE_SCOPE);
    message.success('页面已重置');
  };

  const setMode = (mode: FusionMode) => {
    setParams({ mode });
    if (!work.structuredData && !work.analysisResult) setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[mode] } }));
  };

  const running = slots.filter((s) => s.status === 'queued' || s.status === 'running').length;
  const ok = slots.filter((s) => s.status === 'success').length;
  const bad = slots.filter((s) => s.status === 'failed').length;
  const images = fusionImages({ params, products, backgrounds });
  const hasAnalysis = !!(work.analysisResult || work.structuredData);

  return (
    <div data-testid="fusion-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Space>
        <Typography.Title level={4} style={{ margin: 0 }}>
          智能融图
        </Typography.Title>
        <Tooltip title="刷新重置">
          <Button type="text" aria-label="刷新重置" icon={<ReloadOutlined />} onClick={reset} />
        </Tooltip>
        <Tooltip title="查看帮助">
          <Button type="text" aria-label="查看帮助" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
        </Tooltip>
      </Space>
      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', flex: 'none', display: 'flex', flexDirection: 'column', gap: 10 }}>
          <div>
            <Typography.Text strong>商品图（{products.length}/8）</Typography.Text>
            <ImageGrid images={products} max={MAX_PRODUCTS} onChange={setProducts} onFiles={intake(products, setProducts, MAX_PRODUCTS)} testId="fusion-products" />
          </div>
          {params.mode !== 'pure_ai' && (
            <div>
              <Typography.Text strong>背景|参考图（{backgrounds.length}/20）</Typography.Text>
              <ImageGrid images={backgrounds} max={MAX_BACKGROUNDS} onChange={setBackgrounds} onFiles={intake(backgrounds, setBackgrounds, MAX_BACKGROUNDS)} testId="fusion-backgrounds" />
            </div>
          )}
          <Segmented block value={params.mode} onChange={(v) => setMode(v as FusionMode)} options={FUSION_MODES.map((m) => ({ value: m.value, label: <Tooltip title={m.description}>{m.label}</Tooltip> }))} />
          <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 8 }}>
            {params.mode === 'pure_ai' && (
              <label>
                <div style={{ fontSize: 12, color: '#666' }}>场景主题</div>
                <Select style={{ width: '100%' }} value={params.sceneTheme} onChange={(sceneTheme) => setParams({ sceneTheme })} options={FUSION_SCENE_THEMES.map((t) => ({ value: t.value, label: t.label }))} />
              </label>
            )}
            <label>
              <div style={{ fontSize: 12, color: '#666' }}>语言模型</div>
              <ModelSelect value={languageModel} options={analysisOptions} onChange={(v: string) => setLanguageModel(v)} style={{ width: '100%' }} />
            </label>
            <label>
              <div style={{ fontSize: 12, color: '#666' }}>绘图模型</div>
              <ModelSelect value={drawingModel} options={drawingOptions} onChange={(v: string) => setDrawingModel(v)} style={{ width: '100%' }} />
            </label>
            <label>
              <div style={{ fontSize: 12, color: '#666' }}>比率</div>
              <Select style={{ width: '100%' }} value={params.aspectRatio} onChange={(aspectRatio) => setParams({ aspectRatio })} options={sizes.ratioOptions} />
            </label>
            <label>
              <div style={{ fontSize: 12, color: '#666' }}>尺寸</div>
              <Select style={{ width: '100%' }} value={params.resolution} disabled={!!sizes.forcedResolution} onChange={(resolution) => setParams({ resolution })} options={sizes.resolutionOptions} />
            </label>
            {params.mode === 'pure_ai' && (
              <label>
                <div style={{ fontSize: 12, color: '#666' }}>数量</div>
                <Select style={{ width: '100%' }} value={params.quantity} onChange={(quantity) => setParams({ quantity })} options={QUANTITY_OPTIONS} />
              </label>
            )}
          </div>
          <Segmented
            size="small"
            disabled={!work.structuredData}
            value={work.activeSection}
            onChange={(v) => {
              commitSection();
              setSectionDraft(null);
              setWork((w) => ({ ...w, activeSection: v as FusionSection }));
            }}
            options={SECTIONS}
          />
          <Input.TextArea
            data-testid="fusion-analysis-box"
            rows={8}
            value={boxText}
            readOnly={!!work.structuredData && work.activeSection === 'overview'}
            placeholder={
              work.structuredData
                ? '编辑当前分项内容...（输入停顿自动保存）'
                : hasAnalysis
                  ? ''
                  : '可输入补充提示词(将作为商品融合分析的高优先级条款,≤200字有效;超过200字视为上次分析结果将被忽略)。例:这是北欧风实木摇椅,主打简约温馨家居场景'
            }
            onChange={(e) => (work.structuredData ? setSectionDraft(e.target.value) : setWork((w) => ({ ...w, prompt: e.target.value })))}
            onBlur={commitSection}
          />
          <Space wrap>
            <Button style={{ background: '#52c41a', color: '#fff' }} loading={analyzing || analyseRun.busy} disabled={products.length === 0} onClick={() => void analyze()}>
              商品融合分析（{analysisCost.total > 0 ? analysisCost.total : '?'} 珀币）
            </Button>
            <Button onClick={clearAnalysis}>清空分析结果</Button>
          </Space>
          <FusionControlsPanel
            controls={work.fusionControls}
            prefilled={!!work.structuredData}
            onChange={(key, value) => setWork((w) => ({ ...w, fusionControls: { ...w.fusionControls, [key]: value } }))}
            onRestoreDefaults={() => setWork((w) => ({ ...w, fusionControls: { ...FUSION_MODE_DEFAULTS[params.mode] } }))}
          />
          <ActionArea status={runCountsText({ running, success: ok, failed: bad })}>
            <Button type="primary" size="large" block loading={generateRun.busy} disabled={products.length === 0 || !hasAnalysis} onClick={() => void generate()}>
              生成智能融图（{generationCost.total > 0 && !generationCost.error ? generationCost.total : '?'} 珀币）
            </Button>
            {error && <div style={{ color: '#ff4d4f' }}>{error}</div>}
            <div style={{ fontSize: 12, color: '#999' }}>每张发送 {images.length} 张图片</div>
          </ActionArea>
        </div>
        <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
          <Space style={{ marginBottom: 8 }} wrap>
            <Typography.Text strong>商品融合方案</Typography.Text>
            <Tag>{slots.length} 张</Tag>
            <Tag color="blue">{running} 进行中</Tag>
            <Tag color="green">✓{ok}</Tag>
            <Tag color="red">✗{bad}</Tag>
            {slots.length > 0 && (
              <>
                <Button size="small" onClick={() => void openHistory()}>
                  加载历史
                </Button>
                <Button size="small" disabled={ok === 0} onClick={() => void saveToWorks()}>
                  保存到作品库
                </Button>
              </>
            )}
          </Space>
          {slots.length === 0 ? (
            <div style={{ color: '#999', padding: 24 }}>上传商品图、选择业务模式,点击「商品融合分析」,再点击「生成智能融图」开始</div>
          ) : (
            <FusionSlotCards
              slots={slots}
              rootPath={rootPath}
              onRegenerate={regenerate}
              onEditPrompt={editPrompt}
              onSwitchVersion={(slot, i) => patchSlot(slot.positionId, () => ({ currentVersion: i }))}
              onRemove={(slot) => setSlots((cur: FusionSlot[]) => cur.filter((s) => s.positionId !== slot.positionId))}
            />
          )}
        </div>
      </div>
      <div style={{ height: '53vh', minHeight: 360 }}>
        <GalleryBrowser
          rootPath={rootPath || undefined}
          currentFunctionDir={FUSION_GALLERY_DIR}
          height="100%"
          onSendToReference={(url: string) => {
            if (products.length >= MAX_PRODUCTS) return void message.warning('商品图已达上限 8 张');
            setProducts([...products, url]);
            message.success('已添加到商品图');
          }}
          onSendToBrandRef={(url: string) => {
            if (backgrounds.length >= MAX_BACKGROUNDS) return void message.warning('背景图已达上限 20 张');
            setBackgrounds([...backgrounds, url]);
            message.success('已添加到背景图');
          }}
          onEditImage={(url: string, absolutePath?: string) => {
            const id = `edit-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`;
            setSlots((cur: FusionSlot[]) => [...cur, { positionId: id, positionLabel: '图库导入', status: 'success', versions: [{ url, localPath: absolutePath, prompt: '' }], currentVersion: 0, prompt: '' }]);
            message.success('已添加到生成结果区');
          }}
        />
      </div>
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={FUSION_HELP} width={600} />
      <FusionHistoryDialog open={historyRows !== null} rows={historyRows ?? []} onClose={() => setHistoryRows(null)} onLoad={loadHistory} />
    </div>
  );
}

export default EcommerceFusion;
