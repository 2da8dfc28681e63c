// Drawing the inpaint mask in canvas pixels: the image's place in the canvas, brush and eraser
// strokes, the dashed outline of a box or lasso while it is drawn, and the filled shape after.

export type InpaintTool = 'box' | 'lasso' | 'brush' | 'eraser';
export type Point = [number, number];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The mask's colour: half-transparent red over the image. */
export const MASK_RED = 'rgba(255, 0, 0, 0.5)';

export const paintsStrokes = (tool: InpaintTool) => tool === 'brush' || tool === 'eraser';

/** The image fitted into the canvas keeping its ratio, centred. */
export function fitRect(natW: number, natH: number, cw: number, ch: number): Rect {
  if (!natW || !natH) return { x: 0, y: 0, w: cw, h: ch };
  const s = Math.min(cw / natW, ch / natH);
  const w = natW * s;
  const h = natH * s;
  return { x: (cw - w) / 2, y: (ch - h) / 2, w, h };
}

/** A fresh canvas and its 2D context; `what` is the failure the seller reads without one. */
export function canvasOf(w: number, h: number, what: string): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(what);
  return { canvas, ctx };
}

/** One brush or eraser stroke through the points; a single point is a disc. */
export function strokeAll(ctx: CanvasRenderingContext2D, points: Point[], erase: boolean, brush: number): void {
  ctx.save();
  ctx.globalCompositeOperation = erase ? 'destination-out' : 'source-over';
  ctx.strokeStyle = erase ? 'rgba(0,0,0,1)' : MASK_RED;
  ctx.fillStyle = ctx.strokeStyle;
  ctx.lineWidth = brush;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  ctx.beginPath();
  ctx.moveTo(points[0][0], points[0][1]);
  if (points.length === 1) {
    ctx.arc(points[0][0], points[0][1], brush / 2, 0, Math.PI * 2);
    ctx.fill();
  } else {
    for (const [x, y] of points.slice(1)) ctx.lineTo(x, y);
    ctx.stroke();
  }
  ctx.restore();
}

/** The brush's circle at the pointer. */
export function drawCursor(pc: CanvasRenderingContext2D, p: Point, brush: number): void {
  pc.save();
  pc.strokeStyle = '#fff';
  pc.lineWidth = 1;
  pc.beginPath();
  pc.arc(p[0], p[1], brush / 2, 0, Math.PI * 2);
  pc.stroke();
  pc.restore();
}

/** The dashed outline of the box or lasso being drawn, up to the pointer. */
export function drawOutline(pc: CanvasRenderingContext2D, tool: InpaintTool, points: Point[], p: Point): void {
  pc.save();
  pc.setLineDash([6, 4]);
  pc.strokeStyle = '#ff4d4f';
  pc.lineWidth = 2;
  pc.beginPath();
  if (tool === 'box') {
    const [x0, y0] = points[0];
    pc.rect(x0, y0, p[0] - x0, p[1] - y0);
  } else {
    pc.moveTo(points[0][0], points[0][1]);
    for (const [x, y] of points.slice(1)) pc.lineTo(x, y);
  }
  pc.stroke();
  pc.restore();
}

/** The finished box (larger than 2 px each way) or lasso (three points or more), filled. */
export function fillShape(ctx: CanvasRenderingContext2D, tool: InpaintTool, points: Point[]): void {
  if (tool === 'box') {
    const [x0, y0] = points[0];
    const [x1, y1] = points[points.length - 1];
    const w = Math.abs(x1 - x0);
    const h = Math.abs(y1 - y0);
    if (w > 2 && h > 2) {
      ctx.fillStyle = MASK_RED;
      ctx.fillRect(Math.min(x0, x1), Math.min(y0, y1), w, h);
    }
  } else if (tool === 'lasso' && points.length > 2) {
    ctx.fillStyle = MASK_RED;
    ctx.beginPath();
    ctx.moveTo(points[0][0], points[0][1]);
    for (const [x, y] of points.slice(1)) ctx.lineTo(x, y);
    ctx.closePath();
    ctx.fill();
  }
}
