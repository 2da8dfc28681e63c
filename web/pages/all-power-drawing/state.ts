// The free drawing page's keys, defaults, its remembered fields and settings, and the parts of
// its session record it writes itself.

import { useState } from 'react';
import { GENERAL_DESIGN_TYPE, REFINE_SETTINGS, type RefineSettings } from '../../presets/drawing';
import { DEFAULT_FONT_CONFIG, type FontConfig } from '../../presets';
import type { SizeValue } from '../../services/tasks/submitTask';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { useShownItemsAgain } from '../../services/files/useShownAgain';
import { pageWriteAllowed, usePageMemory } from '../../shell/pageMemory';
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

/** A picture another page hands over, added to the references this page opens with; false when they are full. */
export function handOverAsset(url: string, type = 'product'): boolean {
  const list = readAssets();
  if (list.length >= MAX_ASSETS) return false;
  writeAssets([...list, { id: `asset_${Date.now()}_${list.length + 1}`, url, name: '', type }]);
  return true;
}

/** The fields kept in page memory, and the references kept in their own session key (read again from `rootPath`). */
export function useDrawingMemory(rootPath: string) {
  const [prompt, setPrompt] = useState('');
  const [sizeValue, setSizeValue] = useState<SizeValue>(DEFAULT_SIZE);
  const [resultImages, setResultImages] = useState<string[]>([]);
  const [previewImageUrl, setPreviewImageUrl] = useState('');
  const [generationError, setGenerationError] = useState('');
  usePageMemory(PAGE_KEY, {
    prompt: [prompt, setPrompt],
    sizeValue: [sizeValue, setSizeValue],
    resultImages: [resultImages, setResultImages],
    previewImageUrl: [previewImageUrl, setPreviewImageUrl],
    generationError: [generationError, setGenerationError],
  });

  const [assets, setAssetsState] = useState<DrawingAsset[]>(readAssets);
  useShownItemsAgain(assets, rootPath, setAssetsState);
  const setAssets = (next: DrawingAsset[]) => {
    setAssetsState(next);
    writeAssets(next);
  };
  /** The reset's part: the prompt, size and references on screen (the reset clears their keys itself). */
  const resetMemory = () => {
    setPrompt('');
    setSizeValue(DEFAULT_SIZE);
    setAssetsState([]);
  };

  return {
    prompt,
    setPrompt,
    sizeValue,
    setSizeValue,
    resultImages,
    setResultImages,
    previewImageUrl,
    setPreviewImageUrl,
    generationError,
    setGenerationError,
    assets,
    setAssets,
    resetMemory,
  };
}

export type DrawingMemory = ReturnType<typeof useDrawingMemory>;

/** The settings of the left column, which the page does not remember. */
export function useDrawingSettings() {
  const [designType, setDesignType] = useState(GENERAL_DESIGN_TYPE);
  const [switches, setSwitches] = useState<string[]>([]);
  const [refineOn, setRefineOn] = useState(false);
  const [refine, setRefine] = useState<RefineSettings>(defaultRefine);
  const [font, setFont] = useState<FontConfig>(DEFAULT_FONT_CONFIG);
  const [creativeStyle, setCreativeStyle] = useState('none');
  const [count, setCount] = useState(1);
  const resetSettings = () => {
    setDesignType(GENERAL_DESIGN_TYPE);
    setSwitches([]);
    setRefineOn(false);
    setRefine(defaultRefine());
    setFont(DEFAULT_FONT_CONFIG);
    setCreativeStyle('none');
    setCount(1);
  };
  return {
    designType,
    setDesignType,
    switches,
    setSwitches,
    refineOn,
    setRefineOn,
    refine,
    setRefine,
    font,
    setFont,
    creativeStyle,
    setCreativeStyle,
    count,
    setCount,
    resetSettings,
  };
}

export type DrawingSettings = ReturnType<typeof useDrawingSettings>;
