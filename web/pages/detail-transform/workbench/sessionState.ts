// What the workbench keeps in session storage: the work record under the mode's task key and
// the settings under its parameter key. A page reset starts both empty.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { keptList, outlivesPage } from '../../../services/files/keptAddress';
import { isNavReload } from '../../../shell/pageMemory';
import type { TransformModeConfig } from '../modes';
import { persistTransformSlot, restoreTransformSlots, type TransformSlot } from './slots';

export interface WorkRecord {
  productImages: string[];
  referenceImages: string[];
  analysisResult: string;
  analysisRaw: string;
  analysisJson: JsonObject | null;
  prompt: string;
  fontStrategy: string;
  tasks: TransformSlot[];
}

export interface ParamRecord {
  aspectRatio: string;
  resolution: string;
  outputLanguage: string;
  fontStrategy: string;
  activeReplicaPromptPageKey: string;
}

export const DEFAULT_FONT_STRATEGY = 'modern-business';

export function emptyWork(): WorkRecord {
  return { productImages: [], referenceImages: [], analysisResult: '', analysisRaw: '', analysisJson: null, prompt: '', fontStrategy: DEFAULT_FONT_STRATEGY, tasks: [] };
}

export function defaultParams(config: TransformModeConfig): ParamRecord {
  return { aspectRatio: config.defaultAspectRatio, resolution: '1k', outputLanguage: 'zh-CN', fontStrategy: DEFAULT_FONT_STRATEGY, activeReplicaPromptPageKey: 'page-1' };
}

function read(key: string): Record<string, unknown> | null {
  try {
    const raw = sessionStorage.getItem(key);
    const parsed = raw ? JSON.parse(raw) : null;
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

const pictures = (v: unknown) => (Array.isArray(v) ? v.filter(outlivesPage) : []);
const text = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);

export interface StartState {
  work: WorkRecord;
  params: ParamRecord;
  reloaded: boolean;
}

/** The session's work back; after a page reset (the reload flag) everything starts empty. */
export function loadStart(config: TransformModeConfig): StartState {
  const params = defaultParams(config);
  if (isNavReload()) {
    clearSession(config);
    return { work: emptyWork(), params, reloaded: true };
  }
  const w = read(config.sessionTaskKey) ?? {};
  const p = read(config.sessionParamKey) ?? {};
  const work: WorkRecord = {
    productImages: pictures(w.productImages),
    referenceImages: pictures(w.referenceImages),
    analysisResult: text(w.analysisResult, ''),
    analysisRaw: text(w.analysisRaw, ''),
    analysisJson: w.analysisJson && typeof w.analysisJson === 'object' && !Array.isArray(w.analysisJson) ? (w.analysisJson as JsonObject) : null,
    prompt: text(w.prompt, ''),
    fontStrategy: text(w.fontStrategy, DEFAULT_FONT_STRATEGY),
    tasks: restoreTransformSlots(w.tasks),
  };
  return {
    work,
    params: {
      aspectRatio: text(p.aspectRatio, params.aspectRatio),
      resolution: text(p.resolution, params.resolution),
      outputLanguage: text(p.outputLanguage, params.outputLanguage),
      fontStrategy: text(p.fontStrategy, work.fontStrategy),
      activeReplicaPromptPageKey: text(p.activeReplicaPromptPageKey, params.activeReplicaPromptPageKey),
    },
    reloaded: false,
  };
}

function write(key: string, value: unknown): void {
  try {
    sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    /* a full storage keeps the page working; the state is simply not kept */
  }
}

/** The pictures go by the staged files' paths: an object address dies with the page. */
export function saveWork(config: TransformModeConfig, work: WorkRecord): void {
  const kept = { productImages: keptList(work.productImages), referenceImages: keptList(work.referenceImages) };
  write(config.sessionTaskKey, { ...work, ...kept, tasks: work.tasks.map(persistTransformSlot) });
}

export function saveParams(config: TransformModeConfig, params: ParamRecord): void {
  write(config.sessionParamKey, params);
}

/** Slot changes are written at once into the work record and the page memory record. */
export function saveSlotsNow(config: TransformModeConfig, slots: TransformSlot[]): void {
  const stored = slots.map(persistTransformSlot);
  const work = read(config.sessionTaskKey) ?? {};
  write(config.sessionTaskKey, { ...work, tasks: stored });
  const memoryKey = `pm_${config.sessionTaskKey}`;
  const memory = read(memoryKey);
  if (memory) write(memoryKey, { ...memory, tasks: stored });
}

export function clearSession(config: TransformModeConfig): void {
  sessionStorage.removeItem(config.sessionTaskKey);
  sessionStorage.removeItem(config.sessionParamKey);
}
