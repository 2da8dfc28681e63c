// The poster page's stored state: its parameters (written on every change) and its session
// record of images, analysis and result slots (written shortly after each change).

import type { DirectionBrief } from '../../services/analysis/structuredAnalysis';
import {
  coreKeys,
  getStructurePreset,
  isStructurePresetId,
  mergeCreativeControls,
  type CreativeControls,
  type StructurePresetId,
} from '../../presets/poster';
import type { PageScope } from '../../shell/pageMemory';
import { COMMON_PARAM_DEFAULTS, announceSetSlots, emptySetSession, loadSetSession, persistableSlot, readCommonParams } from '../../kits/generation/sets';
import { restoreLayoutSlots, saveSetSession, setPageFolder, setPageKeys, setPageStore } from '../../kits/generation/sets';
import { SET_RECORDED_PARAMS, slotsFromOtherInstance as otherInstanceSlots, type LayoutSlot, type SetParams, type SetSession } from '../../kits/generation/sets';

export const POSTER_FOLDER = setPageFolder('zhutu-haibao', '/ecommerce/main-poster', '主图海报');
export const GALLERY_DIR = POSTER_FOLDER.dir;
export const STAGING_PAGE_KEY = 'main-poster';
export const POLL_PAGE = 'main-poster';
export const TASK_TYPE = 'main_poster';
export const MAX_IMAGES = 8;
const KEYS = setPageKeys('mainPoster:');
export const { tasks: TASKS_KEY, params: PARAMS_KEY, productImages: PRODUCT_IMAGES_KEY, stateEvent: STATE_EVENT } = KEYS;

/** A slot of this page: the shared set slot plus its planned layout. */
export type PosterSlot = LayoutSlot;

export interface PosterParams extends SetParams {
  structurePresetId: StructurePresetId;
  creativeControls: CreativeControls;
}

export function defaultParams(): PosterParams {
  const preset = getStructurePreset('classic');
  return {
    ...COMMON_PARAM_DEFAULTS,
    aspectRatio: '1:1',
    enabledStructures: coreKeys(preset),
    structurePresetId: 'classic',
    creativeControls: mergeCreativeControls(undefined),
  };
}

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
    ...readCommonParams(r, d, keys),
    enabledStructures: selection,
    structurePresetId: presetId,
    creativeControls: mergeCreativeControls(r.creativeControls),
  };
}

export type PosterSession = SetSession<DirectionBrief, PosterSlot>;

export const emptySession = (): PosterSession => emptySetSession<DirectionBrief, PosterSlot>();

/** Slots without duplicates (the first of a position stays), restored from a stored list. */
export const restoreSlots = (raw: unknown): PosterSlot[] => restoreLayoutSlots(raw);

export function loadSession(restoreSlotsToo: boolean): PosterSession {
  return loadSetSession(KEYS, { restoreSlotsToo, restore: (stored) => restoreSlots((stored as { tasks?: unknown } | undefined)?.tasks) });
}

/** One page instance's id: an instance ignores what it announced itself. */
export function newInstanceId(now = Date.now()): string {
  return `insp-${now}-${Math.random().toString(36).slice(2, 8)}`;
}

const comparable = (tasks: PosterSlot[]) => JSON.stringify(tasks.map((t) => ({ ...persistableSlot(t), layout: t.layout })));

/** Tells the page's other instances which slots this one just stored. */
export function announceSlots(sourceId: string, tasks: PosterSlot[], target: EventTarget = window): void {
  announceSetSlots(STATE_EVENT, sourceId, tasks, target);
}

/** The slots another instance announced, when they differ from this instance's; else null. */
export function slotsFromOtherInstance(detail: unknown, ownId: string, current: PosterSlot[]): PosterSlot[] | null {
  return otherInstanceSlots(detail, ownId, current, restoreSlots, comparable);
}

export function saveSession(s: PosterSession): void {
  saveSetSession(KEYS, s, s.tasks.map((t) => ({ ...persistableSlot(t), layout: t.layout })));
}

/** The page's state as the shown page holds it; other instances hear of the slots as they are shown. */
export const POSTER_STORE = setPageStore({
  keys: KEYS,
  readParams,
  loadSession,
  saveSession: (s: PosterSession) => (saveSession(s), s.tasks),
  emptySession,
  slotsFromOtherInstance,
  newInstanceId: () => newInstanceId(),
  runShownAgain: {
    pollPage: POLL_PAGE,
    readParams,
    labelOf: (key, header) => getStructurePreset(isStructurePresetId(header.structurePresetId) ? header.structurePresetId : 'classic').items.find((i) => i.key === key)?.label ?? key,
    recordedParams: [...SET_RECORDED_PARAMS, 'creativeControls'],
  },
});

/** Every stored key of this page, for its resets. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: [KEYS.prefix] };
