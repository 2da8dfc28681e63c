import { afterEach, describe, expect, it, vi } from 'vitest';

// The web view's decoder: a 9000 × 6000 photo, or a file it cannot read.
const decoded = { current: null as null | { naturalWidth: number; naturalHeight: number } };
vi.mock('./canvasImage', () => ({
  loadCanvasImage: async () => {
    if (!decoded.current) throw new Error('图片加载失败');
    return decoded.current;
  },
}));
vi.mock('../tasks/referenceImage', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  // The service's limits applied to the upright copy, which is already inside them.
  normalizeReferenceImage: async () => ({ dataUrl: 'data:image/png;base64,AA', width: 4096, height: 2731, bytes: 900, originalWidth: 4096, originalHeight: 2731, originalBytes: 900, resized: false }),
}));

import { fileToPngDataUrl, normalizeReferenceImageWithExif } from './imageExif';

const ctx = { save() {}, restore() {}, drawImage() {}, translate() {}, rotate() {}, scale() {} };
vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(ctx as never);
vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,AA');
if (!URL.createObjectURL) Object.assign(URL, { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} });

afterEach(() => {
  decoded.current = null;
});

describe('local picture intake', () => {
  it('refuses a file that is no picture in Chinese, naming it', async () => {
    const file = new File(['not a picture'], 'notes.txt', { type: 'text/plain' });
    await expect(fileToPngDataUrl(file)).rejects.toThrow('「notes.txt」无法读取图片：文件不是图片或已损坏');
  });

  it('a resized reference reports the size of the file as picked, not of its scaled copy', async () => {
    decoded.current = { naturalWidth: 9000, naturalHeight: 6000 };
    const file = new File([new Uint8Array(5000)], 'big.jpg', { type: 'image/jpeg' });
    const r = await normalizeReferenceImageWithExif(file);
    expect(r).toMatchObject({ originalWidth: 9000, originalHeight: 6000, originalBytes: 5000, width: 4096, resized: true });
  });
});
