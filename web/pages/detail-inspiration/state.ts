// The inspiration page's stored state: its parameters (written on every change) and its session
// record of images, analysis and result slots (written shortly after each change).

import type { ProductFacts, StyleDNA } from '../../services/analysis/structuredAnalysis';
import type { CastPlan, LayoutPlan, ModelDna } from '../../presets/setLayoutPlan';
import type { StyleImageMode } from '../../presets/poster/analysisPrompt';
import { DETAIL_STRUCTURE_PRESETS, DEFAULT_STRUCTURE_PRESET_ID, type StructurePreset } from '../../presets/detailStructurePresets';
import { clearPagePersistence, writePageJson, type PageScope } from '../../shell/pageMemory';
import { persistableSlot, restoredSlot, type ResultSlot } from '../generation/sets';
import type { InspirationBrief } from './analysis/inspirationAnalysis';

export const PAGE_ROUTE = '/ecommerce/detail-inspiration';
export const GALLERY_DIR = 'xiangqingye-linggan';
export const GALLERY_CATEGORY = 'gallery/xiangqingye-linggan';
export const SUPER_GALLERY_DIR = 'xiangqingye-chaoneng';
export const STAGING_PAGE_KEY = 'detail-inspiration';
export const POLL_PAGE = 'detail-inspiration';
export const FEATURE_NAME = '灵感';
export const TASK_TYPE = 'detail_page_inspiration';
export const MAX_IMAGES = 8;
export const SESSION_PREFIX = 'inspiration:';
export const TASKS_KEY = 'inspiration:tasks';
export const PARAMS_KEY = 'inspiration:params';
export const PRODUCT_IMAGES_KEY = 'inspiration:productImages';
export const STYLE_IMAGES_KEY = 'inspiration:styleImages';
// Older keys of this page: only ever removed.
export const LEGACY_KEYS = ['inspiration:analysisResult', 'inspiration:structuredData'];
export const STATE_EVENT = 'inspiration:state-updated';
export const FINALIZED_EVENT = 'inspiration-set-finalized';

export type InspirationPresetId = 'classic' | 'control';

export interface InspirationSlot extends ResultSlot {
  layout?: LayoutPlan;
}

export const DEFAULT_TICKS = ['hero', 'overview', 'scene1', 'core', 'detail', 'material_craft', 'params', 'after_sale'];

export interface InspirationParams {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  platform: string;
  outputLanguage: string;
  enabledStructures: string[];
  structurePresetId: InspirationPresetId;
  styleImageMode: StyleImageMode;
  activeStructurePromptKey: string;
}

export function presetOf(id: string | undefined | null): StructurePreset {
  return id === 'control' ? DETAIL_STRUCTURE_PRESETS.control : DETAIL_STRUCTURE_PRESETS.classic;
}

export function defaultParams(): InspirationParams {
  return {
    aspectRatio: '3:4',
    resolution: '1k',
    fontStrategy: 'modern-business',
    platform: '通用',
    outputLanguage: 'zh-CN',
    enabledStructures: [...DEFAULT_TICKS],
    structurePresetId: DEFAULT_STRUCTURE_PRESET_ID as InspirationPresetId,
    styleImageMode: 'reference',
    activeStructurePromptKey: '',
  };
}

/** What the refresh button sets: the professional preset on 淘宝. */
export function refreshParams(): InspirationParams {
  return { ...defaultParams(), structurePresetId: 'control', platform: '淘宝' };
}

const text = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);

/** Stored parameters over the defaults; ticks of another preset are dropped, none left means the defaults. */
export function readParams(raw: unknown): InspirationParams {
  const d = defaultParams();
  if (!raw || typeof raw !== 'object') return d;
  const r = raw as Record<string, unknown>;
  const presetId: InspirationPresetId = r.structurePresetId === 'classic' || r.structurePresetId === 'control' ? r.structurePresetId : d.structurePresetId;
  const keys = presetOf(presetId).items.map((i) => i.key);
  const stored = Array.isArray(r.enabledStructures) ? r.enabledStructures.filter((k): k is string => typeof k === 'string' && keys.includes(k)) : [];
  return {
    aspectRatio: text(r.aspectRatio, d.aspectRatio),
    resolution: text(r.resolution, d.resolution),
    fontStrategy: text(r.fontStrategy, d.fontStrategy),
    platform: text(r.platform, d.platform),
    outputLanguage: text(r.outputLanguage, d.outputLanguage),
    enabledStructures: stored.length > 0 ? keys.filter((k) => stored.includes(k)) : [...DEFAULT_TICKS],
    structurePresetId: presetId,
    styleImageMode: r.styleImageMode === 'reuse' ? 'reuse' : 'reference',
    activeStructurePromptKey: typeof r.activeStructurePromptKey === 'string' && keys.includes(r.activeStructurePromptKey) ? r.activeStructurePromptKey : '',
  };
}

export interface InspirationSession {
  productImages: string[];
  styleImages: string[];
  analysisResult: string;
  structuredData: ProductFacts | null;
  directionData: Record<string, InspirationBrief> | null;
  taskGroupId: string;
  tasks: InspirationSlot[];
  prompt: string;
  styleImageMode: StyleImageMode;
  styleDNA: StyleDNA | null;
  modelDna: ModelDna | null;
  modelCast: CastPlan | null;
}

export function emptySession(): InspirationSession {
  return {
    productImages: [],
    styleImages: [],
    analysisResult: '',
    structuredData: null,
    directionData: null,
    taskGroupId: '',
    tasks: [],
    prompt: '',
    styleImageMode: 'reference',
    styleDNA: null,
    modelDna: null,
    modelCast: null,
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

const urlList = (v: unknown) => (Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string' && u !== '').slice(0, MAX_IMAGES) : []);

/** Slots restored from a stored list (or a record holding one): the first of a position stays. */
export function restoreSlots(raw: unknown): InspirationSlot[] {
  const list = Array.isArray(raw) ? raw : raw && typeof raw === 'object' ? (raw as { tasks?: unknown }).tasks : undefined;
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const out: InspirationSlot[] = [];
  for (const entry of list) {
    const slot = restoredSlot(entry) as InspirationSlot | null;
    if (!slot || seen.has(slot.positionId)) continue;
    seen.add(slot.positionId);
    const layout = (entry as { layout?: LayoutPlan }).layout;
    out.push({
      ...slot,
      versions: slot.versions.map((v) => (v.url.startsWith('blob:') ? { ...v, url: '' } : v)),
      ...(layout ? { layout } : {}),
      regenerating: false,
    });
  }
  return out;
}

export function loadSession(restoreSlotsToo: boolean): InspirationSession {
  const s = emptySession();
  const rec = readJson(TASKS_KEY) as Partial<InspirationSession> | unknown[] | undefined;
  const r = rec && !Array.isArray(rec) && typeof rec === 'object' ? rec : undefined;
  s.productImages = urlList(readJson(PRODUCT_IMAGES_KEY) ?? r?.productImages);
  s.styleImages = urlList(readJson(STYLE_IMAGES_KEY) ?? r?.styleImages);
  if (restoreSlotsToo) s.tasks = restoreSlots(rec);
  if (!r) return s;
  s.analysisResult = typeof r.analysisResult === 'string' ? r.analysisResult : '';
  s.structuredData = r.structuredData ?? null;
  s.directionData = r.directionData ?? null;
  s.prompt = typeof r.prompt === 'string' ? r.prompt : '';
  s.styleImageMode = r.styleImageMode === 'reuse' ? 'reuse' : 'reference';
  s.styleDNA = r.styleDNA ?? null;
  s.modelDna = r.modelDna ?? null;
  s.modelCast = r.modelCast ?? null;
  s.taskGroupId = typeof r.taskGroupId === 'string' ? r.taskGroupId : '';
  return s;
}

/** Writes the record and both image lists; answers the stored slots for the state event. */
export function saveSession(s: InspirationSession): InspirationSlot[] {
  const tasks = s.tasks.map((t) => ({ ...persistableSlot(t), regenerating: false, ...(t.layout ? { layout: t.layout } : {}) }));
  writeJson(TASKS_KEY, { ...s, tasks });
  writeJson(PRODUCT_IMAGES_KEY, s.productImages);
  writeJson(STYLE_IMAGES_KEY, s.styleImages);
  return tasks;
}

export function loadParams(): InspirationParams {
  return readParams(readJson(PARAMS_KEY));
}

export function saveParams(p: InspirationParams): void {
  writeJson(PARAMS_KEY, p);
}

/** Every session key of this page, for its resets. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: [SESSION_PREFIX], sessionKeys: LEGACY_KEYS };

export function clearSessionKeys(): void {
  clearPagePersistence({ ...PAGE_SCOPE, global: false });
}
