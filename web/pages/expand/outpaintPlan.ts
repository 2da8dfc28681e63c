// Outpaint planning: how many pixels each side of the picture grows by, and the canvas size the
// service is asked for (at least a megapixel, long side at most 4096, sides multiples of 16).

export type OutpaintDirection = 'up' | 'down' | 'left' | 'right';
export type OutpaintMode = 'ratio' | 'targetSize' | 'preset';

/** Fixed order of the directions, also the order they are joined in for the request. */
export const OUTPAINT_DIRECTIONS: OutpaintDirection[] = ['up', 'down', 'left', 'right'];

export interface ExpandPreset {
  key: string;
  label: string;
  ratio: [number, number];
}

export const EXPAND_PRESETS: ExpandPreset[] = [
  { key: 'taobao_main_3to4', label: '淘宝主图 1:1 → 3:4', ratio: [3, 4] },
  { key: 'taobao_main_4to3', label: '淘宝主图 3:4 → 4:3', ratio: [4, 3] },
  { key: 'square_1to1', label: '方形构图 1:1', ratio: [1, 1] },
  { key: 'banner_16to9', label: '横版 Banner 16:9', ratio: [16, 9] },
  { key: 'poster_9to16', label: '竖版海报 9:16', ratio: [9, 16] },
  { key: 'square_3to4', label: '详情页 3:4', ratio: [3, 4] },
];

export interface OutpaintSettings {
  mode: OutpaintMode;
  directions: OutpaintDirection[];
  expandRatio: number;
  targetWidth: number;
  targetHeight: number;
  presetKey: string;
  fixedSize: boolean;
}

export interface OutpaintPlan {
  top: number;
  bottom: number;
  left: number;
  right: number;
  maxWidth: number;
  maxHeight: number;
  fixedSize: boolean;
}

export interface AlignedOutpaintSize {
  submitWidth: number;
  submitHeight: number;
  scale: number;
  adjusted: boolean;
}

const MIN_PIXELS = 1_000_000;
const MAX_SIDE = 4096;
const STEP = 16;
// Floating scale factors land a hair above an exact multiple (4096.0000000001); such a side is
// that multiple, not the next one.
const EPSILON = 1e-6;

export function joinDirections(directions: OutpaintDirection[]): string {
  return OUTPAINT_DIRECTIONS.filter((d) => directions.includes(d)).join(',');
}

const validSide = (v: number) => Number.isFinite(v) && v > 0;

function ratioPlan(w: number, h: number, s: OutpaintSettings): OutpaintPlan {
  const p = Math.min(100, Math.max(10, s.expandRatio));
  const dx = Math.round((w * p) / 100);
  const dy = Math.round((h * p) / 100);
  const has = (d: OutpaintDirection) => s.directions.includes(d);
  const top = has('up') ? dy : 0;
  const bottom = has('down') ? dy : 0;
  const left = has('left') ? dx : 0;
  const right = has('right') ? dx : 0;
  return s.fixedSize
    ? { top, bottom, left, right, maxWidth: w, maxHeight: h, fixedSize: true }
    : { top, bottom, left, right, maxWidth: w + left + right, maxHeight: h + top + bottom, fixedSize: false };
}

function targetSizePlan(w: number, h: number, s: OutpaintSettings): OutpaintPlan {
  const dw = Math.max(0, s.targetWidth - w);
  const dh = Math.max(0, s.targetHeight - h);
  const has = (d: OutpaintDirection) => s.directions.includes(d);
  const horizontal = (has('left') ? 1 : 0) + (has('right') ? 1 : 0);
  const vertical = (has('up') ? 1 : 0) + (has('down') ? 1 : 0);
  const share = (total: number, count: number) => (count > 0 ? Math.round(total / count) : 0);
  const left = has('left') ? share(dw, horizontal) : 0;
  const right = has('right') ? share(dw, horizontal) : 0;
  const top = has('up') ? share(dh, vertical) : 0;
  const bottom = has('down') ? share(dh, vertical) : 0;
  return { top, bottom, left, right, maxWidth: w + left + right, maxHeight: h + top + bottom, fixedSize: s.fixedSize };
}

function presetPlan(w: number, h: number, s: OutpaintSettings): OutpaintPlan {
  const preset = EXPAND_PRESETS.find((p) => p.key === s.presetKey) ?? EXPAND_PRESETS[0];
  const [a, b] = preset.ratio;
  let top = 0;
  let bottom = 0;
  let left = 0;
  let right = 0;
  if (w / h < a / b) {
    const d = Math.round((h * a) / b) - w;
    left = Math.round(d / 2);
    right = d - left;
  } else if (w / h > a / b) {
    const d = Math.round((w * b) / a) - h;
    top = Math.round(d / 2);
    bottom = d - top;
  }
  return { top, bottom, left, right, maxWidth: w + left + right, maxHeight: h + top + bottom, fixedSize: s.fixedSize };
}

const PLANNERS: Record<OutpaintMode, (w: number, h: number, s: OutpaintSettings) => OutpaintPlan> = {
  ratio: ratioPlan,
  targetSize: targetSizePlan,
  preset: presetPlan,
};

/** Pixels added on each side and the resulting canvas for a picture of width × height. */
export function computeOutpaintPlan(width: number, height: number, settings: OutpaintSettings): OutpaintPlan {
  if (!validSide(width) || !validSide(height)) throw new Error('原图尺寸无效，无法计算 outpaint 像素参数');
  if (settings.mode !== 'preset' && !settings.directions.some((d) => OUTPAINT_DIRECTIONS.includes(d))) {
    throw new Error('请至少选择一个扩展方向');
  }
  return PLANNERS[settings.mode](width, height, settings);
}

/** x rounded up to a multiple of 16, where a value within EPSILON of a multiple counts as it. */
export function ceilToStep(x: number): number {
  const nearest = Math.round(x / STEP) * STEP;
  if (Math.abs(x - nearest) < EPSILON) return nearest;
  return Math.ceil(x / STEP) * STEP;
}

/** The canvas size submitted for a planned canvas of width × height. */
export function alignOutpaintSize(width: number, height: number): AlignedOutpaintSize {
  if (!validSide(width) || !validSide(height)) throw new Error('maxWidth/maxHeight 无效');
  const longSide = Math.max(width, height);
  let scale = 1;
  if (width * height < MIN_PIXELS) {
    scale = Math.min(Math.sqrt(MIN_PIXELS / (width * height)), MAX_SIDE / longSide);
  } else if (longSide > MAX_SIDE) {
    scale = MAX_SIDE / longSide;
  }
  const submitWidth = ceilToStep(width * scale);
  const submitHeight = ceilToStep(height * scale);
  const adjusted = scale !== 1 || submitWidth !== width || submitHeight !== height;
  return { submitWidth, submitHeight, scale, adjusted };
}
