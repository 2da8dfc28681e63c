// 灵感与创意: a detail-page set of up to 20 screens whose light, people and mood follow the
// seller's style photos.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Col, Empty, Row, Space, Tag, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { useStore } from '../../shell/store';
import { consumeNavReload, resetPage } from '../../shell/pageMemory';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { findSetBySlot, loadSetManifest, makeSetGroupId, replaceSetManifest, SET_GROUP_PREFIXES, updateSetManifest } from '../../services/gallery/setManifest';
import { getModels, getPublicTaskTypeConfigs } from '../../services/cloud/serviceConfigs';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { submitAll } from '../../services/tasks/submitAll';
import { submitTask } from '../../services/tasks/submitTask';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { getFontStrategy, matchFontStrategyForCategory } from '../../presets/promptVocabulary';
import { PINNED_PANE, runCountsText } from '../generation/ActionArea';
import { defaultAdvancedOptions, type AdvancedOptions } from '../generation/advancedOptions';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import { GalleryBrowser } from '../generation/gallerySlot';
import { HelpDialog } from '../generation/HelpDialog';
import { InsufficientPointsDialog, isInsufficientPointsMessage } from '../generation/InsufficientPointsDialog';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import {
  MetadataDialog,
  SetHistoryDialog,
  SetPreviewDialog,
  SetResultCard,
  SlotPromptDialog,
  acceptGroupId,
  checkInpaintFolder,
  countSlots,
  currentVersionOf,
  loadSetFromManifest,
  savedFolderOf,
  saveMemberOnce,
  taskImageBytes,
  failureText,
  initialSetEntries,
  OTHER_FOLDER_TEXT,
  setImageIntake,
  slotMenuItems,
  slotsOfLoadedSet,
  submittedSlots,
  useSetHistory,
  useSlotDisplayUrls,
} from '../generation/sets';
import { InpaintModal } from '../gallery/inpaint/InpaintModal';
import { InputColumn } from './components/InputColumn';
import { readInspirationAnswer, runInspirationAnalysis, analysisSubmission } from './analysis';
import { applyBriefEdit, briefFillCount, formatInspirationBrief, parseInspirationAnalysisText } from './analysis/analysisText';
import { parseInspirationAnalysis } from './analysis/inspirationAnalysis';
import {
  DEFAULT_SAVE_ROOT,
  drawingImages,
  editedRegenerationPrompt,
  layoutOf,
  manifestBase,
  memberPath,
  newSetTitle,
  planRun,
  resolveCast,
  saveResult,
  screenPromptOf,
  screenSubmission,
  supplementOf,
  textFidelity,
  updateRunSlot,
  type InspirationTaskContext,
} from './generation';
import { INSPIRATION_HELP } from './help';
import {
  DEFAULT_TICKS,
  FINALIZED_EVENT,
  GALLERY_CATEGORY,
  GALLERY_DIR,
  MAX_IMAGES,
  POLL_PAGE,
  STAGING_PAGE_KEY,
  STATE_EVENT,
  SUPER_GALLERY_DIR,
  TASK_TYPE,
  clearSessionKeys,
  PAGE_SCOPE,
  PARAMS_KEY,
  emptySession,
  loadParams,
  loadSession,
  presetOf,
  refreshParams,
  restoreSlots,
  saveParams,
  saveSession,
  type InspirationParams,
  type InspirationPresetId,
  type InspirationSession,
  type InspirationSlot,
} from './state';

const LOCAL_CACHE_KEYS = ['taskTypeConfigs', 'modelConfigs', 'cache_taskTypeConfigs', 'cache_modelConfigs', 'qz_cache_taskTypeConfigs', 'qz_cache_modelConfigs'];
const mountId = () => makeSetGroupId(SET_GROUP_PREFIXES.inspiration);

/** The model a task type names, when it is offered. */
function taskTypeModel(taskId: string, offered: { value: string; _modelName?: string }[]): string {
  const config = useStore.getState().taskTypeConfigs.find((c) => (c as { task_id?: string }).task_id === taskId) as { llm_model_id?: unknown } | undefined;
  const id = config?.llm_model_id;
  if (id === undefined || id === null || id === '') return '';
  return offered.find((o) => o.value === String(id) || o._modelName === String(id))?.value ?? '';
}

function startSession(): InspirationSession {
  const s = loadSession(!consumeNavReload());
  // Briefs lost while the answer survived: read them again once.
  if ((!s.directionData || Object.keys(s.directionData).length === 0) && s.analysisResult) {
    const parsed = parseInspirationAnalysis(s.analysisResult, presetOf(loadParams().structurePresetId).items);
    const found = Object.entries(parsed?.directions ?? {}).filter(([, b]) => briefFillCount(b) > 0);
    if (found.length > 0) {
      console.log('[inspiration] auto-recovered directionData from analysisResult');
      s.directionData = Object.fromEntries(found);
      if (!s.structuredData && parsed) s.structuredData = parsed.product;
      if (!s.styleDNA && parsed?.styleDNA) s.styleDNA = parsed.styleDNA;
    }
  }
  return s;
}

export function EcommerceDetailInspiration() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const storeLanguageModel = useStore((s) => s.selectedLanguageModel);
  const storeDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setStoreDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const setStoreLanguageModel = useStore((s) => s.setSelectedLanguageModel);

  const [params, setParamsState] = useState<InspirationParams>(() => loadParams());
  const [session, setSession] = useState<InspirationSession>(startSession);
  const sessionRef = useRef(session);
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const [advancedOptions, setAdvancedOptions] = useState<AdvancedOptions>(() => defaultAdvancedOptions());
  const [promptText, setPromptText] = useState(() => {
    const key = params.activeStructurePromptKey;
    return key && session.directionData?.[key] ? formatInspirationBrief(session.directionData[key]) : session.prompt;
  });
  const analyseRun = useOneRun(POLL_PAGE, 'analyse');
  const generateRun = useOneRun(POLL_PAGE, 'generate');
  const regenerateRun = useOneRun(POLL_PAGE, 'regenerate');
  const [analysisError, setAnalysisError] = useState('');
  const [lastError, setLastError] = useState('');
  const [pointsDialog, setPointsDialog] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<InspirationSlot | null>(null);
  const [editing, setEditing] = useState<InspirationSlot | null>(null);
  const [metaSlot, setMetaSlot] = useState<InspirationSlot | null>(null);
  const [inpaintSlot, setInpaintSlot] = useState<InspirationSlot | null>(null);
  const history = useSetHistory(rootPath, [GALLERY_DIR, SUPER_GALLERY_DIR]);
  const [loadedFolder, setLoadedFolder] = useState(GALLERY_DIR);
  const run = useRef(0);
  const sourceId = useRef(mountId());

  // ---------------------------------------------------------------- models and sizes
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingModels = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModel = languageModels.some((o) => o.value === storeLanguageModel)
    ? storeLanguageModel
    : taskTypeModel('detail_page_analyze', languageModels) || chooseAnalysisModel('', languageModels, storeLanguageModel);
  const drawingModel = drawingModels.some((o) => o.value === storeDrawingModel)
    ? storeDrawingModel
    : taskTypeModel(TASK_TYPE, drawingModels) || chooseDrawingModel('', drawingModels, storeDrawingModel);
  useEffect(() => {
    if (drawingModel && drawingModel !== storeDrawingModel) {
      setStoreDrawingModel(drawingModel);
      try {
        localStorage.setItem('qz_selected_drawing_model', drawingModel);
      } catch {
        /* storage unavailable */
      }
    }
  }, [drawingModel, storeDrawingModel, setStoreDrawingModel, taskTypeConfigs]);

  const preset = presetOf(params.structurePresetId);
  const sizeOptions = useModelSizeOptions(drawingModel);
  const resolution = sizeOptions.forcedResolution ?? params.resolution;
  const runParams = useMemo(() => ({ ...params, resolution }), [params, resolution]);

  const analysisCost = useSubmissionCost(
    useMemo(() => ({ ...analysisSubmission({ productImages: [], styleImages: [], promptText: '', preset, model: languageModel }), prompt: '', extra: {} }), [languageModel, preset]),
  );
  const tickKey = params.enabledStructures.join(',');
  const priceList = useMemo(
    () =>
      params.enabledStructures.map((positionId) =>
        screenSubmission({ groupId: '', positionId, positionLabel: '', imageSeq: 1, setTitle: '', prompt: '' }, runParams, drawingModel, [], ''),
      ),
    [tickKey, drawingModel, runParams.aspectRatio, runParams.resolution, runParams.structurePresetId], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const generationCost = useSubmissionCost(priceList);

  // ---------------------------------------------------------------- state helpers
  const setParams = useCallback((patch: Partial<InspirationParams>) => {
    setParamsState((cur) => {
      const next = { ...cur, ...patch };
      saveParams(next);
      return next;
    });
  }, []);
  // The ref is the source of truth, so a write right after a change stores the change.
  const patchSession = useCallback((patch: Partial<InspirationSession> | ((s: InspirationSession) => Partial<InspirationSession>)) => {
    const cur = sessionRef.current;
    const next = { ...cur, ...(typeof patch === 'function' ? patch(cur) : patch) };
    sessionRef.current = next;
    setSession(next);
  }, []);
  const patchSlot = useCallback(
    (positionId: string, patch: Partial<InspirationSlot> | ((s: InspirationSlot) => Partial<InspirationSlot>)) =>
      patchSession((s) => ({ tasks: s.tasks.map((t) => (t.positionId === positionId ? { ...t, ...(typeof patch === 'function' ? patch(t) : patch) } : t)) })),
    [patchSession],
  );
  const persist = useCallback(() => {
    const tasks = saveSession(sessionRef.current);
    window.dispatchEvent(new CustomEvent(STATE_EVENT, { detail: { sourceId: sourceId.current, tasks } }));
  }, []);

  // session record: 2 s after the last change, and when the page closes
  useEffect(() => {
    const timer = setTimeout(persist, 2000);
    return () => clearTimeout(timer);
  }, [session, persist]);
  useEffect(() => () => persist(), [persist]);
  useEffect(() => {
    const onState = (e: Event) => {
      const d = (e as CustomEvent<{ sourceId?: string; tasks?: InspirationSlot[] }>).detail;
      if (!d || d.sourceId === sourceId.current || !Array.isArray(d.tasks)) return;
      if (storedShape(d.tasks) !== storedShape(sessionRef.current.tasks)) patchSession({ tasks: restoreSlots(d.tasks) });
    };
    const onFinal = () => patchSession({ tasks: loadSession(true).tasks });
    window.addEventListener(STATE_EVENT, onState);
    window.addEventListener(FINALIZED_EVENT, onFinal);
    return () => {
      window.removeEventListener(STATE_EVENT, onState);
      window.removeEventListener(FINALIZED_EVENT, onFinal);
    };
  }, [patchSession]);

  // people: recomputed from the box while no analysis exists
  useEffect(() => {
    const s = sessionRef.current;
    if (s.analysisResult) return;
    const supplement = supplementOf(s.prompt);
    if (!supplement && !(s.styleDNA?.people ?? []).length) return;
    const { dna, cast } = resolveCast({ supplement, style: s.styleDNA, outputLanguage: params.outputLanguage, styleImageMode: params.styleImageMode, category: s.structuredData?.category ?? '', pageId: 'scene1' });
    patchSession({ modelDna: dna, modelCast: cast });
  }, [session.prompt, session.styleDNA, params.outputLanguage, params.styleImageMode, patchSession]); // eslint-disable-line react-hooks/exhaustive-deps

  const { urlOf, resetUrls } = useSlotDisplayUrls(session.tasks, rootPath, loadedFolder);

  // ---------------------------------------------------------------- images
  const { takeFiles, addFromGallery } = setImageIntake({
    root: rootPath,
    stagingKey: STAGING_PAGE_KEY,
    current: () => sessionRef.current,
    patch: patchSession,
    max: MAX_IMAGES,
    warnWhenFull: true,
  });

  // ---------------------------------------------------------------- prompt box
  const commitPrompt = useCallback(
    (textNow: string = promptText) => {
      const s = sessionRef.current;
      const active = paramsRef.current.activeStructurePromptKey;
      if (s.analysisResult && active && s.directionData?.[active]) {
        const edit = applyBriefEdit(textNow, s.directionData[active]);
        if (!edit.ok) return console.debug(edit.debug);
        patchSession({ directionData: { ...s.directionData, [active]: edit.brief } });
        return;
      }
      const parsed = parseInspirationAnalysisText(textNow, s.structuredData, s.styleDNA, presetOf(paramsRef.current.structurePresetId).items);
      patchSession({
        prompt: textNow,
        ...(parsed
          ? {
              structuredData: parsed.product,
              ...(parsed.styleDNA ? { styleDNA: parsed.styleDNA } : {}),
              ...(parsed.directions ? { directionData: { ...(s.directionData ?? {}), ...parsed.directions } } : {}),
            }
          : {}),
      });
    },
    [promptText, patchSession],
  );
  const promptTimer = useRef<ReturnType<typeof setTimeout>>();
  const onPromptChange = (v: string) => {
    setPromptText(v);
    clearTimeout(promptTimer.current);
    promptTimer.current = setTimeout(() => commitPrompt(v), 500);
  };
  const showScreen = (key: string) => {
    const s = sessionRef.current;
    setPromptText(key && s.directionData?.[key] ? formatInspirationBrief(s.directionData[key]) : s.prompt);
  };
  const onActiveScreen = (key: string) => {
    clearTimeout(promptTimer.current);
    commitPrompt();
    setParams({ activeStructurePromptKey: key });
    showScreen(key);
  };

  // ---------------------------------------------------------------- analysis
  const onAnalyze = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    const s = sessionRef.current;
    if (s.productImages.length === 0) return setAnalysisError('没有添加商品图');
    clearTimeout(promptTimer.current);
    const boxText = paramsRef.current.activeStructurePromptKey && s.analysisResult ? s.prompt : promptText;
    if (looksLikeStructuredAnalysis(boxText)) toast('info', '已忽略非用户提示词或长度超1000字的内容');
    setAnalysisError('');
    try {
      const p = paramsRef.current;
      const { taskId, answer } = await runInspirationAnalysis({ productImages: s.productImages, styleImages: s.styleImages, promptText: boxText, preset, model: languageModel });
      const read = readInspirationAnswer(answer, preset, p.enabledStructures, taskId);
      const { dna, cast } = resolveCast({
        supplement: supplementOf(boxText),
        style: read.style,
        outputLanguage: p.outputLanguage,
        styleImageMode: p.styleImageMode,
        category: read.facts?.category ?? s.structuredData?.category ?? '',
        pageId: 'scene1',
      });
      const nextPrompt = read.promptText ?? boxText;
      patchSession({ analysisResult: answer, structuredData: read.facts, directionData: read.briefs, styleDNA: read.style, modelDna: dna, modelCast: cast, prompt: nextPrompt });
      setParams({ activeStructurePromptKey: read.activeKey });
      setPromptText(read.activeKey && read.briefs?.[read.activeKey] ? formatInspirationBrief(read.briefs[read.activeKey]) : nextPrompt);
      const font = read.facts && read.briefs ? matchFontStrategyForCategory(read.facts.category) : undefined;
      if (font && read.facts) {
        setParams({ fontStrategy: font });
        toast('info', '已根据品类「' + read.facts.category + '」自动切换为「' + (getFontStrategy(font)?.mood ?? font) + '」字体');
      }
      for (const n of read.notices) toast(n.kind, n.text);
    } catch (e) {
      const m = failureText(e, '');
      if (isInsufficientPointsMessage(m)) setPointsDialog(true);
      else {
        setAnalysisError(m || '分析异常');
        toast('error', m || '分析失败');
      }
    }
  };
  // the model DNA follows the output language
  const firstLanguage = useRef(true);
  useEffect(() => {
    if (firstLanguage.current) {
      firstLanguage.current = false;
      return;
    }
    const s = sessionRef.current;
    const { dna } = resolveCast({ supplement: s.analysisResult ? '' : supplementOf(s.prompt), style: s.styleDNA, outputLanguage: params.outputLanguage, styleImageMode: params.styleImageMode, category: s.structuredData?.category ?? '', pageId: 'scene1' });
    patchSession({ modelDna: dna });
  }, [params.outputLanguage]); // eslint-disable-line react-hooks/exhaustive-deps

  const clearAnalysis = () => {
    patchSession({ analysisResult: '', structuredData: null, directionData: null, styleDNA: null, modelDna: null, modelCast: null, prompt: '' });
    setParams({ activeStructurePromptKey: '' });
    setPromptText('');
    setAnalysisError('');
    setLastError('');
  };

  // ---------------------------------------------------------------- results
  const { bind } = useGlobalTaskSync();
  const handled = useRef(new Set<string>());
  const waits = useRef(new Map<string, number>());
  const finalizeIfDone = useCallback(() => {
    const slots = sessionRef.current.tasks;
    if (slots.length && slots.every((t) => t.status === 'success' || t.status === 'failed')) {
      persist();
      window.dispatchEvent(new Event(FINALIZED_EVENT));
    }
  }, [persist]);

  const finishTask = useCallback(
    async (task: RunningTask, ctx: InspirationTaskContext) => {
      const id = String(task.id);
      if (handled.current.has(id)) return;
      handled.current.add(id);
      const current = () => sessionRef.current.taskGroupId === ctx.groupId;
      const shop = useStore.getState().currentProject;
      // Right after a reload the shop may not be restored yet: wait for it rather than save elsewhere.
      const tries = waits.current.get(id) ?? 0;
      if (!shop?.rootPath && tries < 30) {
        handled.current.delete(id);
        waits.current.set(id, tries + 1);
        setTimeout(() => void finishRef.current(task, ctx), 1000);
        return;
      }
      const root = shop?.rootPath || DEFAULT_SAVE_ROOT;
      const base = { groupId: ctx.groupId, taskType: TASK_TYPE, title: ctx.setTitle };
      const failSlot = async (m: string) => {
        if (!ctx.regenerate) await updateRunSlot(root, ctx.groupId, ctx, { status: 'failed', error: m }, base);
        if (current()) patchSlot(ctx.positionId, (s) => ({ status: s.status === 'success' && ctx.regenerate ? 'success' : 'failed', error: m, regenerating: false }));
        markShownByPage(task.id);
        finalizeIfDone();
      };
      if (task.status === 'failed') {
        const m = task.errorMessage || '生成失败';
        if (!ctx.regenerate && isInsufficientPointsMessage(m)) setPointsDialog(true);
        if (ctx.regenerate) toast('error', m);
        return failSlot(m);
      }
      let bytes: Uint8Array;
      try {
        bytes = await taskImageBytes(task);
      } catch (e) {
        return failSlot(task.resultData?.imageUrls?.length || task.resultUrl ? failureText(e, '生成失败') : ctx.regenerate ? '空结果' : '无结果');
      }
      const saved = await saveMemberOnce(task, { root, folder: GALLERY_DIR, groupId: ctx.groupId, positionId: ctx.positionId }, (stored) =>
        saveResult({
          root,
          storeName: shop?.name ?? '',
          ctx,
          params: paramsRef.current,
          model: String(getCanonicalModelName(useStore.getState().selectedDrawingModel) ?? useStore.getState().selectedDrawingModel),
          styleImageCount: sessionRef.current.styleImages.length,
          bytes,
          base: stored ?? base,
          taskId: id,
        }),
      );
      markShownByPage(task.id);
      if (!current()) return;
      const shown = URL.createObjectURL(new Blob([bytes as BlobPart], { type: bytes[0] === 0x89 ? 'image/png' : 'image/jpeg' }));
      const origin = task.resultData?.imageUrls?.[0] || task.resultUrl || '';
      const version = saved
        ? { url: shown, localPath: memberPath(root, saved.fileName), fileName: saved.fileName, originUrl: origin, createdAt: new Date().toISOString(), prompt: ctx.prompt }
        : { url: shown, originUrl: origin, createdAt: new Date().toISOString(), prompt: ctx.prompt };
      patchSlot(ctx.positionId, (s) => {
        const versions = ctx.regenerate ? [...s.versions, version] : [version];
        return { status: 'success', regenerating: false, versions, currentVersion: versions.length - 1, taskId: task.id, prompt: ctx.prompt, error: saved ? undefined : '图片生成成功，但保存到本地失败' };
      });
      if (ctx.regenerate) toast('success', '重新生成完成');
      finalizeIfDone();
    },
    [patchSlot, finalizeIfDone],
  );
  const finishRef = useRef(finishTask);
  finishRef.current = finishTask;

  const follow = useCallback(
    (taskId: number | string, ctx: InspirationTaskContext) => {
      markSavedByPage(taskId);
      bind(taskId, { taskType: 'drawing', onSuccess: (t) => void finishRef.current(t, ctx), onFail: (t) => void finishRef.current(t, ctx) });
    },
    [bind],
  );

  // after a reload or a restart: every unsaved task of this page is followed again
  useEffect(() => {
    for (const t of tasksToRebind(POLL_PAGE)) {
      const ctx = t.pageContext as unknown as InspirationTaskContext | undefined;
      if (!ctx || typeof ctx.groupId !== 'string' || !acceptGroupId(ctx.groupId)) continue;
      follow(t.id, ctx);
    }
  }, [follow]);

  // ---------------------------------------------------------------- generate
  const onGenerate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    clearTimeout(promptTimer.current);
    commitPrompt();
    const s = sessionRef.current;
    const p = { ...paramsRef.current, resolution };
    const ticked = preset.items.map((i) => i.key).filter((k) => p.enabledStructures.includes(k));
    if (ticked.length === 0) return setLastError('请至少选择一个详情页结构');
    if (s.productImages.length === 0) return setLastError('请先上传商品图片');
    if (!s.analysisResult) return setLastError('请先执行灵感分析');
    const myRun = ++run.current;
    const groupId = makeSetGroupId(SET_GROUP_PREFIXES.inspiration);
    setLastError('');
    setLoadedFolder(GALLERY_DIR);
    resetUrls();
    setPreview(null);
    patchSession({ taskGroupId: groupId, tasks: [] });
    const root = rootPath || DEFAULT_SAVE_ROOT;
    try {
      const title = await newSetTitle(root, storeName, p, s.structuredData?.productName);
      const screens = planRun(p, s, advancedOptions, groupId);
      const contexts: InspirationTaskContext[] = screens.map((d) => ({ groupId, setTitle: title, ...d }));
      const images = drawingImages(s, p);
      const negative = textFidelity(s, advancedOptions).negative;
      const outcome = await submitAll(contexts, (ctx) => screenSubmission(ctx, p, drawingModel, images, negative));
      const idOf = new Map(outcome.accepted.map((a) => [a.index, a.taskId]));
      // Marked before anything else: the poller must not save these screens a second time.
      for (const id of idOf.values()) markSavedByPage(id);
      const slots: InspirationSlot[] = submittedSlots(contexts, idOf);
      if (myRun === run.current) {
        patchSession({ tasks: slots });
        persist();
      }
      const refusal = outcome.refused[0]?.reason ?? '';
      if (outcome.accepted.length === 0 && isInsufficientPointsMessage(refusal)) setPointsDialog(true);
      toast(outcome.accepted.length ? 'success' : 'error', outcome.accepted.length ? `已提交 ${outcome.accepted.length} 个位置，结果到达后自动显示` : refusal || '提交失败');
      const base = manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, selected: ticked });
      try {
        await replaceSetManifest(root, GALLERY_DIR, { ...base, groupId, images: initialSetEntries(screens, title, idOf) });
        window.dispatchEvent(new CustomEvent('ambercove:gallery-updated', { detail: { rootPath: root, tab: 'gallery', category: GALLERY_DIR, path: `_set_${groupId}.json` } }));
      } catch (e) {
        console.warn('[灵感] 初始化套图 JSON 失败:', e);
      }
      contexts.forEach((ctx, i) => {
        if (idOf.has(i)) follow(idOf.get(i)!, ctx);
      });
      if (idOf.size === 0) finalizeIfDone();
    } catch (e) {
      const m = failureText(e, '生成失败');
      if (isInsufficientPointsMessage(m)) setPointsDialog(true);
      else setLastError(m);
    }
  };

  // ---------------------------------------------------------------- regenerate
  const viewOnly = loadedFolder !== GALLERY_DIR;
  const regenerate = (slot: InspirationSlot, editedText?: string) => regenerateRun.run(() => regenerateNow(slot, editedText), slot.positionId);
  const regenerateNow = async (slot: InspirationSlot, editedText?: string) => {
    if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
    if (!drawingModel) return toast('error', '请选择绘图模型');
    const s = sessionRef.current;
    if (!rootPath) return toast('error', '项目目录不存在，无法原位重试');
    const manifest = s.taskGroupId ? await loadSetManifest(rootPath, GALLERY_DIR, s.taskGroupId).catch(() => null) : null;
    if (!manifest || manifest.images.length === 0) return toast('error', '套图元数据不存在，无法原位重试');
    const entry = manifest.images.find((m) => m.positionId === slot.positionId);
    if (!entry) return toast('error', '套图槽位不存在：' + slot.positionId);
    patchSlot(slot.positionId, { regenerating: true, status: 'running' });
    const p = { ...paramsRef.current, resolution };
    const layout = layoutOf(slot.layout, slot.positionId, p.structurePresetId, s.taskGroupId);
    const { dna, cast } = resolveCast({
      supplement: s.analysisResult ? '' : supplementOf(s.prompt),
      style: s.styleDNA,
      outputLanguage: p.outputLanguage,
      styleImageMode: p.styleImageMode,
      category: s.structuredData?.category ?? '',
      pageId: slot.positionId,
      castSeed: s.taskGroupId,
    });
    const prompt = editedText
      ? editedRegenerationPrompt(editedText, layout, cast, dna, slot.positionId, p.fontStrategy)
      : screenPromptOf({ params: p, session: s, advancedOptions, key: slot.positionId, modelDna: dna, castPlan: cast });
    const ctx: InspirationTaskContext = {
      groupId: s.taskGroupId,
      positionId: slot.positionId,
      positionLabel: slot.positionLabel,
      imageSeq: Number(entry.imageSeq) || 1,
      setTitle: typeof manifest.title === 'string' && manifest.title ? manifest.title : await newSetTitle(rootPath, storeName, p, s.structuredData?.productName),
      prompt,
      layout,
      regenerate: true,
    };
    try {
      const { taskId } = await submitTask(screenSubmission(ctx, p, drawingModel, drawingImages(s, p), textFidelity(s, advancedOptions).negative));
      patchSlot(slot.positionId, { taskId });
      follow(taskId, ctx);
    } catch (e) {
      const m = failureText(e, '生成失败');
      patchSlot(slot.positionId, { status: 'failed', regenerating: false, error: m });
      toast('error', m);
    }
  };

  // ---------------------------------------------------------------- inpaint
  const onInpaintSaved = async (slot: InspirationSlot, r: { savedPath: string; fileName: string; saveSubDir: string; originalFilePath?: string }) => {
    const folder = r.saveSubDir || savedFolderOf(r.originalFilePath || r.savedPath, rootPath);
    const check = checkInpaintFolder(folder, GALLERY_DIR);
    setInpaintSlot(null);
    if (!check.ok) {
      return toast('warning', `局部重绘图片已保存到 ${check.folder}，与当前套图目录 ${GALLERY_CATEGORY} 不一致，未登记到套图（避免产生散图）`);
    }
    const old = currentVersionOf(slot);
    patchSlot(slot.positionId, (cur) => {
      const versions = [...cur.versions];
      const v = {
        ...(old ?? {}),
        url: /^https?:\/\//.test(r.savedPath) ? r.savedPath : 'file://' + r.savedPath,
        localPath: r.savedPath,
        fileName: r.fileName,
        createdAt: new Date().toISOString(),
        prompt: old?.prompt,
      };
      if (versions.length) versions[cur.currentVersion] = v;
      else versions.push(v);
      return { versions, status: 'success', currentVersion: Math.max(0, cur.currentVersion) };
    });
    resetUrls();
    if (!rootPath) return;
    const s = sessionRef.current;
    const groupId = s.taskGroupId || (await findSetBySlot(rootPath, GALLERY_DIR, slot.positionId).catch(() => null))?.groupId || '';
    if (!groupId) return toast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    const entry = stored?.images.find((m) => m.positionId === slot.positionId);
    try {
      await updateSetManifest(
        rootPath,
        GALLERY_DIR,
        groupId,
        { positionId: slot.positionId, positionLabel: slot.positionLabel, fileName: r.fileName, prompt: old?.prompt ?? slot.prompt, imageSeq: entry?.imageSeq, setTitle: stored?.title, status: 'success', error: undefined },
        stored ?? { groupId, taskType: TASK_TYPE },
      );
    } catch (e) {
      console.warn('[灵感] 更新套图槽位失败:', e);
    }
  };

  // ---------------------------------------------------------------- history and loading
  const loadSet = useCallback(
    async (id: string, folder: string, fallbackTitle?: string) => {
      try {
        const loaded = await loadSetFromManifest({ root: rootPath, folder, groupId: id });
        if (!loaded) return toast('error', '该套图没有图片数据');
        const slots: InspirationSlot[] = slotsOfLoadedSet(loaded);
        setLoadedFolder(folder);
        resetUrls();
        patchSession({ taskGroupId: loaded.groupId, tasks: slots });
        persist();
        history.close();
        toast('success', `已加载「${loaded.manifest.title || fallbackTitle || loaded.groupId}」(${loaded.slots.length} 张)`);
      } catch (e) {
        toast('error', '加载失败: ' + (e instanceof Error && e.message ? e.message : '未知错误'));
      }
    },
    [rootPath, patchSession, persist],
  );
  const [search] = useSearchParams();
  const loadedOnce = useRef(new Set<string>());
  useEffect(() => {
    const raw = search.get('loadSet');
    if (!raw || !rootPath || loadedOnce.current.has(raw)) return;
    loadedOnce.current.add(raw);
    const id = acceptGroupId(raw);
    if (id) void loadSet(id, GALLERY_DIR, '灵感');
  }, [search, rootPath, loadSet]);

  // ---------------------------------------------------------------- save to works
  const saveToWorks = async () => {
    if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
    if (!rootPath) return toast('error', '请先选择项目目录');
    const s = sessionRef.current;
    const successes = s.tasks.filter((t) => t.status === 'success');
    if (successes.length === 0) return toast('error', '没有可保存的生成结果');
    const hadGroup = !!acceptGroupId(s.taskGroupId);
    const groupId = hadGroup ? s.taskGroupId : makeSetGroupId(SET_GROUP_PREFIXES.inspiration);
    if (!hadGroup) patchSession({ taskGroupId: groupId });
    const p = { ...paramsRef.current, resolution };
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    const title = (typeof stored?.title === 'string' && stored.title) || (await newSetTitle(rootPath, storeName, p, s.structuredData?.productName));
    const base = {
      ...(stored ?? {}),
      ...manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, selected: s.tasks.map((t) => t.positionId), createdAt: typeof stored?.createdAt === 'string' ? stored.createdAt : undefined }),
    };
    if (hadGroup && stored && stored.images.length > 0) {
      await replaceSetManifest(rootPath, GALLERY_DIR, { ...base, groupId, images: stored.images });
      return toast('success', `已保存 ${stored.images.filter((i) => i.status === 'success').length} 张到作品库`);
    }
    let n = 0;
    for (const [i, slot] of successes.entries()) {
      const v = currentVersionOf(slot) ?? slot.versions[0];
      if (!v) continue;
      let bytes: Uint8Array;
      try {
        bytes = await taskImageBytes({ resultUrl: v.originUrl || urlOf(slot, slot.currentVersion) || v.url });
      } catch (e) {
        console.warn('[灵感] 保存到作品库下载失败:', e);
        continue;
      }
      const saved = await saveResult({
        root: rootPath,
        storeName,
        ctx: { groupId, positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: i + 1, setTitle: title, prompt: v.prompt ?? slot.prompt ?? '' },
        params: p,
        model: drawingModel,
        styleImageCount: s.styleImages.length,
        bytes,
        base,
        taskId: String(slot.taskId),
      });
      if (saved) n++;
    }
    if (!n) return toast('error', '保存失败');
    const written = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    if (!written || written.images.filter((e) => e.status === 'success').length < n) {
      return toast('warning', `图片文件已保存 ${n} 张，但 _set_ 套图登记文件写盘失败，未登记到作品库（标记失败，不误报成功）`);
    }
    toast('success', `已保存 ${n} 张到作品库`);
  };

  // ---------------------------------------------------------------- resets
  const clearResults = () => {
    run.current++;
    patchSession({ tasks: [], taskGroupId: '' });
    setPreview(null);
    resetUrls();
    clearSessionKeys();
    saveParams(paramsRef.current);
  };
  // Both resets leave the page's stored state to `resetPage`: no timed save or queued update
  // brings the old state back.
  const clearPage = (params: InspirationParams) => {
    run.current++;
    clearTimeout(promptTimer.current);
    patchSession(emptySession());
    setPromptText('');
    setParamsState(params);
    resetUrls();
    setPreview(null);
    setAnalysisError('');
    setLastError('');
    resetPage(PAGE_SCOPE, { [PARAMS_KEY]: params });
  };
  const clearAll = () => clearPage({ ...paramsRef.current, styleImageMode: 'reference', activeStructurePromptKey: '' });
  const refreshPage = async () => {
    clearPage(refreshParams());
    setEditing(null);
    setMetaSlot(null);
    setInpaintSlot(null);
    history.close();
    setLoadedFolder(GALLERY_DIR);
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
    const next = presetOf(id);
    const keys = next.items.map((i) => i.key);
    const kept = paramsRef.current.enabledStructures.filter((k) => keys.includes(k));
    setParams({ structurePresetId: id, enabledStructures: kept.length ? kept : [...DEFAULT_TICKS] });
    toast('info', id === 'classic' ? '已切换为经典版详情结构' : '已切换为专业版详情结构，建议重新分析以获得更准确的20方向消费信息');
  };

  const counts = countSlots(session.tasks);
  const onMenu = (slot: InspirationSlot, key: string) => {
    if (key === 'full') {
      const url = urlOf(slot, slot.currentVersion);
      if (url) window.open(url, '_blank', 'noopener');
    } else if (key === 'inpaint') {
      if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
      if (!urlOf(slot, slot.currentVersion)) return toast('error', '没有可用的图片');
      setInpaintSlot(slot);
    } else if (key === 'edit') setEditing(slot);
    else if (key === 'meta') setMetaSlot(slot);
    else if (key === 'regen') void regenerate(slot);
    else if (key === 'delete') patchSession((s) => ({ tasks: s.tasks.filter((t) => t.positionId !== slot.positionId) }));
  };
  const fileCtx = { root: rootPath, folder: loadedFolder };
  const [rw, rh] = params.aspectRatio.split(':').map(Number);
  const cardRatio = rw > 0 && rh > 0 ? `${rw} / ${rh}` : '1 / 1';

  return (
    <div style={{ padding: 16, minHeight: '150vh' }} data-testid="detail-inspiration-page">
      <Space style={{ marginBottom: 12 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          灵感与创意
        </Typography.Title>
        <Button icon={<ReloadOutlined />} onClick={() => void refreshPage()}>刷新页面（F5）</Button>
        <Button icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)}>查看帮助</Button>
      </Space>
      <Row gutter={16}>
        <Col span={8}>
          <InputColumn
            params={runParams}
            setParams={setParams}
            productImages={session.productImages}
            styleImages={session.styleImages}
            onImages={(kind, list) => patchSession(kind === 'product' ? { productImages: list } : { styleImages: list })}
            onFiles={(kind, files, at) => void takeFiles(kind, files, at)}
            languageModels={languageModels}
            drawingModels={drawingModels}
            languageModel={languageModel}
            drawingModel={drawingModel}
            onLanguageModel={setStoreLanguageModel}
            onDrawingModel={setStoreDrawingModel}
            hasAnalysis={!!session.analysisResult}
            canGenerate={session.productImages.length > 0 && !!session.analysisResult}
            promptText={promptText}
            onPromptChange={onPromptChange}
            onPromptCommit={() => {
              clearTimeout(promptTimer.current);
              commitPrompt();
            }}
            onActiveScreen={onActiveScreen}
            analysisCost={analysisCost.total}
            generationCost={generationCost.total}
            analyzing={analyseRun.busy}
            generating={generateRun.busy}
            analysisError={analysisError}
            onAnalyze={() => void onAnalyze()}
            onClearAnalysis={clearAnalysis}
            onGenerate={() => void onGenerate()}
            onPresetChange={onPresetChange}
            sizeOptions={sizeOptions}
            advancedOptions={advancedOptions}
            onAdvancedOptions={setAdvancedOptions}
            runStatus={runCountsText(counts)}
            lastError={lastError}
            onClearAll={clearAll}
          />
        </Col>
        <Col span={16} style={PINNED_PANE}>
          <Space style={{ marginBottom: 8 }} wrap>
            <Typography.Text strong>详情页方案</Typography.Text>
            <Tag>{session.tasks.length} 张</Tag>
            <Tag color="processing">{counts.running} 进行中</Tag>
            <Tag color="success">✓{counts.success}</Tag>
            <Tag color="error">✗{counts.failed}</Tag>
            <Button onClick={() => void history.openHistory()}>加载历史套图</Button>
            <Button disabled={counts.success === 0} onClick={() => void saveToWorks()}>保存到作品库</Button>
            <Button onClick={clearResults}>清空结果</Button>
          </Space>
          {session.tasks.length === 0 ? (
            <Empty description="生成结果将显示在这里" />
          ) : (
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12 }} data-testid="insp-results">
              {session.tasks.map((slot) => (
                <SetResultCard
                  key={slot.positionId}
                  slot={slot}
                  imageUrl={urlOf(slot, slot.currentVersion)}
                  menuItems={slotMenuItems(slot)}
                  onMenuClick={(k) => onMenu(slot, k)}
                  onOpen={() => slot.status === 'success' && setPreview(slot)}
                  onRetry={() => void regenerate(slot)}
                  aspectRatio={cardRatio}
                />
              ))}
            </div>
          )}
        </Col>
      </Row>
      {rootPath && (
        <div style={{ marginTop: 16 }}>
          <GalleryBrowser
            rootPath={rootPath}
            activeTab="gallery"
            currentFunctionDir={GALLERY_DIR}
            height="53vh"
            onSendToReference={addFromGallery('product')}
            onSendToBrandRef={addFromGallery('style')}
          />
        </div>
      )}
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={INSPIRATION_HELP} width={600} />
      <InsufficientPointsDialog open={pointsDialog} onClose={() => setPointsDialog(false)} />
      <SetPreviewDialog
        slot={preview}
        urlOf={(s, i) => urlOf(s as InspirationSlot, i)}
        onSelectVersion={(i) => preview && (patchSlot(preview.positionId, { currentVersion: i }), setPreview({ ...preview, currentVersion: i }))}
        onClose={() => setPreview(null)}
      />
      <SlotPromptDialog slot={editing} fileCtx={fileCtx} onRegenerate={(slot, text) => void regenerate(slot, text)} onClose={() => setEditing(null)} />
      <MetadataDialog
        open={!!metaSlot}
        width={700}
        title={'元数据 - ' + (metaSlot?.positionLabel ?? '')}
        load={async () =>
          metaSlot
            ? {
                位置: metaSlot.positionLabel,
                状态: metaSlot.status,
                版本数: metaSlot.versions.length,
                当前版本: '#' + (metaSlot.currentVersion + 1),
                提示词: currentVersionOf(metaSlot)?.prompt ?? metaSlot.prompt ?? '',
              }
            : null
        }
        onClose={() => setMetaSlot(null)}
      />
      <SetHistoryDialog
        open={history.open}
        title="加载历史套图"
        loading={history.loading}
        rows={history.rows}
        emptyText="暂无已保存的套图"
        onLoad={(id) => void loadSet(id, history.folderOf(id, GALLERY_DIR))}
        onClose={history.close}
      />
      <InpaintModal
        open={!!inpaintSlot}
        onCancel={() => setInpaintSlot(null)}
        imageUrl={inpaintSlot ? urlOf(inpaintSlot, inpaintSlot.currentVersion) : undefined}
        originalFilePath={inpaintSlot ? currentVersionOf(inpaintSlot)?.localPath : undefined}
        onSaved={(r) => (inpaintSlot ? onInpaintSaved(inpaintSlot, r) : undefined)}
      />
    </div>
  );
}

/** The stored form of slots, for comparing with another mount's. */
const storedShape = (tasks: unknown) => JSON.stringify(restoreSlots(tasks));


export default EcommerceDetailInspiration;
