import { describe, expect, it } from 'vitest';
import { resolveTransformSize } from './transformSize';

describe('resolveTransformSize', () => {
  it.each([
    ['no reference, no resolution', null, 'auto', undefined, 672, 1024, 'auto(790:1200)'],
    ['no reference, lower-case 1k', null, 'auto', '1k', 672, 1024, 'auto(790:1200)'],
    ['zero-sized reference', { width: 0, height: 0 }, 'auto', '1k', 672, 1024, 'auto(790:1200)'],
    ['no reference at 2K', null, 'auto', '2K', 1352, 2048, 'auto(790:1200)'],
    ['wide strip raises the short side', { width: 790, height: 100 }, 'auto', '1k', 1024, 256, 'auto(790:100)'],
    ['landscape reference at 4k', { width: 1600, height: 900 }, 'auto', '4k', 4096, 2304, 'auto(1600:900)'],
    ['named ratio at lower-case 2k', null, '16:9', '2k', 3840, 2160, '16:9'],
    ['unknown ratio falls back to square', null, '7:3', '1K', 1024, 1024, '7:3'],
    ['portrait ratio ignores the reference', { width: 790, height: 100 }, '3:4', undefined, 768, 1024, '3:4'],
    ['unknown resolution counts as 1K', null, '4:5', '8K', 1024, 1280, '4:5'],
  ])('%s', (_label, reference, ratio, resolution, width, height, effectiveRatio) => {
    expect(resolveTransformSize(reference, ratio, resolution)).toEqual({ width, height, effectiveRatio });
  });
});
