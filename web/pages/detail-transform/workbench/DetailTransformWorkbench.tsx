// The replica/replace workbench: product photos and reference (or template) pages in, one
// analysed, editable, drawn page per reference out, saved as one set in the mode's folder.
import { ClearOutlined, DeleteOutlined, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Empty, Input, Modal, Select, Space, Tag, Tooltip, Typography, type MenuProps } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { FONT_STRATEGY_OPTIONS, OUTPUT_LANGUAGE_OPTIONS, TRANSFORM_FONT_STRATEGY_CATEGORY_RULES, getFontStrategy, matchFontStrategyForCategory } from '../../../presets/promptVocabulary';
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { taskConfigLlmModelId, taskConfigTaskId } from '../../../services/cloud/taskTypes';
import { loadImageSize } from '../../../services/files/canvasImage';
import { fileToPngDataUrl } from '../../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../../services/files/stagingImageStore';
import { listSetHistory, loadSetManifest, setFolderCategory, updateSetManifest } from '../../../services/gallery/setManifest';
import { getShopFiles, isSafeNamePart, lastSegment } from '../../../services/gallery/shopFiles';
import { requestGalleryReload } from '../../../services/gallery/galleryEvents';
import { isOneKOnlyModel } from '../../../services/models/modelsConfig';
import { ModelSelect } from '../../../services/models/ModelSelect';
import { analysisModelOptions, setDrawingModelOptions } from '../../../services/models/pageModels';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import type { TaskSubmission } from '../../../services/tasks/submitTask';
import { useTaskResume } from '../../../services/tasks/useTaskResume';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import { pollTask } from '../../../services/tasks/pollTask';
import { usePageMemory } from '../../../shell/pageMemory';
import { useStore } from '../../../shell/store';
import { InpaintModal } from '../../gallery/inpaint/InpaintModal';
import { ActionArea, PINNED_PANE, runCountsText } from '../../generation/ActionArea';
import { GalleryBrowser } from '../../generation/gallerySlot';
import { HelpDialog } from '../../generation/HelpDialog';
import { useModelSizeOptions } from '../../generation/ModelSizeOptions';
import { toast } from '../../generation/toast';
import { useOneRun } from '../../generation/useOneRun';
import {
  EditPromptDialog,
  SetHistoryDialog,
  SetPreviewDialog,
  MISSING_FILE_TEXT,
  SetResultCard,
  acceptGroupId,
  bytesToBlobUrl,
  checkInpaintFolder,
  currentVersionOf,
  detectImageFormat,
  displayKey,
  getDisplayUrl,
  savedFolderOf,
  type SetHistoryRow,
} from '../../generation/sets';
import { normalizeTransformAnalysis } from '../analysis/normalize';
import { transformPageTitle } from '../analysis/pageTitle';
import { buildPageDrawingText } from '../prompts/pageDrawingText';
import { storePageEdit } from '../prompts/pageEdit';
import { resolveTransformSize, type ReferenceSize } from '../prompts/transformSize';
import { isFastReplace, promptModeFor, type TransformModeConfig } from '../modes';
import { runTransformAnalysis } from './analysisRun';
import {
  RUN_TRACKERS,
  acceptResult,
  manifestBase,
  newGroupId,
  newSetTitle,
  regeneratePage,
  runTransformGeneration,
  saveSetToWorks,
  versionMode,
  type RunIO,
  type SetContext,
} from './generationRun';
import { buildTransformHelp } from './help';
import { ImageTiles } from './ImageTiles';
import { watchLostReceipts } from './lostReceipts';
import { reboundPages, type ReboundPage } from './reboundPages';
import { TransformMetadataDialog } from './TransformMetadataDialog';
import { clearSession, loadStart, saveParams, saveSlotsNow, saveWork, DEFAULT_FONT_STRATEGY } from './sessionState';
import { blankSlot, countTransformSlots, pageKey, pageNumberOf, type TransformSlot, type TransformVersion } from './slots';
import { MAX_PRODUCT_IMAGES, MAX_REFERENCE_IMAGES, PAGE_POLL } from './submissions';

const STAGING_PAGE_KEY = 'detail-set-transform';
const NO_IMAGE =
  'data:image/svg+xml;charset=utf-8,' +
  encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="500"><rect width="400" height="500" fill="#f5f5f5"/><text x="200" y="250" font-size="18" fill="#999" text-anchor="middle" dominant-baseline="middle">No Image</text></svg>');
const CARD_TEXTS = { queued: '等待生成...', running: '生成中...', regenerating: '重新生成中...', unconfirmed: '提交确认中', unconfirmedHint: '正在与后端核对，请勿重试' };
const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message) || (typeof e === 'string' && e) || fallback;

async function toPageImage(file: File, root: string): Promise<string> {
  const dataUrl = await fileToPngDataUrl(file);
  const staged = await normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), root, STAGING_PAGE_KEY);
  return staged.startsWith('blob:') ? dataUrl : staged;
}

async function naturalSize(url: string): Promise<ReferenceSize | null> {
  return (await loadImageSize(url)) ?? null;
}

export interface DetailTransformWorkbenchProps {
  config: TransformModeConfig;
}

export function DetailTransformWorkbench({ config }: DetailTransformWorkbenchProps) {
  const [search, setSearch] = useSearchParams();
  const start = useMemo(() => loadStart(config), [config]);
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const storeDrawing = useStore((s) => s.selectedDrawingModel);
  const setStoreDrawing = useStore((s) => s.setSelectedDrawingModel);

  const [productImages, setProductImages] = useState<string[]>(start.work.productImages);
  const [referenceImages, setReferenceImages] = useState<string[]>(start.work.referenceImages);
  const [referenceSizes, setReferenceSizes] = useState<Array<ReferenceSize | null>>([]);
  const [analysisResult, setAnalysisResult] = useState(start.work.analysisResult);
  const [analysisRaw, setAnalysisRaw] = useState(start.work.analysisRaw);
  const [analysisJson, setAnalysisJson] = useState<JsonObject | null>(start.work.analysisJson);
  const [prompt, setPrompt] = useState(start.work.prompt);
  const [activeKey, setActiveKey] = useState(start.params.activeReplicaPromptPageKey || 'page-1');
  const [aspectRatio, setAspectRatio] = useState(start.params.aspectRatio);
  const [resolution, setResolution] = useState(start.params.resolution);
  const [outputLanguage, setOutputLanguage] = useState(start.params.outputLanguage);
  const [fontStrategy, setFontStrategy] = useState(start.params.fontStrategy || DEFAULT_FONT_STRATEGY);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');
  const [groupId, setGroupId] = useState('');
  const [setTitle, setSetTitle] = useState('');
  const [slots, setSlotsState] = useState<TransformSlot[]>(start.work.tasks);
  const [display, setDisplay] = useState<Record<string, string>>({});
  const runPage = `detail-transform:${config.mode}`;
  const analyseRun = useOneRun(runPage, 'analyse');
  const generateRun = useOneRun(runPage, 'generate');
  const regenerateRun = useOneRun(runPage, 'regenerate');
  const analyzing = analyseRun.busy;
  const [progress, setProgress] = useState('');
  const [error, setError] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [metaOf, setMetaOf] = useState<string | null>(null);
  const [inpaintOf, setInpaintOf] = useState<string | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [historyLoading, setHistoryLoading] = useState(false);
  const [history, setHistory] = useState<SetHistoryRow[]>([]);
  const [draft, setDraft] = useState<string | null>(null);

  usePageMemory(
    config.sessionTaskKey,
    {
      productImages: [productImages, setProductImages],
      referenceImages: [referenceImages, setReferenceImages],
      analysisResult: [analysisResult, setAnalysisResult],
      analysisRaw: [analysisRaw, setAnalysisRaw],
      analysisJson: [analysisJson, setAnalysisJson],
      prompt: [prompt, setPrompt],
      activeReplicaPromptPageKey: [activeKey, setActiveKey],
      tasks: [slots, () => undefined],
      aspectRatio: [aspectRatio, setAspectRatio],
      resolution: [resolution, setResolution],
      outputLanguage: [outputLanguage, setOutputLanguage],
      fontStrategy: [fontStrategy, setFontStrategy],
      selectedLanguageModel: [languageModel, setLanguageModel],
      selectedDrawingModel: [drawingModel, setDrawingModel],
      taskGroupId: [groupId, setGroupId],
      currentSetTitle: [setTitle, setSetTitle],
    },
    { clearOnReload: ['tasks', 'referenceImages', 'productImages', 'analysisResult', 'analysisRaw', 'analysisJson', 'prompt'] },
  );

  // The grid as last set, readable at once: pages finish between renders.
  const slotsRef = useRef(slots);
  const setSlots = useCallback(
    (next: TransformSlot[] | ((list: TransformSlot[]) => TransformSlot[])) => {
      slotsRef.current = typeof next === 'function' ? next(slotsRef.current) : next;
      setSlotsState(slotsRef.current);
      saveSlotsNow(config, slotsRef.current);
    },
    [config],
  );

  // ---- models ----
  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  const drawingOptions = useMemo(() => setDrawingModelOptions(), [modelConfigs]);
  const configured = useCallback(
    (taskId: string) => {
      const id = taskConfigLlmModelId(taskTypeConfigs.find((c) => taskConfigTaskId(c) === taskId));
      return id === null ? undefined : String(id);
    },
    [taskTypeConfigs],
  );
  useEffect(() => {
    if (languageOptions.length && !languageOptions.some((o) => o.value === languageModel)) {
      const want = configured('image_analysis');
      setLanguageModel(languageOptions.find((o) => o.value === want)?.value ?? languageOptions[0].value);
    }
    if (drawingOptions.length && !drawingOptions.some((o) => o.value === drawingModel)) {
      const stored = drawingOptions.find((o) => o.value === storeDrawing || o._modelName === storeDrawing)?.value;
      const want = configured(config.taskSource);
      const pick = stored ?? drawingOptions.find((o) => o.value === want)?.value ?? drawingOptions[0].value;
      setDrawingModel(pick);
      setStoreDrawing(pick);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [languageOptions, drawingOptions, configured]);
  // A choice that is still unknown 3 s after the list changed (page memory may bring one back after
  // the pick above) becomes the first model.
  useEffect(() => {
    if (!drawingOptions.length || drawingOptions.some((o) => o.value === drawingModel)) return;
    const timer = setTimeout(() => {
      setDrawingModel(drawingOptions[0].value);
      setStoreDrawing(drawingOptions[0].value);
    }, 3000);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions, drawingModel]);
  const sizes = useModelSizeOptions(drawingModel || null, ['auto']);
  const oneKOnly = isOneKOnlyModel(drawingModel || null);
  useEffect(() => {
    if (oneKOnly && resolution !== '1k') setResolution('1k');
  }, [oneKOnly, resolution]);

  // ---- reference sizes ----
  useEffect(() => {
    let alive = true;
    void Promise.all(referenceImages.map(naturalSize)).then((list) => alive && setReferenceSizes(list));
    return () => {
      alive = false;
    };
  }, [referenceImages]);

  // ---- storage ----
  const work = useCallback(
    () => ({ productImages, referenceImages, analysisResult, analysisRaw, analysisJson, prompt, fontStrategy, tasks: slotsRef.current }),
    [productImages, referenceImages, analysisResult, analysisRaw, analysisJson, prompt, fontStrategy],
  );
  const params = useMemo(() => ({ aspectRatio, resolution, outputLanguage, fontStrategy, activeReplicaPromptPageKey: activeKey }), [aspectRatio, resolution, outputLanguage, fontStrategy, activeKey]);
  const latest = useRef({ work, params });
  latest.current = { work, params };
  useEffect(() => {
    const t = setTimeout(() => {
      saveWork(config, latest.current.work());
      saveParams(config, latest.current.params);
    }, 2000);
    return () => clearTimeout(t);
  }, [work, params, config]);
  useEffect(
    () => () => {
      saveWork(config, latest.current.work());
      saveParams(config, latest.current.params);
    },
    [config],
  );

  // ---- display addresses ----
  useEffect(() => {
    let alive = true;
    (async () => {
      const next: Record<string, string> = {};
      for (const slot of slots) {
        const v = currentVersionOf(slot);
        if (!v) continue;
        const usable = v.url && !v.url.startsWith('blob:') ? v.url : '';
        next[displayKey(slot.positionId, slot.currentVersion)] = v.localPath && !usable ? await getDisplayUrl({ ...v, url: '' }, { root, folder: config.galleryDir }) : v.url;
      }
      if (alive) setDisplay(next);
    })();
    return () => {
      alive = false;
    };
  }, [slots, root, config.galleryDir]);
  const urlOf = useCallback((slot: TransformSlot, index = slot.currentVersion) => display[displayKey(slot.positionId, index)] || slot.versions[index]?.url || '', [display]);

  // ---- the run context ----
  const context = useCallback(
    (): SetContext => ({
      config,
      productImages,
      referenceImages,
      referenceSizes,
      analysisJson,
      promptText: prompt,
      aspectRatio,
      resolution,
      outputLanguage,
      drawingModel,
      root,
      shopName,
      languageModel,
      fontStrategy,
    }),
    [config, productImages, referenceImages, referenceSizes, analysisJson, prompt, aspectRatio, resolution, outputLanguage, drawingModel, root, shopName, languageModel, fontStrategy],
  );

  const resumeRef = useRef<(id: number | string) => void>(() => undefined);
  const io: RunIO = useMemo(
    () => ({
      updateSlot: (positionId, change) => setSlots((list) => list.map((s) => (s.positionId === positionId ? change(s) : s))),
      replaceSlots: (list) => setSlots(list),
      notify: (kind, text) => toast(kind, text),
      markResumed: (id) => resumeRef.current(id),
    }),
    [setSlots],
  );

  // ---- resuming restored pages ----
  const [restoredSlots] = useState(() => start.work.tasks as Array<TransformSlot & { [k: string]: unknown }>);
  const { markResumed } = useTaskResume<TransformSlot & { [k: string]: unknown }>({
    tasks: restoredSlots,
    pollOptions: { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false },
    onTaskResult: async (slot, result) => {
      if (RUN_TRACKERS[config.mode].isFollowed(slot.taskId)) return;
      const key = slot.positionId;
      if (!result.success) {
        io.updateSlot(key, (s) => (s.status === 'success' ? s : { ...s, status: 'failed', error: result.error || '生成失败' }));
        return;
      }
      const manifest = groupId && root ? await loadSetManifest(root, config.galleryDir, groupId).catch(() => null) : null;
      const entry = manifest?.images?.find((e) => e?.positionId === key && typeof e.fileName === 'string' && e.fileName);
      const name = entry ? lastSegment(String(entry.fileName)) : '';
      if (!name || !isSafeNamePart(name)) {
        // Finished while the page was away and not saved yet: shown and saved now, once.
        const ctx = context();
        const title = manifest?.title || setTitle || config.setTitle;
        const mode = versionMode(config, undefined, prompt);
        const base = manifest ? { ...manifest, groupId } : manifestBase(ctx, { groupId: groupId || newGroupId(config), title, createdAt: new Date().toISOString(), promptMode: mode });
        try {
          await acceptResult(ctx, io, { base, title }, { positionId: key, positionLabel: slot.positionLabel, taskId: slot.taskId, prompt: slot.prompt ?? '', promptMode: mode, append: false }, result, () => true);
        } catch (e) {
          io.updateSlot(key, (s) => ({ ...s, status: 'failed', error: errText(e, '生成失败') }));
        }
        return;
      }
      try {
        const bytes = await getShopFiles().readFile(root, config.galleryPath, name);
        const version: TransformVersion = { url: bytesToBlobUrl(bytes, detectImageFormat(bytes, 'png')), localPath: `${root}/${config.galleryPath}/${name}`, fileName: name, createdAt: new Date().toISOString(), prompt: slot.prompt };
        io.updateSlot(key, (s) => ({ ...s, status: 'success', versions: [...s.versions, version], currentVersion: s.versions.length }));
      } catch (e) {
        console.warn(`[${config.title}] 恢复任务读取文件失败:`, e);
      }
    },
  });
  resumeRef.current = markResumed;

  // ---- tasks of this page taken up again after a reload (F5) or a restart ----
  const rebound = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (rebound.current || !root) return;
    rebound.current = true;
    const tracker = RUN_TRACKERS[config.mode];
    const pages = reboundPages(config, prompt, (id) => tracker.isFollowed(id));
    const follow = (p: ReboundPage, taskId: number, taskPrompt: string) => {
      io.updateSlot(p.positionId, (s) => ({ ...s, status: 'running', taskId, tempId: undefined, prompt: taskPrompt }));
      tracker.follow(taskId);
      void (async () => {
        try {
          const result = await pollTask(taskId, PAGE_POLL);
          const manifest = await loadSetManifest(root, config.galleryDir, p.groupId).catch(() => null);
          const base = manifest ? { ...manifest, groupId: p.groupId } : { groupId: p.groupId, title: p.title, createdAt: new Date().toISOString(), taskType: config.saveTaskType, promptMode: p.promptMode };
          await acceptResult(context(), io, { base, title: p.title }, { positionId: p.positionId, positionLabel: p.positionLabel, taskId, prompt: taskPrompt, promptMode: p.promptMode, append: false }, result, () => true);
        } catch (e) {
          io.updateSlot(p.positionId, (s) => ({ ...s, status: 'failed', error: errText(e, '生成失败') }));
          markShownByPage(taskId);
        } finally {
          tracker.unfollow(taskId);
        }
      })();
    };
    for (const p of pages) {
      setGroupId(p.groupId);
      setSetTitle(p.title);
      setSlots((list) => {
        const rest = list.filter((s) => s.positionId !== p.positionId);
        const status = p.unconfirmed ? 'unconfirmed' : 'running';
        const slot: TransformSlot = { ...blankSlot(pageNumberOf(p.positionId), p.positionLabel, status), positionId: p.positionId, taskId: p.taskId, prompt: p.prompt, ...(p.unconfirmed ? { tempId: String(p.taskId) } : {}) };
        return [...rest, slot].sort((a, b) => pageNumberOf(a.positionId) - pageNumberOf(b.positionId));
      });
      if (!p.unconfirmed) follow(p, p.taskId as number, p.prompt);
    }
    // Receipts lost before the reload are looked for again, as the run itself would have.
    const lost = pages.filter((p) => p.unconfirmed);
    if (lost.length > 0) {
      const byPosition = new Map(lost.map((p) => [p.positionId, p]));
      for (const p of lost) tracker.follow(p.taskId);
      void watchLostReceipts(
        new Map(lost.map((p) => [p.positionId, String(p.taskId)])),
        {
          found: (positionId, task) => {
            const p = byPosition.get(positionId);
            if (p) follow(p, task.id, task.prompt || p.prompt);
          },
          refused: (positionId, error) => {
            io.updateSlot(positionId, (s) => ({ ...s, status: 'failed', error }));
            const p = byPosition.get(positionId);
            if (p) markShownByPage(p.taskId);
          },
        },
        () => mounted.current,
      ).finally(() => {
        for (const p of lost) tracker.unfollow(p.taskId);
      });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root]);

  // ---- images ----
  const addImages = async (which: 'product' | 'reference', files: File[]) => {
    const set = which === 'product' ? setProductImages : setReferenceImages;
    try {
      const urls = await Promise.all(files.map((f) => toPageImage(f, root)));
      set((list) => [...list, ...urls].slice(0, which === 'product' ? MAX_PRODUCT_IMAGES : MAX_REFERENCE_IMAGES));
    } catch (e) {
      toast('error', errText(e, '图片读取失败'));
    }
  };
  const replaceImage = async (which: 'product' | 'reference', index: number, file: File) => {
    const set = which === 'product' ? setProductImages : setReferenceImages;
    try {
      const url = await toPageImage(file, root);
      set((list) => list.map((u, i) => (i === index ? url : u)));
    } catch (e) {
      toast('error', errText(e, '图片读取失败'));
    }
  };
  const sendToProduct = (url: string) => {
    if (productImages.length >= MAX_PRODUCT_IMAGES) return;
    setProductImages((list) => [...list, url].slice(0, MAX_PRODUCT_IMAGES));
    toast('success', '已添加到商品图');
  };
  const sendToReference = (url: string) => {
    if (referenceImages.length >= MAX_REFERENCE_IMAGES) return;
    setReferenceImages((list) => [...list, url].slice(0, MAX_REFERENCE_IMAGES));
    toast('success', config.referenceAddedMessage);
  };
  const sendSetToReference = (urls: string[]) => {
    const usable = urls.filter((u) => typeof u === 'string' && u);
    if (usable.length === 0) return toast('warning', '套图内没有可用图片');
    const room = MAX_REFERENCE_IMAGES - referenceImages.length;
    if (room <= 0) return toast('warning', `${config.referenceLabel}已满，最多 20 张`);
    const taken = usable.slice(0, room);
    setReferenceImages((list) => [...list, ...taken]);
    toast('success', `已按顺序添加 ${taken.length} 张到${config.referenceLabel}`);
  };

  // ---- estimates ----
  const analysisEstimate = useMemo<TaskSubmission[]>(() => {
    const one: TaskSubmission = { taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 };
    return [one, one];
  }, [languageModel]);
  const generationEstimate = useMemo<TaskSubmission[]>(() => {
    const size = resolveTransformSize(referenceSizes[0] ?? null, aspectRatio, resolution);
    const one: TaskSubmission = { taskType: config.taskSource, model: drawingModel || undefined, width: size.width, height: size.height };
    return Array.from({ length: Math.max(1, referenceImages.length) }, () => one);
  }, [referenceSizes, aspectRatio, resolution, config.taskSource, drawingModel, referenceImages.length]);
  const analysisCost = useSubmissionCost(analysisEstimate);
  const generationCost = useSubmissionCost(generationEstimate);
  const price = (c: { total: number }) => (c.total > 0 ? String(c.total) : '?');

  // ---- analysis ----
  const pageCount = Math.max(referenceImages.length, analysisJson && Array.isArray(analysisJson.pages) ? analysisJson.pages.length : 0);
  const hasPages = !!analysisJson && Array.isArray(analysisJson.pages);
  const fast = isFastReplace(config.mode, prompt);

  const analyse = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    if (productImages.length === 0) return toast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return toast('warning', `请先上传${config.referenceLabel}`);
    setError('');
    try {
      const outcome = await runTransformAnalysis({ config, model: languageModel, productImages, referenceImages, outputLanguage, promptText: prompt, onProgress: setProgress });
      setAnalysisRaw(outcome.raw);
      setAnalysisJson(outcome.record);
      setAnalysisResult(outcome.text);
      setPrompt(outcome.text);
      setDraft(null);
      const strategy = outcome.category ? matchFontStrategyForCategory(outcome.category, TRANSFORM_FONT_STRATEGY_CATEGORY_RULES) : undefined;
      if (strategy) {
        setFontStrategy(strategy);
        toast('info', `已根据品类「${outcome.category}」自动设置字体策略：${getFontStrategy(strategy)?.mood ?? strategy}`);
      }
      setSlots(referenceImages.map((_, i) => blankSlot(i + 1, transformPageTitle(outcome.record, i), 'idle')));
      setActiveKey('page-1');
      if (outcome.warning) toast('warning', outcome.warning);
      if (outcome.success) toast('success', outcome.success);
    } catch (e) {
      setError(errText(e, '分析异常'));
      toast('error', errText(e, '分析失败'));
    } finally {
      setProgress('');
    }
  };

  // ---- generation ----
  const needsAnalysis = !fast && !analysisResult.trim() && !prompt.trim();
  const canGenerate = productImages.length > 0 && referenceImages.length > 0 && !needsAnalysis;
  const generate = () => generateRun.run(generateNow);
  const generateNow = async () => {
    if (productImages.length === 0) return toast('warning', '请先上传商品图');
    if (referenceImages.length === 0) return toast('warning', `请先上传${config.referenceLabel}`);
    if (!fast && !analysisResult.trim() && !prompt.trim()) return toast('warning', config.analyzeRequiredMessage);
    setError('');
    const gid = newGroupId(config);
    const promptMode = promptModeFor(config.mode, fast);
    setGroupId(gid);
    setPreview(null);
    setDisplay({});
    const title = await newSetTitle(config, root, shopName, promptMode);
    setSetTitle(title);
    try {
      await runTransformGeneration(context(), io, { groupId: gid, title, promptMode });
    } catch (e) {
      setError(errText(e, '提交失败'));
      toast('error', errText(e, '提交失败'));
    }
  };

  const regenerate = (positionId: string, edited?: string) => regenerateRun.run(() => regenerateNow(positionId, edited), positionId);
  const regenerateNow = async (positionId: string, edited?: string) => {
    if (!drawingModel) return toast('warning', '请选择绘图模型');
    const slot = slotsRef.current.find((s) => s.positionId === positionId);
    if (!slot) return;
    io.updateSlot(positionId, (s) => ({ ...s, status: 'running', regenerating: true, error: undefined }));
    let gid = groupId;
    if (!gid) {
      gid = newGroupId(config);
      setGroupId(gid);
    }
    try {
      await regeneratePage(context(), io, { slot, editedPrompt: edited, groupId: gid, title: setTitle || config.setTitle });
    } catch (e) {
      io.updateSlot(positionId, (s) => ({ ...s, status: 'failed', regenerating: false, error: errText(e, '重新生成失败') }));
      toast('error', errText(e, '重新生成失败'));
    }
  };

  // ---- save to works ----
  const counts = countTransformSlots(slots);
  const saveToWorks = async () => {
    if (!root) return toast('warning', '请先选择项目目录');
    if (!slotsRef.current.some((s) => s.status === 'success')) return toast('warning', '没有可保存的生成结果');
    let gid = groupId;
    if (!gid) {
      gid = newGroupId(config);
      setGroupId(gid);
    }
    let title = setTitle;
    if (!title) {
      const first = slotsRef.current.find((s) => s.status === 'success');
      title = await newSetTitle(config, root, shopName, versionMode(config, first && (currentVersionOf(first) as TransformVersion), prompt));
      setSetTitle(title);
    }
    try {
      const n = await saveSetToWorks(context(), io, { slots: slotsRef.current, groupId: gid, title, urlOf: (s) => urlOf(s) });
      toast('success', `已保存 ${n} 张到作品库`);
    } catch (e) {
      toast('error', errText(e, '保存失败'));
    }
  };

  // ---- inpaint ----
  const onInpaintSaved = async (positionId: string, r: { savedPath: string; fileName: string; saveSubDir?: string }) => {
    const check = checkInpaintFolder(r.saveSubDir || savedFolderOf(r.savedPath, root), config.galleryDir);
    if (!check.ok) {
      toast('error', `局部重绘结果落盘目录(${check.folder || '未知'})与套图目录(${config.galleryPath})不一致，未登记到套图，请在套图内已落盘图片上重绘`);
      return;
    }
    const slot = slotsRef.current.find((s) => s.positionId === positionId);
    const url = /^https?:\/\//.test(r.savedPath) ? r.savedPath : `file://${r.savedPath}`;
    io.updateSlot(positionId, (s) => {
      const versions = [...s.versions];
      const old = versions[s.currentVersion];
      if (old) versions[s.currentVersion] = { ...old, url, localPath: r.savedPath, fileName: r.fileName };
      return { ...s, status: 'success', versions };
    });
    setInpaintOf(null);
    if (!root || !groupId) {
      toast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
      return;
    }
    const version = slot && (currentVersionOf(slot) as TransformVersion | undefined);
    const base = manifestBase(context(), { groupId, title: setTitle || config.setTitle, createdAt: new Date().toISOString(), promptMode: versionMode(config, version, prompt) });
    const header = { groupId, createdAt: base.createdAt, title: base.title, storeName: base.storeName, taskType: base.taskType, aspectRatio: base.aspectRatio, resolution: base.resolution, selectedDrawingModel: base.selectedDrawingModel, selectedLanguageModel: base.selectedLanguageModel, images: [] };
    try {
      await updateSetManifest(root, config.galleryDir, groupId, { positionId, positionLabel: slot?.positionLabel, fileName: r.fileName, prompt: version?.prompt ?? slot?.prompt ?? '', taskId: String(slot?.taskId ?? ''), promptMode: versionMode(config, version, prompt), status: 'success', error: undefined }, header, { order: 'positionDigits' });
      requestGalleryReload({ rootPath: root, tab: 'gallery', category: config.galleryDir, path: `_set_${groupId}.json` });
    } catch (e) {
      console.warn(`[${config.title}] 局部重绘登记套图失败:`, e);
    }
  };

  // ---- history ----
  const openHistory = async () => {
    if (!root) return toast('warning', '请先选择项目目录');
    setHistoryOpen(true);
    setHistoryLoading(true);
    try {
      const list = await listSetHistory(root, config.galleryDir, 30);
      setHistory(
        list.map((m) => ({
          id: m.groupId,
          title: m.title || config.setTitle,
          shortId: String(m.groupId).slice(-8),
          time: m.createdAt ? new Date(m.createdAt).toLocaleString('zh-CN') : '',
          tag: `${Array.isArray(m.images) ? m.images.length : 0} 张`,
        })),
      );
    } catch {
      setHistory([]);
    } finally {
      setHistoryLoading(false);
    }
  };
  const loadSet = useCallback(
    async (id: string, givenTitle?: string) => {
      const gid = acceptGroupId(id);
      if (!gid || !root) return;
      try {
        const manifest = await loadSetManifest(root, config.galleryDir, gid);
        if (!manifest) throw new Error('加载失败');
        const title = manifest.title || givenTitle || config.setTitle;
        const loaded: TransformSlot[] = [];
        for (const [i, entry] of (manifest.images ?? []).entries()) {
          const n = i + 1;
          const positionId = typeof entry?.positionId === 'string' && entry.positionId ? entry.positionId : pageKey(n);
          const positionLabel = typeof entry?.positionLabel === 'string' && entry.positionLabel ? entry.positionLabel : `第${n}页`;
          const name = lastSegment(String(entry?.fileName ?? ''));
          let slot: TransformSlot = { ...blankSlot(n, positionLabel, 'failed'), positionId, error: MISSING_FILE_TEXT };
          if (name && isSafeNamePart(name)) {
            try {
              const bytes = await getShopFiles().readFile(root, setFolderCategory(config.galleryDir), name);
              const version: TransformVersion = {
                url: bytesToBlobUrl(bytes, detectImageFormat(bytes, 'png')),
                localPath: `${root}/${config.galleryPath}/${name}`,
                fileName: name,
                createdAt: new Date().toISOString(),
                prompt: typeof entry.prompt === 'string' ? entry.prompt : undefined,
                metadata: { promptMode: typeof entry.promptMode === 'string' ? entry.promptMode : manifest.promptMode },
              };
              slot = { ...slot, status: 'success', error: undefined, versions: [version], currentVersion: 0, prompt: version.prompt, taskId: entry.taskId ?? 0 };
            } catch {
              /* the entry stays a missing picture */
            }
          }
          loaded.push(slot);
          // Let the page paint between reads of a long set.
          if (n % 3 === 0) await new Promise((r) => setTimeout(r, 0));
        }
        RUN_TRACKERS[config.mode].start();
        setSlots(loaded);
        setGroupId(gid);
        setSetTitle(title);
        setHistoryOpen(false);
        toast('success', `已加载「${title}」(${loaded.length} 张)`);
      } catch (e) {
        toast('error', errText(e, '加载失败'));
      }
    },
    [root, config, setSlots],
  );
  const loadOnce = useRef(new Set<string>());
  useEffect(() => {
    const wanted = search.get('loadSet');
    if (!wanted || !root || loadOnce.current.has(wanted)) return;
    loadOnce.current.add(wanted);
    const next = new URLSearchParams(search);
    next.delete('loadSet');
    setSearch(next, { replace: true });
    void loadSet(wanted, config.setTitle);
  }, [search, root, loadSet, setSearch, config.setTitle]);

  // ---- prompt area ----
  const activeNumber = pageNumberOf(activeKey);
  const pageText = hasPages ? buildPageDrawingText(analysisJson, activeNumber, pageCount, productImages.length, config.mode) : '';
  const shownText = hasPages ? (draft ?? pageText) : prompt;
  const commitDraft = useCallback(() => {
    if (draft === null || !analysisJson) return;
    setAnalysisJson(storePageEdit(analysisJson, activeNumber, pageCount, draft));
    setDraft(null);
  }, [draft, analysisJson, activeNumber, pageCount]);
  useEffect(() => {
    if (draft === null) return;
    const t = setTimeout(commitDraft, 500);
    return () => clearTimeout(t);
  }, [draft, commitDraft]);
  const pageOptions: Array<{ value: string; label: string; disabled?: boolean }> = hasPages
    ? Array.from({ length: pageCount }, (_, i) => ({ value: pageKey(i + 1), label: transformPageTitle(analysisJson, i) }))
    : [{ value: 'none', label: `请先点击${config.analysisButtonText}`, disabled: true }];

  // ---- resets ----
  const clearAnalysis = () => {
    setAnalysisResult('');
    setAnalysisRaw('');
    setAnalysisJson(null);
    setPrompt('');
    setDraft(null);
    setError('');
  };
  const clearResults = () => {
    RUN_TRACKERS[config.mode].start();
    setSlots([]);
    setPreview(null);
    setDisplay({});
  };
  const clearAll = () => {
    setProductImages([]);
    setReferenceImages([]);
    clearAnalysis();
    setFontStrategy(DEFAULT_FONT_STRATEGY);
    setActiveKey('page-1');
    clearResults();
    setSetTitle('');
    clearSession(config);
  };
  const resetPage = () => {
    clearAll();
    setReferenceSizes([]);
    setHelpOpen(false);
    setEditing(null);
    setMetaOf(null);
    setInpaintOf(null);
    setHistory([]);
    setHistoryOpen(false);
    setGroupId('');
    setAspectRatio('1:1');
    setResolution('1k');
    setOutputLanguage('zh-CN');
  };

  // ---- grid ----
  const slotById = (id: string | null) => slots.find((s) => s.positionId === id) ?? null;
  const menuFor = (slot: TransformSlot): MenuProps['items'] => {
    const items: NonNullable<MenuProps['items']> = [];
    if (slot.status === 'success')
      items.push({ key: 'preview', label: '预览' }, { key: 'inpaint', label: '局部重绘' }, { key: 'editPrompt', label: '编辑提示词重绘' }, { key: 'meta', label: '查看元数据' }, { key: 'redraw', label: '重绘' });
    if (slot.status === 'failed') items.push({ key: 'retry', label: '重试' });
    items.push({ key: 'delete', label: '删除此图', danger: true });
    return items;
  };
  const onMenu = (slot: TransformSlot, key: string) => {
    const id = slot.positionId;
    if (key === 'preview') setPreview(id);
    else if (key === 'inpaint') {
      if (!urlOf(slot)) return toast('warning', '没有可用的图片');
      if (!root || !groupId) return toast('warning', '缺少套图上下文（尚未生成或未加载套图），已禁止局部重绘，避免产生散图');
      setInpaintOf(id);
    } else if (key === 'editPrompt') setEditing(id);
    else if (key === 'meta') setMetaOf(id);
    else if (key === 'redraw' || key === 'retry') void regenerate(id);
    else if (key === 'delete') setSlots((list) => list.filter((s) => s.positionId !== id));
  };
  const cardRatio = (slot: TransformSlot) => {
    if (aspectRatio !== 'auto') return aspectRatio.replace(':', ' / ');
    const size = referenceSizes[pageNumberOf(slot.positionId) - 1];
    return size ? `${size.width} / ${size.height}` : '3 / 4';
  };
  const editingSlot = slotById(editing);
  const metaSlot = slotById(metaOf);
  const inpaintSlot = slotById(inpaintOf);
  const help = useMemo(() => buildTransformHelp(config), [config]);

  return (
    <div data-testid="detail-transform" data-mode={config.mode} style={{ padding: 16, minHeight: '150vh' }}>
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: '33%', flex: 'none', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Card
            size="small"
            title={config.title}
            extra={
              <Space>
                <Button size="small" icon={<ReloadOutlined />} onClick={resetPage}>
                  刷新重置
                </Button>
                <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)}>
                  查看帮助
                </Button>
              </Space>
            }
          >
            <Space direction="vertical" style={{ width: '100%' }}>
              <ImageTiles
                title="商品图"
                testId="product-images"
                images={productImages}
                max={MAX_PRODUCT_IMAGES}
                onAdd={(files) => void addImages('product', files)}
                onReplace={(i, f) => void replaceImage('product', i, f)}
                onRemove={(i) => setProductImages((list) => list.filter((_, j) => j !== i))}
              />
              <ImageTiles
                title={config.referenceLabel}
                testId="reference-images"
                background="#eef5ff"
                images={referenceImages}
                max={MAX_REFERENCE_IMAGES}
                onAdd={(files) => void addImages('reference', files)}
                onReplace={(i, f) => void replaceImage('reference', i, f)}
                onRemove={(i) => setReferenceImages((list) => list.filter((_, j) => j !== i))}
              />
              <div>
                <Typography.Text>语言模型</Typography.Text>
                <ModelSelect data-testid="language-model" options={languageOptions} value={languageModel || undefined} onChange={(v) => setLanguageModel(String(v))} style={{ width: '100%' }} />
              </div>
              <div>
                <Typography.Text>绘图模型</Typography.Text>
                <ModelSelect
                  data-testid="drawing-model"
                  options={drawingOptions}
                  value={drawingModel || undefined}
                  onChange={(v) => {
                    setDrawingModel(String(v));
                    setStoreDrawing(String(v));
                  }}
                  style={{ width: '100%' }}
                />
              </div>
              <Typography.Text strong>{hasPages ? '结构化提示词（当前页，可手动修改）' : '提示词（第一步分析结果，可手动修改）'}</Typography.Text>
              <Select
                data-testid="page-select"
                style={{ width: '100%' }}
                placeholder="选择详情页结构项"
                disabled={!hasPages}
                value={hasPages ? activeKey : undefined}
                options={pageOptions}
                onChange={(v) => {
                  commitDraft();
                  setActiveKey(String(v));
                }}
              />
              <Input.TextArea
                data-testid="prompt-text"
                rows={10}
                placeholder={config.promptPlaceholder}
                value={shownText}
                onChange={(e) => (hasPages ? setDraft(e.target.value) : setPrompt(e.target.value))}
                onBlur={commitDraft}
              />
              {progress && <Typography.Text type="secondary">{progress}</Typography.Text>}
              <Space.Compact style={{ width: '100%' }}>
                <Button type="primary" data-testid="analyse" block loading={analyzing} disabled={productImages.length === 0 || referenceImages.length === 0} onClick={() => void analyse()}>
                  {`${config.analysisButtonText}（${price(analysisCost)} 珀币）`}
                </Button>
                <Tooltip title="清空分析结果">
                  <Button icon={<ClearOutlined />} onClick={clearAnalysis} />
                </Tooltip>
              </Space.Compact>
              {config.mode === 'replace' && fast && prompt.trim() !== '' && (
                <Alert type="info" showIcon message="💡 快速替换模式：提示词少于 100 字，将跳过分析步骤直接生成，保留模板原文字" />
              )}
              <Space wrap>
                <span>比率</span>
                <Select data-testid="aspect-ratio" style={{ width: 110 }} value={aspectRatio} options={sizes.ratioOptions} onChange={setAspectRatio} />
                <span>尺寸</span>
                <Select data-testid="resolution" style={{ width: 90 }} value={resolution} disabled={oneKOnly} options={sizes.resolutionOptions} onChange={setResolution} />
              </Space>
              <Space wrap>
                <span>输出语言</span>
                <Select data-testid="output-language" style={{ width: 160 }} value={outputLanguage} options={OUTPUT_LANGUAGE_OPTIONS.transform} onChange={setOutputLanguage} />
                <span>字体策略</span>
                <Select data-testid="font-strategy" style={{ width: 180 }} value={fontStrategy} options={FONT_STRATEGY_OPTIONS} onChange={setFontStrategy} />
              </Space>
              <Button danger icon={<DeleteOutlined />} onClick={clearAll}>
                清空所有
              </Button>
            </Space>
            <ActionArea style={{ marginTop: 12 }} status={runCountsText({ running: counts.active, success: counts.success, failed: counts.failed })}>
              <Tooltip title={needsAnalysis ? config.analyzeRequiredMessage : undefined}>
                <div data-testid="generate-wrap">
                  <Button type="primary" data-testid="generate" block loading={generateRun.busy} disabled={!canGenerate} onClick={() => void generate()}>
                    {`${config.generateButtonText}（${price(generationCost)} 珀币）`}
                  </Button>
                  {needsAnalysis && productImages.length > 0 && referenceImages.length > 0 && (
                    <Typography.Text type="secondary" data-testid="generate-hint">
                      {config.analyzeRequiredMessage}
                    </Typography.Text>
                  )}
                </div>
              </Tooltip>
              {error && <Alert type="error" showIcon message={error} data-testid="transform-error" />}
            </ActionArea>
          </Card>
        </div>
        <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
          <Card
            size="small"
            title={
              <Space>
                {config.resultTitle}
                <Tag>{counts.total} 张</Tag>
                {counts.active > 0 && <Tag color="processing">{counts.active} 进行中</Tag>}
                {counts.success > 0 && <Tag color="success">✓{counts.success}</Tag>}
                {counts.failed > 0 && <Tag color="error">✗{counts.failed}</Tag>}
              </Space>
            }
            extra={
              <Space>
                <Button size="small" onClick={() => void openHistory()}>
                  加载历史套图
                </Button>
                <Button size="small" data-testid="save-works" disabled={counts.success === 0} onClick={() => void saveToWorks()}>
                  保存到作品库
                </Button>
                <Tooltip title="清空结果">
                  <Button size="small" icon={<ClearOutlined />} onClick={clearResults} />
                </Tooltip>
              </Space>
            }
          >
            {slots.length === 0 ? (
              <Empty description="分析后会按参考详情页数量创建占位，生成结果显示在这里" />
            ) : (
              <div data-testid="result-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12 }}>
                {slots.map((slot) => (
                  <SetResultCard
                    key={slot.positionId}
                    slot={slot}
                    imageUrl={urlOf(slot)}
                    menuItems={menuFor(slot)}
                    onMenuClick={(k) => onMenu(slot, k)}
                    onOpen={() => slot.status === 'success' && setPreview(slot.positionId)}
                    onRetry={() => void regenerate(slot.positionId)}
                    texts={CARD_TEXTS}
                    labelChars={24}
                    aspectRatio={cardRatio(slot)}
                    fallbackImage={NO_IMAGE}
                  />
                ))}
              </div>
            )}
          </Card>
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <GalleryBrowser
          rootPath={root}
          activeTab="gallery"
          currentFunctionDir={config.galleryDir}
          height={Math.round(window.innerHeight * 0.53)}
          onSendToReference={(url: string) => sendToProduct(url)}
          onSendToBrandRef={(url: string) => sendToReference(url)}
          onSendToBrandRefBatch={(urls: string[]) => sendSetToReference(urls)}
        />
      </div>

      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={help} width={650} title="帮助" />
      <SetPreviewDialog slot={slotById(preview)} urlOf={(s, i) => urlOf(s as TransformSlot, i)} onSelectVersion={(i) => preview && io.updateSlot(preview, (s) => ({ ...s, currentVersion: i }))} onClose={() => setPreview(null)} />
      <EditPromptDialog
        open={!!editingSlot}
        label={editingSlot?.positionLabel ?? ''}
        initialPrompt={(editingSlot && (currentVersionOf(editingSlot)?.prompt || editingSlot.prompt)) || ''}
        width={700}
        texts={{ title: '编辑提示词', ok: '以新提示词重新生成', cancel: '取消', placeholder: '修改提示词后点击确认重新生成...' }}
        onConfirm={(text) => {
          const id = editing;
          setEditing(null);
          if (id) void regenerate(id, text);
        }}
        onClose={() => setEditing(null)}
      />
      <TransformMetadataDialog slot={metaSlot ?? null} root={root} folder={config.galleryPath} onClose={() => setMetaOf(null)} />
      {inpaintSlot && (
        <InpaintModal
          open
          onCancel={() => setInpaintOf(null)}
          imageUrl={urlOf(inpaintSlot)}
          originalFilePath={currentVersionOf(inpaintSlot)?.localPath}
          onSaved={(r) => onInpaintSaved(inpaintSlot.positionId, r)}
        />
      )}
      <SetHistoryDialog open={historyOpen} title="加载历史套图" loading={historyLoading} rows={history} emptyText="暂无已保存的套图" onLoad={(id) => void loadSet(id)} onClose={() => setHistoryOpen(false)} />
    </div>
  );
}

export default DetailTransformWorkbench;
