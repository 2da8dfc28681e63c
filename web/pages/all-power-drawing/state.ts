// The free drawing page's keys, defaults and the parts of its session record it writes itself.

import { REFINE_SETTINGS, type RefineSettings } from '../../presets/drawing';
import type { SizeValue } from '../../services/tasks/submitTask';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { pageWriteAllowed } from '../../shell/pageMemory';
import type { DrawingAsset } from './prompts/drawingPrompt';

export const PAGE_KEY = 'all-power-drawing';
export const PAGE_ROUTE = '/all-power-drawing';
export const GALLERY_DIR = 'quanneng-huitu';
export const ASSETS_KEY = 'allpower:assets';
export const MEMORY_KEY = `pm_${PAGE_KEY}`;
export const MAX_ASSETS = 10;
export const FALLBACK_ROOT = '~/AmbercovePraven/assets/works';

export const DEFAULT_SIZE: SizeValue = { ratio: '1:1', resolution: '2K', customWidth: 2048, customHeight: 2048 };

export interface GenCtx {
  taskIds: Array<number | string>;
  handledTaskIds: Array<number | string>;
  saveRootPath: string;
  sizeString: string;
  pngMetadata: { prompt: string; model: string; size: string };
  groupPrefix: string;
  setTitle: string;
  /** The next file serial of the run, kept so a reload goes on numbering where it stopped. */
  nextSerial: number;
}

/** Whether a list of task ids holds `id` (ids come back as numbers or as texts). */
export const hasTaskId = (ids: ReadonlyArray<number | string>, id: number | string): boolean => ids.some((x) => String(x) === String(id));

export const defaultRefine = (): RefineSettings => ({ ...REFINE_SETTINGS });

function readMemory(): Record<string, unknown> {
  try {
    const raw = sessionStorage.getItem(MEMORY_KEY);
    const v = raw ? JSON.parse(raw) : null;
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

export function readGenCtx(): { genCtx: GenCtx | null; generating: boolean } {
  const m = readMemory();
  const ctx = m.genCtx as GenCtx | undefined;
  return { genCtx: ctx && Array.isArray(ctx.taskIds) ? ctx : null, generating: m.generating === true };
}

export function writeGenCtx(genCtx: GenCtx | null, generating: boolean): void {
  if (!pageWriteAllowed(MEMORY_KEY)) return;
  try {
    const m = readMemory();
    if (genCtx) m.genCtx = genCtx;
    else delete m.genCtx;
    m.generating = generating;
    sessionStorage.setItem(MEMORY_KEY, JSON.stringify(m));
  } catch {
    /* storage full: a reload then cannot resume the run */
  }
}

export function readAssets(): DrawingAsset[] {
  try {
    const raw = sessionStorage.getItem(ASSETS_KEY);
    const v = raw ? JSON.parse(raw) : [];
    return Array.isArray(v) ? v.filter((a) => a && outlivesPage(a.url)).slice(0, MAX_ASSETS) : [];
  } catch {
    return [];
  }
}

/** Stored by the staged files' paths: an object address dies with the page. */
export function writeAssets(assets: readonly DrawingAsset[]): void {
  if (!pageWriteAllowed(ASSETS_KEY)) return;
  const kept = assets.map((a) => ({ ...a, url: keptAddress(a.url) })).filter((a) => a.url);
  try {
    sessionStorage.setItem(ASSETS_KEY, JSON.stringify(kept));
  } catch (e) {
    console.warn('[AllPowerDrawing] assets 持久化失败:', e);
  }
}
