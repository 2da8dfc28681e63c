// Painting on the inpaint mask, in canvas pixels.

/** A pointer position on the shown image in canvas pixels. */
export function toCanvasPoint(clientX: number, clientY: number, box: { left: number; top: number; width: number; height: number }, canvasW: number, canvasH: number) {
  return { x: ((clientX - box.left) * canvasW) / (box.width || 1), y: ((clientY - box.top) * canvasH) / (box.height || 1) };
}

/** One brush disc: opaque white, the brush size as radius. */
export function paintDisc(ctx: CanvasRenderingContext2D, x: number, y: number, radius: number): void {
  ctx.fillStyle = 'rgba(255, 255, 255, 1)';
  ctx.beginPath();
  ctx.arc(x, y, radius, 0, Math.PI * 2);
  ctx.fill();
}
