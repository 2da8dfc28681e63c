// Canvas work of the panel: filtered full-size copies and cut-out regions, as PNG bytes.

import type { Rect } from './cropMath';

async function canvasPng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) => {
    try {
      canvas.toBlob((b) => resolve(b), 'image/png');
    } catch {
      resolve(null);
    }
  });
  if (!blob) throw new Error('生成图片失败');
  return new Uint8Array(await blob.arrayBuffer());
}

function canvasOf(w: number, h: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Canvas不可用');
  return { canvas, ctx };
}

export const adjustFilter = (b: number, c: number, s: number) => `brightness(${b}%) contrast(${c}%) saturate(${s}%)`;

/** The whole image at natural size with the filter baked in. */
export async function filteredCopy(img: HTMLImageElement, filter: string): Promise<Uint8Array> {
  const { canvas, ctx } = canvasOf(img.naturalWidth, img.naturalHeight);
  ctx.filter = filter;
  ctx.drawImage(img, 0, 0);
  return canvasPng(canvas);
}

/** One region in natural pixels. */
export async function cutRegion(img: HTMLImageElement, r: Rect): Promise<Uint8Array> {
  const { canvas, ctx } = canvasOf(Math.max(1, r.w), Math.max(1, r.h));
  ctx.drawImage(img, r.x, r.y, r.w, r.h, 0, 0, r.w, r.h);
  return canvasPng(canvas);
}
