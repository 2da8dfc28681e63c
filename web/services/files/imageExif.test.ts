import { describe, expect, it } from 'vitest';
import { applyOrientationTransform, jpegWithOrientation, orientationFromJpeg, scaledSize, swapsSides } from './imageExif';

// SOI, an APP0 segment of odd length, then the rest of a JPEG header.
const base = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x05, 0x4a, 0x46, 0x49, 0xff, 0xdb, 0x00, 0x03, 0x00, 0xff, 0xda, 0x00, 0x02]);

describe('EXIF orientation', () => {
  it.each([1, 3, 6, 8])('reads orientation %i through the segment list', (o) => {
    expect(orientationFromJpeg(jpegWithOrientation(base, o))).toBe(o);
  });

  it('finds APP1 after a segment of odd length and stops at the start of scan', () => {
    const app1 = jpegWithOrientation(new Uint8Array([0xff, 0xd8]), 6).subarray(2);
    const odd = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x05, 0x4a, 0x46, 0x49, ...app1]);
    expect(orientationFromJpeg(odd)).toBe(6);
    const afterScan = new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0x00, 0x02, ...app1]);
    expect(orientationFromJpeg(afterScan)).toBe(1);
    expect(orientationFromJpeg(new Uint8Array([0x89, 0x50]))).toBe(1);
  });

  it('turns orientation 6 by a quarter to the right on a canvas with swapped sides', () => {
    const calls: string[] = [];
    const ctx = {
      translate: (x: number, y: number) => calls.push(`translate ${x} ${y}`),
      rotate: (r: number) => calls.push(`rotate ${Math.round((r * 180) / Math.PI)}`),
      scale: (x: number, y: number) => calls.push(`scale ${x} ${y}`),
    } as unknown as CanvasRenderingContext2D;
    applyOrientationTransform(ctx, 6, 4000, 3000);
    expect(calls).toEqual(['translate 3000 0', 'rotate 90']);
    expect(swapsSides(6)).toBe(true);
    expect(swapsSides(3)).toBe(false);
  });

  it('fits the longer side into the limit', () => {
    expect(scaledSize(6000, 3000, 2048)).toEqual({ width: 2048, height: 1024 });
    expect(scaledSize(3000, 6000, 2048)).toEqual({ width: 1024, height: 2048 });
    expect(scaledSize(100, 50, 0)).toEqual({ width: 100, height: 50 });
  });
});
