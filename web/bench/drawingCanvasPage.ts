// Page side of the drawing canvas bench: the mask brush and the grid export on real canvases.
import { paintDisc } from '../pages/drawing-engine/tools/maskPaint';
import { gridCells } from '../pages/postprocess/cropMath';
import { cutRegion } from '../pages/postprocess/imageCut';

function canvasOf(w: number, h: number) {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return { c, ctx: c.getContext('2d')! };
}

/** A 300-disc stroke on a 4096² mask; with `encode` the pointer-up PNG encode is included. */
export function stroke(encode: boolean): number {
  const { c, ctx } = canvasOf(4096, 4096);
  const t0 = performance.now();
  for (let i = 0; i < 300; i++) paintDisc(ctx, 200 + i * 12, 2048 + Math.sin(i / 20) * 600, 30);
  if (encode) c.toDataURL('image/png');
  else ctx.getImageData(0, 0, 1, 1);
  return performance.now() - t0;
}

function photoLike(w: number, h: number): HTMLCanvasElement {
  const { c, ctx } = canvasOf(w, h);
  const g = ctx.createLinearGradient(0, 0, w, h);
  g.addColorStop(0, '#d9c7a3');
  g.addColorStop(1, '#3a5f7d');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, w, h);
  for (let i = 0; i < 400; i++) {
    ctx.fillStyle = `hsla(${(i * 37) % 360}, 60%, 50%, 0.35)`;
    ctx.beginPath();
    ctx.arc((i * 97) % w, (i * 53) % h, 20 + (i % 90), 0, Math.PI * 2);
    ctx.fill();
  }
  return c;
}

/** 6×6 grid export of a 6000×4000 picture, or one full-size encode of it. */
export async function grid(whole: boolean): Promise<number> {
  const src = photoLike(6000, 4000) as unknown as HTMLImageElement;
  Object.defineProperty(src, 'naturalWidth', { value: 6000 });
  Object.defineProperty(src, 'naturalHeight', { value: 4000 });
  const t0 = performance.now();
  if (whole) await cutRegion(src, { x: 0, y: 0, w: 6000, h: 4000 });
  else for (const cell of gridCells(6000, 4000, 6, 6)) await cutRegion(src, cell.rect);
  return performance.now() - t0;
}
