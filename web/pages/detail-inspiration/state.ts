// The inspiration page's stored state: its parameters (written on every change) and its session
// record of images, analysis and result slots (written shortly after each change).

import { DETAIL_STRUCTURE_PRESETS, DEFAULT_STRUCTURE_PRESET_ID, type StructurePreset } from '../../presets/detailStructurePresets';
import { makeSetGroupId, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { clearPagePersistence, consumeNavReload, type PageScope } from '../../shell/pageMemory';
import { COMMON_PARAM_DEFAULTS, emptySetSession, loadSetSession, persistableSlot, readCommonParams, readPageJson } from '../../kits/generation/sets';
import { restoreLayoutSlots, saveSetSession, setPageFolder, setPageKeys, setPageStore, slotsFromOtherInstance } from '../../kits/generation/sets';
import { type LayoutSlot, type SetParams, type SetSession } from '../../kits/generation/sets';
import { briefFillCount } from './analysis/analysisText';
import { parseInspirationAnalysis, type InspirationBrief } from './analysis/inspirationAnalysis';

export const INSPIRATION_FOLDER = setPageFolder('xiangqingye-linggan', '/ecommerce/detail-inspiration', '灵感');
export const { dir: GALLERY_DIR, category: GALLERY_CATEGORY } = INSPIRATION_FOLDER;
export const SUPER_GALLERY_DIR = 'xiangqingye-chaoneng';
export const STAGING_PAGE_KEY = 'detail-inspiration';
export const POLL_PAGE = 'detail-inspiration';
export const TASK_TYPE = 'detail_page_inspiration';
export const MAX_IMAGES = 8;
const KEYS = setPageKeys('inspiration:');
export const PARAMS_KEY = KEYS.params;
// Older keys of this page: only ever removed.
export const LEGACY_KEYS = ['inspiration:analysisResult', 'inspiration:structuredData'];

export type InspirationPresetId = 'classic' | 'control';

export type InspirationSlot = LayoutSlot;

export const DEFAULT_TICKS = ['hero', 'overview', 'scene1', 'core', 'detail', 'material_craft', 'params', 'after_sale'];

export interface InspirationParams extends SetParams {
  structurePresetId: InspirationPresetId;
}

export function presetOf(id: string | undefined | null): StructurePreset {
  return id === 'control' ? DETAIL_STRUCTURE_PRESETS.control : DETAIL_STRUCTURE_PRESETS.classic;
}

export function defaultParams(): InspirationParams {
  return {
    ...COMMON_PARAM_DEFAULTS,
    aspectRatio: '3:4',
    enabledStructures: [...DEFAULT_TICKS],
    structurePresetId: DEFAULT_STRUCTURE_PRESET_ID as InspirationPresetId,
  };
}

/** What the refresh button sets: the professional preset on 淘宝. */
export function refreshParams(): InspirationParams {
  return { ...defaultParams(), structurePresetId: 'control', platform: '淘宝' };
}

/** Stored parameters over the defaults; ticks of another preset are dropped, none left means the defaults. */
export function readParams(raw: unknown): InspirationParams {
  const d = defaultParams();
  if (!raw || typeof raw !== 'object') return d;
  const r = raw as Record<string, unknown>;
  const presetId: InspirationPresetId = r.structurePresetId === 'classic' || r.structurePresetId === 'control' ? r.structurePresetId : d.structurePresetId;
  const keys = presetOf(presetId).items.map((i) => i.key);
  const stored = Array.isArray(r.enabledStructures) ? r.enabledStructures.filter((k): k is string => typeof k === 'string' && keys.includes(k)) : [];
  return {
    ...readCommonParams(r, d, keys),
    enabledStructures: stored.length > 0 ? keys.filter((k) => stored.includes(k)) : [...DEFAULT_TICKS],
    structurePresetId: presetId,
  };
}

export type InspirationSession = SetSession<InspirationBrief, InspirationSlot>;

export const emptySession = (): InspirationSession => emptySetSession<InspirationBrief, InspirationSlot>();

/** Slots restored from a stored list (or a record holding one): the first of a position stays. */
export function restoreSlots(raw: unknown): InspirationSlot[] {
  const list = Array.isArray(raw) ? raw : raw && typeof raw === 'object' ? (raw as { tasks?: unknown }).tasks : undefined;
  return restoreLayoutSlots(list, (v) => (v.url.startsWith('blob:') ? { ...v, url: '' } : v));
}

export function loadSession(restoreSlotsToo: boolean): InspirationSession {
  return loadSetSession(KEYS, { restoreSlotsToo, restore: restoreSlots, maxImages: MAX_IMAGES });
}

/** Writes the record and both image lists; answers the stored slots for the state event. */
export function saveSession(s: InspirationSession): InspirationSlot[] {
  const tasks = s.tasks.map((t) => ({ ...persistableSlot(t), regenerating: false, ...(t.layout ? { layout: t.layout } : {}) }));
  saveSetSession(KEYS, s, tasks);
  return tasks;
}

export function loadParams(): InspirationParams {
  return readParams(readPageJson(PARAMS_KEY));
}

/** The stored form of slots, for comparing with another mount's. */
const storedShape = (tasks: unknown) => JSON.stringify(restoreSlots(tasks));

/** Briefs lost while the answer survived are read again once. */
function startSession(): InspirationSession {
  const s = loadSession(!consumeNavReload());
  if ((!s.directionData || Object.keys(s.directionData).length === 0) && s.analysisResult) {
    const parsed = parseInspirationAnalysis(s.analysisResult, presetOf(loadParams().structurePresetId).items);
    const found = Object.entries(parsed?.directions ?? {}).filter(([, b]) => briefFillCount(b) > 0);
    if (found.length > 0) {
      console.log('[inspiration] auto-recovered directionData from analysisResult');
      s.directionData = Object.fromEntries(found);
      if (!s.structuredData && parsed) s.structuredData = parsed.product;
      if (!s.styleDNA && parsed?.styleDNA) s.styleDNA = parsed.styleDNA;
    }
  }
  return s;
}

/** The page's state as the shown page holds it; other instances hear of the slots as they are stored. */
export const INSPIRATION_STORE = setPageStore({
  keys: KEYS,
  readParams,
  loadSession,
  startSession,
  runShownAgain: { pollPage: POLL_PAGE, readParams, labelOf: (key, header) => presetOf(String(header.structurePresetId ?? '')).items.find((i) => i.key === key)?.uiLabel ?? key },
  saveSession,
  emptySession,
  slotsFromOtherInstance: (detail: unknown, ownId: string, current: InspirationSlot[]) => slotsFromOtherInstance(detail, ownId, current, restoreSlots, storedShape),
  newInstanceId: () => makeSetGroupId(SET_GROUP_PREFIXES.inspiration),
});

/** Writes the parameters. */
export const { saveParams } = INSPIRATION_STORE;

/** Every session key of this page, for its resets. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: [KEYS.prefix], sessionKeys: LEGACY_KEYS };

export function clearSessionKeys(): void {
  clearPagePersistence({ ...PAGE_SCOPE, global: false });
}
