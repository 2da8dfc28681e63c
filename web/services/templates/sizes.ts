// Turns a size picker's value into the pixel size a drawing model is asked for.
import { getModelOption, SIZE_MODES } from '../models/modelsConfig';
import { ratioBaseSize, ratioTableSize } from '../tasks/sizeFields';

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
    return ratioBaseSize(value.ratio, value.resolution);
  }

  return { ...DEFAULT_SIZE };
}
