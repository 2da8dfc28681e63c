// The canvas steps of an inpaint blend: a picture's pixels drawn at a given size, and pixels
// written back as a PNG at a given size (high-quality smoothing both ways).

function canvasOf(w: number, h: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Canvas 2D 不可用');
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  return { canvas, ctx };
}

/** The picture's RGBA pixels, drawn at w × h. */
export async function pixelsAt(bytes: Uint8Array, w: number, h: number): Promise<Uint8ClampedArray> {
  const bm = await createImageBitmap(new Blob([bytes as BlobPart]));
  const { ctx } = canvasOf(w, h);
  ctx.drawImage(bm, 0, 0, w, h);
  bm.close?.();
  return ctx.getImageData(0, 0, w, h).data;
}

/** Pixels of a w × h picture as a PNG of outW × outH. */
export async function pngAt(data: Uint8ClampedArray, w: number, h: number, outW: number, outH: number): Promise<Uint8Array> {
  const src = canvasOf(w, h);
  src.ctx.putImageData(new ImageData(new Uint8ClampedArray(data), w, h), 0, 0);
  let out = src.canvas;
  if (outW !== w || outH !== h) {
    const back = canvasOf(outW, outH);
    back.ctx.drawImage(src.canvas, 0, 0, outW, outH);
    out = back.canvas;
  }
  const blob = await new Promise<Blob | null>((resolve) => out.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('Canvas 无法导出 PNG');
  return new Uint8Array(await blob.arrayBuffer());
}
