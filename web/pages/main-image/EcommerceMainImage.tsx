// 超能主图: one product photo in, one main image per strategy direction and ratio out.

import { ReloadOutlined, SettingOutlined } from '@ant-design/icons';
import { Button, Space, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useReferenceImageStore, useStore } from '../../shell/store';
import { pageWriteAllowed } from '../../shell/pageMemory';
import { useImageAnalyze } from '../../services/analysis/useImageAnalyze';
import { uploadReferenceImage } from '../../services/files/uploadReferenceImage';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { batchSaveImages } from '../../services/files/saveImage';
import { downloadFile } from '../../services/files/downloadFile';
import { saveDownload } from '../../services/hostKit';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { clearPollGroup, getPollGroupsByPage, registerPollGroup } from '../../services/tasks/pollPersistence';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { leavePage, markShownByPage, saveLeftTasks, tasksToRebind } from '../../services/tasks/pageTasks';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { applyFontPreset } from '../../presets/fontConfig';
import { useOneRun } from '../generation/useOneRun';
import { sameRound, startOver } from '../generation/resetRounds';
import { FontTemplateSelector } from '../generation/FontTemplateSelector';
import { GalleryBrowser } from '../generation/gallerySlot';
import { pinnedPane } from '../generation/ActionArea';
import { defaultAdvancedOptions, type AdvancedOptions } from '../generation/advancedOptions';
import type { SizeSelection } from '../generation/GlobalSizeSelector';
import { buildMainImageAnalysisPrompt } from './prompts/analysisRequest';
import { deriveDirector, pickBrandStyle, pickFontPreset } from './prompts/autoChoices';
import {
  buildMainImageNegative,
  buildStrategyCard,
  composeMainImagePrompt,
  formatStrategyCard,
  hasProductImage,
  type MainImagePromptContext,
} from './prompts/mainImagePrompt';
import type { ProductState, StrategySettings } from './prompts/types';
import type { BenefitMapping } from './prompts/vocabulary';
import {
  adoptTaskId,
  cardTextFor,
  materializeTaskResult,
  missingEntries,
  negativeFor,
  planGeneration,
  replaceTaskEntries,
  resultMetadata,
  runPriceSubmissions,
  runRatios,
  runningEntry,
  saveLeftMainImageTask,
  submitPlan,
  unsavedByPrompt,
  type SaveContext,
} from './generation';
import {
  ANALYSIS_COST_KEY,
  EXTERNAL_PRODUCT_IMAGE_KEY,
  GALLERY_DIR,
  MAX_SELLING_POINTS,
  PAGE_ROUTE,
  POLL_PAGE,
  STAGING_PAGE_KEY,
  clearAllPageStorage,
  clearOnNavigationReload,
  defaultState,
  loadState,
  saveState,
  type MainImageState,
  type OutputSettings,
} from './state';
import { readStrategyTemplates, readUserMappings, storedAnalysisTemplate, writeUserMappings } from './templateStore';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, drawingModelOptions } from '../../services/models/pageModels';
import { toast } from './toast';
import { copywritingFailureText, requestCopywriting } from './copywriting';
import { ProductColumn } from './components/ProductColumn';
import { StrategyColumn } from './components/StrategyColumn';
import { OutputColumn } from './components/OutputColumn';
import { PromptPanels } from './components/PromptPanels';
import { TemplateManager } from './components/TemplateManager';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || (typeof e === 'string' && e) || fallback;

/** Cards of the selected strategies: kept, generated for new keys, dropped for removed ones. */
function syncCards(state: MainImageState, keys: string[], fresh = false): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of keys) {
    const own = fresh ? undefined : state.output.strategyPrompts[k];
    out[k] = own ?? formatStrategyCard(buildStrategyCard(state.product, state.strategy, k, state.output.posterMode));
  }
  return out;
}

export function EcommerceMainImage() {
  const [state, setState] = useState<MainImageState>(() => {
    clearOnNavigationReload();
    return loadState();
  });
  const stateRef = useRef(state);
  stateRef.current = state;
  useEffect(() => saveState(state), [state]);

  const [advanced, setAdvanced] = useState<AdvancedOptions>(defaultAdvancedOptions);
  const [userMappings, setUserMappingsState] = useState<BenefitMapping[]>(readUserMappings);
  const [templatesVersion, setTemplatesVersion] = useState(0);
  const [processing, setProcessing] = useState(false);
  const analyseRun = useOneRun(POLL_PAGE, 'analyse');
  const copyRun = useOneRun(POLL_PAGE, 'copywriting');
  const generateRun = useOneRun(POLL_PAGE, 'generate');
  const [managerOpen, setManagerOpen] = useState(false);
  const { analyze } = useImageAnalyze();

  const rootPath = useStore((s) => s.currentProject?.rootPath ?? null);
  const balance = useStore((s) => s.pointsBalance);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const addReference = useReferenceImageStore((s) => s.addReference);

  const { product, strategy, output } = state;
  const setProduct = useCallback((patch: Partial<ProductState>) => setState((s) => ({ ...s, product: { ...s.product, ...patch } })), []);
  const setStrategy = useCallback((patch: Partial<StrategySettings>) => setState((s) => ({ ...s, strategy: { ...s.strategy, ...patch } })), []);
  const setOutput = useCallback((patch: Partial<OutputSettings>) => setState((s) => ({ ...s, output: { ...s.output, ...patch } })), []);

  // --- models ---------------------------------------------------------------------------
  const analysisOptions = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingOptions = useMemo(() => drawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const analysisModel = chooseAnalysisModel(product.analysisModel, analysisOptions, selectedLanguageModel);
    const drawingModel = chooseDrawingModel(product.drawingModel, drawingOptions, selectedDrawingModel);
    if (analysisModel !== product.analysisModel || drawingModel !== product.drawingModel) setProduct({ analysisModel, drawingModel });
  }, [analysisOptions, drawingOptions, selectedLanguageModel, selectedDrawingModel, product.analysisModel, product.drawingModel, setProduct]);

  // --- prompt context -------------------------------------------------------------------
  const strategyTemplates = useMemo(() => readStrategyTemplates(), [templatesVersion]); // eslint-disable-line react-hooks/exhaustive-deps
  const promptCtx: MainImagePromptContext = useMemo(
    () => ({
      product,
      strategy,
      posterMode: output.posterMode,
      userPrompt: output.userPrompt,
      fontConfig: state.fontConfig,
      advancedOptions: advanced,
      extras: { userMappings, activeVisualKeys: state.activeVisualKeys, strategyTemplates },
    }),
    [product, strategy, output.posterMode, output.userPrompt, state.fontConfig, advanced, userMappings, state.activeVisualKeys, strategyTemplates],
  );

  // cards for strategies restored without one
  useEffect(() => {
    const s = stateRef.current;
    if (s.output.abKeys.some((k) => s.output.strategyPrompts[k] === undefined)) {
      setState((cur) => ({ ...cur, output: { ...cur.output, strategyPrompts: syncCards(cur, cur.output.abKeys) } }));
    }
  }, []);

  // --- estimates ------------------------------------------------------------------------
  const ratios = runRatios(output.multiSizeEnabled, output.multiSizeRatios, output.sizeValue.ratio);
  const analysisCost = useSubmissionCost(
    useMemo(() => ({ taskType: 'image_analysis', model: product.analysisModel || undefined }), [product.analysisModel]),
  );
  // Priced from the submissions the run makes: one task per strategy and ratio, their sizes.
  const ratiosKey = ratios.join(',');
  const runSubmissions = useMemo(
    () => runPriceSubmissions(output.abKeys, ratios, product.drawingModel, output.sizeValue.resolution),
    [output.abKeys, ratiosKey, product.drawingModel, output.sizeValue.resolution], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const generationCost = useSubmissionCost(runSubmissions);
  useEffect(() => {
    if (!pageWriteAllowed(ANALYSIS_COST_KEY)) return;
    try {
      localStorage.setItem(ANALYSIS_COST_KEY, String(analysisCost.total));
    } catch {
      /* ignored */
    }
  }, [analysisCost.total]);

  // --- tasks left over from an interrupted submit ----------------------------------------
  const noticed = useRef(false);
  useEffect(() => {
    if (noticed.current) return;
    noticed.current = true;
    const groups = getPollGroupsByPage(POLL_PAGE);
    if (groups.length) {
      toast('warning', '检测到 ' + groups.length + ' 组未完成的生成任务，请重新点击「生成」按钮');
      for (const g of groups) clearPollGroup(g.id);
    }
  }, []);

  // --- results of running tasks -----------------------------------------------------------
  const { bind } = useGlobalTaskSync();
  const bound = useRef(new Set<string>());
  const saving = useRef(new Set<string>());
  useEffect(() => () => bound.current.clear(), []);

  const saveSettings = (s: MainImageState) => ({
    drawingModel: getCanonicalModelName(s.product.drawingModel) ?? s.product.drawingModel,
    customNegative: s.customNegative,
    fontConfig: s.fontConfig,
  });
  const saveContext = (s: MainImageState): SaveContext => ({ rootPath: useStore.getState().currentProject?.rootPath ?? null, ...saveSettings(s) });

  // A task the reset took off the screen is saved with the other left tasks, never shown here.
  const leftPage = (task: RunningTask) => Boolean(useStore.getState().runningTasks.find((t) => t.id === task.id)?.leftPage);
  useEffect(() => saveLeftTasks(POLL_PAGE, (task) => saveLeftMainImageTask(task, useStore.getState().currentProject?.rootPath ?? null)), []);

  const onTaskSuccess = useRef<(task: RunningTask) => Promise<void>>(async () => {});
  onTaskSuccess.current = async (task: RunningTask) => {
    const key = String(task.id);
    if (saving.current.has(key) || leftPage(task)) return;
    const stillShown = sameRound(POLL_PAGE);
    saving.current.add(key);
    try {
      const s = stateRef.current;
      const adopted = adoptTaskId(s.results, task);
      if (adopted !== s.results) {
        stateRef.current = { ...s, results: adopted };
        setState((cur) => ({ ...cur, results: adoptTaskId(cur.results, task) }));
      }
      const next = await materializeTaskResult(task, adopted, saveContext(s));
      if (!stillShown()) return;
      if (!next) {
        markShownByPage(task.id);
        return;
      }
      setState((cur) => {
        const results = replaceTaskEntries(cur.results, task.id, next);
        const selectedOk = cur.results[cur.selectedIndex]?.status === 'success';
        const first = results.findIndex((r) => String(r.taskId) === key);
        return { ...cur, results, selectedIndex: selectedOk ? results.indexOf(cur.results[cur.selectedIndex]) : Math.max(0, first) };
      });
      markShownByPage(task.id);
    } finally {
      saving.current.delete(key);
    }
  };
  const onTaskFail = useRef<(task: RunningTask) => void>(() => {});
  onTaskFail.current = (task: RunningTask) => {
    if (leftPage(task)) return;
    markShownByPage(task.id);
    setState((cur) => ({
      ...cur,
      results: adoptTaskId(cur.results, task).map((r) =>
        String(r.taskId) === String(task.id) ? { ...r, status: 'failed', errorMessage: '生成失败' } : r,
      ),
    }));
  };

  // Tasks of this page in the task store that it has not shown: after a reload (which starts
  // the page empty) or a restart they are re-bound here, whatever the page's memory holds.
  useEffect(() => {
    const tasks = tasksToRebind(POLL_PAGE);
    setState((cur) => {
      const missing = missingEntries(cur.results, tasks);
      return missing.length ? { ...cur, results: [...cur.results, ...missing] } : cur;
    });
  }, []);

  useEffect(() => {
    for (const r of state.results) {
      if (r.status !== 'running') continue;
      const key = String(r.taskId);
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      bind(r.taskId, {
        taskType: 'main_image',
        prompt: r.prompt,
        onSuccess: (t) => void onTaskSuccess.current(t),
        onFail: (t) => onTaskFail.current(t),
      });
    }
  }, [state.results, bind]);


  // --- product intake -------------------------------------------------------------------
  const takeProductUrl = (url: string, id: string) => {
    setState((s) => {
      const next = { ...s, product: { ...s.product, image: { id, url, type: 'product' as const, weight: 1 }, analysis: null, sellingPoints: [] } };
      return { ...next, output: { ...next.output, strategyPrompts: syncCards(next, next.output.abKeys, true) } };
    });
  };

  const takeFile = async (file: File) => {
    if (!file.type.startsWith('image/')) {
      toast('error', '请选择图片文件');
      return;
    }
    const stillShown = sameRound(POLL_PAGE);
    setProcessing(true);
    try {
      const intake = await uploadReferenceImage(file, 'product');
      // the intake has already shown its own message for a refused picture
      if (!intake.success) return;
      let url = intake.image.url;
      try {
        const blob = await (await fetch(url)).blob();
        url = await normalizeToPersistableUrl(url, blob, useStore.getState().currentProject?.rootPath ?? '', STAGING_PAGE_KEY);
      } catch (e) {
        console.warn('[MainImage] 商品图暂存失败，使用原图数据:', e);
      }
      if (!stillShown()) return;
      takeProductUrl(url, intake.image.id);
      toast('success', '商品图已载入');
    } catch (e) {
      toast('error', messageOf(e, '上传失败'));
    } finally {
      setProcessing(false);
    }
  };

  const takeDroppedUrls = async (urls: string[]) => {
    for (const u of urls) {
      try {
        const blob = await (await fetch(u)).blob();
        if (!blob.type.startsWith('image/')) continue;
        await takeFile(new File([blob], u.split('/').pop() || 'product.png', { type: blob.type }));
        return;
      } catch (e) {
        console.warn('[MainImage] 拖入地址读取失败:', u, e);
      }
    }
    toast('error', '请选择图片文件');
  };

  const takeFromGallery = async (url: string) => {
    const persistable = await normalizeToPersistableUrl(url, null, useStore.getState().currentProject?.rootPath ?? '', STAGING_PAGE_KEY);
    try {
      sessionStorage.setItem(EXTERNAL_PRODUCT_IMAGE_KEY, persistable);
    } catch {
      /* ignored */
    }
    const id = 'gallery-' + Date.now();
    addReference({ id, url: persistable, type: 'product', weight: 1, rawMatch: '![ref](' + persistable + ')' });
    takeProductUrl(persistable, id);
    toast('success', '商品图已载入');
  };

  const removeImage = () => setProduct({ image: null, analysis: null, sellingPoints: [] });

  // --- analysis -------------------------------------------------------------------------
  const runAnalysis = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    const s = stateRef.current;
    if (!s.product.image) {
      toast('warning', '请先上传商品图');
      return;
    }
    setProduct({ sellingPoints: [] });
    const prompt = buildMainImageAnalysisPrompt(s.output.userPrompt, storedAnalysisTemplate());
    const stillShown = sameRound(POLL_PAGE);
    try {
      const result = await analyze({ imageUrl: s.product.image.url, model: s.product.analysisModel || undefined, prompt });
      if (!stillShown()) return;
      const points = [...new Set(result.sellingPoints)].slice(0, MAX_SELLING_POINTS);
      const brand = pickBrandStyle(result);
      const fontPreset = pickFontPreset(result.category);
      setState((cur) => {
        const next: MainImageState = {
          ...cur,
          product: { ...cur.product, analysis: result, sellingPoints: points },
          strategy: { ...cur.strategy, director: deriveDirector(result), brandDNA: brand ? brand.key : cur.strategy.brandDNA },
          fontConfig: fontPreset ? applyFontPreset(cur.fontConfig, fontPreset) : cur.fontConfig,
        };
        return { ...next, output: { ...next.output, strategyPrompts: syncCards(next, next.output.abKeys, true) } };
      });
      toast('success', '商品分析完成，已提取 ' + points.length + ' 个核心卖点');
    } catch (e) {
      toast('error', messageOf(e, '分析失败'));
    }
  };

  // --- strategies and cards ---------------------------------------------------------------
  const setAbKeys = (keys: string[]) =>
    setState((s) => ({ ...s, output: { ...s.output, abKeys: keys, strategyPrompts: syncCards(s, keys) } }));
  const setPosterMode = (posterMode: boolean) =>
    setState((s) => {
      const next = { ...s, output: { ...s.output, posterMode } };
      return { ...next, output: { ...next.output, strategyPrompts: syncCards(next, next.output.abKeys, true) } };
    });
  const setCardText = (key: string, text: string) =>
    setState((s) => ({ ...s, output: { ...s.output, strategyPrompts: { ...s.output.strategyPrompts, [key]: text } } }));
  const refreshCard = (key: string) =>
    setState((s) => ({
      ...s,
      output: { ...s.output, strategyPrompts: { ...s.output.strategyPrompts, [key]: formatStrategyCard(buildStrategyCard(s.product, s.strategy, key, s.output.posterMode)) } },
    }));

  // --- copywriting ------------------------------------------------------------------------
  const generateCopy = () => copyRun.run(writeCopy);
  const writeCopy = async () => {
    const stillShown = sameRound(POLL_PAGE);
    try {
      const copy = await requestCopywriting(stateRef.current);
      if (!stillShown()) return;
      setStrategy({ copy });
      toast('success', '文案已由语言模型生成');
    } catch (e) {
      toast('error', copywritingFailureText(e));
    }
  };

  // --- generate -------------------------------------------------------------------------
  const generate = () => generateRun.run(submitRun);
  const submitRun = async () => {
    const s = stateRef.current;
    if (!s.product.image) {
      toast('warning', '请先上传商品图');
      return;
    }
    if (s.output.abKeys.length === 0) {
      toast('warning', '至少选择 1 个策略方向');
      return;
    }
    const runRatioList = runRatios(s.output.multiSizeEnabled, s.output.multiSizeRatios, s.output.sizeValue.ratio);
    let plan;
    try {
      plan = planGeneration({
        ctx: promptCtx,
        abKeys: s.output.abKeys,
        ratios: runRatioList,
        editedCards: s.output.strategyPrompts,
        drawingModel: s.product.drawingModel,
        resolution: s.output.sizeValue.resolution,
        negative: negativeFor(promptCtx, s.customNegative),
        productUrl: s.product.image.url,
      });
    } catch (e) {
      toast('error', messageOf(e, '提交失败'));
      return;
    }
    const stillShown = sameRound(POLL_PAGE);
    const outcome = await submitPlan(plan, s.product.drawingModel, s.product.image.url, saveSettings(s));
    if (!stillShown()) {
      // reset while submitting: the page stays empty, the results are saved all the same
      for (const a of outcome.accepted) markSavedByPage(a.taskId);
      leavePage(outcome.accepted.map((a) => a.taskId));
      return;
    }
    if (outcome.accepted.length === 0) {
      toast('error', outcome.message || '提交失败：没有任务成功创建');
      return;
    }
    if (outcome.refused.length) toast('warning', outcome.message);
    const submitted = outcome.accepted.map((a) => ({ task: a.item, taskId: a.taskId }));
    toast('success', '已并行提交 ' + submitted.length + ' 个任务，单张完成即自动显示');
    const ids = submitted.map((x) => x.taskId);
    const group = registerPollGroup(POLL_PAGE, ids, { abKeys: s.output.abKeys, labels: submitted.map((x) => x.task.label) });
    for (const id of ids) markSavedByPage(id);
    setState((cur) => ({ ...cur, results: submitted.map(runningEntry), selectedIndex: 0 }));
    clearPollGroup(group);
    toast('info', '已提交 ' + submitted.length + ' 个任务，完成后自动显示');
  };

  // --- save and download ------------------------------------------------------------------
  const download = async () => {
    const list = stateRef.current.results.filter((r) => r.status === 'success' && r.url);
    if (list.length === 0) {
      toast('warning', '没有可下载的结果');
      return;
    }
    let n = 0;
    let failure = '';
    for (const r of list) {
      try {
        const bytes = await downloadFile(r.url);
        const index = r.id.slice(String(r.taskId).length + 1) || '0';
        // Counted only once the file is written (the host answers after the write).
        await saveDownload(new Blob([bytes as BlobPart], { type: 'image/png' }), 'main-image-' + r.taskId + '-' + index + '.png');
        n++;
        await sleep(300);
      } catch (e) {
        console.warn('[MainImage] 下载失败:', r.url, e);
        failure ||= e instanceof Error ? e.message : String(e);
      }
    }
    if (n > 0) toast('success', '已下载 ' + n + ' 张主图');
    if (n < list.length) toast('error', (list.length - n) + ' 张主图下载失败：' + failure);
  };

  const saveAll = async () => {
    const s = stateRef.current;
    const shown = s.results.filter((r) => r.status === 'success' && r.url);
    if (shown.length === 0) {
      toast('warning', '没有可保存的生成结果');
      return;
    }
    if (shown.every((r) => r.localPath)) {
      toast('info', '缓存中的 ' + shown.length + ' 张图片已在功能库中');
      return;
    }
    const root = useStore.getState().currentProject?.rootPath;
    if (!root) {
      await download();
      return;
    }
    try {
      const ctx = saveContext(s);
      const savedById = new Map<string, string>();
      for (const [prompt, group] of unsavedByPrompt(s.results)) {
        for (const entry of group) {
          const [path] = await batchSaveImages({ rootPath: root, inputs: [entry.url], route: PAGE_ROUTE, metadata: resultMetadata(prompt, entry.size, ctx) });
          if (path) savedById.set(entry.id, path);
        }
      }
      setState((cur) => ({
        ...cur,
        results: cur.results.map((r) => (savedById.has(r.id) ? { ...r, localPath: savedById.get(r.id)!, sourcePath: savedById.get(r.id)! } : r)),
      }));
      toast('success', '已保存 ' + savedById.size + ' 张到功能库');
    } catch (e) {
      toast('error', messageOf(e, '保存失败'));
    }
  };

  // --- size -----------------------------------------------------------------------------
  const onSizeChange = (value: SizeSelection) =>
    setState((s) => {
      const sizeValue = { ...s.output.sizeValue, ...value };
      let multiSizeRatios = s.output.multiSizeRatios;
      if (s.output.multiSizeEnabled && sizeValue.ratio && sizeValue.ratio !== 'auto' && !multiSizeRatios.includes(sizeValue.ratio)) {
        multiSizeRatios = [...multiSizeRatios, sizeValue.ratio];
      }
      return { ...s, output: { ...s.output, sizeValue, multiSizeRatios } };
    });
  const onOutput = (patch: Partial<OutputSettings>) =>
    setState((s) => {
      const next = { ...s.output, ...patch };
      const r = next.sizeValue.ratio;
      if (patch.multiSizeEnabled && r && r !== 'auto' && !next.multiSizeRatios.includes(r)) next.multiSizeRatios = [...next.multiSizeRatios, r];
      return { ...s, output: next };
    });

  // --- reset ----------------------------------------------------------------------------
  // The page starts over in place, as a fresh load of it would: reloading the window would
  // clear every other page and end their runs. Its running tasks are still saved.
  const [round, setRound] = useState(0);
  const reset = () => {
    startOver(POLL_PAGE);
    leavePage(openTaskIds(stateRef.current.results));
    clearAllPageStorage();
    useReferenceImageStore.setState({ currentReferences: [] });
    setAdvanced(defaultAdvancedOptions());
    setState(defaultState());
    setUserMappingsState(readUserMappings());
    setTemplatesVersion((v) => v + 1);
    setManagerOpen(false);
    setProcessing(false);
    setRound((n) => n + 1);
  };
  // An edit still waiting in the card editor when the page starts over is dropped with it.
  const cardEditsShown = sameRound(POLL_PAGE);

  // --- previews -------------------------------------------------------------------------
  const firstKey = output.abKeys[0];
  let promptPreview = '';
  let promptError = '';
  if (firstKey) {
    try {
      promptPreview = composeMainImagePrompt(promptCtx, firstKey, cardTextFor(promptCtx, firstKey, output.strategyPrompts));
    } catch (e) {
      promptError = messageOf(e, '');
    }
  }
  const baseNegative = buildMainImageNegative(strategy, hasProductImage(product));

  const setUserMappings = (list: BenefitMapping[]) => {
    writeUserMappings(list);
    setUserMappingsState(list);
  };

  return (
    <div key={round} data-testid="main-image-page" style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <Space style={{ justifyContent: 'space-between', width: '100%' }}>
        <Space>
          <Typography.Title level={4} style={{ margin: 0 }}>
            超能主图
          </Typography.Title>
          <Tooltip title="重置页面（清除所有持久化状态）">
            <Button icon={<ReloadOutlined />} onClick={reset}>
              刷新
            </Button>
          </Tooltip>
        </Space>
        <Button icon={<SettingOutlined />} onClick={() => setManagerOpen(true)}>
          管理提示词模板
        </Button>
      </Space>

      <div style={{ display: 'flex', gap: 12, alignItems: 'flex-start' }}>
        <div style={{ flex: 7, minWidth: 0, display: 'flex', flexDirection: 'column', gap: 12 }}>
          <ProductColumn
            product={product}
            mainImageType={strategy.mainImageType}
            processing={processing}
            analyzing={analyseRun.busy}
            analysisEstimate={analysisCost.total}
            analysisOptions={analysisOptions}
            userMappings={userMappings}
            onPickFile={(f) => void takeFile(f)}
            onDropUrls={(u) => void takeDroppedUrls(u)}
            onRemoveImage={removeImage}
            onAnalysisModel={(analysisModel) => setProduct({ analysisModel })}
            onAnalyze={() => void runAnalysis()}
            onSellingPoints={(sellingPoints) => setProduct({ sellingPoints })}
            onMainImageType={(mainImageType) => setStrategy({ mainImageType })}
          />
          <FontTemplateSelector value={state.fontConfig} onChange={(fontConfig) => setState((s) => ({ ...s, fontConfig }))} />
        </div>
        <div style={{ flex: 8, minWidth: 0 }}>
          <StrategyColumn
            strategy={strategy}
            category={product.analysis?.category ?? ''}
            abKeys={output.abKeys}
            posterMode={output.posterMode}
            cards={output.strategyPrompts}
            copywriting={copyRun.busy}
            onStrategy={setStrategy}
            onCopy={(patch) => setState((s) => ({ ...s, strategy: { ...s.strategy, copy: { ...s.strategy.copy, ...patch } } }))}
            onAbKeys={setAbKeys}
            onPosterMode={setPosterMode}
            onCardText={(key, text) => cardEditsShown() && setCardText(key, text)}
            onRefreshCard={refreshCard}
            onGenerateCopy={() => void generateCopy()}
          />
        </div>
        <div style={{ flex: 9, minWidth: 0, ...pinnedPane(56) }}>
          <OutputColumn
            output={output}
            results={state.results}
            selectedIndex={state.selectedIndex}
            generating={generateRun.busy}
            drawingModel={product.drawingModel}
            drawingOptions={drawingOptions}
            estimate={generationCost.total}
            balance={balance}
            advancedOptions={advanced}
            onSelect={(selectedIndex) => setState((s) => ({ ...s, selectedIndex }))}
            onConfirm={() => toast('success', '已选定当前方案')}
            onSave={() => void saveAll()}
            onDownload={() => void download()}
            onDrawingModel={(drawingModel) => {
              setProduct({ drawingModel });
              setSelectedDrawingModel(drawingModel);
            }}
            onSizeChange={onSizeChange}
            onOutput={onOutput}
            onGenerate={() => void generate()}
            onAdvancedOptions={setAdvanced}
          />
        </div>
      </div>

      <PromptPanels
        promptPreview={promptPreview}
        promptError={promptError}
        baseNegative={baseNegative}
        customNegative={state.customNegative}
        sellingPoints={product.sellingPoints}
        userMappings={userMappings}
        activeVisualKeys={state.activeVisualKeys}
        onCustomNegative={(customNegative) => setState((s) => ({ ...s, customNegative }))}
        onUserMappings={setUserMappings}
        onActiveVisualKeys={(activeVisualKeys) => setState((s) => ({ ...s, activeVisualKeys }))}
      />

      {/* Tall enough for a few rows of the gallery at the default 1280 × 800; the page scrolls. */}
      <div style={{ height: 640 }}>
        <GalleryBrowser rootPath={rootPath ?? undefined} currentFunctionDir={GALLERY_DIR} height="100%" onSendToReference={(url: string) => void takeFromGallery(url)} />
      </div>

      <TemplateManager open={managerOpen} onClose={() => setManagerOpen(false)} onChanged={() => setTemplatesVersion((v) => v + 1)} />
    </div>
  );
}

export default EcommerceMainImage;
