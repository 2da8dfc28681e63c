// 模特与展示: product photos shown on a person (the seller's own model, one derived from a
// reference, or an AI model), one picture per unit and scene, or a whole folder at once.
import { FolderOpenOutlined, QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Input, Modal, Progress, Radio, Select, Space, Switch, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useStore, TRYON_STATE_KEY, type TryonState } from '../../shell/store';
import { resetPage } from '../../shell/pageMemory';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { useShownItemsAgain } from '../../services/files/useShownAgain';
import { savedFileUrl } from '../../services/files/displayUrl';
import { isDesktopShell } from '../../services/hostKit';
import { rejectionText } from '../../services/rejectionText';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { submitTask, refusalText } from '../../services/tasks/submitTask';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { openTaskIds, useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { useTaskResultDisplay } from '../../services/tasks/useTaskResultDisplay';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import { leavePage, markShownByPage, saveLeftTasks, savePageResultOnce, submittedMetadata } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { DISPLAY_MODES, TRYON_MODES, displayModeLabel, pairingModeOf } from '../../presets/tryon/displayModes';
import { displayBaseText } from '../../presets/tryon/baseText';
import { SCENE_COUNT_CHOICES, TRYON_LIMITS, modelSourceLabel } from '../../presets/tryon/options';
import { countRuns, runCountsText } from '../generation/ActionArea';
import { EcommerceLayout } from '../generation/EcommerceLayout';
import { GalleryBrowser } from '../generation/gallerySlot';
import { HelpDialog } from '../generation/HelpDialog';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import { sameRound, startOver } from '../generation/resetRounds';
import { RegeneratePromptModal, ResultPreviewModal } from '../generation/resultModals';
import styles from '../generation/ModelLibrary.module.css';
import { renderTryonAnswer, sceneStrategyCount, supplementOf, tryonAnalysisRequest } from './prompts';
import { buildTryonPrompt } from './prompts/tryonPrompt';
import {
  MODELS_KEY,
  PRODUCTS_KEY,
  TRYON_DIR,
  TRYON_PAGE,
  assetsFor,
  effectiveSceneCount,
  modeOfSource,
  newImageId,
  planPictures,
  productLimit,
  promptSettings,
  readImages,
  resultsSummary,
  unitCount,
  validationText,
  writeImages,
  type TryonImage,
  type TryonTask,
} from './state';
import { saveLeftTryonTask, saveTryonResult, submitSummary, submitTryonPicture, tryonResultBytes, tryonResultImage, tryonRowMetadata } from './generation';
import { applyScan, cancelBatch, clearBatch, previewRows, runFolderBatch, setBatchEnabled, setFolderPath, setScanning, setSwitch, useTryonBatch } from './folderBatch';
import { browseBrowserFolder, browseDesktopFolder, scanFolderPath, scanMessage, submitUrlOf } from './folderScan';
import { progressLine } from './batchRunner';
import { TryonImageBlock } from './components/TryonImageBlock';
import { TryonAdvanced } from './components/TryonAdvanced';
import { TryonResults } from './components/TryonResults';
import { TRYON_HELP } from './help';

// Kept beside the page, not in it: a running analysis is bound again when the page comes back.
let analysisTaskId: number | string | null = null;

const errorText = (e: unknown, fallback: string) => refusalText(e) || (e instanceof Error && e.message) || fallback;

export function EcommerceModelTryon() {
  const s = useStore((st) => st.tryonState);
  const setState = useStore((st) => st.setTryonState);
  const analyseRun = useOneRun(TRYON_PAGE, 'analyse');
  const generateRun = useOneRun(TRYON_PAGE, 'generate');
  const regenerateRun = useOneRun(TRYON_PAGE, 'regenerate');
  const batchRun = useOneRun(TRYON_PAGE, 'folder-batch');
  const rootPath = useStore((st) => st.currentProject?.rootPath ?? '');
  const modelConfigs = useStore((st) => st.modelConfigs);
  const storeDrawing = useStore((st) => st.selectedDrawingModel);
  const storeLanguage = useStore((st) => st.selectedLanguageModel);
  const batch = useTryonBatch();
  const tasks = (s.tasks ?? []) as TryonTask[];

  const [products, setProducts] = useState<TryonImage[]>(() => readImages(PRODUCTS_KEY));
  const [models, setModels] = useState<TryonImage[]>(() => readImages(MODELS_KEY));
  useShownItemsAgain(products, rootPath, setProducts);
  useShownItemsAgain(models, rootPath, setModels);
  const [preview, setPreview] = useState<TryonTask | null>(null);
  const [editing, setEditing] = useState<TryonTask | null>(null);
  const [editText, setEditText] = useState('');
  const [helpOpen, setHelpOpen] = useState(false);
  const [confirmBatch, setConfirmBatch] = useState(false);

  const patch = useCallback((p: Partial<TryonState>) => setState(p), [setState]);
  const tasksNow = () => (useStore.getState().tryonState.tasks ?? []) as TryonTask[];
  const patchTask = useCallback((id: string, p: Partial<TryonTask>) => setState({ tasks: tasksNow().map((t) => (t.id === id ? { ...t, ...p } : t)) }), [setState]);

  // ------------------------------------------------------------ models and sizes
  const drawingModels = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const [drawingModel, setDrawingModel] = useState('');
  const [languageModel, setLanguageModel] = useState('');
  useEffect(() => {
    if (!drawingModels.some((o) => o.value === drawingModel)) setDrawingModel(chooseDrawingModel('', drawingModels, storeDrawing));
  }, [drawingModels, drawingModel, storeDrawing]);
  useEffect(() => setLanguageModel((cur) => chooseAnalysisModel(cur, languageModels, storeLanguage)), [languageModels, storeLanguage]);
  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const resolution = sizes.forcedResolution ?? s.resolution;
  useEffect(() => {
    if (sizes.forcedResolution && s.resolution !== sizes.forcedResolution) patch({ resolution: sizes.forcedResolution });
  }, [sizes.forcedResolution, s.resolution, patch]);
  const dims = resolveDrawingSize(drawingModel, { ratio: s.aspectRatio, resolution });
  const drawing = { modelId: drawingModel, ratio: s.aspectRatio, resolution };

  // ------------------------------------------------------------ derived figures
  const batchMode = s.pairingMode === 'multi_product' && batch.enabled;
  const batchImages = batch.scan?.images ?? [];
  const M = effectiveSceneCount(s, batchMode);
  const pictures = batchMode ? batchImages.filter((img) => batch.switches[img.name] !== false).length : unitCount(s, products.length, models.length) * M;
  const validation = validationText(s, products.length, models.length, { on: batchMode, scanning: batch.scanning, images: batchImages.length });
  const drawSubmission = useMemo(
    () => ({ taskType: 'model_tryon', model: drawingModel || undefined, width: dims.width, height: dims.height, count: 1, sizeValue: { ratio: s.aspectRatio, resolution } }),
    [drawingModel, dims.width, dims.height, s.aspectRatio, resolution],
  );
  const genCost = useSubmissionCost(useMemo(() => Array.from({ length: Math.max(pictures, 1) }, () => drawSubmission), [pictures, drawSubmission]));
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]));
  const points = (n: number) => (n > 0 ? `${n} 珀币` : '? 珀币');

  // mode follows the person source; a base text nobody edited is not kept in the box
  useEffect(() => {
    if (s.mode !== modeOfSource(s.modelSource)) patch({ mode: modeOfSource(s.modelSource) });
  }, [s.mode, s.modelSource, patch]);
  useEffect(() => {
    if (!s.promptEdited && s.prompt && s.prompt === displayBaseText(s.productType)) patch({ prompt: '' });
  }, [s.prompt, s.promptEdited, s.productType, patch]);

  // ------------------------------------------------------------ uploads
  const updateProducts = (list: TryonImage[]) => {
    setProducts(list);
    writeImages(PRODUCTS_KEY, list);
  };
  const updateModels = (list: TryonImage[]) => {
    setModels(list);
    writeImages(MODELS_KEY, list);
  };
  const productMax = productLimit(s.pairingMode);
  const modelMax = s.pairingMode === 'multi_product' ? (s.modelSource === 'none' ? 0 : 1) : TRYON_LIMITS.models;

  const takeFiles = async (role: 'product' | 'model', files: File[], at?: number) => {
    const list = role === 'product' ? products : models;
    const max = role === 'product' ? productMax : TRYON_LIMITS.models;
    const next = [...list];
    for (const file of files) {
      if (!file.type.startsWith('image/')) {
        toast('error', '只能上传图片文件');
        continue;
      }
      if (at === undefined && next.length >= max) {
        toast('warning', role === 'product' ? `商品图最多 ${max} 张` : `模特图最多 ${max} 张`);
        break;
      }
      try {
        const r = await uploadReferenceImage(file, role === 'product' ? 'product' : 'style');
        if (!r.success) throw new Error(r.error || '上传失败');
        const url = await normalizeToPersistableUrl(r.image.url, file, rootPath, TRYON_PAGE);
        if (at !== undefined && next[at]) next[at] = { ...next[at], url, name: file.name };
        else next.push({ id: newImageId(role), url, name: file.name, role });
      } catch (e) {
        console.warn('[换装展示] 上传失败:', e);
        toast('error', at !== undefined ? '换图失败' : (e instanceof Error && e.message) || '上传失败');
        return;
      }
    }
    (role === 'product' ? updateProducts : updateModels)(next.slice(0, max));
    toast('success', at !== undefined ? '图片已替换' : role === 'product' ? '商品图已添加' : '模特图已添加');
  };

  // ------------------------------------------------------------ option coupling
  const onSource = (source: string) => patch({ modelSource: source, mode: modeOfSource(source) });
  const onPairing = (mode: string) => {
    const had = s.analysisText.trim() !== '';
    patch({ pairingMode: mode, prompt: '', analysisText: '', promptEdited: false, ...(mode === 'paired' ? { modelSource: 'uploaded', mode: 'image_to_image' } : {}) });
    if (mode !== 'multi_product' && batch.enabled) setBatchEnabled(false);
    if (had) toast('info', '已切换配对模式，旧的图片分析结果已清空，请重新分析');
  };
  const onMultiMode = (mode: string) => patch(mode === 'single' ? { multiSceneMode: mode } : { multiSceneMode: mode, gender: 'ignore', age: 'ignore', body: 'ignore' });

  // ------------------------------------------------------------ analysis
  const { bind } = useGlobalTaskSync();
  const finishAnalysis = useRef<(t: RunningTask) => void>(() => {});
  finishAnalysis.current = (t) => {
    markShownByPage(t.id);
    // an analysis the page's reset let go of does not fill the emptied page
    if (analysisTaskId === null || (String(analysisTaskId) !== String(t.id) && t.reconciledFrom !== String(analysisTaskId))) return;
    analysisTaskId = null;
    const answer = t.resultData?.analysis || (t.resultData as { text?: string } | undefined)?.text || t.resultData?.imageUrls?.[0] || t.resultUrl || '';
    if (!answer) {
      patch({ analyzing: false });
      return toast('error', '图片分析未返回文本');
    }
    const st = useStore.getState().tryonState;
    const text = renderTryonAnswer(answer, modeOfSource(st.modelSource));
    const k = sceneStrategyCount(answer);
    const Mnow = effectiveSceneCount(st, false);
    patch({ prompt: text, analysisText: text, promptEdited: true, analyzing: false, ...(k >= 1 && k < Mnow ? { sceneCount: k } : {}) });
    if (k >= 1 && k < Mnow) toast('warning', `分析仅输出 ${k} 个创意情景（设定 ${Mnow} 个），已同步为 ${k} 个`);
    else toast('success', '图片分析完成');
  };
  const bindAnalysis = useCallback(
    (id: number | string) =>
      bind(id, {
        taskType: 'image_analysis',
        taskNo: `ANA-${id}`,
        onSuccess: (t) => finishAnalysis.current(t),
        onFail: (t) => {
          analysisTaskId = null;
          patch({ analyzing: false });
          markShownByPage(t.id);
          toast('error', t.errorMessage || '图片分析失败');
        },
      }),
    [bind, patch],
  );
  useEffect(() => {
    if (analysisTaskId !== null) {
      patch({ analyzing: true });
      bindAnalysis(analysisTaskId);
    }
  }, [bindAnalysis, patch]);
  // The analysis ends when its task is gone or stopped. Only that task's status is followed: the
  // whole task list changes on every poll and save, and redrawing the page for each slows a batch.
  const analysisStatus = useStore((st) => {
    if (analysisTaskId === null) return null;
    const t = st.runningTasks.find((x) => String(x.id) === String(analysisTaskId) || x.reconciledFrom === String(analysisTaskId));
    return t ? t.status : 'gone';
  });
  useEffect(() => {
    if (!s.analyzing || analysisTaskId === null) return;
    if (analysisStatus === 'gone' || analysisStatus === 'cancelled') {
      analysisTaskId = null;
      patch({ analyzing: false });
      if (analysisStatus === 'cancelled') toast('warning', '图片分析任务已停止，可重新分析');
    }
  }, [analysisStatus, s.analyzing, patch]);

  const onAnalyze = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    if (batchMode) return toast('info', '文件夹批量模式为全自动，无需图片分析');
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (validation) return toast('warning', validation);
    if (s.modelSource !== 'none' && models.length === 0) return toast('error', '请先上传模特图');
    const sup = supplementOf(s.prompt, TRYON_LIMITS.supplementChars);
    if (!sup.use && sup.notice) toast('warning', sup.notice);
    const sendModels = s.modelSource === 'none' ? [] : models;
    const prompt = tryonAnalysisRequest({
      productCount: products.length,
      modelCount: sendModels.length,
      displayLabel: displayModeLabel(s.productType),
      sourceLabel: modelSourceLabel(s.modelSource),
      sceneCount: M,
      supplement: sup.use ? sup.text : '',
      reuseScene: s.reuseScene,
      reusePose: s.reusePose,
      pairingMode: s.pairingMode,
    });
    patch({ analyzing: true });
    const stillShown = sameRound(TRYON_PAGE);
    try {
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt,
        model: languageModel ? getCanonicalModelName(languageModel) ?? languageModel : undefined,
        images: [...products.map((p) => p.url), ...sendModels.map((m) => m.url)],
        extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon' },
        page: TRYON_PAGE,
      });
      useStore.getState().updateRunningTask(taskId, { taskNo: `ANA-${taskId}` });
      if (!stillShown()) return;
      analysisTaskId = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      analysisTaskId = null;
      patch({ analyzing: false });
      toast('error', errorText(e, '图片分析失败'));
    }
  };

  // ------------------------------------------------------------ results
  const display = useTaskResultDisplay<TryonTask>({
    tasks,
    getLocalPath: (t) => t.savedPath,
    resolveLocalUrl: (path) => savedFileUrl(path, { rootPath, category: `gallery/${TRYON_DIR}` }),
    hasResult: (t) => Boolean(t.savedPath || t.resultUrl),
    namespace: 'model-tryon',
  });
  const urlOf = (t: TryonTask) => display.getTaskDisplayUrl(t) || (t.resultUrl && !t.resultUrl.startsWith('data:') ? t.resultUrl : '');

  const onResult = useRef<(row: TryonTask, task: RunningTask) => Promise<void>>(async () => {});
  onResult.current = async (row, task) => {
    const now = tasksNow().find((t) => t.id === row.id);
    if (!now || now.savedPath) return;
    const image = tryonResultImage(task);
    if (!image) {
      patchTask(row.id, { status: 'failed', error: '生成成功但没有返回图片' });
      return markShownByPage(task.id);
    }
    const bytes = await tryonResultBytes(image);
    if (bytes) display.setBlobUrl(task.id, bytes);
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const shop = useStore.getState().currentProject?.name ?? '';
    let saved = '';
    if (!root) toast('warning', `${row.title} 生成成功，但未选择店铺目录，无法自动保存`);
    else if (!bytes) toast('warning', `${row.title} 生成成功，但图片下载失败，无法自动保存`);
    else {
      try {
        const meta = submittedMetadata(task) ?? tryonRowMetadata(now, useStore.getState().tryonState, drawing, products);
        const paths = await savePageResultOnce(task, async () => {
          const p = await saveTryonResult(root, shop, bytes, meta);
          return p ? [p] : [];
        });
        saved = paths[0] ?? '';
      } catch (e) {
        console.warn('[换装展示] 自动保存失败:', e);
      }
      if (!saved) toast('warning', `${row.title} 生成成功，但自动保存失败`);
    }
    patchTask(row.id, { status: 'success', taskId: task.id, resultUrl: image.startsWith('data:') ? '' : image, savedPath: saved || undefined, error: saved ? undefined : '生成成功，未自动保存' });
    useStore.getState().updateRunningTask(task.id, { status: 'success', resultData: { ...task.resultData, saved: Boolean(saved) }, resultUrl: image.startsWith('data:') ? task.resultUrl : image });
    markShownByPage(task.id);
  };
  // Results of rows a reset took off the page are saved all the same.
  useEffect(() => saveLeftTasks(TRYON_PAGE, saveLeftTryonTask), []);
  useFollowPendingRows(tasks, bind, {
    taskType: 'model_tryon',
    taskNo: (t) => `TRY-${t.taskId}`,
    onSuccess: (t, task) => void onResult.current(t, task),
    onFail: (t, task) => {
      patchTask(t.id, { status: 'failed', error: task.errorMessage || '生成失败' });
      markShownByPage(task.id);
    },
  });

  const watchedIds = useRef<Array<number | string>>([]);
  watchedIds.current = [...(analysisTaskId !== null ? [analysisTaskId] : []), ...tasks.filter((t) => t.taskId !== undefined).map((t) => t.taskId!)];
  useTaskCancelledEvent(watchedIds, (id) => {
    if (analysisTaskId !== null && String(id) === String(analysisTaskId)) {
      analysisTaskId = null;
      patch({ analyzing: false });
      toast('warning', '图片分析任务已停止，可重新分析');
      return;
    }
    const row = tasksNow().find((t) => String(t.taskId) === String(id) && (t.status === 'queued' || t.status === 'running'));
    if (row) patchTask(row.id, { status: 'failed', error: '任务已停止或删除' });
  });

  // ------------------------------------------------------------ generation
  const onGenerate = () => (batchMode ? startBatch() : generateRun.run(generateNow));
  const generateNow = async () => {
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (s.modelSource === 'uploaded' && models.length === 0) return toast('error', '已选择『使用模特图』，请先上传至少一张模特图；或切换到『不提供（AI 自动生成）』');
    if (s.modelSource === 'ai_reference' && models.length === 0) return toast('error', '参考模特需要先上传至少一张模特图，用于图片分析提取人物特征');
    if (s.modelSource === 'ai_reference' && !s.analysisText.trim()) return toast('error', '参考模特需要先点击图片分析，生成时只使用分析出的模特特征，不上传模特图');
    if (validation) return toast('error', validation);
    if (!drawingModel) return toast('error', '请选择绘图模型');
    const stillShown = sameRound(TRYON_PAGE);
    const list = planPictures(s, products, models, M);
    leavePage(openTaskIds(tasks));
    patch({ tasks: list });
    let ok = 0;
    // One after another: a reset in between submits no more pictures.
    for (const row of list) {
      if (!stillShown()) return;
      patchTask(row.id, { status: 'running' });
      try {
        const id = await submitTryonPicture(row.prompt, assetsFor(row, s, products), drawing, tryonRowMetadata(row, s, drawing, products));
        if (!stillShown()) return leavePage([id]);
        ok += 1;
        patchTask(row.id, { taskId: id });
      } catch (e) {
        patchTask(row.id, { status: 'failed', error: errorText(e, '提交失败') });
      }
    }
    toast(ok === 0 ? 'error' : 'success', submitSummary(ok));
  };

  const regenerate = (row: TryonTask, edited?: string) => regenerateRun.run(() => regenerateNow(row, edited), row.id);
  const regenerateNow = async (row: TryonTask, edited?: string) => {
    if (!drawingModel) return toast('error', '请选择绘图模型');
    if (!row.batch && products.length === 0) return toast('error', '请先上传商品图');
    if (s.modelSource === 'uploaded' && !row.modelImage.url && models.length === 0) return toast('error', '复用模特需要至少一张模特图');
    if (s.modelSource === 'ai_reference' && !s.analysisText.trim()) return toast('error', '参考模特需要先点击图片分析，重生成时只使用分析出的模特特征，不上传模特图');
    const prompt =
      edited ||
      row.prompt ||
      buildTryonPrompt(promptSettings(s, row.batch ? batchImages.length : products.length, M === 1 && (s.reuseScene || batchMode)), {
        modelIndex: row.modelIndex,
        sceneIndex: row.sceneIndex,
        sceneTotal: row.sceneCount,
        productIndex: row.productIndex >= 0 ? row.productIndex : undefined,
      });
    // what was saved or shown for the old task must go first, or the new picture counts as done
    patchTask(row.id, { savedPath: undefined, resultUrl: undefined, error: undefined, status: 'running', prompt, batchEnabled: row.batch ? true : row.batchEnabled });
    try {
      const image = row.batch ? batchImages.find((img) => img.name === row.productName) : undefined;
      const productUrl = row.batch ? await submitUrlOf(image ?? { url: row.productUrl ?? '' }) : undefined;
      const assets = assetsFor({ ...row, productUrl }, s, products);
      const stillShown = sameRound(TRYON_PAGE);
      const id = await submitTryonPicture(prompt, assets, drawing, tryonRowMetadata({ ...row, prompt }, s, drawing, products));
      if (!stillShown()) return leavePage([id]);
      patchTask(row.id, { taskId: id, status: 'running' });
    } catch (e) {
      const msg = errorText(e, '生成失败');
      patchTask(row.id, { status: 'failed', error: msg });
      toast('error', msg);
    }
  };

  // ------------------------------------------------------------ folder batch
  const scanTyped = async (path: string) => {
    const folder = path.trim();
    if (!isDesktopShell()) return toast('warning', '网页版暂不支持直接输入路径，请使用「浏览」按钮选目录');
    if (!folder) return applyScan(null);
    setScanning(true);
    try {
      const r = await scanFolderPath(folder).catch(() => ({ images: [], skipped: [], folderLabel: folder }));
      if (!r) return toast('error', `路径无效或无权限访问: ${folder}`);
      applyScan(r);
      const m = scanMessage(r, true);
      if (m) toast(m.kind, m.text);
    } catch (e) {
      console.error('[换装展示·批量] 扫描路径失败:', e);
      toast('error', '扫描路径失败');
    } finally {
      setScanning(false);
    }
  };
  const browse = async () => {
    setScanning(true);
    try {
      const r = isDesktopShell() ? await browseDesktopFolder() : await browseBrowserFolder();
      if (!r) return;
      applyScan(r);
      const m = scanMessage(r, false);
      if (m) toast(m.kind, m.text);
    } catch (e) {
      console.error('[换装展示·批量] 浏览并扫描文件夹失败:', e);
      toast('error', rejectionText(e, '扫描文件夹失败'));
    } finally {
      setScanning(false);
    }
  };
  const onBatchSwitch = (on: boolean) => {
    setBatchEnabled(on);
    if (on && batch.folderPath.trim() && isDesktopShell()) void scanTyped(batch.folderPath);
  };
  const startBatch = () => {
    if (batch.scanning) return toast('warning', '正在扫描文件夹，请稍候');
    if (validation) return toast('error', validation);
    if (!drawingModel) return toast('error', '请选择绘图模型');
    if (batch.runner) return toast('warning', '批量正在提交中，可点「停止」中止后续任务');
    if (batchImages.length === 0) return toast('error', '请先选择包含商品图片的文件夹');
    if (batchImages.length > TRYON_LIMITS.folderImages) return toast('error', '超过单次上限 500 张');
    setConfirmBatch(true);
  };
  const runBatch = () => {
    setConfirmBatch(false);
    void batchRun.run(() =>
      runFolderBatch({
        models,
        drawing,
        languageModel: languageModel ? String(getCanonicalModelName(languageModel) ?? languageModel) : '',
        notify: toast,
      }),
    );
  };
  const batchRows = useMemo(() => {
    const hasBatchRow = tasks.some((t) => t.batch && t.status !== 'draft');
    if (batchMode && batch.scan && !batch.runner && !hasBatchRow) return previewRows(batch.scan, batch.switches, s.productType);
    return tasks;
  }, [batchMode, batch.scan, batch.runner, batch.switches, tasks, s.productType]);
  const onRowSwitch = (row: TryonTask, on: boolean) => {
    if (row.productName) setSwitch(row.productName, on);
    if (row.status !== 'draft') patchTask(row.id, { batchEnabled: on });
  };

  // ------------------------------------------------------------ reset and hand-offs
  // Only this page starts over; the running tasks of its rows are still saved.
  const reset = () => {
    startOver(TRYON_PAGE);
    clearBatch();
    leavePage(openTaskIds(tasksNow()));
    analysisTaskId = null;
    setProducts([]);
    setModels([]);
    useStore.getState().clearTryonState();
    resetPage({ pageKeys: [TRYON_PAGE], sessionPrefixes: ['modelTryon:'], localKeys: [TRYON_STATE_KEY] });
    toast('success', '页面已重置');
  };

  const totalCost = genCost.total;
  const perPicture = pictures > 0 && totalCost > 0 ? Math.round(totalCost / pictures) : 0;
  const pairing = pairingModeOf(s.pairingMode);
  const productTitle =
    s.pairingMode === 'multi_product' ? '商品图（多商品：每张为不同商品）' : s.pairingMode === 'paired' ? '商品图（配对：与模特数量相等）' : '商品图';
  const modelTitle =
    s.modelSource === 'ai_reference' ? '模特图（参考模特：上传 1 张提取 DNA）' : s.pairingMode === 'paired' ? '模特图（配对：与商品数量相等）' : s.pairingMode === 'multi_product' ? '模特图（多商品：同 1 位模特）' : '模特图';
  const running = Boolean(batch.runner);
  const batchHeader = `文件夹批量：${batchImages.length} 个商品 × 同 1 位${s.modelSource === 'none' ? ' AI 生成' : s.modelSource === 'ai_reference' ? '参考模特' : ''}模特 × 1 任务/张`;
  const sceneTooltip = batchMode ? '文件夹批量模式：每张商品图固定 1 个任务' : s.reuseScene ? '已开启「复用场景」=锁定场景，数量固定为 1；数量只在不锁场景（换场景）时有意义' : '';

  const operation = (
    <div className={styles.operationContent} data-testid="tryon-panel">
      {s.pairingMode === 'multi_product' && (
        <div className={styles.section} data-testid="tryon-folder">
          <Space align="start">
            <Switch size="small" checked={batch.enabled} disabled={running} onChange={onBatchSwitch} data-testid="tryon-folder-switch" />
            <span style={{ fontSize: 12 }}>文件夹批量模式（一个文件夹内每张商品图生成 1 个任务，每批 20 张自动提交）</span>
          </Space>
          {batch.enabled && (
            <Space.Compact style={{ width: '100%', marginTop: 6 }}>
              <Input
                size="small"
                placeholder="商品文件夹路径"
                value={batch.folderPath}
                allowClear
                onChange={(e) => {
                  setFolderPath(e.target.value);
                  if (e.target.value === '') void scanTyped('');
                }}
                onBlur={(e) => void scanTyped(e.target.value)}
                onPressEnter={(e) => void scanTyped((e.target as HTMLInputElement).value)}
                data-testid="tryon-folder-path"
              />
              <Button size="small" icon={<FolderOpenOutlined />} loading={batch.scanning} onClick={() => void browse()} data-testid="tryon-folder-browse">
                浏览
              </Button>
            </Space.Compact>
          )}
        </div>
      )}
      <TryonImageBlock title={productTitle} images={products} max={productMax} onChange={updateProducts} onFiles={(f, at) => void takeFiles('product', f, at)} inert={batchMode} testId="tryon-products" />
      {modelMax > 0 && <TryonImageBlock title={modelTitle} images={models} max={modelMax} onChange={updateModels} onFiles={(f, at) => void takeFiles('model', f, at)} testId="tryon-models" />}
      <div className={styles.section}>
        <div className={styles.sectionTitle}>展示方式</div>
        <Radio.Group size="small" buttonStyle="solid" value={s.productType} onChange={(e) => patch({ productType: e.target.value })} options={DISPLAY_MODES.map((m) => ({ label: m.label, value: m.value }))} optionType="button" />
      </div>
      <div className={styles.section}>
        <Input.TextArea
          rows={8}
          value={s.prompt}
          placeholder="用户补充提示词（建议不超过250字），作为最高优先级前置规则，如：指定商品是什么、与模特如何交互；图片分析会生成可编辑的自然语言稿"
          onChange={(e) => patch({ prompt: e.target.value, promptEdited: e.target.value.trim() !== '' })}
          data-testid="tryon-prompt"
        />
        <Radio.Group size="small" style={{ marginTop: 6 }} value={s.pairingMode} onChange={(e) => onPairing(e.target.value)} options={TRYON_MODES.map((m) => ({ label: m.label, value: m.value }))} optionType="button" />
        <Typography.Text type="secondary" style={{ display: 'block', fontSize: 12 }}>
          {pairing.explanation}
        </Typography.Text>
      </div>
      <div className={styles.section}>
        <div className={styles.paramGrid}>
          <div className={styles.paramItem}>
            <span>语言</span>
            <Select size="small" value={languageModel || undefined} options={languageModels} onChange={setLanguageModel} />
          </div>
          <div className={styles.paramItem}>
            <span>绘图</span>
            <Select size="small" value={drawingModel || undefined} options={drawingModels} onChange={setDrawingModel} data-testid="tryon-drawing-model" />
          </div>
          <div className={styles.paramItem}>
            <span>比例</span>
            <Select size="small" value={s.aspectRatio} options={sizes.ratioOptions} onChange={(v) => patch({ aspectRatio: v })} />
          </div>
          <div className={styles.paramItem}>
            <span>尺寸</span>
            <Select size="small" value={resolution} options={sizes.resolutionOptions} onChange={(v) => patch({ resolution: v })} />
          </div>
          <div className={styles.paramItem}>
            <span>数量</span>
            <Tooltip title={sceneTooltip}>
              <Select size="small" value={M} disabled={s.reuseScene || batchMode} options={SCENE_COUNT_CHOICES.map((n) => ({ label: `${n} 个`, value: n }))} onChange={(v) => patch({ sceneCount: v })} data-testid="tryon-scene-count" />
            </Tooltip>
          </div>
        </div>
        <Space wrap style={{ marginTop: 10 }}>
          <Tooltip title={batchMode ? '文件夹批量模式为全自动，无需图片分析（参考模特会在提交时自动提取人物 DNA）' : ''}>
            <Button loading={s.analyzing || analyseRun.busy} disabled={Boolean(validation) || batchMode} onClick={() => void onAnalyze()} data-testid="tryon-analyze">
              图片分析（{points(analysisCost.total)}）
            </Button>
          </Tooltip>
          <Button disabled={batchMode} onClick={() => patch({ prompt: '', analysisText: '', promptEdited: false })}>
            清空分析
          </Button>
        </Space>
      </div>
      <TryonAdvanced s={s} onSource={onSource} onMultiMode={onMultiMode} patch={patch} />
    </div>
  );
  const mainButtons = (
    <>
      <Space wrap>
        {batchMode ? (
          <>
            <Button type="primary" disabled={Boolean(validation) || running} loading={running} onClick={startBatch} data-testid="tryon-batch-submit">
              {running && batch.progress ? `批量提交中 ${batch.progress.done}/${batch.progress.total}` : `批量提交 ${pictures} 张 / ${points(totalCost)}`}
            </Button>
            {running && (
              <Button
                size="small"
                danger
                onClick={() => {
                  cancelBatch();
                  toast('info', '正在停止：当前这张提交完后不再提交后续任务');
                }}
              >
                停止
              </Button>
            )}
          </>
        ) : (
          <Button type="primary" disabled={Boolean(validation)} loading={generateRun.busy} onClick={() => void onGenerate()} data-testid="tryon-generate">
            生成展示图（{pictures} 张 / {points(totalCost)}）
          </Button>
        )}
      </Space>
      {validation && (
        <div style={{ color: '#ff4d4f', fontSize: 12 }} data-testid="tryon-validation">
          {validation}
        </div>
      )}
      {batchMode && (batch.progress || batch.resultLine) && (
        <div data-testid="tryon-batch-progress">
          {batch.progress && (
            <>
              <Progress percent={Math.round((batch.progress.done / Math.max(1, batch.progress.total)) * 100)} status={batch.progress.phase === 'dna' ? 'active' : undefined} size="small" />
              <span style={{ fontSize: 12 }}>{progressLine(batch.progress)}</span>
            </>
          )}
          {batch.resultLine && <div style={{ fontSize: 12, color: batch.resultLine.startsWith('余额') ? '#ff4d4f' : undefined }}>{batch.resultLine}</div>}
        </div>
      )}
    </>
  );

  const results = (
    <TryonResults
      tasks={batchMode ? batchRows : tasks}
      urlOf={urlOf}
      ratio={s.aspectRatio}
      summary={resultsSummary(s, products.length, M)}
      rootPath={rootPath}
      batchMode={batchMode}
      batchHeader={batchHeader}
      batchRunning={running}
      onPreview={setPreview}
      onRegenerate={(t) => void regenerate(t)}
      onEdit={(t) => {
        setEditing(t);
        setEditText(t.prompt);
      }}
      onCopy={(t) =>
        void (navigator.clipboard?.writeText(t.prompt) ?? Promise.reject(new Error('no clipboard'))).then(
          () => toast('success', '提示词已复制'),
          () => toast('error', '复制失败，请手动复制'),
        )
      }
      onRemove={(t) => patch({ tasks: tasksNow().filter((x) => x.id !== t.id) })}
      onSwitch={onRowSwitch}
    />
  );

  return (
    <>
      <EcommerceLayout
        title="模特与展示"
        titleExtra={
          <Space>
            <Tooltip title="帮助">
              <Button size="small" icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} data-testid="tryon-help" />
            </Tooltip>
            <Tooltip title="重置页面">
              <Button size="small" icon={<ReloadOutlined />} onClick={reset} data-testid="tryon-reset" />
            </Tooltip>
          </Space>
        }
        hideMaterialsSection
        operationPanel={operation}
        actionArea={mainButtons}
        actionStatus={batchMode ? undefined : runCountsText(countRuns(tasks))}
        previewPanel={results}
        rootPath={rootPath}
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir={TRYON_DIR}
              height={640}
              onSendToReference={(url: string) => {
                if (products.length >= productMax) return toast('warning', `商品图最多 ${productMax} 张`);
                updateProducts([...products, { id: newImageId('product'), url, name: '图库参考图', role: 'product' }]);
                toast('success', '已添加到商品图');
              }}
              onSendToBrandRef={(url: string) => {
                if (models.length >= TRYON_LIMITS.models) return toast('warning', `模特图最多 ${TRYON_LIMITS.models} 张`);
                updateModels([...models, { id: newImageId('model'), url, name: '图库模特图', role: 'model' }]);
                toast('success', '已添加到模特参考图');
              }}
              onEditImage={(url: string, absolutePath?: string) => {
                const row: TryonTask = {
                  id: `import-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`,
                  title: '图库导入',
                  modelImage: models[0] ?? { id: `synthetic-${Date.now()}`, url: '', name: 'AI 自动生成', role: 'model' },
                  mode: s.mode,
                  status: 'success',
                  prompt: '',
                  resultUrl: url,
                  savedPath: absolutePath,
                  modelIndex: 0,
                  productIndex: -1,
                  sceneIndex: 0,
                  sceneCount: 1,
                  sceneVariantLabel: '',
                };
                patch({ tasks: [...tasksNow(), row] });
                toast('success', '已添加到生成结果区');
              }}
            />
          ) : undefined
        }
      />
      <ResultPreviewModal open={!!preview} title={preview?.title || '查看大图'} url={preview ? urlOf(preview) || preview.productUrl || '' : ''} onClose={() => setPreview(null)} />
      <RegeneratePromptModal
        open={!!editing}
        label={editing?.title ?? ''}
        text={editText}
        onText={setEditText}
        onClose={() => setEditing(null)}
        onConfirm={(text) => {
          const row = editing!;
          setEditing(null);
          void regenerate(row, text);
        }}
      />
      <Modal open={confirmBatch} title={`批量提交 ${pictures} 张商品图`} okText="开始批量" cancelText="取消" onOk={runBatch} onCancel={() => setConfirmBatch(false)}>
        <p>{totalCost > 0 ? `预计消耗 ${totalCost} 珀币（${perPicture} 珀币/张 × ${pictures} 张）` : '本模型无法预估珀币，按实际扣费为准'}</p>
        <p style={{ color: '#faad14' }}>提交约需几分钟，期间可切页但不要关闭客户端；已提交的任务关闭后仍会继续执行，未提交的部分不补提。</p>
      </Modal>
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={TRYON_HELP} width={620} />
    </>
  );
}

export default EcommerceModelTryon;
