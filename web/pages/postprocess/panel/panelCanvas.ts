// The overlays the panel draws over its picture: the crop selection with its handles, and the
// grid with its selected and hovered cells.
import { cellKey, cellLabel, type Rect } from '../cropMath';

export function drawOverlay(canvas: HTMLCanvasElement, sel: Rect | null) {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  if (!sel) return;
  ctx.fillStyle = 'rgba(0, 0, 0, 0.5)';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.clearRect(sel.x, sel.y, sel.w, sel.h);
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 2;
  ctx.strokeRect(sel.x, sel.y, sel.w, sel.h);
  ctx.save();
  ctx.setLineDash([4, 4]);
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.4)';
  ctx.beginPath();
  ctx.moveTo(sel.x + sel.w / 2, sel.y);
  ctx.lineTo(sel.x + sel.w / 2, sel.y + sel.h);
  ctx.moveTo(sel.x, sel.y + sel.h / 2);
  ctx.lineTo(sel.x + sel.w, sel.y + sel.h / 2);
  ctx.stroke();
  ctx.restore();
  ctx.fillStyle = '#fff';
  const xs = [sel.x, sel.x + sel.w / 2, sel.x + sel.w];
  const ys = [sel.y, sel.y + sel.h / 2, sel.y + sel.h];
  for (const hx of xs) for (const hy of ys) if (!(hx === xs[1] && hy === ys[1])) ctx.fillRect(hx - 4, hy - 4, 8, 8);
}

export function drawGrid(canvas: HTMLCanvasElement, cols: number, rows: number, selected: ReadonlySet<string>, hover: string | null) {
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const w = canvas.width / cols;
  const h = canvas.height / rows;
  ctx.font = '12px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (let r = 0; r < rows; r++)
    for (let c = 0; c < cols; c++) {
      const key = cellKey(c, r);
      const x = c * w;
      const y = r * h;
      if (selected.has(key)) {
        ctx.fillStyle = 'rgba(24, 144, 255, 0.35)';
        ctx.fillRect(x, y, w, h);
        ctx.strokeStyle = '#1890ff';
        ctx.lineWidth = 3;
      } else {
        if (hover === key) {
          ctx.fillStyle = 'rgba(255, 255, 255, 0.15)';
          ctx.fillRect(x, y, w, h);
        }
        ctx.strokeStyle = 'rgba(255, 255, 255, 0.6)';
        ctx.lineWidth = 1;
      }
      ctx.strokeRect(x, y, w, h);
      ctx.fillStyle = '#fff';
      ctx.fillText(cellLabel(c, r), x + w / 2, y + h / 2);
    }
}

/** A pointer position within the canvas box. */
export function canvasPoint(e: { clientX: number; clientY: number; currentTarget: Element }) {
  const box = e.currentTarget.getBoundingClientRect();
  return { x: e.clientX - box.left, y: e.clientY - box.top };
}
