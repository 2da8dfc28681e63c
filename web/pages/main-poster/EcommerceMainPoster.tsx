// 主图海报: a matched set of up to eight main images or outdoor posters for one product.
import { QuestionCircleOutlined, ReloadOutlined } from '@ant-design/icons';
import { Button, Col, Empty, Row, Space, Typography } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { useStore } from '../../shell/store';
import { clearPagePersistence, consumeNavReload, resetPage } from '../../shell/pageMemory';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { loadSetManifest, makeSetGroupId, updateSetManifest, replaceSetManifest, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { submitAll } from '../../services/tasks/submitAll';
import { submitTask } from '../../services/tasks/submitTask';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markSavedByPage } from '../../services/tasks/resultSaveClaims';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { matchFontStrategyForCategory, getFontStrategy } from '../../presets/promptVocabulary';
import {
  coreKeys,
  countFilledFields,
  formatDirectionBrief,
  getStructurePreset,
  parseAnalysisText,
  parseDirectionBrief,
  buildPosterPrompt,
} from '../../presets/poster';
import { PINNED_PANE, runCountsText } from '../generation/ActionArea';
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
  countSlots,
  currentVersionOf,
  loadSetFromManifest,
  deleteVersionFile,
  readVersionMetadata,
  saveMemberOnce,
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
import { ParamColumn } from './components/ParamColumn';
import { readAnalysisAnswer, runPosterAnalysis } from './analysis';
import {
  drawingImages,
  editedRegenerationPrompt,
  layoutOf,
  manifestBase,
  memberPath,
  newSetTitle,
  planRun,
  posterSubmission,
  resolveCast,
  resultBytes,
  resultImageOf,
  saveResult,
  supplementOf,
  type PosterTaskContext,
} from './generation';
import { POSTER_HELP } from './help';
import {
  FINALIZED_EVENT,
  STATE_EVENT,
  announceSlots,
  newInstanceId,
  slotsFromOtherInstance,
  GALLERY_DIR,
  MAX_IMAGES,
  POLL_PAGE,
  STAGING_PAGE_KEY,
  PAGE_SCOPE,
  PARAMS_KEY,
  defaultParams,
  emptySession,
  loadParams,
  loadSession,
  saveParams,
  saveSession,
  type PosterParams,
  type PosterSession,
  type PosterSlot,
} from './state';

const HISTORY_FOLDERS = [GALLERY_DIR, 'xiangqingye-chaoneng'];

export function EcommerceMainPoster() {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  const storeName = useStore((s) => s.currentProject?.name ?? '');
  const modelConfigs = useStore((s) => s.modelConfigs);
  const storeLanguageModel = useStore((s) => s.selectedLanguageModel);
  const storeDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setStoreDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const setStoreLanguageModel = useStore((s) => s.setSelectedLanguageModel);

  const [params, setParamsState] = useState<PosterParams>(() => loadParams());
  const [session, setSession] = useState<PosterSession>(() => loadSession(!consumeNavReload()));
  const sessionRef = useRef(session);
  sessionRef.current = session;
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const [promptText, setPromptText] = useState(() =>
    params.activeStructurePromptKey && session.directionData?.[params.activeStructurePromptKey]
      ? formatDirectionBrief(session.directionData[params.activeStructurePromptKey])
      : session.prompt,
  );
  const analyseRun = useOneRun(POLL_PAGE, 'analyse');
  const generateRun = useOneRun(POLL_PAGE, 'generate');
  const regenerateRun = useOneRun(POLL_PAGE, 'regenerate');
  const analyzing = analyseRun.busy;
  const generating = generateRun.busy;
  const [lastError, setLastError] = useState('');
  const [pointsDialog, setPointsDialog] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [preview, setPreview] = useState<PosterSlot | null>(null);
  const [editing, setEditing] = useState<PosterSlot | null>(null);
  const [metaSlot, setMetaSlot] = useState<PosterSlot | null>(null);
  const [inpaintSlot, setInpaintSlot] = useState<PosterSlot | null>(null);
  const history = useSetHistory(rootPath, HISTORY_FOLDERS);
  const [loadedFolder, setLoadedFolder] = useState(GALLERY_DIR);
  const run = useRef(0);

  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingModels = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModel = chooseAnalysisModel(storeLanguageModel, languageModels, storeLanguageModel);
  const drawingModel = drawingModels.some((o) => o.value === storeDrawingModel) ? storeDrawingModel : chooseDrawingModel('', drawingModels, storeDrawingModel);
  useEffect(() => {
    if (drawingModel && drawingModel !== storeDrawingModel) setStoreDrawingModel(drawingModel);
  }, [drawingModel, storeDrawingModel, setStoreDrawingModel]);

  const preset = getStructurePreset(params.structurePresetId);
  const sizeOptions = useModelSizeOptions(drawingModel);
  const resolution = sizeOptions.forcedResolution ?? params.resolution;
  const analysisCost = useSubmissionCost(
    useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]),
  );
  // Priced from the submissions a run makes: one drawing task per selected direction.
  const selectionKey = params.enabledStructures.join(',');
  const priceList = useMemo(
    () =>
      (params.enabledStructures.length ? params.enabledStructures : ['']).map((positionId) =>
        posterSubmission(
          { groupId: '', positionId, positionLabel: '', imageSeq: 1, setTitle: '', prompt: '' },
          { ...params, resolution },
          drawingModel,
          [],
        ),
      ),
    [selectionKey, drawingModel, params.aspectRatio, resolution, params.structurePresetId], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const generationCost = useSubmissionCost(priceList);

  const setParams = useCallback((patch: Partial<PosterParams>) => {
    setParamsState((cur) => {
      const next = { ...cur, ...patch };
      saveParams(next);
      return next;
    });
  }, []);
  const patchSession = useCallback((patch: Partial<PosterSession> | ((s: PosterSession) => Partial<PosterSession>)) => {
    setSession((cur) => {
      const next = { ...cur, ...(typeof patch === 'function' ? patch(cur) : patch) };
      sessionRef.current = next;
      return next;
    });
  }, []);
  const patchSlot = useCallback(
    (positionId: string, patch: Partial<PosterSlot> | ((s: PosterSlot) => Partial<PosterSlot>)) =>
      patchSession((s) => ({ tasks: s.tasks.map((t) => (t.positionId === positionId ? { ...t, ...(typeof patch === 'function' ? patch(t) : patch) } : t)) })),
    [patchSession],
  );

  // session record: 2 s after the last change, and when the page closes; every write is
  // announced, and another instance of the page takes the slots over when they differ
  const [instanceId] = useState(newInstanceId);
  const storeSession = useCallback(
    (s: PosterSession) => {
      saveSession(s);
      announceSlots(instanceId, s.tasks);
    },
    [instanceId],
  );
  useEffect(() => {
    const timer = setTimeout(() => storeSession(session), 2000);
    return () => clearTimeout(timer);
  }, [session, storeSession]);
  useEffect(() => () => storeSession(sessionRef.current), [storeSession]);
  useEffect(() => {
    const reload = () => patchSession({ tasks: loadSession(true).tasks });
    const takeOver = (e: Event) => {
      const tasks = slotsFromOtherInstance((e as CustomEvent).detail, instanceId, sessionRef.current.tasks);
      if (tasks) patchSession({ tasks });
    };
    window.addEventListener(FINALIZED_EVENT, reload);
    window.addEventListener(STATE_EVENT, takeOver);
    return () => {
      window.removeEventListener(FINALIZED_EVENT, reload);
      window.removeEventListener(STATE_EVENT, takeOver);
    };
  }, [patchSession, instanceId]);

  const { urlOf, resetUrls } = useSlotDisplayUrls(session.tasks, rootPath, loadedFolder);

  // ---------------------------------------------------------------- images
  const { takeFiles, addFromGallery } = setImageIntake({
    root: rootPath,
    stagingKey: STAGING_PAGE_KEY,
    current: () => sessionRef.current,
    patch: patchSession,
    max: MAX_IMAGES,
  });

  // ---------------------------------------------------------------- prompt box
  const commitPrompt = useCallback(
    (textNow: string = promptText) => {
      const s = sessionRef.current;
      const active = paramsRef.current.activeStructurePromptKey;
      const items = getStructurePreset(paramsRef.current.structurePresetId).items;
      if (active && s.directionData?.[active]) {
        const old = s.directionData[active];
        const next = parseDirectionBrief(textNow, old);
        const before = countFilledFields(old);
        if (before >= 3 && countFilledFields(next) < Math.ceil(before / 2)) {
          console.debug('[main-poster] 方向残缺覆盖被拦截');
          return;
        }
        const onlyLabel = /^[\u4e00-\u9fa5A-Za-z0-9_，、]{1,12}[:：]$/;
        const texts = Object.values(next).filter((v): v is string => typeof v === 'string');
        if (texts.some((v) => onlyLabel.test(v.trim()))) {
          console.debug('[main-poster] 方向标签错位填充被拦截');
          return;
        }
        patchSession({ directionData: { ...s.directionData, [active]: next } });
        return;
      }
      const parsed = parseAnalysisText(textNow, s.structuredData, s.styleDNA, items);
      patchSession({
        prompt: textNow,
        ...(parsed
          ? {
              structuredData: parsed.product,
              ...(parsed.style ? { styleDNA: parsed.style } : {}),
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
  const onActiveDirection = (key: string) => {
    clearTimeout(promptTimer.current);
    commitPrompt();
    setParams({ activeStructurePromptKey: key });
    const s = sessionRef.current;
    setPromptText(key && s.directionData?.[key] ? formatDirectionBrief(s.directionData[key]) : s.prompt);
  };

  // ---------------------------------------------------------------- analysis
  const analyse = async () => {
    const s = sessionRef.current;
    if (s.productImages.length === 0) return toast('error', '没有添加商品图');
    setLastError('');
    try {
      const answer = await runPosterAnalysis({
        productImages: s.productImages,
        styleImages: s.styleImages,
        supplement: promptText,
        preset,
        styleMode: params.styleImageMode,
        model: languageModel,
        outputLanguage: params.outputLanguage,
      });
      const read = readAnalysisAnswer(answer, preset);
      const { dna, cast } = resolveCast({
        supplement: supplementOf(promptText),
        style: read.style,
        outputLanguage: params.outputLanguage,
        targetRegion: params.creativeControls.targetRegion,
        category: read.facts?.category ?? '',
        pageId: 'selling_detail',
      });
      patchSession({
        analysisResult: answer,
        structuredData: read.facts,
        directionData: read.briefs,
        styleDNA: read.style,
        modelDna: dna,
        modelCast: cast,
        prompt: read.promptText,
      });
      setPromptText(read.promptText);
      setParams({ activeStructurePromptKey: '' });
      if (read.facts) {
        if (read.incomplete) toast('warning', '分析结果可能不完整，建议重新分析');
        const font = matchFontStrategyForCategory(read.facts.category);
        if (font) {
          setParams({ fontStrategy: font });
          toast('info', '已根据品类「' + read.facts.category + '」自动切换为「' + (getFontStrategy(font)?.mood ?? font) + '」字体');
        }
        const hasBriefs = !!read.briefs && Object.keys(read.briefs).length > 0;
        toast('success', '灵感分析完成' + (read.style ? '，已提取风格DNA' : '') + (hasBriefs ? '，已生成方向消费信息' : '，已结构化'));
      } else {
        toast('success', '灵感分析完成' + (read.style ? '，已提取风格DNA' : ''));
      }
    } catch (e) {
      const m = failureText(e, '');
      if (isInsufficientPointsMessage(m)) setPointsDialog(true);
      else {
        setLastError(m || '分析异常');
        toast('error', m || '分析失败');
      }
    }
  };
  const onAnalyze = () => analyseRun.run(analyse);

  const clearAnalysis = () => {
    patchSession({ analysisResult: '', structuredData: null, directionData: null, styleDNA: null, modelDna: null, modelCast: null, prompt: '' });
    setPromptText('');
    setLastError('');
  };

  // ---------------------------------------------------------------- results
  const { bind } = useGlobalTaskSync();
  const handled = useRef(new Set<string>());
  const waits = useRef(new Map<string, number>());
  const finalizeIfDone = useCallback(() => {
    const slots = sessionRef.current.tasks;
    if (slots.length && slots.every((t) => t.status === 'success' || t.status === 'failed')) {
      storeSession(sessionRef.current);
      window.dispatchEvent(new Event(FINALIZED_EVENT));
    }
  }, [storeSession]);

  const finishTask = useCallback(
    async (task: RunningTask, ctx: PosterTaskContext) => {
      const id = String(task.id);
      if (handled.current.has(id)) return;
      handled.current.add(id);
      const current = () => sessionRef.current.taskGroupId === ctx.groupId;
      const root = useStore.getState().currentProject?.rootPath ?? '';
      const shop = useStore.getState().currentProject?.name ?? '';
      // Right after a reload the shop may not be restored yet: wait for it rather than lose the save.
      const tries = waits.current.get(id) ?? 0;
      if (!root && tries < 30) {
        handled.current.delete(id);
        waits.current.set(id, tries + 1);
        setTimeout(() => void finishRef.current(task, ctx), 1000);
        return;
      }
      if (task.status === 'failed') {
        const m = task.errorMessage || '生成失败';
        if (!ctx.regenerate && isInsufficientPointsMessage(m)) setPointsDialog(true);
        if (root && !ctx.regenerate) await updateSetManifest(root, GALLERY_DIR, ctx.groupId, { positionId: ctx.positionId, status: 'failed', error: m }, { taskType: 'main_poster' }).catch(() => {});
        if (current()) patchSlot(ctx.positionId, (s) => ({ status: s.status === 'success' && ctx.regenerate ? 'success' : 'failed', error: m, regenerating: false }));
        if (ctx.regenerate) toast('error', m);
        markShownByPage(task.id);
        finalizeIfDone();
        return;
      }
      const image = resultImageOf(task);
      if (!image) {
        if (root) await updateSetManifest(root, GALLERY_DIR, ctx.groupId, { positionId: ctx.positionId, status: 'failed', error: '无结果' }, { taskType: 'main_poster' }).catch(() => {});
        if (current()) patchSlot(ctx.positionId, { status: 'failed', error: ctx.regenerate ? '空结果' : '无结果', regenerating: false });
        finalizeIfDone();
        return;
      }
      const bytes = await resultBytes(image);
      const p = paramsRef.current;
      const saved = await saveMemberOnce(task, { root, folder: GALLERY_DIR, groupId: ctx.groupId, positionId: ctx.positionId }, (stored) =>
        root
          ? saveResult({
              root,
              storeName: shop,
              ctx,
              params: p,
              model: String(getCanonicalModelName(useStore.getState().selectedDrawingModel) ?? useStore.getState().selectedDrawingModel),
              styleImageCount: sessionRef.current.styleImages.length,
              image,
              bytes,
              base: stored ?? { groupId: ctx.groupId, taskType: 'main_poster', title: ctx.setTitle },
              taskId: id,
            })
          : Promise.resolve(null),
      );
      markShownByPage(task.id);
      if (!current()) return;
      const shown = bytes ? URL.createObjectURL(new Blob([bytes as BlobPart], { type: bytes[0] === 0x89 ? 'image/png' : 'image/jpeg' })) : image;
      const version = saved
        ? { url: shown, localPath: memberPath(root, saved.fileName), fileName: saved.fileName, createdAt: new Date().toISOString(), prompt: ctx.prompt }
        : { url: shown, createdAt: new Date().toISOString(), prompt: ctx.prompt };
      patchSlot(ctx.positionId, (s) => {
        const versions = ctx.regenerate ? [...s.versions, version] : [version];
        return {
          status: 'success',
          regenerating: false,
          versions,
          currentVersion: versions.length - 1,
          taskId: task.id,
          prompt: ctx.prompt,
          error: saved ? undefined : '生成成功，但自动保存失败；远程链接可能不可达',
        };
      });
      if (ctx.regenerate) toast('success', '重新生成完成');
      finalizeIfDone();
    },
    [patchSlot, finalizeIfDone],
  );
  const finishRef = useRef(finishTask);
  finishRef.current = finishTask;

  const follow = useCallback(
    (taskId: number | string, ctx: PosterTaskContext) => {
      markSavedByPage(taskId);
      bind(taskId, {
        taskType: 'main_poster',
        onSuccess: (t) => void finishRef.current(t, ctx),
        onFail: (t) => void finishRef.current(t, ctx),
      });
    },
    [bind],
  );

  // after a reload or a return: every unsaved task of this page is followed again
  useEffect(() => {
    for (const t of tasksToRebind(POLL_PAGE)) {
      if (!t.pageContext) continue;
      const ctx = t.pageContext as unknown as PosterTaskContext;
      if (typeof ctx.groupId !== 'string' || !acceptGroupId(ctx.groupId)) continue;
      follow(t.id, ctx);
    }
  }, [follow]);

  // ---------------------------------------------------------------- generate
  const generate = async () => {
    const s = sessionRef.current;
    const selected = preset.items.map((i) => i.key).filter((k) => params.enabledStructures.includes(k));
    if (selected.length === 0) return toast('error', '请至少选择一个生成方向');
    if (s.productImages.length === 0) return toast('error', '请先上传商品图片');
    if (!s.analysisResult && !s.structuredData) return toast('error', '请先执行灵感分析');
    if (!rootPath) return toast('error', '请先选择项目目录');
    const myRun = ++run.current;
    const groupId = makeSetGroupId(SET_GROUP_PREFIXES.poster);
    setLoadedFolder(GALLERY_DIR);
    resetUrls();
    patchSession({ taskGroupId: groupId, tasks: [] });
    try {
      const p = { ...params, resolution };
      const title = await newSetTitle(rootPath, storeName, p, s.structuredData?.productName);
      const plan = planRun({ params: p, session: s, groupId, selected });
      const contexts: PosterTaskContext[] = plan.map((d) => ({ groupId, setTitle: title, ...d }));
      const images = drawingImages(s, p);
      const outcome = await submitAll(contexts, (ctx) => posterSubmission(ctx, p, drawingModel, images));
      // A newer run only takes over the screen: these tasks are charged, so they are still saved.
      const mine = myRun === run.current;
      const idOf = new Map(outcome.accepted.map((a) => [a.index, a.taskId]));
      const slots: PosterSlot[] = submittedSlots(contexts, idOf);
      if (mine) {
        patchSession({ tasks: slots });
        storeSession(sessionRef.current);
      }
      const refusal = outcome.refused[0]?.reason ?? '';
      if (outcome.accepted.length === 0 && isInsufficientPointsMessage(refusal)) setPointsDialog(true);
      toast(outcome.accepted.length ? 'success' : 'error', outcome.accepted.length ? `已提交 ${outcome.accepted.length} 个位置，结果到达后自动显示` : refusal || '提交失败');
      const base = manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, preset, selected });
      try {
        await replaceSetManifest(rootPath, GALLERY_DIR, {
          ...base,
          groupId,
          images: initialSetEntries(contexts, title, idOf),
        });
      } catch (e) {
        console.warn('[灵感] 初始化套图 JSON 失败:', e);
      }
      contexts.forEach((ctx, i) => {
        if (idOf.has(i)) follow(idOf.get(i)!, ctx);
      });
      // submitting is over: the run ends and a new one may start while these results arrive
    } catch (e) {
      const m = failureText(e, '生成失败');
      if (isInsufficientPointsMessage(m)) setPointsDialog(true);
      else toast('error', m);
    }
  };

  // ---------------------------------------------------------------- regenerate
  const viewOnly = loadedFolder !== GALLERY_DIR;
  const regenerateNow = async (slot: PosterSlot, editedText?: string) => {
    if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
    if (!drawingModel) return toast('error', '请选择绘图模型');
    const s = sessionRef.current;
    if (!rootPath) return toast('error', '项目目录不存在，无法原位重试');
    const manifest = s.taskGroupId ? await loadSetManifest(rootPath, GALLERY_DIR, s.taskGroupId).catch(() => null) : null;
    if (!manifest) return toast('error', '套图元数据不存在，无法原位重试');
    const entry = manifest.images.find((m) => m.positionId === slot.positionId);
    if (!entry) return toast('error', '套图槽位不存在：' + slot.positionId);
    patchSlot(slot.positionId, { regenerating: true, status: 'running' });
    const p = { ...params, resolution };
    const layout = layoutOf(slot.layout, slot.positionId, p.structurePresetId, s.taskGroupId);
    const { dna, cast } = resolveCast({
      supplement: s.structuredData ? '' : supplementOf(s.prompt),
      style: s.styleDNA,
      outputLanguage: p.outputLanguage,
      targetRegion: p.creativeControls.targetRegion,
      category: s.structuredData?.category ?? '',
      pageId: slot.positionId,
      castSeed: s.taskGroupId,
    });
    const prompt = editedText
      ? editedRegenerationPrompt(editedText, layout, cast, slot.positionId, p.fontStrategy)
      : buildPosterPrompt({
          baseText: s.prompt || s.analysisResult,
          style: s.styleDNA,
          direction: slot.positionId,
          fontStrategy: p.fontStrategy,
          outputLanguage: p.outputLanguage,
          platform: p.platform,
          facts: s.structuredData,
          briefs: s.directionData,
          productImageCount: s.productImages.length,
          reusedStyleImageCount: p.styleImageMode === 'reuse' ? s.styleImages.length : 0,
          preset,
          styleMode: p.styleImageMode,
          styleImageCount: s.styleImages.length,
          creativeControls: p.creativeControls,
          category: s.structuredData?.category ?? '',
          modelDna: dna,
          castPlan: cast,
        });
    const ctx: PosterTaskContext = {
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
      const { taskId } = await submitTask(posterSubmission(ctx, p, drawingModel, drawingImages(s, p)));
      patchSlot(slot.positionId, { taskId });
      follow(taskId, ctx);
    } catch (e) {
      const m = failureText(e, '生成失败');
      patchSlot(slot.positionId, { status: 'failed', regenerating: false, error: m });
      toast('error', m);
    }
  };

  const regenerate = (slot: PosterSlot, editedText?: string) => regenerateRun.run(() => regenerateNow(slot, editedText), slot.positionId);
  const onGenerate = () => generateRun.run(generate);

  // ---------------------------------------------------------------- inpaint
  const onInpaintSaved = async (slot: PosterSlot, r: { savedPath: string; fileName: string; saveSubDir: string; originalFilePath?: string; mode?: 'manual' | 'auto' }) => {
    const s = sessionRef.current;
    const dropNew = () =>
      deleteVersionFile({ url: '', localPath: r.savedPath, fileName: r.fileName, createdAt: '' }, { root: rootPath, folder: r.saveSubDir || GALLERY_DIR }).catch(() => false);
    const old = currentVersionOf(slot);
    if (!rootPath || !s.taskGroupId) {
      await dropNew();
      return toast('error', '局部重绘缺少套图上下文，已删除未登记的新图，请联系管理员');
    }
    try {
      await updateSetManifest(rootPath, GALLERY_DIR, s.taskGroupId, {
        positionId: slot.positionId,
        fileName: r.fileName,
        status: 'success',
        localPath: r.savedPath,
        updatedAt: new Date().toISOString(),
        inpaintFrom: old?.localPath || r.originalFilePath || '',
      }, { taskType: 'main_poster' });
    } catch {
      await dropNew();
      return toast('error', '局部重绘结果登记到套图失败，已删除未登记的新图，请重试');
    }
    patchSlot(slot.positionId, (cur) => {
      const versions = [...cur.versions];
      const v = { url: '', localPath: r.savedPath, fileName: r.fileName, createdAt: new Date().toISOString(), prompt: old?.prompt };
      if (versions.length) versions[cur.currentVersion] = v;
      else versions.push(v);
      return { versions, status: 'success', currentVersion: Math.max(0, cur.currentVersion) };
    });
    resetUrls();
    setInpaintSlot(null);
    toast('success', r.mode === 'auto' ? '局部重绘结果已自动保存并替换当前图位' : '局部重绘结果已替换当前图位');
  };

  // ---------------------------------------------------------------- history and loading
  const loadSet = useCallback(
    async (id: string, folder: string) => {
      try {
        const loaded = await loadSetFromManifest({ root: rootPath, folder, groupId: id });
        if (!loaded) return toast('error', '该套图没有图片数据');
        const slots: PosterSlot[] = slotsOfLoadedSet(loaded);
        setLoadedFolder(folder);
        resetUrls();
        patchSession({ taskGroupId: loaded.groupId, tasks: slots });
        history.close();
        toast('success', `已加载「${loaded.manifest.title ?? loaded.groupId}」(${loaded.slots.length} 张)`);
      } catch (e) {
        toast('error', '加载失败: ' + (e instanceof Error ? e.message : '未知错误'));
      }
    },
    [rootPath, patchSession],
  );
  const [search] = useSearchParams();
  const loadedOnce = useRef(new Set<string>());
  useEffect(() => {
    const raw = search.get('loadSet');
    if (!raw || !rootPath || loadedOnce.current.has(raw)) return;
    loadedOnce.current.add(raw);
    const id = acceptGroupId(raw);
    if (!id) return console.warn('[loadSet] 非法套图编号已忽略');
    void loadSet(id, GALLERY_DIR);
  }, [search, rootPath, loadSet]);

  // ---------------------------------------------------------------- save to works
  const saveToWorks = async () => {
    if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
    if (!rootPath) return toast('error', '请先选择项目目录');
    const s = sessionRef.current;
    const successes = s.tasks.filter((t) => t.status === 'success');
    if (successes.length === 0) return toast('error', '没有可保存的生成结果');
    const groupId = acceptGroupId(s.taskGroupId) ?? makeSetGroupId(SET_GROUP_PREFIXES.poster);
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    if (stored && stored.images.length > 0) {
      await replaceSetManifest(rootPath, GALLERY_DIR, { ...stored, groupId });
      return toast('success', `已保存 ${stored.images.filter((i) => i.status === 'success').length} 张到作品库`);
    }
    let n = 0;
    const title = await newSetTitle(rootPath, storeName, params, s.structuredData?.productName);
    const base = manifestBase({ groupId, title, storeName, params, drawingModel, session: s, preset, selected: successes.map((t) => t.positionId) });
    for (const [i, slot] of successes.entries()) {
      const v = currentVersionOf(slot);
      if (!v) continue;
      if (v.localPath) {
        n++;
        continue;
      }
      const image = urlOf(slot, slot.currentVersion) || v.url;
      const bytes = await resultBytes(image);
      const saved = await saveResult({
        root: rootPath,
        storeName,
        ctx: { groupId, positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: i + 1, setTitle: title, prompt: v.prompt ?? slot.prompt ?? '' },
        params,
        model: drawingModel,
        styleImageCount: s.styleImages.length,
        image,
        bytes,
        base,
        taskId: String(slot.taskId),
      });
      if (saved) n++;
    }
    toast(n ? 'success' : 'error', n ? `已保存 ${n} 张到作品库` : '保存失败');
  };

  // ---------------------------------------------------------------- resets
  const clearAll = () => {
    run.current++;
    clearTimeout(promptTimer.current);
    patchSession(emptySession());
    setPromptText('');
    setParams({ creativeControls: defaultParams().creativeControls, styleImageMode: 'reference', activeStructurePromptKey: '' });
    resetUrls();
    resetPage(PAGE_SCOPE);
  };
  const refreshPage = () => {
    clearAll();
    const d = defaultParams();
    setParamsState(d);
    resetPage(PAGE_SCOPE, { [PARAMS_KEY]: d });
    toast('success', '页面已重置');
  };
  const onPresetChange = (id: 'classic' | 'control') => {
    const next = getStructurePreset(id);
    setParams({ structurePresetId: id, enabledStructures: coreKeys(next), activeStructurePromptKey: '' });
    toast('info', '已切换为' + next.label + '，默认选择核心三张；扩展项可手动勾选，如已分析建议重新分析');
  };

  const counts = countSlots(session.tasks);
  const onMenu = (slot: PosterSlot, key: string) => {
    if (key === 'full') {
      const url = urlOf(slot, slot.currentVersion);
      if (url) window.open(url, '_blank', 'noopener');
    } else if (key === 'inpaint') {
      if (viewOnly) return toast('warning', OTHER_FOLDER_TEXT);
      const v = currentVersionOf(slot);
      if (!urlOf(slot, slot.currentVersion) || !v?.localPath) return toast('error', '当前图片尚未完成本地保存，无法局部重绘');
      setInpaintSlot(slot);
    } else if (key === 'edit') setEditing(slot);
    else if (key === 'meta') setMetaSlot(slot);
    else if (key === 'regen') void regenerate(slot);
    else if (key === 'delete') patchSession((s) => ({ tasks: s.tasks.filter((t) => t.positionId !== slot.positionId) }));
  };
  const fileCtx = { root: rootPath, folder: loadedFolder };

  return (
    <div style={{ padding: 16 }} data-testid="main-poster-page">
      <Space style={{ marginBottom: 12 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          主图海报
        </Typography.Title>
        <Button icon={<ReloadOutlined />} onClick={refreshPage}>刷新重置</Button>
        <Button icon={<QuestionCircleOutlined />} onClick={() => setHelpOpen(true)}>查看帮助</Button>
      </Space>
      <Row gutter={16}>
        <Col span={8}>
          <ParamColumn
            params={{ ...params, resolution }}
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
            hasAnalysis={!!session.analysisResult || !!session.structuredData}
            promptText={promptText}
            onPromptChange={onPromptChange}
            onPromptCommit={() => commitPrompt()}
            onActiveDirection={onActiveDirection}
            analysisCost={analysisCost.total}
            generationCost={generationCost.total}
            analyzing={analyzing}
            generating={generating}
            onAnalyze={() => void onAnalyze()}
            onClearAnalysis={clearAnalysis}
            onGenerate={() => void onGenerate()}
            onPresetChange={onPresetChange}
            sizeOptions={sizeOptions}
            category={session.structuredData?.category ?? ''}
            cast={session.modelCast}
            runStatus={runCountsText(counts)}
            lastError={lastError}
            onClearAll={clearAll}
          />
        </Col>
        <Col span={16} style={PINNED_PANE}>
          <Space style={{ marginBottom: 8 }} wrap>
            <Typography.Text strong>主图海报方案</Typography.Text>
            <span>{counts.running} 进行中</span>
            <span style={{ color: '#52c41a' }}>✓{counts.success}</span>
            <span style={{ color: '#ff4d4f' }}>✗{counts.failed}</span>
            <Button onClick={() => void history.openHistory()}>加载历史套图</Button>
            <Button disabled={counts.success === 0} onClick={() => void saveToWorks()}>保存到作品库</Button>
            <Button
              onClick={() => {
                run.current++;
                patchSession({ tasks: [], taskGroupId: '' });
                clearPagePersistence({ ...PAGE_SCOPE, global: false });
              }}
            >
              清空结果
            </Button>
          </Space>
          {session.tasks.length === 0 ? (
            <Empty description="生成结果将显示在这里" />
          ) : (
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 12 }} data-testid="poster-results">
              {session.tasks.map((slot) => (
                <SetResultCard
                  key={slot.positionId}
                  slot={slot}
                  imageUrl={urlOf(slot, slot.currentVersion)}
                  menuItems={slotMenuItems(slot)}
                  onMenuClick={(k) => onMenu(slot, k)}
                  onOpen={() => slot.status === 'success' && setPreview(slot)}
                  onRetry={() => void regenerate(slot)}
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
      <HelpDialog open={helpOpen} onClose={() => setHelpOpen(false)} text={POSTER_HELP} />
      <InsufficientPointsDialog open={pointsDialog} onClose={() => setPointsDialog(false)} />
      <SetPreviewDialog
        slot={preview}
        urlOf={(s, i) => urlOf(s as PosterSlot, i)}
        onSelectVersion={(i) => preview && (patchSlot(preview.positionId, { currentVersion: i }), setPreview({ ...preview, currentVersion: i }))}
        onClose={() => setPreview(null)}
      />
      <SlotPromptDialog slot={editing} fileCtx={fileCtx} onRegenerate={(slot, text) => void regenerate(slot, text)} onClose={() => setEditing(null)} />
      <MetadataDialog
        open={!!metaSlot}
        title={'元数据 - ' + (metaSlot?.positionLabel ?? '')}
        load={async () => {
          if (!metaSlot) return null;
          const fromFile = await readVersionMetadata(currentVersionOf(metaSlot), fileCtx);
          return {
            位置: metaSlot.positionLabel,
            状态: metaSlot.status,
            版本数: metaSlot.versions.length,
            当前版本: '#' + (metaSlot.currentVersion + 1),
            提示词: currentVersionOf(metaSlot)?.prompt ?? metaSlot.prompt ?? '',
            ...(fromFile ?? {}),
          };
        }}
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

export default EcommerceMainPoster;
