// 绘图引擎: the administrators' drawing console — text-to-image, inpaint, outpaint and background
// removal on the chosen model, several sizes at once, every result saved automatically.

import { ReloadOutlined } from '@ant-design/icons';
import { Alert, Button, Card, Checkbox, Col, Collapse, Empty, Input, InputNumber, Row, Select, Slider, Space, Switch, Tag, Tooltip, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { apiClient } from '../../shell/apiClient';
import { pageReset, usePageMemory } from '../../shell/pageMemory';
import { useStore } from '../../shell/store';
import { ENGINE_REFINE_KEYS, ENGINE_REFINE_SETTINGS, REFINE_FIELDS, VIEW_SWITCHES, viewSwitchLabel, type RefineSettings } from '../../presets/drawing';
import { ModelSelect } from '../../services/models/ModelSelect';
import { analysisModelOptions } from '../../services/models/pageModels';
import { findModelConfig, getModelOptionsByType } from '../../services/models/modelsConfig';
import { capabilityNames, taskConfigLlmModelId, taskConfigTaskId } from '../../services/cloud/taskTypes';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { pollTask } from '../../services/tasks/pollTask';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { refusalText, submitTask, type SizeValue } from '../../services/tasks/submitTask';
import { checkForbiddenWords, optimizePrompt } from '../../services/templates/prompts';
import { saveToMaterial, saveToWork } from '../../services/files/saveImage';
import { binarizeMask } from '../gallery/inpaint/inpaintPlan';
import { ActionArea, PINNED_PANE } from '../generation/ActionArea';
import { EcommerceLayout } from '../generation/EcommerceLayout';
import { GlobalSizeSelector } from '../generation/GlobalSizeSelector';
import { GalleryBrowser } from '../generation/gallerySlot';
import { usePlatformRuleGate } from '../generation/PlatformRuleGate';
import { toast } from '../generation/toast';
import { useOneRun } from '../generation/useOneRun';
import { DrawingPostProcess } from '../postprocess/DrawingPostProcess';
import { MentionPrompt } from '../all-power-drawing/components/MentionPrompt';
import {
  BATCH_SIZE_PRESETS,
  MODE_BUTTONS,
  SAMPLERS,
  allowedMode,
  enginePrompt,
  engineSubmissions,
  localEstimate,
  modeAllowed,
  modeLabel,
  presetOf,
  type AdvancedParams,
  type EngineMode,
  type EngineReference,
  type Outpaint,
} from './engineModel';
import { EDIT_IMAGE_KEY, POST_IMAGE_KEY, SESSION_IMAGE_KEYS, useSessionImage } from './sessionImages';
import { useStagedMask } from './stagedMask';
import { FALLBACK_ROOT, addItemWorksEntry, recordFinished, saveEditedCopy, saveEngineResult, type ItemProgress } from './useResultSaving';
import { EngineResultView, type PreviewMode } from './components/EngineResultView';
import { MaskCanvas, binaryMaskDataUrl, loadMaskCanvas, type MaskMode } from './tools/MaskCanvas';
import { buildAutoNegativePrompt, baseAfterEdit, decorate, decorationOf, DECORATOR_STYLES, drawScenePart, SCENE_ORDER, withOutpaintWording } from './tools/promptEnhancer';
import { uploadPageReference } from './tools/presignedUpload';

const PAGE_KEY = 'drawing-engine';
const MAX_REFS = 15;
const WORK_CATS = ['服装', '家居', '家电', '3C', '母婴', '其它'];
const MATERIAL_CATS = ['模特', '白底图', '背景素材', '主体素材'];
const LIBRARY_OPTIONS = [...WORK_CATS.map((c) => ({ value: `w:${c}`, label: `作品库-${c}` })), ...MATERIAL_CATS.map((c) => ({ value: `m:${c}`, label: `素材库-${c}` }))];

interface GalleryItem {
  id: string;
  title: string;
  model: string;
  mode: EngineMode;
  width: number;
  height: number;
  taskId?: number | string;
  batchId?: number | string;
  taskIds?: Array<number | string>;
  taskStatuses?: Record<string, 'pending' | 'success' | 'failed'>;
  /** A batch child's own "<w>x<h>" (the item's width and height are its first size's). */
  taskSizes?: Record<string, string>;
  status: 'pending' | 'running' | 'success' | 'failed';
  images: string[];
  pointsConsumed: number;
  createdAt: number;
  prompt: string;
  negativePrompt: string;
  error?: string;
  savedToWorks?: boolean;
}

const DEFAULT_ADVANCED: AdvancedParams = { steps: 20, cfgScale: 7.5, sampler: 'dpmpp_2m_karras', seed: null, quantity: 1, denoiseStrength: 0.75 };
const DEFAULT_OUTPAINT: Outpaint = { top: 128, bottom: 128, left: 128, right: 128 };
const randomTail = () => Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
const messageOf = (e: unknown, fallback: string) => refusalText(e) || (e instanceof Error && e.message) || fallback;
const sizeOfTask = (item: GalleryItem, taskId: number | string) => item.taskSizes?.[String(taskId)] ?? `${item.width}x${item.height}`;

function initialPrompt(): string {
  try {
    const p = new URLSearchParams(window.location.search).get('prompt');
    return p ? decodeURIComponent(p) : '';
  } catch {
    return '';
  }
}

export function DrawingEngine() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const balance = useStore((s) => s.pointsBalance);
  const outputLanguage = useStore((s) => s.outputLanguage);
  const setOutputLanguage = useStore((s) => s.setOutputLanguage);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);

  const [prompt, setPrompt] = useState(initialPrompt);
  const [negativePrompt, setNegativePrompt] = useState('');
  const [drawingMode, setDrawingMode] = useState<EngineMode>('text2img');
  const [selectedModel, setSelectedModel] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>({ ratio: '1:1', resolution: '2K' });
  const [batchSizes, setBatchSizes] = useState<string[]>(['1:1|2K']);
  const [batchMode, setBatchMode] = useState(false);
  const [activeSwitches, setActiveSwitches] = useState<string[]>([]);
  const [viewEnabled, setViewEnabled] = useState(false);
  const [enhanceConfig, setEnhanceConfig] = useState<RefineSettings>({ ...ENGINE_REFINE_SETTINGS });
  const [creativeResult, setCreativeResult] = useState('');
  const [inpaintMode, setInpaintMode] = useState<MaskMode>('brush');
  const [brushSize, setBrushSize] = useState(30);
  const [outpaintSizes, setOutpaintSizes] = useState<Outpaint>(DEFAULT_OUTPAINT);
  const [advancedParams, setAdvancedParams] = useState<AdvancedParams>(DEFAULT_ADVANCED);
  const [submitAdvancedParams, setSubmitAdvancedParams] = useState(false);
  const [gallery, setGallery] = useState<GalleryItem[]>([]);
  const [previewTaskId, setPreviewTaskId] = useState<string | null>(null);
  const [previewMode, setPreviewMode] = useState<PreviewMode>('grid');
  const [previewImageIndex, setPreviewImageIndex] = useState(0);
  usePageMemory(PAGE_KEY, {
    prompt: [prompt, setPrompt],
    negativePrompt: [negativePrompt, setNegativePrompt],
    drawingMode: [drawingMode, setDrawingMode],
    selectedModel: [selectedModel, setSelectedModel],
    sizeValue: [sizeValue, setSizeValue],
    batchSizes: [batchSizes, setBatchSizes],
    batchMode: [batchMode, setBatchMode],
    activeSwitches: [activeSwitches, setActiveSwitches],
    viewEnabled: [viewEnabled, setViewEnabled],
    enhanceConfig: [enhanceConfig, setEnhanceConfig],
    creativeResult: [creativeResult, setCreativeResult],
    inpaintMode: [inpaintMode, setInpaintMode],
    brushSize: [brushSize, setBrushSize],
    outpaintSizes: [outpaintSizes, setOutpaintSizes],
    advancedParams: [advancedParams, setAdvancedParams],
    submitAdvancedParams: [submitAdvancedParams, setSubmitAdvancedParams],
    gallery: [gallery, setGallery],
    previewTaskId: [previewTaskId, setPreviewTaskId],
    previewMode: [previewMode, setPreviewMode],
    previewImageIndex: [previewImageIndex, setPreviewImageIndex],
  });

  const [refs, setRefs] = useState<EngineReference[]>([]);
  const [languageModel, setLanguageModel] = useState('');
  const [capabilities, setCapabilities] = useState<string[]>([]);
  // The model `capabilities` were read for: a restored mode waits for its own model's list.
  const [capabilitiesOf, setCapabilitiesOf] = useState<string | null>(null);
  const [mask, setMask] = useStagedMask(rootPath);
  const maskCanvas = useRef<HTMLCanvasElement | null>(null);
  const [editImage, setEditImage] = useSessionImage(EDIT_IMAGE_KEY);
  const [postImage, setPostImage] = useSessionImage(POST_IMAGE_KEY);
  const submitRun = useOneRun(PAGE_KEY, 'generate');
  const polishRun = useOneRun(PAGE_KEY, 'creative-expand');
  const [error, setError] = useState('');
  const [decor, setDecor] = useState({ on: false, style: '默认', scene: '默认', base: '', scenePart: '' });
  const waiting = useRef(new Set<string>());
  const progress = useRef(new Map<string, ItemProgress>());
  const { gate, dialog } = usePlatformRuleGate();

  // ---- models and capabilities ----
  const drawingOptions = useMemo(() => getModelOptionsByType('image', true), [modelConfigs]);
  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  useEffect(() => {
    if (drawingOptions.some((o) => o.value === selectedModel || o._modelName === selectedModel)) return;
    const query = new URLSearchParams(window.location.search).get('model');
    const row = taskTypeConfigs.find((c) => taskConfigTaskId(c) === 'drawing');
    const preferred = String((row && taskConfigLlmModelId(row)) ?? '');
    const pick =
      drawingOptions.find((o) => query && (o.value === query || o._modelName === query)) ??
      drawingOptions.find((o) => o._modelName === 'nano-banana-2') ??
      drawingOptions.find((o) => o.value === preferred) ??
      drawingOptions[0];
    if (pick) setSelectedModel(pick.value);
  }, [drawingOptions, selectedModel, taskTypeConfigs]);
  useEffect(() => {
    if (languageOptions.some((o) => o.value === languageModel)) return;
    const row = taskTypeConfigs.find((c) => taskConfigTaskId(c) === 'creative');
    const preferred = String((row && taskConfigLlmModelId(row)) ?? '');
    setLanguageModel(languageOptions.find((o) => o.value === preferred)?.value ?? languageOptions[0]?.value ?? '');
  }, [languageOptions, languageModel, taskTypeConfigs]);
  const option = drawingOptions.find((o) => o.value === selectedModel || o._modelName === selectedModel);
  const modelName = option?._modelName ?? selectedModel;
  const languageName = languageOptions.find((o) => o.value === languageModel)?._modelName ?? languageModel;

  useEffect(() => {
    const own = capabilityNames(findModelConfig(selectedModel));
    setCapabilities(own);
    setCapabilitiesOf(selectedModel);
    let live = true;
    void apiClient
      .get<unknown>('/admin/models', { params: { model_type: 'image' } })
      .then((answer) => {
        const list = Array.isArray(answer) ? answer : ((answer as { items?: unknown[]; models?: unknown[] })?.items ?? (answer as { models?: unknown[] })?.models ?? []);
        const entry = (list as Array<Record<string, unknown>>).find((m) => m.model_name === modelName);
        if (live && entry) setCapabilities(capabilityNames(entry as never));
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [selectedModel, modelName]);
  useEffect(() => {
    if (capabilitiesOf !== selectedModel) return;
    const next = allowedMode(drawingMode, capabilities);
    if (next !== drawingMode) setDrawingMode(next);
  }, [capabilities, capabilitiesOf, selectedModel, drawingMode]);

  // ---- sizes and the estimate ----
  const chosenSizes = useMemo(() => (batchMode ? batchSizes.map(presetOf).filter((p): p is NonNullable<typeof p> => Boolean(p)) : []), [batchMode, batchSizes]);
  const single = resolveDrawingSize(selectedModel, sizeValue);
  const baseSize = drawingMode === 'outpaint' ? { width: single.width + outpaintSizes.left + outpaintSizes.right, height: single.height + outpaintSizes.top + outpaintSizes.bottom } : single;
  const quantity = advancedParams.quantity;
  const plan = useMemo(
    () =>
      selectedModel
        ? engineSubmissions({
            mode: drawingMode,
            prompt: prompt || ' ',
            model: selectedModel,
            width: baseSize.width,
            height: baseSize.height,
            aspectRatio: sizeValue.ratio,
            references: refs,
            negativePrompt,
            advanced: advancedParams,
            submitAdvanced: submitAdvancedParams,
            outpaint: outpaintSizes,
            mask,
            quantity,
            sizes: chosenSizes,
            page: PAGE_KEY,
          })
        : [],
    [selectedModel, drawingMode, prompt, baseSize.width, baseSize.height, sizeValue.ratio, refs, negativePrompt, advancedParams, submitAdvancedParams, outpaintSizes, mask, quantity, chosenSizes],
  );
  const priced = useSubmissionCost(plan.length ? plan : null);
  const estimate = priced.error
    ? (chosenSizes.length ? chosenSizes : [{ width: baseSize.width, height: baseSize.height }]).reduce((n, s) => n + localEstimate(drawingMode, s.width, s.height, chosenSizes.length ? 1 : quantity), 0)
    : priced.total;
  const creativeCost = useSubmissionCost(languageModel ? { taskType: 'creative', model: languageModel, width: 1024, height: 1024 } : null);
  const forbidden = checkForbiddenWords(prompt).violations;

  // ---- waiting and saving ----
  const patchItem = useCallback((id: string, patch: (it: GalleryItem) => GalleryItem) => setGallery((list) => list.map((it) => (it.id === id ? patch(it) : it))), []);

  const follow = useCallback(
    (item: GalleryItem, taskId: number | string) => {
      const key = `${item.id}|${taskId}`;
      if (waiting.current.has(key)) return;
      waiting.current.add(key);
      void pollTask(taskId, { timeoutMs: 300000, intervalMs: 3000 }).then(async (r) => {
        console.log('[DrawingEngine] pollTask 返回:', r.success, r.imageUrls?.length ?? 0);
        const inBatch = item.batchId !== undefined;
        if (!r.success || !(r.imageUrls?.length || r.base64Data?.length)) {
          const err = r.error || '生成失败';
          useStore.getState().updateRunningTask(taskId, { status: 'failed', errorMessage: err });
          patchItem(item.id, (it) =>
            inBatch ? { ...it, status: 'failed', error: err, taskStatuses: { ...it.taskStatuses, [String(taskId)]: 'failed' } } : { ...it, status: 'failed', error: err },
          );
          return;
        }
        const shown = r.imageUrls?.length ? r.imageUrls : (r.base64Data ?? []).map((b) => (b.startsWith('data:') ? b : `data:image/png;base64,${b}`));
        const { complete, images } = recordFinished(progress.current, item, taskId, shown);
        setGallery((list) =>
          list.map((it) => {
            if (it.id !== item.id) return it;
            if (!inBatch) return { ...it, status: 'success', images: shown };
            const statuses = { ...it.taskStatuses, [String(taskId)]: 'success' as const };
            const all = (it.taskIds ?? []).every((t) => statuses[String(t)] === 'success');
            return { ...it, images: [...it.images, ...shown], taskStatuses: statuses, status: all ? 'success' : it.status };
          }),
        );
        try {
          const out = await saveEngineResult(taskId, r, {
            rootPath,
            metadata: { prompt: item.prompt, negative_prompt: item.negativePrompt, model: item.model, size: sizeOfTask(item, taskId) },
          });
          if (complete) toast('success', out.message);
          if (inBatch && complete && item.batchId !== undefined) useStore.getState().updateRunningTask(item.batchId, { status: 'success' });
          // One works-list entry per item: a batch's entry holds every size's picture.
          if (complete && rootPath && !item.savedToWorks) {
            patchItem(item.id, (it) => ({ ...it, savedToWorks: true }));
            if (addItemWorksEntry(item.title, images, item.width, item.height)) toast('success', `已添加到作品库: ${item.title}`);
            else toast('error', '保存失败');
          }
        } catch (e) {
          toast('error', `保存失败: ${e instanceof Error && e.message ? e.message : '未知错误'}`);
        }
      });
    },
    [patchItem, rootPath],
  );

  useEffect(() => {
    for (const it of gallery) {
      if (it.status !== 'pending' && it.status !== 'running') continue;
      if (it.taskId !== undefined) follow(it, it.taskId);
      for (const t of it.taskIds ?? []) if (it.taskStatuses?.[String(t)] === 'pending') follow(it, t);
    }
  }, [gallery, follow]);

  // ---- references ----
  const addRef = (url: string, id: string) => {
    if (refs.length >= MAX_REFS) return false;
    const limit = Number((findModelConfig(selectedModel) as { max_reference_images?: number } | undefined)?.max_reference_images ?? 0);
    if (limit > 0 && refs.length >= limit) {
      toast('warning', `该模型最多支持${limit}张参考图`);
      return false;
    }
    setRefs((old) => [...old, { id, url, type: 'product', weight: 1, rawMatch: `[ref:${url}]` }]);
    return true;
  };
  const addFiles = (files: FileList | null) => {
    for (const f of Array.from(files ?? [])) {
      const reader = new FileReader();
      reader.onload = () => {
        if (addRef(String(reader.result), `ref-${Date.now()}`)) toast('success', '已添加参考图');
      };
      reader.readAsDataURL(f);
    }
  };

  // ---- decorator ----
  const decoration = decorationOf(decor.style, decor.scenePart);
  const setDecorPrompt = (base: string, style: string, scenePart: string) => setPrompt(decorate(base, decorationOf(style, scenePart)));
  const toggleDecor = (on: boolean) => {
    if (on) {
      const scenePart = drawScenePart(decor.scene);
      setDecor({ ...decor, on, base: prompt, scenePart });
      setDecorPrompt(prompt, decor.style, scenePart);
      setNegativePrompt(buildAutoNegativePrompt(modelName));
    } else {
      setDecor({ ...decor, on });
      setPrompt(decor.base);
    }
  };
  const onPromptChange = (text: string) => {
    if (!decor.on) return setPrompt(text);
    const base = baseAfterEdit(text, decor.base, decoration);
    setDecor({ ...decor, base });
    setPrompt(decorate(base, decoration));
  };

  // ---- submit ----
  const send = () => submitRun.run(sendNow);
  const sendNow = async () => {
    setError('');
    try {
      const { text: finalPrompt, warning } = enginePrompt({
        prompt,
        referenceUrls: refs.map((r) => r.url),
        creativeResult,
        viewLabels: viewEnabled ? activeSwitches.map(viewSwitchLabel) : [],
      });
      if (warning) toast('warning', warning);
      const images = Array.from(document.querySelectorAll<HTMLImageElement>('img'));
      const ready = await Promise.all(refs.map(async (r) => ({ ...r, url: await uploadPageReference(r.url, { images: () => images }) })));
      let binaryMask = mask;
      if (drawingMode === 'inpaint' && mask) {
        // a restored mask not yet drawn on the page is read from its staged file
        const painted = maskCanvas.current ?? (mask.startsWith('data:') ? null : await loadMaskCanvas(mask));
        if (painted) binaryMask = binaryMaskDataUrl(painted, binarizeMask) ?? '';
        else if (!mask.startsWith('data:')) binaryMask = ''; // the staged file is gone
      }
      const subs = engineSubmissions({
        mode: drawingMode,
        prompt: finalPrompt,
        model: selectedModel,
        width: baseSize.width,
        height: baseSize.height,
        aspectRatio: sizeValue.ratio,
        references: ready,
        negativePrompt,
        advanced: advancedParams,
        submitAdvanced: submitAdvancedParams,
        outpaint: outpaintSizes,
        mask: binaryMask,
        quantity,
        sizes: chosenSizes,
        page: PAGE_KEY,
      });
      const now = Date.now();
      if (subs.length === 1 && subs[0].batchItems?.length) {
        const k = subs[0].batchItems.length;
        const answer = (await submitTask(subs[0])) as { batchId?: number | string; taskIds?: Array<number | string> };
        const ids = answer.taskIds ?? [];
        for (const id of ids) markSavedByPage(id);
        const item: GalleryItem = {
          id: `batch-${answer.batchId}-merged`,
          title: `批量绘图 (${k}个尺寸)`,
          model: modelName,
          mode: drawingMode,
          width: chosenSizes[0].width,
          height: chosenSizes[0].height,
          batchId: answer.batchId,
          taskIds: ids,
          taskStatuses: Object.fromEntries(ids.map((id) => [String(id), 'pending' as const])),
          taskSizes: Object.fromEntries(ids.map((id, i) => [String(id), `${subs[0].batchItems![i]?.width ?? chosenSizes[0].width}x${subs[0].batchItems![i]?.height ?? chosenSizes[0].height}`])),
          status: 'pending',
          images: [],
          pointsConsumed: estimate,
          createdAt: now,
          prompt: finalPrompt,
          negativePrompt,
        };
        setGallery((list) => [item, ...list].slice(0, 50));
        setPreviewTaskId(item.id);
        setPreviewMode('grid');
        toast('success', `批量任务已提交，共 ${ids.length} 个任务`);
        return;
      }
      const results = await Promise.allSettled(subs.map((s) => submitTask(s)));
      const items: GalleryItem[] = [];
      results.forEach((r, i) => {
        if (r.status !== 'fulfilled') return;
        const id = r.value.taskId;
        markSavedByPage(id);
        useStore.getState().updateRunningTask(id, { taskNo: `DRW-${id}`, taskType: drawingMode === 'text2img' || drawingMode === 'removebg' ? 'drawing' : drawingMode });
        items.push({
          id: `task-${now}-${randomTail()}`,
          title: `绘图任务 ${gallery.length + 1}${subs.length > 1 ? ` ${i + 1}/${subs.length}` : ''}`,
          model: modelName,
          mode: drawingMode,
          width: subs[i].width ?? baseSize.width,
          height: subs[i].height ?? baseSize.height,
          taskId: id,
          status: 'pending',
          images: [],
          pointsConsumed: localEstimate(drawingMode, subs[i].width ?? 1024, subs[i].height ?? 1024, 1),
          createdAt: now,
          prompt: finalPrompt,
          negativePrompt,
        });
      });
      const refused = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
      if (!items.length && refused) throw refused.reason;
      setGallery((list) => [...items, ...list].slice(0, 50));
      if (items[0]) {
        setPreviewTaskId(items[0].id);
        setPreviewMode('grid');
      }
      toast('success', '任务已提交');
    } catch (e) {
      const text = messageOf(e, '提交失败');
      setError(text);
      toast('error', text);
    }
  };

  const submit = async () => {
    if (!prompt.trim() && drawingMode !== 'removebg') {
      toast('error', '请输入提示词');
      return;
    }
    if (balance < estimate) {
      toast('error', `珀币不足：需要 ${estimate} 珀币，当前余额 ${balance}`);
      return;
    }
    if (forbidden.length) toast('warning', `提示词包含违规词：${forbidden.join('、')}，请确认是否继续提交`);
    const first = chosenSizes[0] ?? baseSize;
    await gate({ width: first.width, height: first.height, rule_type: 'main_image' }, () => void send());
  };

  const creativeExpand = () => polishRun.run(expandNow);
  const expandNow = async () => {
    if (!prompt.trim()) return toast('error', '请先输入提示词');
    if (balance < creativeCost.total) return toast('error', `珀币不足：需要 ${creativeCost.total} 珀币，当前余额 ${balance}`);
    try {
      const answer = await optimizePrompt({ prompt, output_language: outputLanguage, model: languageName });
      if (!answer?.optimized_prompt) throw new Error('创意润饰失败');
      setPrompt(answer.optimized_prompt);
      setCreativeResult(answer.optimized_prompt);
      toast('success', `创意润饰完成，消耗 ${Number(answer.points_consumed ?? creativeCost.total)} 珀币`);
      const me = await apiClient.get<{ points?: unknown }>('/auth/me').catch(() => null);
      if (me) useStore.getState().setPointsDetail((me.points as never) ?? ({ balance: 0 } as never));
    } catch (e) {
      toast('error', messageOf(e, '创意润饰失败'));
    }
  };

  const saveEdit = async () => {
    if (!editImage) return;
    try {
      toast('success', `已保存: ${await saveEditedCopy(editImage, rootPath || FALLBACK_ROOT)}`);
    } catch (e) {
      toast('error', `保存失败: ${e instanceof Error ? e.message : String(e)}`);
    }
  };

  const reset = () => {
    pageReset({ pageKeys: [PAGE_KEY], sessionKeys: SESSION_IMAGE_KEYS });
    setPrompt('');
    setNegativePrompt('');
    setDrawingMode('text2img');
    setBatchSizes(['1:1|2K']);
    setBatchMode(false);
    setActiveSwitches([]);
    setViewEnabled(false);
    setEnhanceConfig({ ...ENGINE_REFINE_SETTINGS });
    setCreativeResult('');
    setOutpaintSizes(DEFAULT_OUTPAINT);
    setAdvancedParams(DEFAULT_ADVANCED);
    setSubmitAdvancedParams(false);
    setGallery([]);
    setPreviewTaskId(null);
    setPreviewMode('grid');
    setPreviewImageIndex(0);
    setRefs([]);
    setMask('');
    setEditImage('');
    setPostImage('');
    waiting.current.clear();
    progress.current.clear();
  };

  const selected = gallery.find((g) => g.id === previewTaskId) ?? gallery[0];

  const storeResult = async (u: string, v: string) => {
    if (!rootPath) return toast('warning', '请先选择店铺');
    const [kind, cat] = [v.slice(0, 1), v.slice(2)];
    try {
      if (kind === 'w') await saveToWork(rootPath, u, cat);
      else await saveToMaterial(rootPath, u, cat);
      toast('success', kind === 'w' ? `已发送到作品库 - ${cat}` : `已发送到素材库 - ${cat}`);
    } catch {
      toast('error', '发送失败');
    }
  };
  const short = balance < estimate;

  // ---- layout ----
  const operation = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <Card size="small" title="模型配置">
        <div>语言模型</div>
        <ModelSelect aria-label="语言模型" style={{ width: '100%' }} value={languageModel || undefined} onChange={(v) => setLanguageModel(String(v))} options={languageOptions} />
        <div style={{ marginTop: 8 }}>绘图模型</div>
        <ModelSelect aria-label="绘图模型" style={{ width: '100%' }} value={option?.value} onChange={(v) => setSelectedModel(String(v))} options={drawingOptions} />
        <Space style={{ marginTop: 8 }} wrap>
          {MODE_BUTTONS.map((m) => (
            <Tooltip key={m.mode} title={m.hint}>
              <Button
                size="small"
                type={drawingMode === m.mode ? 'primary' : 'default'}
                disabled={!modeAllowed(m.mode, capabilities)}
                onClick={() => setDrawingMode(drawingMode === m.mode ? 'text2img' : m.mode)}
              >
                {m.label}
              </Button>
            </Tooltip>
          ))}
          <span>输出:</span>
          <Switch checkedChildren="中文" unCheckedChildren="English" checked={outputLanguage !== 'en'} onChange={(zh) => setOutputLanguage(zh ? 'zh' : 'en')} />
        </Space>
      </Card>
      <Collapse
        size="small"
        items={[
          {
            key: 'adv',
            label: (
              <span>
                高级参数 <Switch size="small" checked={submitAdvancedParams} onClick={(_v, e) => e.stopPropagation()} onChange={setSubmitAdvancedParams} /> 提交高级参数
              </span>
            ),
            children: (
              <Space direction="vertical" style={{ width: '100%' }}>
                <span>采样步数 {advancedParams.steps}</span>
                <Slider min={10} max={50} value={advancedParams.steps} onChange={(v) => setAdvancedParams({ ...advancedParams, steps: v })} />
                <span>CFG Scale {advancedParams.cfgScale}</span>
                <Slider min={1} max={30} step={0.5} value={advancedParams.cfgScale} onChange={(v) => setAdvancedParams({ ...advancedParams, cfgScale: v })} />
                <span>采样器</span>
                <Select value={advancedParams.sampler} options={SAMPLERS} onChange={(v) => setAdvancedParams({ ...advancedParams, sampler: v })} />
                <span>随机种子</span>
                <InputNumber placeholder="随机" value={advancedParams.seed ?? undefined} onChange={(v) => setAdvancedParams({ ...advancedParams, seed: v === null || v === undefined ? null : Number(v) })} />
              </Space>
            ),
          },
        ]}
      />
      {drawingMode === 'outpaint' && (
        <Card size="small" title="扩图尺寸设置">
          {(['top', 'bottom', 'left', 'right'] as const).map((side) => (
            <div key={side}>
              {{ top: '上', bottom: '下', left: '左', right: '右' }[side]} {outpaintSizes[side]}
              <Slider min={0} max={512} step={32} value={outpaintSizes[side]} onChange={(v) => setOutpaintSizes({ ...outpaintSizes, [side]: v })} />
            </div>
          ))}
          <Button
            type="link"
            onClick={() => {
              const r = withOutpaintWording(prompt);
              setPrompt(r.prompt);
              toast(r.added ? 'success' : 'info', r.added ? '已添加自动扩图提示词' : '扩图提示词已存在');
            }}
          >
            智能扩图提示词
          </Button>
          <div>
            最终尺寸: {baseSize.width} × {baseSize.height}
          </div>
        </Card>
      )}
      <Card size="small" title="视图开关" extra={<Switch size="small" checked={viewEnabled} onChange={setViewEnabled} aria-label="视图开关" />}>
        {VIEW_SWITCHES.map((g) => (
          <div key={g.group}>
            {g.switches.map((w) => (
              <Tag.CheckableTag key={w.key} checked={activeSwitches.includes(w.key)} onChange={(on) => setActiveSwitches((o) => (on ? [...o, w.key] : o.filter((k) => k !== w.key)))}>
                {w.label}
              </Tag.CheckableTag>
            ))}
          </div>
        ))}
      </Card>
      <Card size="small" title="润饰控件">
        {ENGINE_REFINE_KEYS.filter((k) => k !== 'autoFillMissing').map((k) => {
          const f = REFINE_FIELDS.find((x) => x.key === k)!;
          return (
            <div key={k} style={{ display: 'flex', gap: 6, alignItems: 'center', fontSize: 12, marginTop: 4 }}>
              <span style={{ width: 72 }}>{f.label}</span>
              <Select size="small" style={{ flex: 1 }} value={String(enhanceConfig[k])} options={f.options.map((o) => ({ value: o.value, label: o.label }))} onChange={(v) => setEnhanceConfig({ ...enhanceConfig, [k]: v })} />
            </div>
          );
        })}
        <Checkbox style={{ marginTop: 6 }} checked={enhanceConfig.autoFillMissing} onChange={(e) => setEnhanceConfig({ ...enhanceConfig, autoFillMissing: e.target.checked })}>
          自动补全缺失维度
        </Checkbox>
        <div style={{ marginTop: 8 }}>负面提示词（可选）</div>
        <Input.TextArea aria-label="负面提示词" rows={2} value={negativePrompt} onChange={(e) => setNegativePrompt(e.target.value)} />
      </Card>
      <Card size="small" data-testid="engine-summary">
        <div>模型：{modelName}</div>
        <div>模式：{modeLabel(drawingMode)}</div>
        <div>尺寸：{chosenSizes.length > 1 ? `${chosenSizes.length} 个尺寸` : `${(chosenSizes[0] ?? baseSize).width}×${(chosenSizes[0] ?? baseSize).height}`}</div>
        <div>{chosenSizes.length > 1 ? chosenSizes.length : quantity} 张</div>
        <div>预估消耗: {estimate} 珀币</div>
        <div>当前余额: {balance} 珀币</div>
        {short && <Alert type="error" showIcon message="珀币不足" description="请前往订单页充值" />}
        <div style={{ marginTop: 6 }}>
          任务列表{' '}
          {gallery.slice(0, 8).map((g) => (
            <Tag key={g.id} color={g.status === 'success' ? 'green' : g.status === 'failed' ? 'red' : 'blue'}>
              {g.title.slice(0, 12)}
            </Tag>
          ))}
          {gallery.length > 8 && <Tag>+{gallery.length - 8} 更多</Tag>}
        </div>
      </Card>
    </Space>
  );

  const promptArea = (
    <Space direction="vertical" style={{ width: '100%' }}>
      <div style={{ display: 'flex', gap: 6, flexWrap: 'wrap' }} data-testid="engine-refs">
        {refs.map((r, i) => (
          <div key={r.id} style={{ position: 'relative', width: 72, height: 72 }}>
            <img src={r.url} alt={`@${i + 1}`} style={{ width: 72, height: 72, objectFit: 'cover', borderRadius: 4 }} />
            <span style={{ position: 'absolute', left: 2, top: 2, background: '#1677ff', color: '#fff', fontSize: 11, padding: '0 3px', borderRadius: 3 }}>@{i + 1}</span>
            <span role="button" aria-label="移除参考图" onClick={() => setRefs(refs.filter((x) => x.id !== r.id))} style={{ position: 'absolute', right: 2, top: 0, cursor: 'pointer', color: '#fff', textShadow: '0 0 2px #000' }}>
              ×
            </span>
          </div>
        ))}
        {refs.length < MAX_REFS && (
          <label style={{ width: 72, height: 72, border: '1px dashed #d9d9d9', borderRadius: 4, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer' }}>
            +
            <input type="file" accept="image/*" multiple hidden data-testid="engine-ref-input" onChange={(e) => addFiles(e.target.files)} />
          </label>
        )}
      </div>
      <MentionPrompt
        value={prompt}
        onChange={onPromptChange}
        assets={refs.map((r, i) => ({ id: r.id, url: r.url, type: r.type, name: `参考图 ${i + 1}` }))}
        rows={4}
        placeholder="描述商品、风格、构图、背景、光照等... 输入 @ 选择参考图"
      />
      {forbidden.length > 0 && <Alert type="warning" showIcon message={`检测到违规词：${forbidden.join('、')}`} />}
      <Space wrap>
        {!batchMode && <GlobalSizeSelector modelId={selectedModel} onSizeChange={(v) => setSizeValue(v)} defaultRatio={sizeValue.ratio} />}
        <span>数量</span>
        <InputNumber aria-label="数量" min={1} max={9} value={quantity} onChange={(v) => setAdvancedParams({ ...advancedParams, quantity: Math.min(9, Math.max(1, Number(v) || 1)) })} />
        <Switch checkedChildren="批" unCheckedChildren="单" checked={batchMode} onChange={setBatchMode} aria-label="批量模式" />
        <Button loading={polishRun.busy} disabled={!prompt.trim()} onClick={() => void creativeExpand()}>
          创意拓展 ({creativeCost.total}珀币)
        </Button>
      </Space>
      <Space wrap>
        <Switch checked={decor.on} onChange={toggleDecor} aria-label="自动润饰" /> 自动润饰
        <span>风格</span>
        <Select
          style={{ width: 90 }}
          disabled={!decor.on}
          value={decor.style}
          options={DECORATOR_STYLES.map((s) => ({ value: s.label, label: s.label }))}
          onChange={(style) => {
            setDecor({ ...decor, style });
            setDecorPrompt(decor.base, style, decor.scenePart);
          }}
        />
        <span>场景</span>
        <Select
          style={{ width: 90 }}
          disabled={!decor.on}
          value={decor.scene}
          options={SCENE_ORDER.map((s) => ({ value: s, label: s }))}
          onChange={(scene) => {
            const scenePart = drawScenePart(scene);
            setDecor({ ...decor, scene, scenePart });
            setDecorPrompt(decor.base, decor.style, scenePart);
          }}
        />
      </Space>
      {batchMode && (
        <Card size="small" title="批量尺寸">
          <Checkbox.Group
            value={batchSizes}
            onChange={(v) => v.length > 0 && setBatchSizes(v as string[])}
            options={BATCH_SIZE_PRESETS.map((p) => ({ value: p.key, label: p.label }))}
          />
        </Card>
      )}
      {drawingMode === 'inpaint' && refs[0] && (
        <MaskCanvas
          imageUrl={refs[0].url}
          mode={inpaintMode}
          onModeChange={setInpaintMode}
          brushSize={brushSize}
          onBrushSize={setBrushSize}
          onMask={(url, canvas) => {
            maskCanvas.current = canvas;
            setMask(url);
            if (!url) toast('success', '已清除蒙版');
          }}
          restoreFrom={mask}
          onRestored={(canvas) => {
            maskCanvas.current = canvas;
          }}
        />
      )}
    </Space>
  );
  const mainButton = (
    <Button type="primary" block loading={submitRun.busy} onClick={() => void submit()}>
      {batchMode ? `批量生成 (${chosenSizes.length}) - 预估 ${estimate} 珀币` : `🚀 提交绘图 (${estimate}珀币)`}
    </Button>
  );

  const resultPanel = (
    <Card size="small" title="生成结果" data-testid="engine-result">
      {selected ? (
        <div>
          <Space>
            <Tag color={selected.status === 'success' ? 'green' : selected.status === 'failed' ? 'red' : 'blue'}>
              {selected.status === 'success' ? '已完成' : selected.status === 'failed' ? `失败: ${(selected.error ?? '').slice(0, 50)}` : '生成中'}
            </Tag>
            <span>
              {selected.width}×{selected.height}
            </span>
          </Space>
          {selected.status !== 'success' && selected.status !== 'failed' && <div>AI 正在生成中...</div>}
          <EngineResultView
            images={selected.images}
            mode={previewMode}
            index={previewImageIndex}
            onView={(mode, i) => {
              setPreviewMode(mode);
              setPreviewImageIndex(i);
            }}
            libraryOptions={LIBRARY_OPTIONS}
            actions={{
              sendToReference: (u) => addRef(u, `ctx-${Date.now()}`) && toast('success', '已添加到参考图'),
              editImage: (u) => (setEditImage(u), addRef(u, `edit-${Date.now()}`), toast('success', '已加载到编辑区')),
              postProcess: (u) => setPostImage(u),
              copyLink: (u) => void navigator.clipboard?.writeText(u).then(() => toast('success', '已复制链接')),
              store: (u, v) => void storeResult(u, v),
            }}
          />
        </div>
      ) : (
        <Empty description="暂无生成结果" />
      )}
    </Card>
  );

  return (
    <>
      {dialog}
      <EcommerceLayout
        rootPath={rootPath || undefined}
        hideMaterialsSection
        customContent={
          <div>
            <Typography.Title level={4} style={{ margin: '0 0 8px' }}>
              绘图引擎{' '}
              <Tooltip title="刷新页面并清空当前绘图引擎状态">
                <ReloadOutlined aria-label="刷新页面并清空当前绘图引擎状态" onClick={reset} style={{ fontSize: 16, cursor: 'pointer' }} />
              </Tooltip>
            </Typography.Title>
            <Space style={{ marginBottom: 8 }} data-testid="engine-status">
              <Tag color={short ? 'red' : 'green'}>珀币: {balance}</Tag>
              <Tag>预估消耗: {estimate}</Tag>
            </Space>
            {error && <Alert type="error" message="❌ 错误" description={error} closable closeText="点击关闭" onClose={() => setError('')} style={{ marginBottom: 8 }} />}
            <Row gutter={12}>
              <Col span={8}>
                {operation}
                <ActionArea style={{ marginTop: 8 }}>{mainButton}</ActionArea>
              </Col>
              <Col span={8}>{promptArea}</Col>
              <Col span={8} style={PINNED_PANE}>
                <Space direction="vertical" style={{ width: '100%' }}>
                  {resultPanel}
                  {editImage && (
                    <Card size="small" title={<Tag>原图</Tag>} extra={<Space><Button size="small" onClick={() => setEditImage('')}>清除</Button><Button size="small" type="primary" onClick={() => void saveEdit()}>保存编辑</Button></Space>}>
                      <img src={editImage} alt="编辑图片" style={{ maxWidth: '100%' }} />
                    </Card>
                  )}
                  <Card size="small" title="后期处理">
                    <DrawingPostProcess imageUrl={postImage || selected?.images[0]} projectRootPath={rootPath} saveType="work" onImageChange={setPostImage} />
                  </Card>
                </Space>
              </Col>
            </Row>
          </div>
        }
        galleryPanel={
          rootPath ? (
            <GalleryBrowser
              rootPath={rootPath}
              activeTab="gallery"
              currentFunctionDir="huitu-yingqing"
              height={640}
              onSendToReference={(u: string) => addRef(u, `gallery-${Date.now()}`) && toast('success', '已添加到参考图')}
              onEditImage={(u: string) => {
                if (addRef(u, `gallery-${Date.now()}`)) {
                  setEditImage(u);
                  toast('success', '已设置为修改图片');
                }
              }}
              onSendToPostProcess={(u: string) => setPostImage(u)}
            />
          ) : undefined
        }
      />
    </>
  );
}

export default DrawingEngine;
