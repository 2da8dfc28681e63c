import { describe, expect, it, vi } from 'vitest';

const codec = vi.hoisted(() => ({ size: { width: 0, height: 0 }, bytesAt: ((_w: number, _h: number) => 0) as (w: number, h: number) => number, drawn: [] as number[][] }));
vi.mock('../files/canvasCodec', () => ({
  NoCanvasError: class extends Error {},
  decodeBlob: async () => ({ ...codec.size, source: {}, release: () => {} }),
  drawAsPng: async (_img: unknown, w: number, h: number) => {
    codec.drawn.push([w, h]);
    return new Blob([new Uint8Array(codec.bytesAt(w, h))], { type: 'image/png' });
  },
  blobToDataUrl: async () => 'data:image/png;base64,AA==',
}));

import { ImageConstraintError, describeNormalizationFailure, describeNormalizationResult, normalizeReferenceImage } from './referenceImage';

const input = (type = 'image/png', bytes = 100) => new File([new Uint8Array(bytes)], 'a.png', { type });

describe('reference image normalisation', () => {
  it('starts a 5000 × 3000 image at 4096 × 2458', async () => {
    codec.size = { width: 5000, height: 3000 };
    codec.bytesAt = () => 1000;
    codec.drawn = [];
    const r = await normalizeReferenceImage(input());
    expect([r.width, r.height, r.resized]).toEqual([4096, 2458, true]);
  });

  it('tries 2560 and 2048 for a 3000 × 2000 image before giving up', async () => {
    codec.size = { width: 3000, height: 2000 };
    codec.bytesAt = () => 11 * 1024 * 1024;
    codec.drawn = [];
    const e = await normalizeReferenceImage(input()).catch((x) => x);
    expect(e).toBeInstanceOf(ImageConstraintError);
    expect(e.reason).toBe('too-large');
    expect(codec.drawn).toEqual([[3000, 2000], [2560, 1707], [2048, 1366]]);
    expect(describeNormalizationFailure(e, 'a.png')).toBe('「a.png」分辨率过高或内容过于复杂，已自动尝试降到最小档（2048 像素）仍大于 10MB，无法继续处理');
  });

  it('accepts the first rung that fits under 95 % of 10 MiB', async () => {
    codec.size = { width: 3000, height: 2000 };
    codec.bytesAt = (w) => (w > 2600 ? 9961473 : 9961472);
    codec.drawn = [];
    const r = await normalizeReferenceImage(input());
    expect([r.width, r.bytes]).toEqual([2560, 9961472]);
  });

  it('refuses other files and texts', async () => {
    await expect(normalizeReferenceImage(input('application/pdf'))).rejects.toMatchObject({ reason: 'not-image' });
    await expect(normalizeReferenceImage('https://x/y.png')).rejects.toMatchObject({ reason: 'read-failed' });
    codec.size = { width: 10, height: 10 };
    await expect(normalizeReferenceImage(input(''))).resolves.toMatchObject({ width: 10 });
  });

  it('describes a resize', () => {
    expect(describeNormalizationResult({ name: 'b.jpg', width: 5000, height: 3000, bytes: 3 * 1048576 }, { width: 4096, height: 2458, bytes: 1048576 })).toBe(
      '「b.jpg」原始 5000×3000、3.0MB，已自动等比处理为 4096×2458、1.0MB',
    );
  });
});
