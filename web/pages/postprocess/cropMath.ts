// Selection and grid geometry of the post-processing panel, in display pixels unless named.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const CROP_RATIOS: readonly { label: string; ratio: number | null }[] = Object.freeze([
  { label: '自由', ratio: null },
  { label: '1:1', ratio: 1 },
  { label: '3:2', ratio: 1.5 },
  { label: '2:3', ratio: 0.667 },
  { label: '16:9', ratio: 16 / 9 },
  { label: '4:3', ratio: 4 / 3 },
  { label: '9:16', ratio: 9 / 16 },
]);

/** Label reads rows × columns. */
export const GRID_PRESETS: readonly { label: string; cols: number; rows: number }[] = Object.freeze([
  { label: '2×2', cols: 2, rows: 2 },
  { label: '2×3', cols: 3, rows: 2 },
  { label: '3×3', cols: 3, rows: 3 },
  { label: '3×4', cols: 4, rows: 3 },
  { label: '4×4', cols: 4, rows: 4 },
  { label: '4×5', cols: 5, rows: 4 },
  { label: '5×5', cols: 5, rows: 5 },
  { label: '5×6', cols: 6, rows: 5 },
  { label: '6×6', cols: 6, rows: 6 },
]);

export const EDGE_GRAB = 8;
export const MIN_CROP = 10;

/** A rectangle from two corners, in any drag direction. */
export function rectFrom(ax: number, ay: number, bx: number, by: number): Rect {
  return { x: Math.min(ax, bx), y: Math.min(ay, by), w: Math.abs(bx - ax), h: Math.abs(by - ay) };
}

/** Shrinks to the ratio around the centre, then holds the rectangle inside the image. */
export function fitSelection(r: Rect, ratio: number | null, imgW: number, imgH: number): Rect {
  let { x, y, w, h } = r;
  if (ratio && w > 0 && h > 0) {
    const cx = x + w / 2;
    const cy = y + h / 2;
    if (w / h > ratio) w = h * ratio;
    else h = w / ratio;
    x = cx - w / 2;
    y = cy - h / 2;
  }
  return clampRect({ x, y, w, h }, imgW, imgH);
}

/** Keeps the size where it fits and moves the rectangle inside the image. */
export function clampRect(r: Rect, imgW: number, imgH: number): Rect {
  const w = Math.min(r.w, imgW);
  const h = Math.min(r.h, imgH);
  const x = Math.min(Math.max(0, r.x), imgW - w);
  const y = Math.min(Math.max(0, r.y), imgH - h);
  return { x, y, w, h };
}

export type Edge = 'left' | 'right' | 'top' | 'bottom';

/** The edge within grab distance of a point, if any. */
export function edgeAt(r: Rect, px: number, py: number): Edge | null {
  const inY = py >= r.y - EDGE_GRAB && py <= r.y + r.h + EDGE_GRAB;
  const inX = px >= r.x - EDGE_GRAB && px <= r.x + r.w + EDGE_GRAB;
  if (inY && Math.abs(px - r.x) <= EDGE_GRAB) return 'left';
  if (inY && Math.abs(px - (r.x + r.w)) <= EDGE_GRAB) return 'right';
  if (inX && Math.abs(py - r.y) <= EDGE_GRAB) return 'top';
  if (inX && Math.abs(py - (r.y + r.h)) <= EDGE_GRAB) return 'bottom';
  return null;
}

export function resizeEdge(r: Rect, edge: Edge, px: number, py: number): Rect {
  const right = r.x + r.w;
  const bottom = r.y + r.h;
  if (edge === 'left') return rectFrom(px, r.y, right, bottom);
  if (edge === 'right') return rectFrom(r.x, r.y, px, bottom);
  if (edge === 'top') return rectFrom(r.x, py, right, bottom);
  return rectFrom(r.x, r.y, right, py);
}

export const inside = (r: Rect, px: number, py: number) => px >= r.x && px <= r.x + r.w && py >= r.y && py <= r.y + r.h;

/** Display selection → natural pixels of the image. */
export function toNatural(r: Rect, display: { w: number; h: number }, natural: { w: number; h: number }): Rect {
  const sx = natural.w / display.w;
  const sy = natural.h / display.h;
  return { x: Math.round(r.x * sx), y: Math.round(r.y * sy), w: Math.round(r.w * sx), h: Math.round(r.h * sy) };
}

export interface GridCell {
  key: string;
  col: number;
  row: number;
  rect: Rect;
}

export const cellKey = (col: number, row: number) => `${col}-${row}`;
export const cellLabel = (col: number, row: number) => `${col + 1}-${row + 1}`;

/** The natural-pixel rectangle of each cell, row by row; `only` limits the cells. */
export function gridCells(natW: number, natH: number, cols: number, rows: number, only?: ReadonlySet<string>): GridCell[] {
  const w = natW / cols;
  const h = natH / rows;
  const out: GridCell[] = [];
  for (let row = 0; row < rows; row++)
    for (let col = 0; col < cols; col++) {
      const key = cellKey(col, row);
      if (only && !only.has(key)) continue;
      out.push({ key, col, row, rect: { x: Math.round(col * w), y: Math.round(row * h), w: Math.round(w), h: Math.round(h) } });
    }
  return out;
}

export const gridFileBase = (col: number, row: number, ms: number) => `宫格_${cellLabel(col, row)}_${ms}`;
