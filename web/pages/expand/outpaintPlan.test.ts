import { describe, expect, it } from 'vitest';
import {
  alignOutpaintSize,
  computeOutpaintPlan,
  joinDirections,
  type OutpaintSettings,
} from './outpaintPlan';

const settings = (over: Partial<OutpaintSettings>): OutpaintSettings => ({
  mode: 'ratio',
  directions: ['right'],
  expandRatio: 25,
  targetWidth: 1280,
  targetHeight: 1024,
  presetKey: 'taobao_main_3to4',
  fixedSize: false,
  ...over,
});

describe('computeOutpaintPlan', () => {
  it('25 % right and down on 1000×800 grows the canvas to 1250×1000, submitted as 1264×1008', () => {
    const plan = computeOutpaintPlan(1000, 800, settings({ directions: ['down', 'right'] }));
    expect(plan).toEqual({ top: 0, bottom: 200, left: 0, right: 250, maxWidth: 1250, maxHeight: 1000, fixedSize: false });
    expect(alignOutpaintSize(plan.maxWidth, plan.maxHeight)).toMatchObject({ submitWidth: 1264, submitHeight: 1008, scale: 1, adjusted: true });
  });

  it.each([
    ['ratio is clamped to 100 %', settings({ directions: ['up', 'left'], expandRatio: 250 }), { top: 800, left: 1000, maxWidth: 2000, maxHeight: 1600 }],
    ['ratio is clamped to 10 %', settings({ expandRatio: 1 }), { right: 100, maxWidth: 1100, maxHeight: 800 }],
    ['fixed size keeps the canvas but still sends the amounts', settings({ fixedSize: true }), { right: 250, maxWidth: 1000, maxHeight: 800, fixedSize: true }],
  ])('%s', (_name, s, expected) => {
    expect(computeOutpaintPlan(1000, 800, s)).toMatchObject(expected);
  });

  it('target size grows only the chosen directions and splits between two of one axis', () => {
    expect(computeOutpaintPlan(1000, 1000, settings({ mode: 'targetSize' }))).toEqual({
      top: 0, bottom: 0, left: 0, right: 280, maxWidth: 1280, maxHeight: 1000, fixedSize: false,
    });
    expect(computeOutpaintPlan(1000, 1000, settings({ mode: 'targetSize', directions: ['left', 'right', 'up'], targetWidth: 900 }))).toMatchObject({
      left: 0, right: 0, top: 24, maxWidth: 1000, maxHeight: 1024,
    });
    expect(computeOutpaintPlan(1000, 1000, settings({ mode: 'targetSize', directions: ['left', 'right'], targetWidth: 1301 }))).toMatchObject({
      left: 151, right: 151,
    });
  });

  it.each([
    ['3:4 on a square adds height, top gets the rounded half', 1000, 1000, 'taobao_main_3to4', { top: 167, bottom: 166, left: 0, right: 0, maxWidth: 1000, maxHeight: 1333 }],
    ['16:9 on a square adds width', 1000, 1000, 'banner_16to9', { top: 0, bottom: 0, left: 389, right: 389, maxWidth: 1778, maxHeight: 1000 }],
    ['an equal ratio adds nothing', 900, 1200, 'square_3to4', { top: 0, bottom: 0, left: 0, right: 0, maxWidth: 900, maxHeight: 1200 }],
  ])('preset: %s', (_name, w, h, presetKey, expected) => {
    expect(computeOutpaintPlan(w, h, settings({ mode: 'preset', presetKey, directions: [] }))).toMatchObject(expected);
  });

  it('refuses a missing size or an empty direction set with the seller-facing text', () => {
    expect(() => computeOutpaintPlan(0, 800, settings({}))).toThrow('原图尺寸无效，无法计算 outpaint 像素参数');
    expect(() => computeOutpaintPlan(Number.NaN, 800, settings({}))).toThrow('原图尺寸无效');
    expect(() => computeOutpaintPlan(1000, 800, settings({ directions: [] }))).toThrow('请至少选择一个扩展方向');
    expect(() => computeOutpaintPlan(1000, 800, settings({ mode: 'targetSize', directions: [] }))).toThrow('请至少选择一个扩展方向');
  });
});

describe('alignOutpaintSize', () => {
  it.each([
    ['a small square is scaled up to a megapixel', 600, 600, 1008, 1008, true],
    ['a wide canvas is scaled to a 4096 long side', 5000, 1000, 4096, 832, true],
    ['a side a hair above a multiple of 16 stays that multiple', 60, 15, 2000, 512, true],
    ['an aligned megapixel canvas is left alone', 1024, 1024, 1024, 1024, false],
    ['a tiny long strip is capped by the long side', 8000, 100, 4096, 64, true],
  ])('%s', (_name, w, h, sw, sh, adjusted) => {
    expect(alignOutpaintSize(w, h)).toMatchObject({ submitWidth: sw, submitHeight: sh, adjusted });
  });

  it('keeps the long side within 4096 and both sides multiples of 16 over a sweep of sizes', () => {
    for (let w = 7; w <= 9000; w += 37) {
      for (let h = 5; h <= 9000; h += 53) {
        const { submitWidth, submitHeight } = alignOutpaintSize(w, h);
        if (Math.max(submitWidth, submitHeight) > 4096 || submitWidth % 16 !== 0 || submitHeight % 16 !== 0) {
          throw new Error(`${w}×${h} → ${submitWidth}×${submitHeight}`);
        }
      }
    }
  });

  it('refuses a non-positive canvas', () => {
    expect(() => alignOutpaintSize(0, 100)).toThrow('maxWidth/maxHeight 无效');
    expect(() => alignOutpaintSize(100, -1)).toThrow('maxWidth/maxHeight 无效');
  });
});

describe('joinDirections', () => {
  it('joins in the fixed order up, down, left, right whatever order they were chosen in', () => {
    expect(joinDirections(['right', 'up', 'left', 'down'])).toBe('up,down,left,right');
    expect(joinDirections(['right', 'down', 'right'])).toBe('down,right');
  });
});
