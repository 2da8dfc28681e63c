// What the poster and inspiration pages store alike: the common parameters, the session record of
// images, analysis and result slots, and how both are read back from session storage.
import type { ProductFacts, StyleDNA } from '../../../services/analysis/structuredAnalysis';
import type { CastPlan, LayoutPlan, ModelDna } from './setLayoutPlan';
import type { StyleImageMode } from '../../prompts/poster/analysisPrompt';
import { consumeNavReload, writePageJson } from '../../../shell/pageMemory';
import { keptList, outlivesPage } from '../../../services/files/keptAddress';
import { restoredSlot, type ResultSlot, type SlotVersion } from './types';
import { paramsWithOpenRun, sessionWithOpenRun, type RunShownAgainRules } from './runShownAgain';

/** A result slot of a set page: the shared slot plus its planned layout. */
export interface LayoutSlot extends ResultSlot {
  layout?: LayoutPlan;
}

export interface SetParams {
  aspectRatio: string;
  resolution: string;
  fontStrategy: string;
  platform: string;
  outputLanguage: string;
  enabledStructures: string[];
  structurePresetId: string;
  styleImageMode: StyleImageMode;
  activeStructurePromptKey: string;
}

type CommonParams = Omit<SetParams, 'aspectRatio' | 'enabledStructures' | 'structurePresetId'>;

export const COMMON_PARAM_DEFAULTS: CommonParams = {
  resolution: '1k',
  fontStrategy: 'modern-business',
  platform: '通用',
  outputLanguage: 'zh-CN',
  styleImageMode: 'reference',
  activeStructurePromptKey: '',
};

const text = (v: unknown, fallback: string) => (typeof v === 'string' && v !== '' ? v : fallback);

/** The stored common parameters over the defaults; an active key must be one of `keys`. */
export function readCommonParams(r: Record<string, unknown>, d: Pick<SetParams, 'aspectRatio'> & CommonParams, keys: string[]) {
  return {
    aspectRatio: text(r.aspectRatio, d.aspectRatio),
    resolution: text(r.resolution, d.resolution),
    fontStrategy: text(r.fontStrategy, d.fontStrategy),
    platform: text(r.platform, d.platform),
    outputLanguage: text(r.outputLanguage, d.outputLanguage),
    styleImageMode: (r.styleImageMode === 'reuse' ? 'reuse' : 'reference') as StyleImageMode,
    activeStructurePromptKey: typeof r.activeStructurePromptKey === 'string' && keys.includes(r.activeStructurePromptKey) ? r.activeStructurePromptKey : '',
  };
}

/** The session record; `B` is the page's brief of one structure item. */
export interface SetSession<B, T extends ResultSlot = LayoutSlot> {
  productImages: string[];
  styleImages: string[];
  analysisResult: string;
  structuredData: ProductFacts | null;
  directionData: Record<string, B> | null;
  taskGroupId: string;
  tasks: T[];
  prompt: string;
  styleImageMode: StyleImageMode;
  styleDNA: StyleDNA | null;
  modelDna: ModelDna | null;
  modelCast: CastPlan | null;
}

export function emptySetSession<B, T extends ResultSlot = LayoutSlot>(): SetSession<B, T> {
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

/** What an analysis leaves in the session; clearing it puts these back. */
export const CLEARED_ANALYSIS = { analysisResult: '', structuredData: null, directionData: null, styleDNA: null, modelDna: null, modelCast: null, prompt: '' };

export const readPageJson = (key: string): unknown => {
  try {
    const raw = sessionStorage.getItem(key);
    return raw ? JSON.parse(raw) : undefined;
  } catch {
    return undefined;
  }
};

const urlList = (v: unknown, max?: number) => {
  const list = Array.isArray(v) ? v.filter(outlivesPage) : [];
  return max === undefined ? list : list.slice(0, max);
};

/** Slots restored from a stored list: the first of a position stays, its layout with it. */
export function restoreLayoutSlots<T extends LayoutSlot>(list: unknown, version: (v: SlotVersion) => SlotVersion = (v) => v): T[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const out: T[] = [];
  for (const entry of list) {
    const slot = restoredSlot(entry) as T | null;
    if (!slot || seen.has(slot.positionId)) continue;
    seen.add(slot.positionId);
    const layout = (entry as { layout?: LayoutPlan }).layout;
    out.push({ ...slot, versions: slot.versions.map(version), ...(layout ? { layout } : {}), regenerating: false });
  }
  return out;
}

export interface SetSessionKeys {
  tasks: string;
  productImages: string;
  styleImages: string;
}

export interface LoadSetSessionOptions<T extends ResultSlot> {
  /** With false the slots stay empty (a navigation reload starts without them). */
  restoreSlotsToo: boolean;
  /** The slots of the stored record (or of what is stored in its place). */
  restore: (stored: unknown) => T[];
  /** At most this many images of each list. */
  maxImages?: number;
}

export function loadSetSession<B, T extends ResultSlot>(keys: SetSessionKeys, o: LoadSetSessionOptions<T>): SetSession<B, T> {
  const s = emptySetSession<B, T>();
  const stored = readPageJson(keys.tasks);
  const r = stored && !Array.isArray(stored) && typeof stored === 'object' ? (stored as Partial<SetSession<B, T>>) : undefined;
  s.productImages = urlList(readPageJson(keys.productImages) ?? r?.productImages, o.maxImages);
  s.styleImages = urlList(readPageJson(keys.styleImages) ?? r?.styleImages, o.maxImages);
  if (o.restoreSlotsToo) s.tasks = o.restore(stored);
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

/** Writes the record with its slots in their stored form, and both image lists by the staged files' paths (an object address dies with the page). */
export function saveSetSession<B, T extends ResultSlot>(keys: SetSessionKeys, s: SetSession<B, T>, storedSlots: unknown[]): void {
  const images = { productImages: keptList(s.productImages), styleImages: keptList(s.styleImages) };
  writePageJson(keys.tasks, { ...s, ...images, tasks: storedSlots });
  writePageJson(keys.productImages, images.productImages);
  writePageJson(keys.styleImages, images.styleImages);
}

/** Tells the page's other instances which slots this one just stored. */
export function announceSetSlots(event: string, sourceId: string, tasks: unknown[], target: EventTarget = window): void {
  target.dispatchEvent(new CustomEvent(event, { detail: { sourceId, tasks } }));
}

/** The slots another instance announced, when they differ from this instance's (by `shape`); else null. */
export function slotsFromOtherInstance<T>(detail: unknown, ownId: string, current: T[], restore: (raw: unknown) => T[], shape: (tasks: T[]) => string): T[] | null {
  if (!detail || typeof detail !== 'object') return null;
  const d = detail as { sourceId?: unknown; tasks?: unknown };
  if (typeof d.sourceId !== 'string' || d.sourceId === ownId || !Array.isArray(d.tasks)) return null;
  const next = restore(d.tasks);
  return shape(next) === shape(current) ? null : next;
}

/** The session keys and window events of a set page, all named after its prefix ("mainPoster:"). */
export function setPageKeys(prefix: string) {
  return {
    prefix,
    tasks: prefix + 'tasks',
    params: prefix + 'params',
    productImages: prefix + 'productImages',
    styleImages: prefix + 'styleImages',
    stateEvent: prefix + 'state-updated',
    finalizedEvent: prefix.replace(/:$/, '') + '-set-finalized',
  };
}

export type SetPageKeys = ReturnType<typeof setPageKeys>;

/** How a shown set page reads and writes its stored state. */
export interface SetPageStore<P, S extends { tasks: T[] }, T extends ResultSlot> {
  loadParams: () => P;
  saveParams: (p: P) => void;
  startSession: () => S;
  emptySession: () => S;
  /** Writes the session record; answers the slots announced to the page's other instances. */
  saveSession: (s: S) => T[];
  /** The stored slots, read again when an instance finished its set. */
  storedSlots: () => T[];
  /** The slots another instance announced, when they differ from `current`; else null. */
  slotsFromOtherInstance: (detail: unknown, ownId: string, current: T[]) => T[] | null;
  newInstanceId: () => string;
  stateEvent: string;
  finalizedEvent: string;
}

export interface SetPageStoreParts<P, S extends { tasks: T[] }, T extends ResultSlot>
  extends Pick<SetPageStore<P, S, T>, 'emptySession' | 'saveSession' | 'slotsFromOtherInstance' | 'newInstanceId'> {
  keys: SetPageKeys;
  readParams: (raw: unknown) => P;
  loadSession: (restoreSlotsToo: boolean) => S;
  /** The session the page opens with; by default the stored one, without its slots after a navigation reload. */
  startSession?: () => S;
  /** How the page's open run is shown again when the page opens anew (after an F5, say). */
  runShownAgain?: RunShownAgainRules<P>;
}

export function setPageStore<P, S extends { tasks: T[] }, T extends ResultSlot>(parts: SetPageStoreParts<P, S, T>): SetPageStore<P, S, T> {
  const { keys, loadSession, runShownAgain: rules } = parts;
  const start = parts.startSession ?? (() => loadSession(!consumeNavReload()));
  const read = () => parts.readParams(readPageJson(keys.params));
  return {
    // The run shown again brings the choices it was submitted with, kept for the next mount.
    loadParams: () => {
      const stored = read();
      if (!rules) return stored;
      const params = paramsWithOpenRun(rules, stored, loadSession(false) as unknown as { taskGroupId: string });
      if (params !== stored) writePageJson(keys.params, params);
      return params;
    },
    saveParams: (p) => writePageJson(keys.params, p),
    startSession: rules ? () => sessionWithOpenRun(rules, start() as unknown as SetSession<unknown>) as unknown as S : start,
    emptySession: parts.emptySession,
    saveSession: parts.saveSession,
    storedSlots: () => loadSession(true).tasks,
    slotsFromOtherInstance: parts.slotsFromOtherInstance,
    newInstanceId: parts.newInstanceId,
    stateEvent: keys.stateEvent,
    finalizedEvent: keys.finalizedEvent,
  };
}
