// The studio's one state hook: the page's view of the studio state (held by the module, so runs
// outlive the page instance), its memory across navigation, the model pickers and their
// defaults, and every handler, bound through the studio port so that the handler modules run
// the same here as on the memory port of the tests.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useStore } from '../../shell/store';
import { consumeNavReload, isNavReload, pageWriteAllowed, pmKey, resetPageAndReload } from '../../shell/pageMemory';
import { findModelConfig, getModelOptionsByType, hasCapability, type ModelSelectOption } from '../../services/models/modelsConfig';
import { analysisModelOptions, drawingModelOptions } from '../../services/models/pageModels';
import { capabilityNames, taskConfigLlmModelId, taskConfigTaskId } from '../../services/cloud/taskTypes';
import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { keptList, outlivesPage } from '../../services/files/keptAddress';
import { useShownListAgain } from '../../services/files/useShownAgain';
import type { GalleryEntry } from '../../services/gallery/listImages';
import { initialStudioState } from './studio/port';
import { resetStudioState, studioOpened, studioPort, studioState, subscribeStudio } from './studio/studioStore';
import { analyzeClone, analyzeProduct, measureReferenceVideo } from './studio/analyze';
import { oneClickOptimize, reviewShotDirections } from './studio/review';
import { generateSingleStoryboard, generateStoryboardImages } from './studio/keyframes';
import { resumeClipRows, submitClips } from './studio/clips';
import { rebindStudioTasks } from './studio/rebind';
import { generateMusicForActiveDirection, generateTtsForActiveDirection, generateTtsForSelectedShots } from './studio/audio';
import { assembleFilm, mixActiveDirectionAudio, mixSelectedShotAudio } from './studio/compose';
import { dropStoryboardImage, dropStoryboardVideo, removeStoryboardImage, removeStoryboardVideo } from './studio/drops';
import { loadVideoSet, sendToBrandRef, sendToReference, sendToVideoEditor } from './studio/loadSet';
import { getCapForModel, isKnownCapabilityModel } from './studio/vocabulary';
import type { CloneShot, StudioState } from './studio/types';

export const PAGE_KEY = 'image-to-video';
export const SESSION_KEYS = {
  productImages: 'imageToVideo:productImages',
  refImages: 'imageToVideo:refImages',
  referenceVideos: 'imageToVideo:referenceVideos',
  supplementalHint: 'imageToVideo:supplementalHint',
} as const;

/** The fields page memory keeps (busy flags are module state and never restored). */
export const MEMORY_FIELDS = [
  'mode',
  'selectedImageAnalysisModel',
  'selectedVideoAnalysisModel',
  'selectedDrawingModel',
  'selectedVideoModel',
  'selectedCloneModel',
  'selectedSpeechModel',
  'selectedMusicModel',
  'duration',
  'totalDuration',
  'productDirectorSettings',
  'ratio',
  'resolution',
  'activeDirectionId',
  'directions',
  'enabledDirections',
  'tasks',
  'galleryRefreshKey',
  'cloneShots',
  'cloneAnalysisText',
  'productAnalysisText',
  'shotDirectionReviewResult',
] as const satisfies ReadonlyArray<keyof StudioState>;

function readSession<T>(key: string, fallback: T): T {
  try {
    const raw = sessionStorage.getItem(key);
    if (raw == null) return fallback;
    const v = JSON.parse(raw);
    return (typeof fallback === 'string' ? (typeof v === 'string' ? v : fallback) : Array.isArray(v) ? v : fallback) as T;
  } catch {
    return fallback;
  }
}

function writeSession(key: string, value: unknown): void {
  if (!pageWriteAllowed(key)) return;
  try {
    const empty = value === '' || (Array.isArray(value) && value.length === 0);
    if (empty) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    console.warn('[持久化写入失败] key=' + key);
  }
}

/** Pictures are stored by the staged files' paths: an object address dies with the page. */
const storePictures = (key: string, list: string[]) => writeSession(key, keptList(list));

function readMemory(): Partial<StudioState> {
  try {
    const raw = sessionStorage.getItem(pmKey(PAGE_KEY));
    const v = raw ? JSON.parse(raw) : null;
    if (!v || typeof v !== 'object') return {};
    const out: Record<string, unknown> = {};
    for (const k of MEMORY_FIELDS) if (k in v) out[k] = v[k];
    return out as Partial<StudioState>;
  } catch {
    return {};
  }
}

function writeMemory(s: StudioState): void {
  const out: Record<string, unknown> = {};
  for (const k of MEMORY_FIELDS) out[k] = s[k];
  if (!pageWriteAllowed(pmKey(PAGE_KEY))) return;
  try {
    sessionStorage.setItem(pmKey(PAGE_KEY), JSON.stringify(out));
  } catch {
    /* full storage: the page is simply not remembered */
  }
}

function storedState(withMemory: boolean): StudioState {
  return {
    ...initialStudioState(),
    ...(withMemory ? readMemory() : {}),
    productImages: readSession(SESSION_KEYS.productImages, [] as string[]).filter(outlivesPage),
    refImages: readSession(SESSION_KEYS.refImages, [] as string[]).filter(outlivesPage),
    referenceVideos: readSession(SESSION_KEYS.referenceVideos, [] as string[]),
    supplementalHint: readSession(SESSION_KEYS.supplementalHint, ''),
  };
}

/**
 * A mount takes over the studio's live state: the one a run may still be writing into, when the
 * studio was open before in this window; the stored one on the first mount; an empty one after
 * a page reset.
 */
function openStudio(): void {
  let reset = false;
  try {
    reset = isNavReload();
    if (reset) {
      sessionStorage.removeItem(pmKey(PAGE_KEY));
      consumeNavReload();
    }
  } catch {
    /* unreadable storage counts as no reset */
  }
  if (reset || !studioOpened()) resetStudioState(storedState(!reset));
}

export interface StudioModelOptions {
  imageAnalysis: ModelSelectOption[];
  videoAnalysis: ModelSelectOption[];
  drawing: ModelSelectOption[];
  video: ModelSelectOption[];
  clone: ModelSelectOption[];
  speech: ModelSelectOption[];
  music: ModelSelectOption[];
}

const nameOf = (o: ModelSelectOption) => `${o._modelName ?? ''} ${o.label}`.toLowerCase();

export function splitAudioOptions(audio: ModelSelectOption[]): Pick<StudioModelOptions, 'clone' | 'speech' | 'music'> {
  const clone = audio.filter((o) => o._iconType === 'voice_clone' || nameOf(o).includes('clone'));
  const music = audio.filter((o) => !clone.includes(o) && (o._iconType === 'suno' || nameOf(o).includes('music') || nameOf(o).includes('suno')));
  const speech = audio.filter((o) => !clone.includes(o) && !music.includes(o));
  return { clone, speech, music };
}

function studioModelOptions(): StudioModelOptions {
  const videoAnalysis = getModelOptionsByType('language').filter((o) => hasCapability(capabilityNames(findModelConfig(o.value)), 'video_analysis'));
  return {
    imageAnalysis: analysisModelOptions(),
    videoAnalysis,
    drawing: drawingModelOptions(),
    video: getModelOptionsByType('video'),
    ...splitAudioOptions(getModelOptionsByType('audio')),
  };
}

const listed = (options: ModelSelectOption[], v: string) => !!v && options.some((o) => o.value === v);

/** The pick each picker falls back to when its choice is not offered. */
export function modelDefaults(o: StudioModelOptions, llmOf: (task: string) => number | null): Record<string, string> {
  const byTask = (options: ModelSelectOption[], task: string) => {
    const id = llmOf(task);
    return (id !== null && options.find((x) => x.value === String(id))?.value) || options[0]?.value || '';
  };
  return {
    selectedImageAnalysisModel: byTask(o.imageAnalysis, 'image_analysis'),
    selectedVideoAnalysisModel: byTask(o.videoAnalysis, 'video_clone_analysis'),
    selectedDrawingModel: byTask(o.drawing, 'drawing'),
    selectedVideoModel: o.video.find((x) => x.label.includes('参考图'))?.value ?? o.video[0]?.value ?? '',
    selectedCloneModel: o.clone[0]?.value ?? '',
    selectedSpeechModel: o.speech[0]?.value ?? '',
    selectedMusicModel: o.music[0]?.value ?? '',
  };
}

const PICKER_OPTIONS: Record<string, keyof StudioModelOptions> = {
  selectedImageAnalysisModel: 'imageAnalysis',
  selectedVideoAnalysisModel: 'videoAnalysis',
  selectedDrawingModel: 'drawing',
  selectedVideoModel: 'video',
  selectedCloneModel: 'clone',
  selectedSpeechModel: 'speech',
  selectedMusicModel: 'music',
};

/** Choosing a clip model keeps length, ratio and resolution when it supports them. */
export function syncModelDefaults(s: Pick<StudioState, 'duration' | 'ratio' | 'resolution'>, model: string): Partial<StudioState> {
  if (!isKnownCapabilityModel(model)) return { selectedVideoModel: model };
  const cap = getCapForModel(model);
  return {
    selectedVideoModel: model,
    duration: cap.durations.includes(s.duration) ? s.duration : (cap.durations[0] ?? s.duration),
    ratio: cap.ratios.includes(s.ratio) ? s.ratio : (cap.ratios[0] ?? s.ratio),
    resolution: cap.resolutions.includes(s.resolution) ? s.resolution : (cap.resolutions[0] ?? ''),
  };
}

export function useImageToVideo() {
  useState(openStudio);
  const state = useSyncExternalStore(subscribeStudio, studioState);
  const stateRef = useRef(state);
  stateRef.current = state;
  const project = useStore((s) => s.currentProject);
  const projectRef = useRef(project);
  projectRef.current = project;
  const modelConfigs = useStore((s) => s.modelConfigs);
  const systemModelConfigs = useStore((s) => s.systemModelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const port = studioPort;

  // ---- models ----
  const options = useMemo(studioModelOptions, [modelConfigs, systemModelConfigs]);
  useEffect(() => {
    const llmOf = (task: string) => {
      const c = taskTypeConfigs.find((x) => taskConfigTaskId(x) === task);
      return c ? taskConfigLlmModelId(c) : null;
    };
    const defaults = modelDefaults(options, llmOf);
    port.set((s) => {
      const patch: Record<string, string> = {};
      for (const [field, kind] of Object.entries(PICKER_OPTIONS)) {
        let v = String(s[field as keyof StudioState] ?? '');
        // A clip model remembered by its name becomes that model's id, or is dropped.
        if (field === 'selectedVideoModel' && v && !/^\d+$/.test(v)) {
          const found = findModelConfig(v);
          v = found ? String(found.id) : '';
        }
        if (!listed(options[kind], v)) v = defaults[field];
        if (v !== s[field as keyof StudioState]) patch[field] = v;
      }
      return patch as Partial<StudioState>;
    });
  }, [options, taskTypeConfigs, port]);

  // ---- memory ----
  // The pictures are read again from the shop folder on a new load.
  useShownListAgain(state.productImages, project?.rootPath ?? '', (update) => port.set((s) => ({ productImages: update(s.productImages) })));
  useShownListAgain(state.refImages, project?.rootPath ?? '', (update) => port.set((s) => ({ refImages: update(s.refImages) })));
  useEffect(() => writeMemory(state), [state]);
  useEffect(() => writeSession(SESSION_KEYS.referenceVideos, state.referenceVideos), [state.referenceVideos]);
  useEffect(() => writeSession(SESSION_KEYS.supplementalHint, state.supplementalHint), [state.supplementalHint]);
  useEffect(() => {
    const t = setTimeout(() => storePictures(SESSION_KEYS.productImages, state.productImages), 2000);
    return () => clearTimeout(t);
  }, [state.productImages]);
  useEffect(() => {
    const t = setTimeout(() => storePictures(SESSION_KEYS.refImages, state.refImages), 2000);
    return () => clearTimeout(t);
  }, [state.refImages]);
  useEffect(
    () => () => {
      storePictures(SESSION_KEYS.productImages, stateRef.current.productImages);
      storePictures(SESSION_KEYS.refImages, stateRef.current.refImages);
    },
    [],
  );

  // Clip rows still running (also restored ones) get their waiter once; keyframe and clip tasks
  // of an earlier page load are re-bound once a shop is known.
  useEffect(() => {
    if (project) resumeClipRows(port);
  }, [state.tasks, project, port]);
  useEffect(() => {
    if (project) rebindStudioTasks(port);
  }, [project, port]);

  // ---- plain setters ----
  const set = useCallback((patch: Partial<StudioState>) => port.set(patch), [port]);
  const updateCloneShot = useCallback((id: string, patch: Partial<CloneShot>) => port.updateShot(id, patch), [port]);
  const toggleDirectionEnabled = useCallback(
    (id: string) => port.set({ enabledDirections: [id], activeDirectionId: id }),
    [port],
  );
  const chooseVideoModel = useCallback((model: string) => port.set((s) => syncModelDefaults(s, model)), [port]);

  const addImages = useCallback(
    async (field: 'productImages' | 'refImages', files: File[]) => {
      const root = projectRef.current?.rootPath ?? '';
      const room = 4 - stateRef.current[field].length;
      if (room <= 0) {
        port.toast('warning', '最多上传 4 张图片');
        return;
      }
      const urls: string[] = [];
      for (const f of files.slice(0, room)) urls.push(await normalizeToPersistableUrl(URL.createObjectURL(f), f, root, PAGE_KEY));
      port.set((s) => ({ [field]: [...s[field], ...urls].slice(0, 4) }) as Partial<StudioState>);
      if (files.length > room) port.toast('warning', '最多上传 4 张图片');
    },
    [port],
  );
  const removeImage = useCallback(
    (field: 'productImages' | 'refImages', index: number) => port.set((s) => ({ [field]: s[field].filter((_, i) => i !== index) }) as Partial<StudioState>),
    [port],
  );
  const addReferenceVideo = useCallback(
    async (file: File) => {
      if (!file.type.startsWith('video/')) {
        port.toast('warning', '请上传视频文件');
        return;
      }
      if (stateRef.current.referenceVideos.length >= 3) {
        port.toast('warning', '最多上传 3 个参考视频');
        return;
      }
      const url = await new Promise<string>((resolve, reject) => {
        const r = new FileReader();
        r.onload = () => resolve(String(r.result));
        r.onerror = () => reject(r.error);
        r.readAsDataURL(file);
      });
      port.set((s) => ({ referenceVideos: [...s.referenceVideos, url].slice(0, 3) }));
      void measureReferenceVideo(port, url).catch(() => undefined);
    },
    [port],
  );

  // The studio's runs live in the window, so only a reload ends them; the reload clears this page
  // only, and the tasks it leaves running are saved into their sets after it.
  const handleReset = useCallback(() => resetPageAndReload({ pageKeys: [PAGE_KEY], sessionPrefixes: ['imageToVideo:'] }), []);

  const videoOptions = options.video;
  return {
    state,
    port,
    options,
    set,
    updateCloneShot,
    toggleDirectionEnabled,
    chooseVideoModel,
    addImages,
    removeImage,
    addReferenceVideo,
    handleReset,
    handleAnalyzeProduct: () => analyzeProduct(port),
    handleAnalyzeClone: () => analyzeClone(port),
    handleReviewShotDirections: () => reviewShotDirections(port),
    handleOneClickOptimize: () => oneClickOptimize(port),
    handleGenerateStoryboardImages: () => generateStoryboardImages(port),
    handleGenerateSingleStoryboard: (id: string) => generateSingleStoryboard(port, id),
    handleSubmit: (id?: string) => submitClips(port, id),
    handleDropStoryboardImage: (id: string, data: DataTransfer | File) => dropStoryboardImage(port, id, data),
    handleDropStoryboardVideo: (id: string, file: File) => dropStoryboardVideo(port, id, file),
    handleDeleteStoryboardImage: (id: string) => removeStoryboardImage(port, id),
    handleDeleteStoryboardVideo: (id: string) => removeStoryboardVideo(port, id),
    handleGenerateTtsForActiveDirection: () => generateTtsForActiveDirection(port),
    handleGenerateTtsForSelectedShots: () => generateTtsForSelectedShots(port),
    handleGenerateMusicForActiveDirection: () => generateMusicForActiveDirection(port, options.music),
    handleAssemble: () => assembleFilm(port),
    handleMixSelectedShotAudio: () => mixSelectedShotAudio(port),
    handleMixActiveDirectionAudio: () => mixActiveDirectionAudio(port),
    handleLoadVideoSet: (entry: GalleryEntry) => loadVideoSet(port, entry, videoOptions),
    handleGallerySendToReference: (url: string) => sendToReference(port, url),
    handleGallerySendToBrandRef: (url: string) => sendToBrandRef(port, url),
    handleGallerySendToVideoEditor: (entry: GalleryEntry) => sendToVideoEditor(port, entry, videoOptions),
  };
}

export type ImageToVideoStudio = ReturnType<typeof useImageToVideo>;
