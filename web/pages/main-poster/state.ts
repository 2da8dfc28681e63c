// The poster page's stored state: its parameters (written on every change) and its session
// record of images, analysis and result slots (written shortly after each change).

import type { DirectionBrief, ProductFacts, StyleDNA } from '../../services/analysis/structuredAnalysis';
import type { CastPlan, ModelDna } from '../../presets/setLayoutPlan';
import type { LayoutPlan } from '../../presets/setLayoutPlan';
import {
  coreKeys,
  getStructurePreset,
  isStructurePresetId,
  mergeCreativeControls,
  type CreativeControls,
  type StructurePresetId,
  type StyleImageMode,
} from '../../presets/poster';
import { writePageJson, type PageScope } from '../../shell/pageMemory';
import { restoredSlot, persistableSlot, type ResultSlot } from '../generation/sets';

export const PAGE_ROUTE = '/ecommerce/main-poster';
export const GALLERY_DIR = 'zhutu-haibao';
export const GALLERY_CATEGORY = 'gallery/zhutu-haibao';
export const STAGING_PAGE_KEY = 'main-poster';
export const POLL_PAGE = 'main-poster';
export const FEATURE_NAME = '主图海报';
export const MAX_IMAGES = 8;
export const SESSION_PREFIX = 'mainPoster:';
export const TASKS_KEY = 'mainPoster:tasks';
export const PARAMS_KEY = 'mainPoster:params';
export const PRODUCT_IMAGES_KEY = 'mainPoster:productImages';
export const STYLE_IMAGES_KEY = 'mainPoster:styleImages';
export const STATE_EVENT = 'mainPoster:state-updated';
export const FINALIZED_EVENT = 'mainPoster-set-finalized';

/** A slot of this page: the shared set slot plus its planned layout. */
export interface PosterSlot extends ResultSlot {
  layout?: LayoutPlan;
}

export interface PosterParams {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  platform: string;
  outputLanguage: string;
  enabledStructures: string[];
  structurePresetId: StructurePresetId;
  styleImageMode: StyleImageMode;
  creativeControls: CreativeControls;
  activeStructurePromptKey: string;
}

export function defaultParams(): PosterParams {
  const preset = getStructurePreset('classic');
  return {
    aspectRatio: '1:1',
    resolution: '1k',
    fontStrategy: 'modern-business',
    platform: '通用',
    outputLanguage: 'zh-CN',
    enabledStructures: coreKeys(preset),
    structurePresetId: 'classic',
    styleImageMode: 'reference',
    creativeControls: mergeCreativeControls(undefined),
    activeStructurePromptKey: '',
  };
}

const text = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);

/** Stored parameters over the defaults; a selection with a key of the other preset is dropped. */
export function readParams(raw: unknown): PosterParams {
  const d = defaultParams();
  if (!raw || typeof raw !== 'object') return d;
  const r = raw as Record<string, unknown>;
  const presetId: StructurePresetId = isStructurePresetId(r.structurePresetId) ? r.structurePresetId : 'classic';
  const preset = getStructurePreset(presetId);
  const keys = preset.items.map((i) => i.key);
  const stored = Array.isArray(r.enabledStructures) ? r.enabledStructures.filter((k): k is string => typeof k === 'string') : null;
  const selection = stored && stored.length > 0 && stored.every((k) => keys.includes(k)) ? stored : coreKeys(preset);
  return {
    aspectRatio: text(r.aspectRatio, d.aspectRatio),
    resolution: text(r.resolution, d.resolution),
    fontStrategy: text(r.fontStrategy, d.fontStrategy),
    platform: text(r.platform, d.platform),
    outputLanguage: text(r.outputLanguage, d.outputLanguage),
    enabledStructures: selection,
    structurePresetId: presetId,
    styleImageMode: r.styleImageMode === 'reuse' ? 'reuse' : 'reference',
    creativeControls: mergeCreativeControls(r.creativeControls),
    activeStructurePromptKey: typeof r.activeStructurePromptKey === 'string' && keys.includes(r.activeStructurePromptKey) ? r.activeStructurePromptKey : '',
  };
}

export interface PosterSession {
  productImages: string[];
  styleImages: string[];
  analysisResult: string;
  structuredData: ProductFacts | null;
  directionData: Record<string, DirectionBrief> | null;
  tasks: PosterSlot[];
  prompt: string;
  styleImageMode: StyleImageMode;
  styleDNA: StyleDNA | null;
  modelDna: ModelDna | null;
  modelCast: CastPlan | null;
  taskGroupId: string;
}

export function emptySession(): PosterSession {
  return {
    productImages: [],
    styleImages: [],
    analysisResult: '',
    structuredData: null,
    directionData: null,
    tasks: [],
    prompt: '',
    styleImageMode: 'reference',
    styleDNA: null,
    modelDna: null,
    modelCast: null,
    taskGroupId: '',
  };
}

const readJson = (key: string): unknown => {
  try {
    const raw = sessionStorage.getItem(key);
    return raw ? JSON.parse(raw) : undefined;
  } catch {
    return undefined;
  }
};

const writeJson = (key: string, value: unknown) => writePageJson(key, value);

const urlList = (v: unknown) => (Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string' && u !== '') : []);

/** Slots without duplicates (the first of a position stays), restored from a stored list. */
export function restoreSlots(raw: unknown): PosterSlot[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  const out: PosterSlot[] = [];
  for (const entry of raw) {
    const slot = restoredSlot(entry) as PosterSlot | null;
    if (!slot || seen.has(slot.positionId)) continue;
    seen.add(slot.positionId);
    const layout = (entry as { layout?: LayoutPlan }).layout;
    out.push({ ...slot, ...(layout ? { layout } : {}), regenerating: false });
  }
  return out;
}

export function loadSession(restoreSlotsToo: boolean): PosterSession {
  const s = emptySession();
  const rec = readJson(TASKS_KEY) as Partial<PosterSession> | undefined;
  s.productImages = urlList(readJson(PRODUCT_IMAGES_KEY) ?? rec?.productImages);
  s.styleImages = urlList(readJson(STYLE_IMAGES_KEY) ?? rec?.styleImages);
  if (!rec || typeof rec !== 'object') return s;
  s.analysisResult = typeof rec.analysisResult === 'string' ? rec.analysisResult : '';
  s.structuredData = rec.structuredData ?? null;
  s.directionData = rec.directionData ?? null;
  s.prompt = typeof rec.prompt === 'string' ? rec.prompt : '';
  s.styleImageMode = rec.styleImageMode === 'reuse' ? 'reuse' : 'reference';
  s.styleDNA = rec.styleDNA ?? null;
  s.modelDna = rec.modelDna ?? null;
  s.modelCast = rec.modelCast ?? null;
  s.taskGroupId = typeof rec.taskGroupId === 'string' ? rec.taskGroupId : '';
  if (restoreSlotsToo) s.tasks = restoreSlots(rec.tasks);
  return s;
}

/** One page instance's id: an instance ignores what it announced itself. */
export function newInstanceId(now = Date.now()): string {
  return `insp-${now}-${Math.random().toString(36).slice(2, 8)}`;
}

const comparable = (tasks: PosterSlot[]) => JSON.stringify(tasks.map((t) => ({ ...persistableSlot(t), layout: t.layout })));

/** Tells the page's other instances which slots this one just stored. */
export function announceSlots(sourceId: string, tasks: PosterSlot[], target: EventTarget = window): void {
  target.dispatchEvent(new CustomEvent(STATE_EVENT, { detail: { sourceId, tasks } }));
}

/** The slots another instance announced, when they differ from this instance's; else null. */
export function slotsFromOtherInstance(detail: unknown, ownId: string, current: PosterSlot[]): PosterSlot[] | null {
  if (!detail || typeof detail !== 'object') return null;
  const d = detail as { sourceId?: unknown; tasks?: unknown };
  if (typeof d.sourceId !== 'string' || d.sourceId === ownId || !Array.isArray(d.tasks)) return null;
  const next = restoreSlots(d.tasks);
  return comparable(next) === comparable(current) ? null : next;
}

export function saveSession(s: PosterSession): void {
  writeJson(TASKS_KEY, { ...s, tasks: s.tasks.map((t) => ({ ...persistableSlot(t), layout: t.layout })) });
  writeJson(PRODUCT_IMAGES_KEY, s.productImages);
  writeJson(STYLE_IMAGES_KEY, s.styleImages);
}

export function loadParams(): PosterParams {
  return readParams(readJson(PARAMS_KEY));
}

export function saveParams(p: PosterParams): void {
  writeJson(PARAMS_KEY, p);
}

/** Every stored key of this page, for its resets. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: [SESSION_PREFIX] };
