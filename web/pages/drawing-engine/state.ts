// The drawing engine's remembered state: the fields kept in page memory under "drawing-engine",
// their defaults, and the result items they hold.

import { useCallback, useMemo, useState } from 'react';
import { usePageMemory, type FieldPair } from '../../shell/pageMemory';
import { ENGINE_REFINE_SETTINGS, type RefineSettings } from '../../presets/drawing';
import type { SizeValue } from '../../services/tasks/submitTask';
import type { AdvancedParams, EngineMode, Outpaint } from './engineModel';
import type { MaskMode } from './tools/MaskCanvas';
import type { PreviewMode } from './components/EngineResultView';

export const PAGE_KEY = 'drawing-engine';
export const MAX_REFS = 15;
/** Result items kept, newest first. */
export const MAX_GALLERY = 50;

export interface GalleryItem {
  id: string;
  title: string;
  model: string;
  mode: EngineMode;
  width: number;
  height: number;
  taskId?: number | string;
  batchId?: number | string;
  taskIds?: Array<number | string>;
  taskStatuses?: Record<string, 'pending' | 'success' | 'failed'>;
  /** A batch child's own "<w>x<h>" (the item's width and height are its first size's). */
  taskSizes?: Record<string, string>;
  status: 'pending' | 'running' | 'success' | 'failed';
  images: string[];
  pointsConsumed: number;
  createdAt: number;
  prompt: string;
  negativePrompt: string;
  error?: string;
  savedToWorks?: boolean;
}

export interface EngineMemory {
  prompt: string;
  negativePrompt: string;
  drawingMode: EngineMode;
  selectedModel: string;
  sizeValue: SizeValue;
  batchSizes: string[];
  batchMode: boolean;
  activeSwitches: string[];
  viewEnabled: boolean;
  enhanceConfig: RefineSettings;
  creativeResult: string;
  inpaintMode: MaskMode;
  brushSize: number;
  outpaintSizes: Outpaint;
  advancedParams: AdvancedParams;
  submitAdvancedParams: boolean;
  gallery: GalleryItem[];
  previewTaskId: string | null;
  previewMode: PreviewMode;
  previewImageIndex: number;
}

export const DEFAULT_ADVANCED: AdvancedParams = { steps: 20, cfgScale: 7.5, sampler: 'dpmpp_2m_karras', seed: null, quantity: 1, denoiseStrength: 0.75 };
export const DEFAULT_OUTPAINT: Outpaint = { top: 128, bottom: 128, left: 128, right: 128 };

export function freshMemory(prompt = ''): EngineMemory {
  return {
    prompt,
    negativePrompt: '',
    drawingMode: 'text2img',
    selectedModel: '',
    sizeValue: { ratio: '1:1', resolution: '2K' },
    batchSizes: ['1:1|2K'],
    batchMode: false,
    activeSwitches: [],
    viewEnabled: false,
    enhanceConfig: { ...ENGINE_REFINE_SETTINGS },
    creativeResult: '',
    inpaintMode: 'brush',
    brushSize: 30,
    outpaintSizes: DEFAULT_OUTPAINT,
    advancedParams: DEFAULT_ADVANCED,
    submitAdvancedParams: false,
    gallery: [],
    previewTaskId: null,
    previewMode: 'grid',
    previewImageIndex: 0,
  };
}

/** The reload button starts the page over but keeps the chosen model, its size and the mask tool. */
const KEPT_ON_RESET = ['selectedModel', 'sizeValue', 'inpaintMode', 'brushSize'] as const;

/** The prompt handed over in the address ("?prompt="), else empty. */
export function initialPrompt(): string {
  try {
    const p = new URLSearchParams(window.location.search).get('prompt');
    return p ? decodeURIComponent(p) : '';
  } catch {
    return '';
  }
}

type Update<T> = T | ((current: T) => T);
export type MemorySetter = <K extends keyof EngineMemory>(key: K, value: Update<EngineMemory[K]>) => void;

/** The remembered fields, one setter for all of them, and the reset of the reload button. */
export function useEngineMemory(): { memory: EngineMemory; set: MemorySetter; resetMemory: () => void } {
  const [memory, setMemory] = useState(() => freshMemory(initialPrompt()));
  const set = useCallback<MemorySetter>(
    (key, value) =>
      setMemory((cur) => {
        const next = typeof value === 'function' ? (value as (c: EngineMemory[typeof key]) => EngineMemory[typeof key])(cur[key]) : value;
        // an unchanged field leaves the page as it is, as a plain state setter would
        return Object.is(next, cur[key]) ? cur : { ...cur, [key]: next };
      }),
    [],
  );
  const fields = useMemo(() => {
    const out: Record<string, FieldPair> = {};
    for (const k of Object.keys(memory) as Array<keyof EngineMemory>) out[k] = [memory[k], (v: unknown) => set(k, v as never)];
    return out;
  }, [memory, set]);
  usePageMemory(PAGE_KEY, fields);
  const resetMemory = useCallback(
    () =>
      setMemory((cur) => {
        const next = freshMemory();
        for (const k of KEPT_ON_RESET) (next as unknown as Record<string, unknown>)[k] = cur[k];
        return next;
      }),
    [],
  );
  return { memory, set, resetMemory };
}
