// Turns a size picker's value into the pixel size a drawing model is asked for.
import { getModelOption, SIZE_MODES } from '../models/modelsConfig';
import { ratioTableSize } from '../tasks/sizeFields';

export interface SizeValue {
  ratio?: string;
  resolution?: string;
  sizeOption?: string;
  customWidth?: number | string | null;
  customHeight?: number | string | null;
}

export interface PixelSize {
  width: number;
  height: number;
}

/** Base sizes of ratios that have no row in the ratio table, scaled by the resolution word. */
export const RATIO_BASE_SIZES: Readonly<Record<string, readonly [number, number]>> = Object.freeze({
  '1:1': [1024, 1024],
  '16:9': [1920, 1080],
  '9:16': [1080, 1920],
  '4:3': [1024, 768],
  '3:4': [768, 1024],
  '3:2': [1536, 1024],
  '2:3': [1024, 1536],
  '5:4': [1280, 1024],
  '4:5': [1024, 1280],
  '21:9': [2560, 1080],
  '9:21': [1080, 2560],
  '1:3': [512, 1536],
  '3:1': [1536, 512],
  '2:1': [2048, 1024],
  '1:2': [1024, 2048],
});

export function resolutionFactor(resolution: unknown): number {
  const word = String(resolution ?? '').trim().toUpperCase();
  return word === '2K' ? 2 : word === '4K' ? 4 : 1;
}

const DEFAULT_SIZE: PixelSize = { width: 1024, height: 1024 };

function positive(v: unknown): number | null {
  const n = Number(v);
  return v !== null && v !== undefined && v !== '' && Number.isFinite(n) && n > 0 ? n : null;
}

function side(text: string | undefined): number {
  const n = Number(text);
  return text !== undefined && text.trim() !== '' && Number.isFinite(n) ? n : 1024;
}

export function resolveSelectorSize(modelId: string | number | null | undefined, value: SizeValue, measured?: PixelSize | null): PixelSize {
  const model = getModelOption(modelId ?? undefined);
  if (!model || !model.sizeConfig) return { ...DEFAULT_SIZE };

  const w = positive(value.customWidth);
  const h = positive(value.customHeight);
  if (w !== null && h !== null) return { width: w, height: h };

  if (value.sizeOption && model.sizeConfig.mode === SIZE_MODES.FIXED_OPTIONS) {
    const option = String(value.sizeOption);
    const cut = option.indexOf('|');
    const [ow, oh] = (cut >= 0 ? option.slice(cut + 1) : option).split('x');
    return { width: side(ow), height: side(oh) };
  }

  if (value.ratio && value.resolution) {
    if (value.ratio === 'auto' && measured && measured.width > 0 && measured.height > 0) {
      return { width: measured.width, height: measured.height };
    }
    const row = ratioTableSize(value.ratio, value.resolution);
    if (row) return { width: row.width, height: row.height };
    const [bw, bh] = RATIO_BASE_SIZES[value.ratio] ?? [1024, 1024];
    const factor = resolutionFactor(value.resolution);
    return { width: bw * factor, height: bh * factor };
  }

  return { ...DEFAULT_SIZE };
}
