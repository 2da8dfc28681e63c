// Page size of a replica/replace drawing: a named ratio maps to a base size,
// "auto" follows the reference page's own proportions.

export interface TransformSize {
  width: number;
  height: number;
  effectiveRatio: string;
}

export interface ReferenceSize {
  width: number;
  height: number;
}

const RESOLUTION_MULTIPLIERS: Record<string, number> = { '4K': 4, '2K': 2 };

export const TRANSFORM_BASE_SIZES: Record<string, { width: number; height: number }> = {
  '1:1': { width: 1024, height: 1024 },
  '16:9': { width: 1920, height: 1080 },
  '9:16': { width: 1080, height: 1920 },
  '4:3': { width: 1024, height: 768 },
  '3:4': { width: 768, height: 1024 },
  '3:2': { width: 1536, height: 1024 },
  '2:3': { width: 1024, height: 1536 },
  '4:5': { width: 1024, height: 1280 },
  '5:4': { width: 1280, height: 1024 },
};

const FALLBACK_BASE = { width: 1024, height: 1024 };
// A typical detail page when the reference's size is unknown.
const DEFAULT_REFERENCE = { width: 790, height: 1200 };
const AUTO_LONG_SIDE = 1024;
const SIDE_STEP = 8;
const MIN_SIDE = 256;

function resolutionMultiplier(resolution: string | undefined | null): number {
  return RESOLUTION_MULTIPLIERS[(resolution || '1K').toUpperCase()] ?? 1;
}

function toStep(side: number): number {
  return Math.max(MIN_SIDE, Math.floor(side / SIDE_STEP + 0.5) * SIDE_STEP);
}

function knownSide(value: number | undefined, fallback: number): number {
  const n = Number(value);
  return Math.max(1, Number.isFinite(n) && n > 0 ? n : fallback);
}

export function resolveTransformSize(
  reference: ReferenceSize | null | undefined,
  ratio: string,
  resolution?: string | null,
): TransformSize {
  const multiplier = resolutionMultiplier(resolution);
  if (ratio !== 'auto') {
    const base = TRANSFORM_BASE_SIZES[ratio] ?? FALLBACK_BASE;
    return { width: base.width * multiplier, height: base.height * multiplier, effectiveRatio: ratio };
  }
  const w = knownSide(reference?.width, DEFAULT_REFERENCE.width);
  const h = knownSide(reference?.height, DEFAULT_REFERENCE.height);
  const longSide = AUTO_LONG_SIDE * multiplier;
  const [width, height] =
    w >= h ? [longSide, Math.round((longSide * h) / w)] : [Math.round((longSide * w) / h), longSide];
  return { width: toStep(width), height: toStep(height), effectiveRatio: `auto(${w}:${h})` };
}
