// The mask canvas of the inpaint editor: its size following the view box, the tool and brush
// size, pointer painting, and the undo history of finished strokes.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { drawCursor, drawOutline, fillShape, fitRect, paintsStrokes, strokeAll, type InpaintTool, type Point } from './maskDrawing';

const DEFAULT_CANVAS = { width: 512, height: 512 };

export function useMaskPainting(natural: { width: number; height: number } | null, canPaint: boolean) {
  const wrapRef = useRef<HTMLDivElement>(null);
  const maskRef = useRef<HTMLCanvasElement>(null);
  const previewRef = useRef<HTMLCanvasElement>(null);
  const [canvasSize, setCanvasSize] = useState(DEFAULT_CANVAS);
  const [tool, setTool] = useState<InpaintTool>('box');
  const [brush, setBrush] = useState(30);
  const history = useRef<ImageData[]>([]);
  const [historyIndex, setHistoryIndexState] = useState(-1);
  const indexRef = useRef(-1);
  const setHistoryIndex = (i: number) => {
    indexRef.current = i;
    setHistoryIndexState(i);
  };
  const drawing = useRef<{ points: Point[]; base: ImageData | null } | null>(null);

  useLayoutEffect(() => {
    const el = wrapRef.current;
    if (!el) return;
    const measure = () => {
      const w = Math.round(el.clientWidth);
      const h = Math.round(el.clientHeight);
      if (w > 0 && h > 0) setCanvasSize((old) => (old.width === w && old.height === h ? old : { width: w, height: h }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  // A canvas of another size holds a mask of another geometry: the mask starts over.
  useEffect(() => {
    history.current = [];
    setHistoryIndex(-1);
  }, [canvasSize.width, canvasSize.height]);

  const fit = fitRect(natural?.width ?? 0, natural?.height ?? 0, canvasSize.width, canvasSize.height);
  const maskCtx = () => maskRef.current?.getContext('2d') ?? null;

  /** Empties the mask canvas, keeping the history. */
  const wipe = () => {
    const c = maskRef.current;
    c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
  };

  /** A new image: no mask and no history. */
  const restart = () => {
    history.current = [];
    setHistoryIndex(-1);
    wipe();
  };

  const pushSnapshot = useCallback(() => {
    const ctx = maskCtx();
    const c = maskRef.current;
    if (!ctx || !c) return;
    const snap = ctx.getImageData(0, 0, c.width, c.height);
    history.current = [...history.current.slice(0, indexRef.current + 1), snap];
    indexRef.current = history.current.length - 1;
    setHistoryIndex(indexRef.current);
  }, []);

  const clearPreview = () => {
    const p = previewRef.current;
    p?.getContext('2d')?.clearRect(0, 0, p.width, p.height);
  };

  const pointOf = (e: ReactPointerEvent): Point | null => {
    const c = maskRef.current;
    if (!c) return null;
    const r = c.getBoundingClientRect();
    const x = ((e.clientX - r.left) / (r.width || 1)) * c.width;
    const y = ((e.clientY - r.top) / (r.height || 1)) * c.height;
    if (x < fit.x || y < fit.y || x > fit.x + fit.w || y > fit.y + fit.h) return null;
    return [x, y];
  };

  const onDown = (e: ReactPointerEvent) => {
    if (!canPaint) return;
    const p = pointOf(e);
    const ctx = maskCtx();
    if (!p || !ctx || !maskRef.current) return;
    (e.target as Element).setPointerCapture?.(e.pointerId);
    const base = ctx.getImageData(0, 0, maskRef.current.width, maskRef.current.height);
    drawing.current = { points: [p], base };
    if (paintsStrokes(tool)) strokeAll(ctx, [p], tool === 'eraser', brush);
  };

  const onMove = (e: ReactPointerEvent) => {
    const p = pointOf(e);
    clearPreview();
    const pc = previewRef.current?.getContext('2d');
    if (pc && p && paintsStrokes(tool)) drawCursor(pc, p, brush);
    const d = drawing.current;
    if (!d || !p) return;
    d.points.push(p);
    const ctx = maskCtx();
    if (!ctx) return;
    if (paintsStrokes(tool)) {
      if (d.base) ctx.putImageData(d.base, 0, 0);
      strokeAll(ctx, d.points, tool === 'eraser', brush);
    } else if (pc) {
      drawOutline(pc, tool, d.points, p);
    }
  };

  const finish = () => {
    const d = drawing.current;
    if (!d) return;
    drawing.current = null;
    clearPreview();
    const ctx = maskCtx();
    if (!ctx) return;
    fillShape(ctx, tool, d.points);
    pushSnapshot();
  };

  const onLeave = () => {
    clearPreview();
    finish();
  };

  const undo = () => {
    const ctx = maskCtx();
    const c = maskRef.current;
    if (!ctx || !c || historyIndex < 0) return;
    const next = historyIndex - 1;
    if (next >= 0) ctx.putImageData(history.current[next], 0, 0);
    else ctx.clearRect(0, 0, c.width, c.height);
    setHistoryIndex(next);
  };

  const clearMask = () => {
    const ctx = maskCtx();
    const c = maskRef.current;
    if (!ctx || !c) return;
    ctx.clearRect(0, 0, c.width, c.height);
    pushSnapshot();
  };

  return {
    wrapRef,
    maskRef,
    previewRef,
    canvasSize,
    fit,
    tool,
    setTool,
    brush,
    setBrush,
    canUndo: historyIndex >= 0,
    pointer: { onPointerDown: onDown, onPointerMove: onMove, onPointerUp: finish, onPointerLeave: onLeave },
    undo,
    clearMask,
    wipe,
    restart,
  };
}

export type MaskPainting = ReturnType<typeof useMaskPainting>;
