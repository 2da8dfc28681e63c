// State of the super detail page: what it holds, what is kept in session storage, how it is
// restored, and the keys a reset removes.
import { useEffect } from 'react';
import { DETAIL_STRUCTURE_PRESETS } from '../../presets/detailStructurePresets';
import { clearPagePersistence, consumeNavReload, writePageJson, type PageScope } from '../../shell/pageMemory';
import { keptAddress, keptList, outlivesPage } from '../../services/files/keptAddress';
import type { SetManifest } from '../../services/gallery/setManifest';
import { persistableSlot, restoredSlot, type ResultSlot } from '../../kits/generation/sets';
import { initialDetailParams, reloadDetailParams, type DetailParams, type SuperAnalysis } from './prompts';
import { TEMPLATE_ID_KEY } from './templates';
import { SESSION_TEMPLATE_ID_KEY } from './templates/analysisTemplates';

export const PAGE_ROUTE = '/ecommerce/detail-page';
export const PAGE_KEY = 'detail-page';
export const GALLERY_FOLDER = 'xiangqingye-chaoneng';
export const MAX_PRODUCT_IMAGES = 6;

export const PARAMS_KEY = 'detailPage:sessionParams';
export const FULL_STATE_KEY = 'detailPage:fullState';
export const PRODUCT_IMAGES_KEY = 'detail_page_product_images';
export const BRAND_IMAGE_KEY = 'detail_page_brand_image';
// Older keys of this page: only ever removed.
const LEGACY_KEYS = ['detailPage:taskGroupId', 'detailPage:taskParams'];

const SUPER = DETAIL_STRUCTURE_PRESETS.super;
/** The screens of the super structure, in structure order. */
export const SUPER_KEYS = SUPER.items.map((i) => i.key);

export function labelOf(key: string): string {
  return SUPER.items.find((i) => i.key === key)?.uiLabel ?? key;
}

export interface FullState {
  productImages: string[];
  brandImageUrl: string;
  taskGroupId: string;
  tasks: ResultSlot[];
  selectedTemplateId: string | null;
  analysisText: string;
  superStructuredData: SuperAnalysis | null;
  activeStructurePromptKey: string;
}

export function emptyFullState(): FullState {
  return {
    productImages: [''],
    brandImageUrl: '',
    taskGroupId: '',
    tasks: [],
    selectedTemplateId: null,
    analysisText: '',
    superStructuredData: null,
    activeStructurePromptKey: 'kv',
  };
}

/** The filled entries, then one empty entry while fewer than six are filled. */
export function normalizeProductImages(list: readonly string[]): string[] {
  const filled = list.filter((u) => typeof u === 'string' && u !== '').slice(0, MAX_PRODUCT_IMAGES);
  return filled.length < MAX_PRODUCT_IMAGES ? [...filled, ''] : filled;
}

function readJson<T>(storage: Storage, key: string): T | null {
  try {
    const raw = storage.getItem(key);
    return raw ? (JSON.parse(raw) as T) : null;
  } catch {
    return null;
  }
}

const write = (storage: Storage, key: string, value: unknown) => writePageJson(key, value, storage);

/** Every session key of the page, its stored template choice among them. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: ['detailPage:', 'detail_page_'], sessionKeys: LEGACY_KEYS };

export function clearPageSession(): void {
  clearPagePersistence({ ...PAGE_SCOPE, global: false });
}

export interface StartState {
  params: DetailParams;
  full: FullState;
  reloaded: boolean;
  /** The parameters came back from the session, not from the page's defaults. */
  paramsStored?: boolean;
}

/** The page's start: a reload (F5) starts empty; otherwise the session's state comes back. */
export function loadStartState(): StartState {
  if (consumeNavReload()) {
    clearPageSession();
    localStorage.removeItem(TEMPLATE_ID_KEY);
    return { params: reloadDetailParams(), full: emptyFullState(), reloaded: true };
  }
  const storedParams = readJson<Partial<DetailParams>>(sessionStorage, PARAMS_KEY);
  const params = { ...initialDetailParams(), ...(storedParams ?? {}) };
  const stored = readJson<Partial<FullState>>(sessionStorage, FULL_STATE_KEY) ?? {};
  const full: FullState = { ...emptyFullState(), ...stored };
  full.tasks = Array.isArray(stored.tasks) ? stored.tasks.map(restoredSlot).filter((s): s is ResultSlot => !!s) : [];
  const images = readJson<string[]>(sessionStorage, PRODUCT_IMAGES_KEY);
  const storedImages = Array.isArray(images) ? images : Array.isArray(stored.productImages) ? stored.productImages : [];
  full.productImages = normalizeProductImages(storedImages.filter(outlivesPage));
  const brand = readJson<string>(sessionStorage, BRAND_IMAGE_KEY) ?? full.brandImageUrl;
  full.brandImageUrl = outlivesPage(brand) ? brand : '';
  if (full.selectedTemplateId) {
    localStorage.setItem(TEMPLATE_ID_KEY, full.selectedTemplateId);
    sessionStorage.setItem(SESSION_TEMPLATE_ID_KEY, full.selectedTemplateId);
  }
  return { params, full, reloaded: false, paramsStored: storedParams !== null };
}

export function saveParams(params: DetailParams): void {
  write(sessionStorage, PARAMS_KEY, params);
}

// The pictures are stored by the staged files' paths: an object address dies with the page.
export function saveFullState(full: FullState): void {
  write(sessionStorage, FULL_STATE_KEY, { ...full, productImages: keptList(full.productImages), brandImageUrl: keptAddress(full.brandImageUrl), tasks: full.tasks.map(persistableSlot) });
}

export function saveImageLists(productImages: string[], brandImageUrl: string): void {
  write(sessionStorage, PRODUCT_IMAGES_KEY, keptList(productImages));
  write(sessionStorage, BRAND_IMAGE_KEY, keptAddress(brandImageUrl));
}

// ---- the page's state ----

/** Everything the page shows and keeps: the parameters and the full state. */
export interface DetailState extends FullState {
  params: DetailParams;
}

export function stateOfStart(start: StartState): DetailState {
  return { ...start.full, params: start.params };
}

export function fullOf({ params: _params, ...full }: DetailState): FullState {
  return full;
}

export type StatePatch = Partial<DetailState> | ((s: DetailState) => Partial<DetailState>);

/** How the page's runs and actions read and change the state. */
export interface DetailPort {
  get(): DetailState;
  set(patch: StatePatch): void;
}

export function updateSlot(port: DetailPort, positionId: string, change: (slot: ResultSlot) => ResultSlot): void {
  port.set((s) => ({ tasks: s.tasks.map((t) => (t.positionId === positionId ? change(t) : t)) }));
}

export const persistFull = (port: DetailPort) => saveFullState(fullOf(port.get()));

/**
 * The page memory: the parameters 500 ms after their last change, the full state and the image
 * lists 2 s after theirs, and everything when the page goes away.
 */
export function usePageMemory(state: DetailState, port: DetailPort): void {
  const { params, productImages, brandImageUrl, taskGroupId, tasks, selectedTemplateId, analysisText, superStructuredData, activeStructurePromptKey } = state;
  useEffect(() => {
    const t = setTimeout(() => saveParams(params), 500);
    return () => clearTimeout(t);
  }, [params]);
  useEffect(() => {
    const t = setTimeout(() => persistFull(port), 2000);
    return () => clearTimeout(t);
  }, [port, productImages, brandImageUrl, taskGroupId, tasks, selectedTemplateId, analysisText, superStructuredData, activeStructurePromptKey]);
  useEffect(() => {
    const t = setTimeout(() => saveImageLists(productImages, brandImageUrl), 2000);
    return () => clearTimeout(t);
  }, [productImages, brandImageUrl]);
  useEffect(
    () => () => {
      saveParams(port.get().params);
      persistFull(port);
    },
    [port],
  );
}

/** The manifest's `params`: the parameter record's fields as a set keeps them. */
export function manifestParams(p: DetailParams): Record<string, unknown> {
  return {
    productTitle: p.productTitle,
    sellingPoints: p.sellingPoints,
    platform: p.platform,
    audience: p.audience,
    productType: p.productType,
    style: p.style,
    lens: p.lens,
    lighting: p.lighting,
    structure: p.structure,
    mainGoal: p.mainGoal,
    subGoals: p.subGoals,
    language: p.language,
    drawingModel: p.drawingModel,
    ratio: p.ratio,
    resolution: p.resolution,
    userPrompt: p.userPrompt,
    brandDNA: p.brandDNA ?? '',
    density: p.density,
    promotion: p.promotion,
    infoDensity: p.infoDensity,
  };
}

/** A saved set's parameters: each missing one at its initial value, the title from the set's name. */
export function paramsFromSavedSet(raw: unknown, productName: string): DetailParams {
  const base = initialDetailParams();
  const src = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const out: Record<string, unknown> = { ...base };
  for (const key of Object.keys(base) as Array<keyof DetailParams>) {
    const v = src[key];
    if (v === undefined || v === null) continue;
    if (Array.isArray(base[key]) ? Array.isArray(v) : typeof v === typeof base[key]) out[key] = v;
  }
  if (typeof src.brandDNA === 'string') out.brandDNA = src.brandDNA;
  if (!out.productTitle) out.productTitle = productName;
  return out as unknown as DetailParams;
}

/**
 * A recorded parameter record laid over the page's `current` one: what the record leaves out,
 * empty or of the wrong kind (an older file, a model the page chose by itself, a service that
 * keeps only some fields) stays as the page has it; the title falls back to `productName`.
 */
export function paramsOverCurrent(raw: unknown, productName: string, current: DetailParams): DetailParams {
  const src = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const recorded = paramsFromSavedSet(src, productName) as unknown as Record<string, unknown>;
  const params = { ...current } as unknown as Record<string, unknown>;
  for (const key of Object.keys(recorded)) {
    const given = key === 'productTitle' ? recorded.productTitle : src[key];
    if (given !== undefined && given !== null && given !== '' && recorded[key] === given) params[key] = given;
  }
  return params as unknown as DetailParams;
}

/**
 * The inputs a set file records of its run: parameters, product photos and brand image. A set
 * reopened from its file brings them back, so a regenerated screen is drawn from the photos the
 * set was drawn from, not from whatever the page held. Parameters follow `paramsOverCurrent`; a
 * file that records no photo changes nothing.
 */
export function inputsOfSetFile(
  m: Pick<SetManifest, 'params' | 'productTitle' | 'productImages' | 'brandImageUrl'>,
  current: DetailParams,
): Partial<Pick<DetailState, 'params' | 'productImages' | 'brandImageUrl'>> {
  const photos = (m.productImages ?? []).map((p) => (typeof p === 'string' ? p : p?.url ?? '')).filter(outlivesPage);
  if (photos.length === 0) return {};
  const brand = typeof m.brandImageUrl === 'string' && outlivesPage(m.brandImageUrl) ? m.brandImageUrl : '';
  return { params: paramsOverCurrent(m.params, String(m.productTitle ?? ''), current), productImages: normalizeProductImages(photos), brandImageUrl: brand };
}
