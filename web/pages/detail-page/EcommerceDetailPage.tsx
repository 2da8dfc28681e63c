// 超能详情: product photos and a brand image in, an analysed, editable detail-page set of up to
// 20 screens out, saved as one set in the shop and loadable again.
import { ClearOutlined, QuestionCircleOutlined, ReloadOutlined, SettingOutlined } from '@ant-design/icons';
import { Badge, Button, Card, Empty, Input, Select, Space, Tag, Tooltip, Typography, type MenuProps } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router-dom';
import { DEFAULT_FONT_CONFIG, type FontConfig } from '../../presets/fontConfig';
import { useStore } from '../../shell/store';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { errorDetail } from '../../shell/apiClient';
import { taskConfigLlmModelId, taskConfigTaskId } from '../../services/cloud/taskTypes';
import { fileToPngDataUrl } from '../../services/files/imageExif';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { saveImage } from '../../services/files/saveImage';
import { requestGalleryReload } from '../../services/gallery/galleryEvents';
import { lastSegment } from '../../services/gallery/shopFiles';
import { ModelSelect } from '../../services/models/ModelSelect';
import { analysisModelOptions, drawingModelOptions } from '../../services/models/pageModels';
import { formatCost } from '../../services/tasks/costEstimator';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useTaskResume } from '../../services/tasks/useTaskResume';
import { listFeatureTemplates, type FeatureTemplate } from '../../services/templates/featureTemplateStore';
import { ActionArea, PINNED_PANE, runCountsText } from '../generation/ActionArea';
import { AdvancedOptionsPanel } from '../generation/AdvancedOptionsPanel';
import { defaultAdvancedOptions, type AdvancedOptions } from '../generation/advancedOptions';
import { FontTemplateSelector } from '../generation/FontTemplateSelector';
import { GalleryBrowser } from '../generation/gallerySlot';
import { GlobalSizeSelector } from '../generation/GlobalSizeSelector';
import { HelpDialog } from '../generation/HelpDialog';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import { resetPage } from '../../shell/pageMemory';
import { InpaintModal } from '../gallery/inpaint/InpaintModal';
import {
  EditPromptDialog,
  MetadataDialog,
  SetHistoryDialog,
  SetPreviewDialog,
  SetResultCard,
  checkInpaintFolder,
  countSlots,
  currentVersionOf,
  deleteVersionFile,
  displayKey,
  getDisplayUrl,
  groupIdOrFresh,
  loadSetFromManifest,
  readVersionMetadata,
  readVersionPrompt,
  restoredSlot as restored,
  savedFolderOf,
  type ResultSlot,
  type SetHistoryRow,
  type SlotVersion,
} from '../generation/sets';
import { ImageInputs, moveProductImage } from './components/ImageInputs';
import { ParameterPanel, inStructureOrder } from './components/ParameterPanel';
import {
  analysisSubmission,
  estimateSubmissions,
  keepResult,
  labelOf,
  mergeManifestEntry,
  newGroupId,
  regenerateScreen,
  screenPlace,
  removeManifestEntry,
  requestVideo,
  runAnalysis,
  runGeneration,
  runTracker,
  saveMetadata,
  screenPrompt,
  imageOf,
  type ScreenContext,
  type SetRunIO,
} from './generation';
import { DETAIL_PAGE_HELP } from './help';
import {
  appliedFieldNames,
  deriveParamsFromAnalysis,
  directionText,
  parseDirectionText,
  parseSuperAnalysis,
  type DetailParams,
  type SuperAnalysis,
} from './prompts';
import { DETAIL_STRUCTURE_PRESETS } from '../../presets/detailStructurePresets';
import {
  GALLERY_FOLDER,
  PAGE_KEY,
  clearPageSession,
  PAGE_SCOPE,
  loadStartState,
  normalizeProductImages,
  paramsFromSavedSet,
  saveFullState,
  saveImageLists,
  saveParams,
  type FullState,
} from './state';
import {
  DRAWER_PROMPT_KEY,
  DRAWER_TEMPLATE_ID,
  TEMPLATE_ID_KEY,
  TemplateDrawer,
  buildCompositePrompt,
  detailTemplateApi,
  writeFunctionChoice,
} from './templates';
import {
  DETAIL_ANALYSIS_FUNCTION,
  DETAIL_FEATURE_KEY,
  SESSION_TEMPLATE_ID_KEY,
  initialTemplateChoice,
  withComposite,
} from './templates/analysisTemplates';
import { manifestBaseFields, slotFileVersion as getLoadedSetManifest } from './loadedSet';

const SUPER_KEYS = DETAIL_STRUCTURE_PRESETS.super.items.map((i) => i.key);
const DEFAULT_SUPPLEMENT = '围绕全面优化和效果提升，分析商品事实、品牌DNA和20个详情页方向。';
const errText = (e: unknown, fallback = '') => (e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : fallback);

function entryAllowsSelect(entries: unknown[], key: string): boolean {
  const entry = entries.find((e) => e && typeof e === 'object' && (e as Record<string, unknown>).entry_key === key) as Record<string, unknown> | undefined;
  return !entry || entry.allow_user_select !== false;
}

async function toPageImage(file: File, root: string): Promise<string> {
  const dataUrl = await fileToPngDataUrl(file);
  const staged = await normalizeToPersistableUrl(dataUrl, await (await fetch(dataUrl)).blob(), root, PAGE_KEY);
  return staged.startsWith('blob:') ? dataUrl : staged;
}

export function EcommerceDetailPage() {
  const navigate = useNavigate();
  const [search, setSearch] = useSearchParams();
  const start = useMemo(() => loadStartState(), []);
  const root = useStore((s) => s.currentProject?.rootPath ?? '');
  const shopName = useStore((s) => s.currentProject?.name ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const functionEntries = useStore((s) => s.functionEntries);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);

  const [params, setParams] = useState<DetailParams>(start.params);
  const [productImages, setProductImages] = useState<string[]>(start.full.productImages);
  const [brandImageUrl, setBrandImageUrl] = useState(start.full.brandImageUrl);
  const [groupId, setGroupId] = useState(start.full.taskGroupId);
  const [slots, setSlotsState] = useState<ResultSlot[]>(start.full.tasks);
  const [restored] = useState(start.full.tasks.length > 0);
  const [analysisText, setAnalysisText] = useState(start.full.analysisText);
  const [analysis, setAnalysis] = useState<SuperAnalysis | null>(start.full.superStructuredData);
  const [activeKey, setActiveKey] = useState(start.full.activeStructurePromptKey || SUPER_KEYS[0]);
  const [fontConfig, setFontConfig] = useState<FontConfig>({ ...DEFAULT_FONT_CONFIG, enabled: true });
  const [advancedOptions, setAdvancedOptions] = useState<AdvancedOptions>(defaultAdvancedOptions());
  const [templates, setTemplates] = useState<FeatureTemplate[]>([]);
  const [templateId, setTemplateId] = useState<string | null>(start.full.selectedTemplateId);
  const analyseRun = useOneRun(PAGE_KEY, 'analyse');
  const generateRun = useOneRun(PAGE_KEY, 'generate');
  const regenerateRun = useOneRun(PAGE_KEY, 'regenerate');
  const analyzing = analyseRun.busy;
  const submitting = generateRun.busy;
  const [display, setDisplay] = useState<Record<string, string>>({});
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [metaOf, setMetaOf] = useState<string | null>(null);
  const [inpaintOf, setInpaintOf] = useState<string | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [historyLoading, setHistoryLoading] = useState(false);
  const [history, setHistory] = useState<Array<{ taskNo: string; productName: string; createdAt: string; params?: Record<string, unknown> }>>([]);

  // The grid as last set, readable at once: results finish between renders, and the state that is
  // stored (and read back when a run ends) must hold every one of them.
  const slotsRef = useRef(slots);
  const setSlots = useCallback((next: ResultSlot[] | ((list: ResultSlot[]) => ResultSlot[])) => {
    slotsRef.current = typeof next === 'function' ? next(slotsRef.current) : next;
    setSlotsState(slotsRef.current);
  }, []);

  // ---- models and sizes ----
  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  const drawingOptions = useMemo(() => drawingModelOptions(), [modelConfigs]);
  const drawingLocked = !entryAllowsSelect(functionEntries, 'detail_page_generate');
  const languageLocked = !entryAllowsSelect(functionEntries, 'detail_page_analyze');
  const configuredModel = useCallback(
    (taskId: string) => {
      const config = taskTypeConfigs.find((c) => taskConfigTaskId(c) === taskId);
      const id = taskConfigLlmModelId(config);
      return id === null ? undefined : String(id);
    },
    [taskTypeConfigs],
  );
  useEffect(() => {
    const patch: Partial<DetailParams> = {};
    if (!params.drawingModel && drawingOptions.length) {
      const want = configuredModel('detail_page_generate');
      patch.drawingModel = drawingOptions.find((o) => o.value === want)?.value ?? drawingOptions[0].value;
      setSelectedDrawingModel(patch.drawingModel);
    }
    if (!params.languageModel && languageOptions.length) {
      const want = configuredModel('detail_page_analyze');
      patch.languageModel = languageOptions.find((o) => o.value === want)?.value ?? languageOptions[0].value;
    }
    if (Object.keys(patch).length) setParams((p) => ({ ...p, ...patch }));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions, languageOptions]);

  const patchParams = useCallback((patch: Partial<DetailParams>) => setParams((p) => ({ ...p, ...patch })), []);

  // ---- persistence ----
  const fullState = useCallback(
    (): FullState => ({
      productImages,
      brandImageUrl,
      taskGroupId: groupId,
      tasks: slotsRef.current,
      selectedTemplateId: templateId,
      analysisText,
      superStructuredData: analysis,
      activeStructurePromptKey: activeKey,
    }),
    [productImages, brandImageUrl, groupId, templateId, analysisText, analysis, activeKey],
  );
  const fullRef = useRef(fullState);
  fullRef.current = fullState;
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const persist = useCallback(() => saveFullState(fullRef.current()), []);
  useEffect(() => {
    const t = setTimeout(() => saveParams(params), 500);
    return () => clearTimeout(t);
  }, [params]);
  useEffect(() => {
    const t = setTimeout(persist, 2000);
    return () => clearTimeout(t);
  }, [fullState, slots, persist]);
  useEffect(() => {
    const t = setTimeout(() => saveImageLists(productImages, brandImageUrl), 2000);
    return () => clearTimeout(t);
  }, [productImages, brandImageUrl]);
  useEffect(
    () => () => {
      saveParams(paramsRef.current);
      saveFullState(fullRef.current());
    },
    [],
  );

  // ---- display addresses ----
  useEffect(() => {
    let alive = true;
    (async () => {
      const next: Record<string, string> = {};
      for (const slot of slots)
        for (const [i, v] of slot.versions.entries()) next[displayKey(slot.positionId, i)] = await getDisplayUrl(v, { root, folder: GALLERY_FOLDER });
      if (alive) setDisplay(next);
    })();
    return () => {
      alive = false;
    };
  }, [slots, root]);
  const urlOf = useCallback((slot: ResultSlot, index: number) => display[displayKey(slot.positionId, index)] ?? slot.versions[index]?.url ?? '', [display]);

  // ---- analysis templates ----
  useEffect(() => {
    let alive = true;
    void listFeatureTemplates(DETAIL_FEATURE_KEY, DETAIL_ANALYSIS_FUNCTION).then((list) => {
      if (!alive) return;
      const startId = sessionStorage.getItem(SESSION_TEMPLATE_ID_KEY) ?? localStorage.getItem(TEMPLATE_ID_KEY);
      const choice = initialTemplateChoice(list, startId, localStorage.getItem(TEMPLATE_ID_KEY), buildCompositePrompt());
      setTemplates(choice.list);
      setTemplateId(choice.selectedId);
      if (choice.store && choice.selectedId) {
        localStorage.setItem(TEMPLATE_ID_KEY, choice.selectedId);
        sessionStorage.setItem(SESSION_TEMPLATE_ID_KEY, choice.selectedId);
      }
    });
    return () => {
      alive = false;
    };
  }, []);
  const chooseTemplate = (id: string | null) => {
    setTemplateId(id);
    if (id) {
      localStorage.setItem(TEMPLATE_ID_KEY, id);
      sessionStorage.setItem(SESSION_TEMPLATE_ID_KEY, id);
    }
  };
  const onDrawerChange = useCallback((f: string, _o: string, prompt: string, negativePrompt: string) => {
    writeFunctionChoice(f, { prompt, negativePrompt });
    const composite = buildCompositePrompt();
    setTemplates((list) => withComposite(list, composite));
    setTemplateId(DRAWER_TEMPLATE_ID);
    localStorage.setItem(TEMPLATE_ID_KEY, DRAWER_TEMPLATE_ID);
    localStorage.setItem(DRAWER_PROMPT_KEY, composite);
  }, []);

  // ---- the set's IO for the runs ----
  const io: SetRunIO = useMemo(
    () => ({
      root,
      shopName,
      updateSlot: (positionId, change) => setSlots((list) => list.map((s) => (s.positionId === positionId ? change(s) : s))),
      replaceSlots: (list) => setSlots(list),
      persist,
      reloadGallery: () => root && requestGalleryReload({ rootPath: root, tab: 'gallery', category: GALLERY_FOLDER, path: '' }),
    }),
    [root, shopName, persist, setSlots],
  );
  /** A screen's place in the set shown: the grid holds the set's screens in screen order. */
  const placeOf = (gid: string, key: string) => screenPlace(gid, slotsRef.current.map((s) => s.positionId), key);

  const filledProducts = productImages.filter(Boolean);
  const screenContext = useCallback(
    (gid: string): ScreenContext => ({
      params,
      analysis,
      analysisText,
      productImages: filledProducts,
      brandImageUrl,
      fontConfig,
      advancedOptions,
      drawingModelLocked: drawingLocked,
      groupId: gid,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [params, analysis, analysisText, productImages, brandImageUrl, fontConfig, advancedOptions, drawingLocked],
  );

  // ---- costs ----
  const analysisModel = params.languageModel || languageOptions[0]?.value || '';
  // Building twenty prompts is not free: only when what they read changes.
  const analysisEstimate = useMemo(
    () => analysisSubmission({ params, productImages: filledProducts, brandImageUrl, model: analysisModel, supplement: '' }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [params, productImages, brandImageUrl, analysisModel],
  );
  const screenEstimates = useMemo(() => estimateSubmissions(screenContext(groupId || 'dt-estimate')), [screenContext, groupId]);
  const analysisCost = useSubmissionCost(analysisEstimate);
  const screenCost = useSubmissionCost(screenEstimates);

  // ---- loading a set from the gallery (?loadSet=<id>) ----
  // Follows the query, not only the mount: the gallery under this page loads a set into the page
  // that is already open.
  const wanted = search.get('loadSet');
  useEffect(() => {
    if (!wanted || !root) return;
    let alive = true;
    void loadSetFromManifest({ root, folder: GALLERY_FOLDER, groupId: wanted }).then((loaded) => {
      if (!alive) return;
      const next = new URLSearchParams(search);
      next.delete('loadSet');
      setSearch(next, { replace: true });
      if (!loaded) return;
      setSlots(loaded.slots);
      setGroupId(loaded.groupId);
      saveFullState({ ...fullRef.current(), tasks: loaded.slots, taskGroupId: loaded.groupId });
    });
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, wanted]);

  // ---- resuming restored tasks ----
  // Only the slots restored at mount are resumed: the tasks of a run started here are followed by
  // that run, and once a newer run voids it, their results must stay unseen.
  const [restoredSlots] = useState(() => start.full.tasks as Array<ResultSlot & { [k: string]: unknown }>);
  const { markResumed } = useTaskResume<ResultSlot & { [k: string]: unknown }>({
    tasks: restoredSlots,
    pollOptions: { timeoutMs: 300000, intervalMs: 2500 },
    onTaskResult: async (slot, result) => {
      if (runTracker.isFollowed(slot.taskId)) return;
      const key = slot.positionId;
      if (!result.success) {
        io.updateSlot(key, (s) => ({ ...s, status: 'failed', error: result.error || '生成失败' }));
        return;
      }
      const fromManifest = await getLoadedSetManifest(root, groupId, key);
      if (fromManifest) {
        io.updateSlot(key, (s) => ({ ...s, status: 'success', versions: [...s.versions, fromManifest], currentVersion: s.versions.length }));
        return;
      }
      const address = imageOf(result);
      if (!address) {
        io.updateSlot(key, (s) => ({ ...s, status: 'failed', error: '任务成功但未返回图片' }));
        return;
      }
      try {
        const { version, fileName } = await keepResult(io, address, saveMetadata(params, filledProducts, brandImageUrl, key, slot.prompt ?? ''), placeOf(groupId, key));
        if (fileName && groupId) {
          await mergeManifestEntry(root, { ...manifestBaseFields(groupId, params, filledProducts, brandImageUrl) }, {
            positionId: key,
            positionLabel: labelOf(key),
            fileName,
            prompt: slot.prompt ?? '',
            updatedAt: new Date().toISOString(),
          });
          io.reloadGallery();
        }
        io.updateSlot(key, (s) => ({ ...s, status: 'success', versions: [...s.versions, version], currentVersion: s.versions.length }));
      } catch (e) {
        io.updateSlot(key, (s) => ({ ...s, status: 'failed', error: errText(e, '生成失败') }));
      }
    },
  });

  useEffect(() => {
    const reload = () => {
      const back = loadStartStateSlots();
      if (back) setSlots(back);
    };
    window.addEventListener('detail-page-set-finalized', reload);
    return () => window.removeEventListener('detail-page-set-finalized', reload);
  }, []);


  // ---- images ----
  const pickProduct = async (file: File, index: number) => {
    try {
      const url = await toPageImage(file, root);
      setProductImages((list) => {
        const next = Array.from({ length: 6 }, (_, i) => list[i] ?? '');
        next[index] = url;
        return normalizeProductImages(next);
      });
    } catch (e) {
      toast('error', errText(e, '图片读取失败'));
    }
  };
  const pickBrand = async (file: File) => {
    try {
      setBrandImageUrl(await toPageImage(file, root));
    } catch (e) {
      toast('error', errText(e, '图片读取失败'));
    }
  };
  const onPageDrop = async (e: React.DragEvent) => {
    if (!(e.target as HTMLElement).closest('.ant-card')) return;
    const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith('image/'));
    if (files.length === 0) return;
    e.preventDefault();
    let list = [...productImages.filter(Boolean)];
    let brand = brandImageUrl;
    for (const f of files) {
      const url = await toPageImage(f, root).catch((err) => (toast('error', errText(err, '图片读取失败')), ''));
      if (!url) continue;
      if (list.length < 6) list = [...list, url];
      else if (!brand) brand = url;
    }
    setProductImages(normalizeProductImages(list));
    setBrandImageUrl(brand);
  };

  // ---- analysis ----
  const selectedTemplate = templates.find((t) => t.id === templateId);
  const analyse = () => analyseRun.run(analyseNow);
  const analyseNow = async () => {
    if (filledProducts.length === 0) {
      toast('warning', '请先上传商品图');
      return;
    }
    let supplement = selectedTemplate?.content ?? '';
    if (!supplement) {
      if (params.userPrompt && looksLikeStructuredAnalysis(params.userPrompt)) toast('warning', '已忽略非用户提示词或长度超1000字的内容');
      else supplement = params.userPrompt;
    }
    try {
      const text = await runAnalysis({ params, productImages: filledProducts, brandImageUrl, model: analysisModel, supplement: supplement || DEFAULT_SUPPLEMENT });
      setAnalysisText(text);
      const parsed = parseSuperAnalysis(text);
      if (!parsed) {
        setAnalysis(null);
        patchParams({ userPrompt: text });
        toast('warning', 'AI 分析完成，但结构化解析失败，已写入原始文本');
        return;
      }
      setAnalysis(parsed);
      const derived = deriveParamsFromAnalysis(parsed);
      patchParams(derived);
      if (!params.structure.includes(activeKey) && params.structure[0]) setActiveKey(params.structure[0]);
      const names = appliedFieldNames(derived);
      toast('success', names.length ? `AI 分析完成，已应用：${names.join('、')}` : 'AI 分析完成，已生成可编辑提示词、品牌DNA和20方向消费信息');
    } catch (e) {
      toast('error', errorDetail(e, errText(e, 'AI 分析失败')));
    }
  };

  // ---- generation ----
  // The run is over once the submissions are answered; the results keep arriving after it.
  const generate = () => generateRun.run(() => new Promise<void>((submitted) => void generateNow(submitted).finally(submitted)));
  const generateNow = async (submitted: () => void) => {
    if (params.structure.length === 0) {
      toast('warning', '请至少选择一个详情页结构');
      return;
    }
    if (filledProducts.length === 0) {
      toast('warning', '请先上传商品图');
      return;
    }
    const gid = newGroupId();
    setGroupId(gid);
    try {
      const outcome = await runGeneration(screenContext(gid), io, (text) => {
        submitted();
        toast('success', text);
      });
      if (outcome.current) toast(outcome.succeeded === outcome.total ? 'success' : 'warning', outcome.message);
    } catch (e) {
      toast('error', errText(e, '提交失败'));
    }
  };

  const regenerate = (key: string, edited?: string) => regenerateRun.run(() => regenerateNow(key, edited), key);
  const regenerateNow = async (key: string, edited?: string) => {
    if (!params.drawingModel && !edited) {
      toast('warning', '请选择绘图模型');
      return;
    }
    const old = slotsRef.current.find((s) => s.positionId === key);
    if (old?.taskId) markResumed(old.taskId);
    io.updateSlot(key, (s) => ({ ...s, status: 'running', regenerating: true, error: undefined }));
    try {
      const ctx = screenContext(groupId);
      const prompt = edited || screenPrompt(ctx, key);
      const version = await regenerateScreen(ctx, io, key, prompt, markResumed, placeOf(groupId, key));
      io.updateSlot(key, (s) => ({ ...s, status: 'success', regenerating: false, prompt, versions: [...s.versions, version], currentVersion: s.versions.length }));
      toast('success', '重新生成完成');
    } catch (e) {
      io.updateSlot(key, (s) => ({ ...s, status: 'failed', regenerating: false, error: errorDetail(e, errText(e, '重新生成失败')) }));
      toast('error', errorDetail(e, errText(e, '重新生成失败')));
    }
    persist();
  };

  const makeVideo = async (key: string) => {
    const slot = slotsRef.current.find((s) => s.positionId === key);
    const version = slot && currentVersionOf(slot);
    if (!version?.url && !version?.localPath) {
      toast('warning', '请先生成图片');
      return;
    }
    io.updateSlot(key, (s) => ({ ...s, generatingVideo: true }));
    try {
      const source = { ...version, url: slot ? urlOf(slot, slot.currentVersion) || version.url : version.url };
      const videoUrl = await requestVideo(source, key, params.drawingModel);
      io.updateSlot(key, (s) => ({ ...s, generatingVideo: false, videoUrl, isVideoMode: true }));
      toast('success', '视频生成完成');
    } catch (e) {
      io.updateSlot(key, (s) => ({ ...s, generatingVideo: false }));
      toast('error', errText(e, '视频生成失败'));
    }
  };

  const deleteSlot = async (key: string) => {
    const slot = slotsRef.current.find((s) => s.positionId === key);
    const version = slot && currentVersionOf(slot);
    if (version?.localPath && root) {
      try {
        await deleteVersionFile(version, { root, folder: GALLERY_FOLDER });
      } catch (e) {
        toast('error', `删除文件失败: ${errText(e, String(e))}`);
        return;
      }
    }
    if (groupId) await removeManifestEntry(root, groupId, key).catch((e) => console.warn('[DetailPage] 删除套图条目失败:', e));
    setSlots((list) => list.filter((s) => s.positionId !== key));
    io.reloadGallery();
    toast('success', '已删除');
  };

  const saveToWorks = async () => {
    const done = slotsRef.current.filter((s) => s.status === 'success');
    if (done.length === 0) {
      toast('warning', '没有可保存的生成结果');
      return;
    }
    const gid = groupId || newGroupId();
    if (!groupId) setGroupId(gid);
    let saved = 0;
    for (const slot of done) {
      const version = currentVersionOf(slot) ?? slot.versions[0];
      if (!version || !root) continue;
      const prompt = slot.prompt || version.prompt || params.productTitle;
      try {
        const path = await saveImage({
          rootPath: root,
          imageUrl: urlOf(slot, slot.currentVersion) || version.url,
          route: '/ecommerce/detail-page',
          storeName: shopName,
          uniqueGroupPrefix: gid,
          pageIndex: placeOf(gid, slot.positionId).index,
          pageLabel: slot.positionLabel,
          metadata: saveMetadata(params, filledProducts, brandImageUrl, slot.positionId, prompt),
        });
        await mergeManifestEntry(root, manifestBaseFields(gid, params, filledProducts, brandImageUrl, true), {
          positionId: slot.positionId,
          positionLabel: slot.positionLabel,
          fileName: lastSegment(path),
          prompt,
          taskId: String(slot.taskId),
          status: 'success',
          error: undefined,
          updatedAt: new Date().toISOString(),
        });
        saved++;
      } catch (e) {
        console.warn('[DetailPage] 保存到作品库失败:', e);
      }
    }
    io.reloadGallery();
    if (saved > 0) toast('success', `详情页套图已保存到作品库（${saved} 张）`);
    else toast('error', '保存到本地作品库失败，请确认项目目录存在');
  };

  const onInpaintSaved = async (key: string, result: { savedPath: string; fileName: string; saveSubDir: string }) => {
    const check = checkInpaintFolder(result.saveSubDir || savedFolderOf(result.savedPath, root), GALLERY_FOLDER);
    if (!check.ok) {
      toast('error', `局部重绘结果保存目录「${check.folder}」与详情页套图目录不一致，已拒绝登记（避免断链散图）`);
      return;
    }
    if (!groupId || !root) {
      toast('error', '局部重绘缺少套图任务组或项目目录，未保存到作品库（避免散图），请先打开详情页套图后再重绘保存');
      await deleteVersionFile({ url: '', localPath: result.savedPath, fileName: result.fileName, createdAt: '' }, { root, folder: GALLERY_FOLDER }).catch(() => undefined);
      return;
    }
    const slot = slotsRef.current.find((s) => s.positionId === key);
    const prompt = slot?.prompt ?? '';
    const url = /^https?:\/\//.test(result.savedPath) ? result.savedPath : `file://${result.savedPath}`;
    io.updateSlot(key, (s) => {
      const versions = [...s.versions];
      versions[s.currentVersion] = { ...(versions[s.currentVersion] ?? { createdAt: new Date().toISOString() }), url, localPath: result.savedPath, fileName: result.fileName, prompt };
      return { ...s, status: 'success', versions };
    });
    await mergeManifestEntry(root, manifestBaseFields(groupId, params, filledProducts, brandImageUrl, true), {
      positionId: key,
      positionLabel: labelOf(key),
      fileName: result.fileName,
      prompt,
      taskId: String(slot?.taskId ?? ''),
      status: 'success',
      error: undefined,
    });
    io.reloadGallery();
    setInpaintOf(null);
  };

  // ---- saved sets of the service ----
  const openHistory = async () => {
    setHistoryOpen(true);
    setHistoryLoading(true);
    try {
      const answer = await detailTemplateApi.savedSets(30, 0);
      setHistory(Array.isArray(answer?.sets) ? answer.sets : []);
    } catch {
      toast('error', '加载历史套图失败');
      setHistory([]);
    } finally {
      setHistoryLoading(false);
    }
  };
  const loadSaved = async (taskNo: string) => {
    const set = history.find((h) => h.taskNo === taskNo);
    setHistoryOpen(false);
    if (!set) return;
    setParams(paramsFromSavedSet(set.params, set.productName));
    setGroupId(groupIdOrFresh(set.taskNo, 'dt-'));
    try {
      const answer = await detailTemplateApi.setTasks(set.taskNo);
      const tasks = Array.isArray(answer?.tasks) ? answer.tasks : [];
      setSlots(
        tasks.map((t) => ({
          positionId: String(t.position_id),
          positionLabel: String(t.position_label || labelOf(String(t.position_id))),
          taskId: t.task_id,
          status: t.status === 'completed' || t.status === 'success' ? 'success' : t.status,
          versions: t.result_url ? [{ url: t.result_url, createdAt: new Date().toISOString() } as SlotVersion] : [],
          currentVersion: 0,
          ...(t.error ? { error: String(t.error) } : {}),
        })),
      );
    } catch (e) {
      console.warn('[DetailPage] 加载套图任务失败:', e);
    }
    toast('success', `已加载「${set.productName || '未命名'}」`);
  };

  // ---- resets ----
  const refreshPage = () => {
    setSlots([]);
    setAnalysis(null);
    setAnalysisText('');
    setGroupId('');
    setProductImages(['']);
    setBrandImageUrl('');
    setTemplateId(null);
    setPreview(null);
    setEditing(null);
    setMetaOf(null);
    setInpaintOf(null);
    resetPage(PAGE_SCOPE);
  };
  const clearResults = () => {
    setSlots([]);
    setGroupId('');
    clearPageSession();
  };

  // ---- structure editor ----
  const editorKey = params.structure.includes(activeKey) ? activeKey : params.structure[0] ?? SUPER_KEYS[0];
  const editorText = analysis ? directionText(analysis, editorKey, params.userPrompt || analysisText) : params.userPrompt;
  const editBrief = (text: string) => {
    if (!analysis) {
      patchParams({ userPrompt: text });
      return;
    }
    const next = { ...analysis, directions: { ...analysis.directions, [editorKey]: parseDirectionText(text, analysis.directions[editorKey]) } };
    setAnalysis(next);
    saveFullState({ ...fullRef.current(), superStructuredData: next });
  };

  // ---- the grid ----
  const counts = countSlots(slots);
  const allFinished = slots.every((s) => s.status === 'success' || s.status === 'failed');
  const menuFor = (slot: ResultSlot): MenuProps['items'] => {
    const ok = slot.status === 'success';
    const items: NonNullable<MenuProps['items']> = [{ key: 'preview', label: '全分辨率查看', disabled: !ok }];
    if (ok) {
      items.push({ key: 'inpaint', label: '局部重绘' });
      items.push({ key: 'video', label: slot.generatingVideo ? '视频生成中...' : '生成视频', disabled: !!slot.generatingVideo });
      if (slot.videoUrl) items.push({ key: 'toggleVideo', label: slot.isVideoMode ? '切换为图片' : '查看视频' });
      items.push({ key: 'editPrompt', label: '编辑提示词' }, { key: 'showMetadata', label: '查看元数据' }, { key: 'regenerate', label: '重新生成' });
    }
    if (slot.status === 'failed') items.push({ key: 'retry', label: '重试（重新生成）' });
    items.push({ key: 'delete', label: '删除此图', danger: true });
    return items;
  };
  const onMenu = (slot: ResultSlot, key: string) => {
    const id = slot.positionId;
    if (key === 'preview') setPreview(id);
    else if (key === 'inpaint') setInpaintOf(id);
    else if (key === 'video') void makeVideo(id);
    else if (key === 'toggleVideo') io.updateSlot(id, (s) => ({ ...s, isVideoMode: !s.isVideoMode }));
    else if (key === 'editPrompt') setEditing(id);
    else if (key === 'showMetadata') setMetaOf(id);
    else if (key === 'regenerate' || key === 'retry') void regenerate(id);
    else if (key === 'delete') void deleteSlot(id);
  };
  const slotById = (id: string | null) => slots.find((s) => s.positionId === id) ?? null;
  const editingSlot = slotById(editing);
  const metaSlot = slotById(metaOf);
  const inpaintSlot = slotById(inpaintOf);
  const loadEditPrompt = useCallback(() => readVersionPrompt(editingSlot ? currentVersionOf(editingSlot) : undefined, { root, folder: GALLERY_FOLDER }), [editingSlot, root]);
  const loadMeta = useCallback(() => readVersionMetadata(metaSlot ? currentVersionOf(metaSlot) : undefined, { root, folder: GALLERY_FOLDER }), [metaSlot, root]);

  const historyRows: SetHistoryRow[] = history.map((h) => ({
    id: h.taskNo,
    title: h.productName || '未命名',
    shortId: h.taskNo ? h.taskNo.slice(-8) : '--',
    time: h.createdAt ? new Date(h.createdAt).toLocaleString('zh-CN') : '',
    tag: typeof h.params?.productType === 'string' ? h.params.productType : undefined,
  }));

  const modelsCard = !(drawingLocked && languageLocked);
  const structureEditor = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Select
        data-testid="structure-editor-key"
        disabled={!analysis}
        placeholder={analysis ? '结构项' : '请先点击AI分析'}
        value={analysis ? editorKey : undefined}
        options={inStructureOrder(params.structure).map((k) => ({ value: k, label: labelOf(k) }))}
        onChange={setActiveKey}
        style={{ width: '100%' }}
      />
      <Input.TextArea
        data-testid="structure-editor-text"
        rows={analysis ? 12 : 6}
        placeholder={analysis ? `${labelOf(editorKey)}内容` : '可输入额外描述（可选）'}
        value={editorText}
        onChange={(e) => editBrief(e.target.value)}
      />
    </Space>
  );
  const generateButton = (
    <Button type="primary" block data-testid="generate" disabled={!analysis || submitting} loading={submitting} onClick={() => void generate()}>
      {submitting ? '提交任务中...' : `生成详情页套图（${formatCost(screenCost.total, screenCost.error)}）`}
    </Button>
  );

  return (
    <div data-testid="detail-page" onDragOver={(e) => e.preventDefault()} onDrop={(e) => void onPageDrop(e)} style={{ padding: 16 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 12, marginBottom: 12 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          AI 详情页生成引擎
        </Typography.Title>
        <Tag color="blue">v2.0</Tag>
        <Badge count={`${counts.success}/${slots.length}`} showZero color="#1677ff" data-testid="progress-badge" />
        {submitting && <Tag color="processing">提交中...</Tag>}
        {groupId && <Tag data-testid="group-tag">#{groupId.slice(-8)}</Tag>}
        <div style={{ flex: 1 }} />
        <Button icon={<ReloadOutlined />} onClick={refreshPage}>
          刷新页面（F5）
        </Button>
        <Button icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)} />
      </div>
      <div style={{ display: 'flex', gap: 16, alignItems: 'flex-start' }}>
        <div style={{ width: 480, flex: 'none', display: 'flex', flexDirection: 'column', gap: 12 }}>
          <Card size="small" title="商品输入">
            <Space direction="vertical" style={{ width: '100%' }}>
              <ImageInputs
                productImages={productImages}
                brandImageUrl={brandImageUrl}
                onPickProduct={(f, i) => void pickProduct(f, i)}
                onPickBrand={(f) => void pickBrand(f)}
                onClearProduct={(i) => setProductImages((list) => normalizeProductImages(list.filter((_, j) => j !== i)))}
                onClearBrand={() => setBrandImageUrl('')}
                onMove={(from, to) => setProductImages((list) => normalizeProductImages(moveProductImage(list, from, to)))}
              />
              <Input data-testid="product-title" addonBefore="商品标题" value={params.productTitle} onChange={(e) => patchParams({ productTitle: e.target.value })} />
              <div>
                <Typography.Text>卖点</Typography.Text>
                <div style={{ margin: '4px 0' }}>
                  {params.sellingPoints.map((p) => (
                    <Tag key={p} closable onClose={() => patchParams({ sellingPoints: params.sellingPoints.filter((x) => x !== p) })}>
                      {p}
                    </Tag>
                  ))}
                </div>
                <Input
                  placeholder="输入卖点后回车"
                  onPressEnter={(e) => {
                    const v = (e.target as HTMLInputElement).value.trim();
                    if (v && !params.sellingPoints.includes(v)) patchParams({ sellingPoints: [...params.sellingPoints, v] });
                    (e.target as HTMLInputElement).value = '';
                  }}
                />
              </div>
              <Select
                data-testid="analysis-template"
                allowClear
                placeholder="分析模板"
                value={templateId ?? undefined}
                options={templates.map((t) => ({ value: t.id, label: t.name }))}
                onChange={(v) => chooseTemplate(v ?? null)}
                style={{ width: '100%' }}
              />
              <Space wrap>
                <Button icon={<SettingOutlined />} onClick={() => setDrawerOpen(true)}>
                  管理提示词模板
                </Button>
                <Button type="primary" data-testid="analyse" loading={analyzing} onClick={() => void analyse()}>
                  {analyzing ? '计算中...' : `AI自动分析（${formatCost(analysisCost.total, analysisCost.error)}）`}
                </Button>
                <Tooltip title="清空分析结果">
                  <Button
                    icon={<ClearOutlined />}
                    onClick={() => {
                      setAnalysisText('');
                      setAnalysis(null);
                      patchParams({ userPrompt: '' });
                    }}
                  />
                </Tooltip>
              </Space>
            </Space>
          </Card>
          <ParameterPanel params={params} onChange={patchParams} />
          <FontTemplateSelector value={fontConfig} onChange={setFontConfig} />
          <AdvancedOptionsPanel value={advancedOptions} onChange={setAdvancedOptions} />
          {modelsCard ? (
            <Card size="small" title="模型选择">
              <Space direction="vertical" style={{ width: '100%' }}>
                {!languageLocked && (
                  <div>
                    <Typography.Text>语言模型</Typography.Text>
                    <ModelSelect options={languageOptions} value={params.languageModel || undefined} onChange={(v) => patchParams({ languageModel: String(v) })} style={{ width: '100%' }} />
                  </div>
                )}
                {!drawingLocked && (
                  <div>
                    <Typography.Text>绘图模型</Typography.Text>
                    <ModelSelect
                      data-testid="drawing-model"
                      options={drawingOptions}
                      value={params.drawingModel || undefined}
                      onChange={(v) => {
                        patchParams({ drawingModel: String(v) });
                        setSelectedDrawingModel(String(v));
                      }}
                      style={{ width: '100%' }}
                    />
                  </div>
                )}
                <div>
                  <Typography.Text>尺寸</Typography.Text>
                  <GlobalSizeSelector
                    modelId={params.drawingModel}
                    defaultRatio="3:4"
                    onSizeChange={(v) => patchParams({ ratio: !v.ratio || v.ratio === 'auto' ? '3:4' : v.ratio, resolution: v.resolution || '2K' })}
                  />
                </div>
                {structureEditor}
              </Space>
            </Card>
          ) : (
            structureEditor
          )}
          <ActionArea status={runCountsText(counts)}>{generateButton}</ActionArea>
        </div>
        <div style={{ flex: 1, minWidth: 0, ...PINNED_PANE }}>
          <Card
            size="small"
            title={
              <Space>
                详情页套图阵列
                <Tag>{slots.length} 张</Tag>
                {counts.running > 0 && <Tag color="processing">{counts.running} 进行中</Tag>}
                {counts.success > 0 && <Tag color="success">✓{counts.success}</Tag>}
                {counts.failed > 0 && <Tag color="error">✗{counts.failed}</Tag>}
              </Space>
            }
          >
            {slots.length === 0 ? (
              <Empty description="设置参数并生成后，套图将在此显示" />
            ) : (
              <div data-testid="result-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 12 }}>
                {slots.map((slot) => (
                  <SetResultCard
                    key={slot.positionId}
                    slot={slot}
                    imageUrl={urlOf(slot, slot.currentVersion)}
                    menuItems={menuFor(slot)}
                    onMenuClick={(k) => onMenu(slot, k)}
                    onOpen={() => slot.status === 'success' && setPreview(slot.positionId)}
                    onRetry={() => void regenerate(slot.positionId)}
                    onToggleVideo={() => io.updateSlot(slot.positionId, (s) => ({ ...s, isVideoMode: !s.isVideoMode }))}
                  />
                ))}
              </div>
            )}
            {slots.length > 0 && (
              <div data-testid="bottom-bar" style={{ display: 'flex', gap: 8, alignItems: 'center', marginTop: 12, flexWrap: 'wrap' }}>
                <Typography.Text data-testid="slot-counts">
                  成功: {counts.success} / 失败: {counts.failed} / 进行中: {counts.running}
                </Typography.Text>
                {restored && <Tag>恢复任务中</Tag>}
                <Button disabled={counts.success === 0} onClick={() => void saveToWorks()}>
                  保存到作品库
                </Button>
                <Button onClick={() => navigate('/tasks')}>前往任务中心</Button>
                <Button onClick={() => void openHistory()}>加载历史套图</Button>
                <Button disabled={!allFinished || submitting} onClick={clearResults}>
                  清空结果
                </Button>
              </div>
            )}
            {slots.length === 0 && (
              <div style={{ marginTop: 12 }}>
                <Button onClick={() => void openHistory()}>加载历史套图</Button>
              </div>
            )}
          </Card>
        </div>
      </div>
      <div style={{ marginTop: 16 }}>
        <GalleryBrowser
          rootPath={root}
          activeTab="gallery"
          currentFunctionDir={GALLERY_FOLDER}
          height={Math.round(window.innerHeight * 0.45)}
          onSendToReference={(url: string) => setProductImages((list) => {
            const filled = list.filter(Boolean);
            return normalizeProductImages(filled.length >= 6 ? [...filled.slice(0, 5), url] : [...filled, url]);
          })}
          onSendToBrandRef={(url: string) => setBrandImageUrl(url)}
        />
      </div>

      <TemplateDrawer open={drawerOpen} onClose={() => setDrawerOpen(false)} onActiveChange={onDrawerChange} />
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={DETAIL_PAGE_HELP} width={700} title=" AI 详情页生成引擎 — 使用手册" />
      <SetPreviewDialog
        slot={slotById(preview)}
        urlOf={urlOf}
        onSelectVersion={(i) => preview && io.updateSlot(preview, (s) => ({ ...s, currentVersion: i }))}
        onClose={() => setPreview(null)}
      />
      <EditPromptDialog
        open={!!editingSlot}
        label={editingSlot?.positionLabel ?? ''}
        initialPrompt={(editingSlot && (currentVersionOf(editingSlot)?.prompt || editingSlot.prompt)) || ''}
        loadPrompt={editingSlot && currentVersionOf(editingSlot)?.localPath ? loadEditPrompt : undefined}
        onConfirm={(text) => {
          const id = editing;
          setEditing(null);
          if (id) void regenerate(id, text);
        }}
        onClose={() => setEditing(null)}
      />
      <MetadataDialog open={!!metaSlot} title={metaSlot ? `元数据 - ${metaSlot.positionLabel}` : '图片元数据'} load={loadMeta} onClose={() => setMetaOf(null)} />
      {inpaintSlot && (
        <InpaintModal
          open
          onCancel={() => setInpaintOf(null)}
          imageUrl={urlOf(inpaintSlot, inpaintSlot.currentVersion)}
          originalFilePath={currentVersionOf(inpaintSlot)?.localPath}
          onSaved={(r) => onInpaintSaved(inpaintSlot.positionId, r)}
        />
      )}
      <SetHistoryDialog open={historyOpen} title="加载历史套图" loading={historyLoading} rows={historyRows} emptyText="暂无已保存的套图" onLoad={(id) => void loadSaved(id)} onClose={() => setHistoryOpen(false)} />
    </div>
  );
}

/** Slots as the stored full state holds them (after another mount finished a run). */
function loadStartStateSlots(): ResultSlot[] | null {
  try {
    const raw = JSON.parse(sessionStorage.getItem('detailPage:fullState') || 'null');
    return raw && Array.isArray(raw.tasks) ? (raw.tasks as unknown[]).map((t) => restored(t)).filter((s): s is ResultSlot => !!s) : null;
  } catch {
    return null;
  }
}

export default EcommerceDetailPage;
