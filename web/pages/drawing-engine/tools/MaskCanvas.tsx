// The inpaint mask over the first reference: a transparent canvas of the image's natural size;
// brush discs in white or a box in translucent red. The mask is encoded when a stroke or box
// ends, not after every disc.
import { Button, Radio, Slider, Space, Typography } from 'antd';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { imageCanvas, loadCanvasImage } from '../../../services/files/canvasImage';
import { paintDisc, toCanvasPoint } from './maskPaint';

export { toCanvasPoint };

export type MaskMode = 'brush' | 'box';

/** The painted area as opaque white on opaque black (any painted opacity counts). */
export function binaryMaskDataUrl(source: HTMLCanvasElement, binarize: (rgba: Uint8ClampedArray) => boolean): string | null {
  const out = document.createElement('canvas');
  out.width = source.width;
  out.height = source.height;
  const ctx = out.getContext('2d');
  const src = source.getContext('2d');
  if (!ctx || !src) return null;
  const data = src.getImageData(0, 0, source.width, source.height);
  if (!binarize(data.data)) return null;
  ctx.putImageData(data, 0, 0);
  return out.toDataURL('image/png');
}

/** A stored mask drawn on a canvas of its own size; null when it cannot be loaded. */
export async function loadMaskCanvas(url: string): Promise<HTMLCanvasElement | null> {
  let img: HTMLImageElement;
  try {
    img = await loadCanvasImage(url);
  } catch {
    return null;
  }
  return imageCanvas(img);
}

export interface MaskCanvasProps {
  imageUrl: string;
  mode: MaskMode;
  onModeChange: (m: MaskMode) => void;
  brushSize: number;
  onBrushSize: (n: number) => void;
  /** The canvas as drawn (PNG data URL), or "" once cleared. */
  onMask: (dataUrl: string, canvas: HTMLCanvasElement | null) => void;
  /** A mask painted earlier (after a reload: its staged address), drawn onto a new canvas. */
  restoreFrom?: string;
  /** The canvas now holds the restored mask. */
  onRestored?: (canvas: HTMLCanvasElement) => void;
}

export function MaskCanvas({ imageUrl, mode, onModeChange, brushSize, onBrushSize, onMask, restoreFrom, onRestored }: MaskCanvasProps) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const img = useRef<HTMLImageElement | null>(null);
  const [size, setSize] = useState<{ w: number; h: number } | null>(null);
  const drawing = useRef(false);
  const start = useRef<{ x: number; y: number } | null>(null);
  const [box, setBox] = useState<{ x: number; y: number; w: number; h: number } | null>(null);

  useEffect(() => setSize(null), [imageUrl]);

  // Only a new canvas takes the earlier mask; later strokes change `restoreFrom` without redrawing.
  const restore = useRef({ from: restoreFrom, done: onRestored });
  restore.current = { from: restoreFrom, done: onRestored };
  useEffect(() => {
    const target = canvas.current;
    const from = restore.current.from;
    if (!size || !target || !from) return;
    let live = true;
    void loadMaskCanvas(from).then((stored) => {
      const ctx = target.getContext('2d');
      if (!live || !stored || !ctx) return;
      ctx.drawImage(stored, 0, 0, target.width, target.height);
      restore.current.done?.(target);
    });
    return () => {
      live = false;
    };
  }, [size]);

  const point = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    const c = canvas.current!;
    return toCanvasPoint(e.clientX, e.clientY, c.getBoundingClientRect(), c.width, c.height);
  };

  const disc = (x: number, y: number) => {
    const ctx = canvas.current?.getContext('2d');
    if (ctx) paintDisc(ctx, x, y, brushSize);
  };

  const finish = () => {
    if (canvas.current) onMask(canvas.current.toDataURL('image/png'), canvas.current);
  };

  const down = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drawing.current = true;
    const p = point(e);
    if (mode === 'brush') disc(p.x, p.y);
    else start.current = p;
  };
  const move = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    if (!drawing.current) return;
    const p = point(e);
    if (mode === 'brush') disc(p.x, p.y);
    else if (start.current) setBox({ x: Math.min(start.current.x, p.x), y: Math.min(start.current.y, p.y), w: Math.abs(p.x - start.current.x), h: Math.abs(p.y - start.current.y) });
  };
  const up = () => {
    if (!drawing.current) return;
    drawing.current = false;
    if (mode === 'box' && box) {
      const ctx = canvas.current?.getContext('2d');
      if (ctx) {
        ctx.fillStyle = 'rgba(255, 0, 0, 0.5)';
        ctx.fillRect(box.x, box.y, box.w, box.h);
      }
      setBox(null);
    }
    start.current = null;
    finish();
  };

  const clear = () => {
    const c = canvas.current;
    c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
    setBox(null);
    onMask('', c);
  };

  const shownScale = size && canvas.current ? canvas.current.getBoundingClientRect().width / size.w : 1;

  return (
    <div data-testid="mask-canvas">
      <Space style={{ marginBottom: 6 }} wrap>
        <Radio.Group size="small" value={mode} onChange={(e) => onModeChange(e.target.value)}>
          <Radio.Button value="brush">画笔</Radio.Button>
          <Radio.Button value="box">框选</Radio.Button>
        </Radio.Group>
        {mode === 'brush' && (
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
            笔刷
            <Slider style={{ width: 120 }} min={5} max={100} value={brushSize} onChange={onBrushSize} />
          </span>
        )}
        <Button size="small" onClick={clear}>
          清除
        </Button>
      </Space>
      <Typography.Paragraph type="secondary" style={{ margin: '0 0 6px', fontSize: 12 }}>
        {mode === 'brush' ? '在图片上涂抹白色标记需要重绘的区域' : '拖动鼠标框选需要重绘的区域'}
      </Typography.Paragraph>
      <div style={{ position: 'relative', display: 'inline-block', maxWidth: '100%' }}>
        <img
          ref={img}
          src={imageUrl}
          alt="蒙版底图"
          style={{ maxWidth: '100%', maxHeight: 420, display: 'block' }}
          onLoad={(e) => setSize({ w: e.currentTarget.naturalWidth, h: e.currentTarget.naturalHeight })}
        />
        {size && (
          <canvas
            ref={canvas}
            width={size.w}
            height={size.h}
            style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', cursor: 'crosshair', touchAction: 'none', opacity: 0.7 }}
            onPointerDown={down}
            onPointerMove={move}
            onPointerUp={up}
            onPointerLeave={up}
          />
        )}
        {box && (
          <div
            style={{
              position: 'absolute',
              left: box.x * shownScale,
              top: box.y * shownScale,
              width: box.w * shownScale,
              height: box.h * shownScale,
              border: '2px dashed #ff4d4f',
              background: 'rgba(255,0,0,0.2)',
              pointerEvents: 'none',
            }}
          />
        )}
      </div>
    </div>
  );
}
