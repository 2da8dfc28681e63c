// What the studio's handlers need from the page: read and patch the state, patch one shot,
// add warnings, show a toast, name the chosen shop. The page's hook implements it over React
// state; the memory port below runs the same handlers in tests and scripts.
import type { ShopFiles } from '../../../services/gallery/shopFiles';
import { DEFAULT_PRODUCT_DIRECTOR_SETTINGS } from '../../../presets/videoStudio';
import { builtInDirections } from './vocabulary';
import type { CloneShot, StudioState } from './types';

export type ToastKind = 'success' | 'error' | 'warning' | 'info';

export interface StudioShop {
  rootPath: string;
  name: string;
  /** The shop file service; the default one when absent. */
  files?: ShopFiles;
}

export type StudioPatch = Partial<StudioState> | ((state: StudioState) => Partial<StudioState>);

export interface StudioPort {
  get(): StudioState;
  set(patch: StudioPatch): void;
  updateShot(id: string, patch: Partial<CloneShot>): void;
  /** Adds warnings below the storyboard; a text already shown is not added twice. */
  addWarnings(texts: string[]): void;
  toast(kind: ToastKind, text: string): void;
  shop(): StudioShop | null;
}

export function initialStudioState(): StudioState {
  return {
    mode: 'reference_image_video',
    productImages: [],
    refImages: [],
    referenceVideos: [],
    referenceVideoDurations: {},
    supplementalHint: '',
    selectedImageAnalysisModel: '',
    selectedVideoAnalysisModel: '',
    selectedDrawingModel: '',
    selectedVideoModel: '',
    selectedCloneModel: '',
    selectedSpeechModel: '',
    selectedMusicModel: '',
    duration: '10',
    totalDuration: '15',
    productDirectorSettings: { ...DEFAULT_PRODUCT_DIRECTOR_SETTINGS },
    ratio: '16:9',
    resolution: '720p',
    directions: builtInDirections(),
    cloneDirections: [],
    activeDirectionId: 'product_demo',
    enabledDirections: ['product_demo'],
    activeSetId: '',
    cloneShots: [],
    storyboardWarnings: [],
    productAnalysisText: '',
    cloneAnalysisText: '',
    shotDirectionReviewResult: null,
    reviewModalVisible: false,
    tasks: [],
    analyzingProduct: false,
    analyzingClone: false,
    generatingStoryboard: false,
    submittingStoryboard: {},
    submitting: {},
    reviewingShotDirections: false,
    optimizingShotDirections: false,
    generatingTts: false,
    generatingMusic: false,
    mixingAudio: false,
    assembling: false,
    galleryRefreshKey: 0,
  };
}

/** Warnings with the new texts appended, duplicates dropped. */
export function mergeWarnings(current: string[], texts: string[]): string[] {
  const out = [...current];
  for (const t of texts) if (t && !out.includes(t)) out.push(t);
  return out;
}

export function patchShot(shots: CloneShot[], id: string, patch: Partial<CloneShot>): CloneShot[] {
  return shots.map((s) => (s.id === id ? { ...s, ...patch } : s));
}

export interface MemoryPort extends StudioPort {
  readonly toasts: Array<{ kind: ToastKind; text: string }>;
}

/** A port over a plain object, for tests and for driving the handlers without a page. */
export function createMemoryPort(initial: Partial<StudioState> = {}, shop: StudioShop | null = null): MemoryPort {
  let state: StudioState = { ...initialStudioState(), ...initial };
  const toasts: Array<{ kind: ToastKind; text: string }> = [];
  return {
    toasts,
    get: () => state,
    set(patch) {
      const next = typeof patch === 'function' ? patch(state) : patch;
      state = { ...state, ...next };
    },
    updateShot(id, patch) {
      state = { ...state, cloneShots: patchShot(state.cloneShots, id, patch) };
    },
    addWarnings(texts) {
      state = { ...state, storyboardWarnings: mergeWarnings(state.storyboardWarnings, texts) };
    },
    toast(kind, text) {
      toasts.push({ kind, text });
    },
    shop: () => shop,
  };
}
