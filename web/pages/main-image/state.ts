// The main-image page's stored state: one record under "qz_main_image_state", rewritten on
// every change, read section by section so an older or damaged record still loads.

import { useCallback, useEffect, useRef, useState, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { DEFAULT_FONT_CONFIG, type FontConfig } from '../../presets/fontConfig';
import { consumeNavReload, pageWriteAllowed, resetPage, type PageScope } from '../../shell/pageMemory';
import { useReferenceImageStore, useStore } from '../../shell/store';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { useShownAgain, type ShownOf } from '../../services/files/useShownAgain';
import { leavePage } from '../../services/tasks/pageTasks';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import { startOver } from '../../kits/generation/resetRounds';
import type { ProductState, StrategySettings } from './prompts/types';
import { withMissingCards } from './edits';
import { DEFAULT_AB_KEYS, DEFAULT_DIRECTOR, DEFAULT_MAIN_IMAGE_LANGUAGE, DEFAULT_MAIN_IMAGE_TYPE } from './prompts/vocabulary';

export const STATE_KEY = 'qz_main_image_state';
export const ANALYSIS_COST_KEY = 'qz_analysis_cost';
export const REFERENCE_IMAGES_KEY = 'qz_reference_images';
export const TEMPLATE_KEY_PREFIX = 'main_image_';
export const EXTERNAL_PRODUCT_IMAGE_KEY = 'mainImage:externalProductImage';
export const PAGE_ROUTE = '/ecommerce/main-image';
export const GALLERY_DIR = 'zhutu-shengcheng';
export const STAGING_PAGE_KEY = 'ecommerce-main-image';
export const POLL_PAGE = 'main-image';
export const MAX_SELLING_POINTS = 8;

export interface SizeChoice {
  ratio?: string;
  resolution?: string;
  sizeOption?: string;
  customWidth?: number;
  customHeight?: number;
}

export interface OutputSettings {
  abKeys: string[];
  multiSizeEnabled: boolean;
  multiSizeRatios: string[];
  posterMode: boolean;
  userPrompt: string;
  strategyPrompts: Record<string, string>;
  sizeValue: SizeChoice;
}

export interface ResultEntry {
  id: string;
  taskId: number | string;
  url: string;
  sourcePath: string;
  localPath: string;
  label: string;
  prompt: string;
  /** 'unsaved': finished and shown, its file still pending with the saver. */
  status: 'running' | 'success' | 'unsaved' | 'failed';
  errorMessage: string;
  /** requested pixel size, "WxH", written into the saved file's metadata */
  size?: string;
}

export interface MainImageState {
  product: ProductState;
  strategy: StrategySettings;
  output: OutputSettings;
  results: ResultEntry[];
  selectedIndex: number;
  activeVisualKeys: string[];
  customNegative: string;
  fontConfig: FontConfig;
}

export function defaultProduct(): ProductState {
  return { image: null, analysis: null, analysisModel: '', drawingModel: '', sellingPoints: [] };
}

export function defaultStrategy(): StrategySettings {
  return {
    platforms: ['generic'],
    mainImageType: DEFAULT_MAIN_IMAGE_TYPE,
    language: DEFAULT_MAIN_IMAGE_LANGUAGE,
    director: { ...DEFAULT_DIRECTOR },
    copy: { enabled: false, mainTitle: '', subTitle: '', sellingTags: [], cta: '', mood: '', position: 'auto' },
    brandDNA: null,
    scaleRefs: [],
    scaleStrictness: 'strict',
  };
}

export function defaultOutput(): OutputSettings {
  return {
    abKeys: [...DEFAULT_AB_KEYS],
    multiSizeEnabled: false,
    multiSizeRatios: [],
    posterMode: false,
    userPrompt: '',
    strategyPrompts: {},
    sizeValue: {},
  };
}

export function defaultState(): MainImageState {
  return {
    product: defaultProduct(),
    strategy: defaultStrategy(),
    output: defaultOutput(),
    results: [],
    selectedIndex: 0,
    activeVisualKeys: [],
    customNegative: '',
    fontConfig: { ...DEFAULT_FONT_CONFIG, enabled: true },
  };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * No stored value: the default. A list default with a stored non-list: the default. A record
 * default with a stored record: the default overlaid with the stored fields that are defined.
 * Otherwise the stored value.
 */
export function loadSection<T>(fallback: T, stored: unknown): T {
  if (stored === undefined || stored === null) return fallback;
  if (Array.isArray(fallback)) return (Array.isArray(stored) ? stored : fallback) as T;
  if (isRecord(fallback) && isRecord(stored)) {
    const out: Record<string, unknown> = { ...fallback };
    // fields follow the same rules, so a damaged list inside a record cannot reach the page
    for (const [k, v] of Object.entries(stored)) {
      if (v === undefined) continue;
      out[k] = Object.prototype.hasOwnProperty.call(fallback, k) && (fallback as Record<string, unknown>)[k] !== null
        ? loadSection((fallback as Record<string, unknown>)[k], v)
        : v;
    }
    return out as T;
  }
  if (isRecord(fallback) && !isRecord(stored)) return fallback;
  return (typeof stored === typeof fallback ? stored : fallback) as T;
}

export function loadState(): MainImageState {
  const d = defaultState();
  let raw: unknown;
  try {
    raw = JSON.parse(localStorage.getItem(STATE_KEY) ?? 'null');
  } catch {
    raw = null;
  }
  const s = isRecord(raw) ? raw : {};
  const product = loadSection(d.product, s.product);
  return {
    product: outlivesPage(product.image?.url) ? product : { ...product, image: null },
    strategy: loadSection(d.strategy, s.strategy),
    output: loadSection(d.output, s.output),
    results: loadSection(d.results, s.results),
    selectedIndex: loadSection(d.selectedIndex, s.selectedIndex),
    activeVisualKeys: loadSection(d.activeVisualKeys, s.activeVisualKeys),
    customNegative: loadSection(d.customNegative, s.customNegative),
    fontConfig: loadSection(d.fontConfig, s.fontConfig),
  };
}

/** The product picture with another address; none when `url` is null or empty. */
const withImageUrl = (s: MainImageState, url: string | null): MainImageState => {
  const image = s.product.image;
  if (!image || url === image.url) return s;
  return { ...s, product: { ...s.product, image: url ? { ...image, url } : null } };
};

/** Stored with the product picture by its staged file's path: an object address dies with the page. */
export function saveState(state: MainImageState): void {
  if (!pageWriteAllowed(STATE_KEY)) return;
  try {
    localStorage.setItem(STATE_KEY, JSON.stringify(withImageUrl(state, keptAddress(state.product.image?.url ?? ''))));
  } catch {
    /* full storage: the page keeps working from memory */
  }
}

const removeLocal = (key: string) => {
  try {
    localStorage.removeItem(key);
  } catch {
    /* ignored */
  }
};

/** After a navigation reload the page starts fresh; the template library is kept. */
export function clearOnNavigationReload(): boolean {
  if (!consumeNavReload()) return false;
  for (const k of [STATE_KEY, ANALYSIS_COST_KEY, REFERENCE_IMAGES_KEY]) removeLocal(k);
  return true;
}

/** Every stored trace of the page, templates included. */
export const PAGE_SCOPE: PageScope = {
  sessionPrefixes: ['mainImage:', TEMPLATE_KEY_PREFIX],
  localKeys: [STATE_KEY, ANALYSIS_COST_KEY, REFERENCE_IMAGES_KEY],
  localPrefixes: [TEMPLATE_KEY_PREFIX],
};

/** The page's own reset button: only this page's keys go, and stay gone until the seller acts. */
export function clearAllPageStorage(): void {
  resetPage(PAGE_SCOPE);
}

/**
 * The page's memory when it starts over in place: what is still on its way is dropped, its open
 * tasks leave the screen (their results are still saved), its storage and references go.
 */
export function startPageOver(results: ResultEntry[]): void {
  startOver(POLL_PAGE);
  leavePage(openTaskIds(results));
  clearAllPageStorage();
  useReferenceImageStore.setState({ currentReferences: [] });
}

export type SetMainImageState = Dispatch<SetStateAction<MainImageState>>;

export interface MainImageMemory {
  state: MainImageState;
  /** The state as last rendered or adopted: what a run started now reads. */
  stateRef: MutableRefObject<MainImageState>;
  setState: SetMainImageState;
  setProduct: (patch: Partial<ProductState>) => void;
  setStrategy: (patch: Partial<StrategySettings>) => void;
}

/** The page's state, loaded once (fresh after a navigation reload), stored on every change. */
export function useMainImageState(): MainImageMemory {
  const [state, setState] = useState<MainImageState>(() => {
    clearOnNavigationReload();
    return loadState();
  });
  const stateRef = useRef(state);
  stateRef.current = state;
  useEffect(() => saveState(state), [state]);
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  useShownAgain([state.product.image?.url ?? ''], rootPath, (shownOf: ShownOf) => setState((s) => withImageUrl(s, s.product.image && shownOf(s.product.image.url))));
  // cards for strategies restored without one (the same state when none lacks one)
  useEffect(() => setState(withMissingCards), []);

  const setProduct = useCallback((patch: Partial<ProductState>) => setState((s) => ({ ...s, product: { ...s.product, ...patch } })), []);
  const setStrategy = useCallback((patch: Partial<StrategySettings>) => setState((s) => ({ ...s, strategy: { ...s.strategy, ...patch } })), []);
  return { state, stateRef, setState, setProduct, setStrategy };
}

