// The panel's crop tab: a selection drawn, resized by its edges and moved with the middle
// button, held to the chosen ratio, and saved as the cut of the natural pixels.
import { Button, Space, Typography } from 'antd';
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { loadCanvasImage } from '../../../services/files/canvasImage';
import { CROP_RATIOS, MIN_CROP, clampRect, edgeAt, fitSelection, inside, rectFrom, resizeEdge, toNatural, type Edge, type Rect } from '../cropMath';
import { cutRegion } from '../imageCut';
import { PictureCanvas } from './PictureCanvas';
import { canvasPoint, drawOverlay } from './panelCanvas';
import { displayOf, useDisplayWidth, type NaturalSize, type PanelWork } from './usePanelImage';

type Drag = { kind: 'new'; ax: number; ay: number } | { kind: 'edge'; edge: Edge } | { kind: 'move'; dx: number; dy: number };

export function CropTab({ current, natural, work }: { current: string; natural: NaturalSize | null; work: PanelWork }) {
  const [ratio, setRatio] = useState<number | null>(null);
  const [sel, setSel] = useState<Rect | null>(null);
  const [cursor, setCursor] = useState('crosshair');
  const drag = useRef<Drag | null>(null);
  const cropCanvas = useRef<HTMLCanvasElement | null>(null);
  const crop = useDisplayWidth();
  const cropDisplay = displayOf(natural, crop.width);
  const { busy } = work;

  useEffect(() => setSel(null), [current]);
  useEffect(() => {
    if (cropCanvas.current) drawOverlay(cropCanvas.current, sel);
  }, [sel, cropDisplay?.w, cropDisplay?.h]);

  const saveCrop = () =>
    work.run(async () => {
      if (!sel || !cropDisplay || !natural) return;
      const img = await loadCanvasImage(current);
      const rect = toNatural(sel, cropDisplay, natural);
      await work.save([{ base: `裁切_${Date.now()}`, bytes: await cutRegion(img, rect) }]);
    }, '裁切失败');

  const onCropDown = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = canvasPoint(e);
    if (e.button === 1) {
      if (sel && inside(sel, p.x, p.y)) {
        e.preventDefault();
        drag.current = { kind: 'move', dx: p.x - sel.x, dy: p.y - sel.y };
        setCursor('grabbing');
      }
      return;
    }
    if (e.button !== 0) return;
    const edge = sel ? edgeAt(sel, p.x, p.y) : null;
    if (sel && edge) drag.current = { kind: 'edge', edge };
    else if (!sel || inside(sel, p.x, p.y)) {
      drag.current = { kind: 'new', ax: p.x, ay: p.y };
      setSel({ x: p.x, y: p.y, w: 0, h: 0 });
    }
  };

  const onCropMove = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    if (!cropDisplay) return;
    const p = canvasPoint(e);
    const d = drag.current;
    if (!d) {
      const edge = sel ? edgeAt(sel, p.x, p.y) : null;
      setCursor(edge === 'top' || edge === 'bottom' ? 'ns-resize' : edge ? 'ew-resize' : 'crosshair');
      return;
    }
    setSel((old) => {
      if (d.kind === 'move') return old ? clampRect({ ...old, x: p.x - d.dx, y: p.y - d.dy }, cropDisplay.w, cropDisplay.h) : old;
      const raw = d.kind === 'new' ? rectFrom(d.ax, d.ay, p.x, p.y) : old ? resizeEdge(old, d.edge, p.x, p.y) : null;
      return raw ? fitSelection(raw, ratio, cropDisplay.w, cropDisplay.h) : old;
    });
  };

  const endDrag = () => {
    drag.current = null;
    setCursor('crosshair');
  };

  return (
    <div>
      <Space wrap style={{ marginBottom: 8 }}>
        <span>比例：</span>
        {CROP_RATIOS.map((r) => (
          <Button
            key={r.label}
            size="small"
            type={ratio === r.ratio ? 'primary' : 'default'}
            onClick={() => {
              setRatio(r.ratio);
              if (sel && cropDisplay) setSel(fitSelection(sel, r.ratio, cropDisplay.w, cropDisplay.h));
            }}
          >
            {r.label}
          </Button>
        ))}
      </Space>
      <PictureCanvas
        boxRef={crop.ref}
        src={current}
        alt="裁切预览"
        display={cropDisplay}
        canvasRef={cropCanvas}
        cursor={cursor}
        data-testid="crop-canvas"
        onMouseDown={onCropDown}
        onMouseMove={onCropMove}
        onMouseUp={endDrag}
        onMouseLeave={endDrag}
        onAuxClick={(e) => e.preventDefault()}
      />
      <Space wrap style={{ marginTop: 8 }}>
        <Button onClick={() => setSel(null)}>重置</Button>
        <Button type="primary" disabled={!sel || busy || sel.w < MIN_CROP || sel.h < MIN_CROP} onClick={() => void saveCrop()}>
          {busy ? '裁切中...' : '裁切并保存'}
        </Button>
        {sel && <Typography.Text type="secondary" style={{ whiteSpace: 'nowrap' }}>选择区域: {Math.round(sel.w)}×{Math.round(sel.h)}</Typography.Text>}
      </Space>
    </div>
  );
}
