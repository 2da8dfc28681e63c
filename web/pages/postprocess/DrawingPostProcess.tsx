// The post-processing panel under the drawing pages' results: adjust, crop and cut a grid
// locally, then write the outputs into the shop's works or materials.

import { Button, Input, Modal, Select, Slider, Space, Tabs, Typography } from 'antd';
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { toast } from '../generation/toast';
import {
  CROP_RATIOS,
  GRID_PRESETS,
  MIN_CROP,
  cellKey,
  cellLabel,
  clampRect,
  edgeAt,
  fitSelection,
  inside,
  rectFrom,
  resizeEdge,
  toNatural,
  type Edge,
  type Rect,
} from './cropMath';
import { adjustFilter, cutRegion, filteredCopy } from './imageCut';
import { loadCanvasImage, loadImageSize } from '../../services/files/canvasImage';
import { DEFAULT_WORK_CATEGORY, WORK_CATEGORIES, gridOutputs, savePanelOutputs, type PanelOutput } from './panelSave';

export interface DrawingPostProcessProps {
  imageUrl?: string;
  onImageChange?: (url: string) => void;
  projectRootPath?: string | null;
  saveType?: string;
}

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || fallback;

/** The works-category confirmation as a promise: the chosen category, or null when cancelled. */
function useCategoryConfirm() {
  const [ask, setAsk] = useState<{ count: number; resolve: (v: string | null) => void } | null>(null);
  const [category, setCategory] = useState<string>(DEFAULT_WORK_CATEGORY);
  const confirm = useCallback(
    (count: number) =>
      new Promise<string | null>((resolve) => {
        setCategory(DEFAULT_WORK_CATEGORY);
        setAsk({ count, resolve });
      }),
    [],
  );
  const close = (value: string | null) => {
    ask?.resolve(value);
    setAsk(null);
  };
  const dialog = (
    <Modal
      open={ask !== null}
      title={ask && ask.count > 1 ? `保存 ${ask.count} 张到作品库` : '保存到作品库'}
      okText="确定"
      cancelText="取消"
      onOk={() => close(category)}
      onCancel={() => close(null)}
    >
      <Space direction="vertical" style={{ width: '100%' }}>
        <span>选择作品分类：</span>
        <Select
          aria-label="作品分类"
          value={category}
          onChange={setCategory}
          style={{ width: 200 }}
          options={WORK_CATEGORIES.map((c) => ({ value: c, label: c }))}
        />
      </Space>
    </Modal>
  );
  return { confirm, dialog };
}

function useNaturalImage(url: string | undefined) {
  const [size, setSize] = useState<{ w: number; h: number } | null>(null);
  useEffect(() => {
    setSize(null);
    if (!url) return;
    let live = true;
    // The same road as the crop's load below, so both are answered alike.
    void loadImageSize(url).then((s) => live && s && setSize({ w: s.width, h: s.height }));
    return () => {
      live = false;
    };
  }, [url]);
  return size;
}

/**
 * Tracks the width the image is drawn at. A callback ref, because the box lives in a tab pane
 * that is first rendered when the tab is opened, long after the panel mounted.
 */
function useDisplayWidth() {
  const [el, setEl] = useState<HTMLDivElement | null>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [el]);
  return { ref: setEl, width };
}

function drawOverlay(canvas: HTMLCanvasElement, sel: Rect | null) {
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

function drawGrid(canvas: HTMLCanvasElement, cols: number, rows: number, selected: ReadonlySet<string>, hover: string | null) {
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

type Drag = { kind: 'new'; ax: number; ay: number } | { kind: 'edge'; edge: Edge } | { kind: 'move'; dx: number; dy: number };

export function DrawingPostProcess({ imageUrl, onImageChange, projectRootPath, saveType = 'work' }: DrawingPostProcessProps) {
  const [current, setCurrent] = useState<string>(imageUrl ?? '');
  const [urlInput, setUrlInput] = useState('');
  const [tab, setTab] = useState('adjust');
  const [zoom, setZoom] = useState(false);
  const [busy, setBusy] = useState(false);
  const [b, setB] = useState(100);
  const [c, setC] = useState(100);
  const [s, setS] = useState(100);
  const [ratio, setRatio] = useState<number | null>(null);
  const [sel, setSel] = useState<Rect | null>(null);
  const [cursor, setCursor] = useState('crosshair');
  const drag = useRef<Drag | null>(null);
  const [grid, setGrid] = useState(GRID_PRESETS[0]);
  const [cells, setCells] = useState<Set<string>>(new Set());
  const [hover, setHover] = useState<string | null>(null);
  const cropCanvas = useRef<HTMLCanvasElement | null>(null);
  const gridCanvas = useRef<HTMLCanvasElement | null>(null);
  const { confirm, dialog } = useCategoryConfirm();
  const natural = useNaturalImage(current || undefined);
  const crop = useDisplayWidth();
  const gridBox = useDisplayWidth();

  useEffect(() => {
    if (imageUrl !== undefined) setCurrent(imageUrl);
  }, [imageUrl]);
  useEffect(() => setSel(null), [current]);

  const displayOf = (width: number) => (natural && width ? { w: width, h: Math.round((width * natural.h) / natural.w) } : null);
  const cropDisplay = displayOf(crop.width);
  const gridDisplay = displayOf(gridBox.width);

  useEffect(() => {
    if (cropCanvas.current) drawOverlay(cropCanvas.current, sel);
  }, [sel, cropDisplay?.w, cropDisplay?.h]);
  useEffect(() => {
    if (gridCanvas.current) drawGrid(gridCanvas.current, grid.cols, grid.rows, cells, hover);
  }, [grid, cells, hover, gridDisplay?.w, gridDisplay?.h]);

  const setImage = (url: string) => {
    setCurrent(url);
    onImageChange?.(url);
  };

  const save = async (outputs: PanelOutput[]) => {
    const result = await savePanelOutputs(outputs, { root: projectRootPath, saveType }, { confirmCategory: confirm });
    if (!result) return;
    setImage(result.displayUrl);
    toast('success', result.message);
  };

  const run = async (task: () => Promise<void>, failure: string) => {
    if (!projectRootPath) {
      toast('error', '请先在项目中操作');
      return;
    }
    setBusy(true);
    try {
      await task();
    } catch (e) {
      toast('error', messageOf(e, failure));
    } finally {
      setBusy(false);
    }
  };

  const saveAdjusted = () =>
    run(async () => {
      const img = await loadCanvasImage(current);
      const bytes = await filteredCopy(img, adjustFilter(b, c, s));
      await save([{ base: `调整_${Date.now()}`, bytes }]);
    }, '保存失败');

  const saveCrop = () =>
    run(async () => {
      if (!sel || !cropDisplay || !natural) return;
      const img = await loadCanvasImage(current);
      const rect = toNatural(sel, cropDisplay, natural);
      await save([{ base: `裁切_${Date.now()}`, bytes: await cutRegion(img, rect) }]);
    }, '裁切失败');

  const exportGrid = (only?: Set<string>) =>
    run(async () => {
      if (!natural) return;
      const img = await loadCanvasImage(current);
      const outputs = await gridOutputs(natural, grid, only, Date.now(), (r) => cutRegion(img, r));
      if (saveType === 'work') toast('info', '已提交保存请求，请选择分类');
      await save(outputs);
    }, '导出失败');

  const point = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };

  const onCropDown = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    const p = point(e);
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
    const p = point(e);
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

  const onGridClick = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    if (!gridDisplay) return;
    const p = point(e);
    const key = cellKey(Math.floor((p.x / gridDisplay.w) * grid.cols), Math.floor((p.y / gridDisplay.h) * grid.rows));
    setCells((old) => {
      const next = new Set(old);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };

  const onGridMove = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    if (!gridDisplay) return;
    const p = point(e);
    setHover(cellKey(Math.floor((p.x / gridDisplay.w) * grid.cols), Math.floor((p.y / gridDisplay.h) * grid.rows)));
  };

  const loadLocal = (file: File | undefined) => {
    if (!file) return;
    setImage(URL.createObjectURL(file));
    toast('success', '图片已加载到预览框');
  };

  const empty = <div style={{ color: '#999', padding: 40, textAlign: 'center' }}>请加载图片</div>;
  const selectedLabels = [...cells]
    .map((k) => k.split('-').map(Number))
    .sort((x, y) => x[1] - y[1] || x[0] - y[0])
    .map(([col, row]) => `(${cellLabel(col, row)})`);

  return (
    <div data-testid="drawing-post-process">
      {dialog}
      <Space.Compact style={{ width: '100%', marginBottom: 8 }}>
        <Input
          placeholder="输入图片 URL 并回车加载..."
          value={urlInput}
          onChange={(e) => setUrlInput(e.target.value)}
          onPressEnter={() => urlInput.trim() && setImage(urlInput.trim())}
        />
        <Button onClick={() => urlInput.trim() && setImage(urlInput.trim())}>加载URL</Button>
        <Button onClick={() => document.getElementById('dpp-local-file')?.click()}>本地图片</Button>
      </Space.Compact>
      <input id="dpp-local-file" type="file" accept="image/*" hidden onChange={(e) => loadLocal(e.target.files?.[0])} />
      <Tabs
        activeKey={tab}
        onChange={setTab}
        tabBarExtraContent={
          <Button size="small" disabled={!current} onClick={() => setZoom(true)}>
            放大查看
          </Button>
        }
        items={[
          {
            key: 'adjust',
            label: '调整',
            children: (
              <div>
                <div style={{ background: '#000', maxHeight: 512, display: 'flex', justifyContent: 'center' }}>
                  {current ? (
                    <img src={current} alt="调整预览" style={{ maxHeight: 512, maxWidth: '100%', filter: adjustFilter(b, c, s) }} />
                  ) : (
                    empty
                  )}
                </div>
                <div>亮度</div>
                <Slider min={50} max={150} value={b} onChange={setB} />
                <div>对比度</div>
                <Slider min={50} max={150} value={c} onChange={setC} />
                <div>饱和度</div>
                <Slider min={0} max={200} value={s} onChange={setS} />
                <Space>
                  <Button onClick={() => (setB(100), setC(100), setS(100))}>重置</Button>
                  <Button type="primary" disabled={!current || busy} onClick={() => void saveAdjusted()}>
                    {busy ? '保存中...' : '保存编辑'}
                  </Button>
                </Space>
              </div>
            ),
          },
          {
            key: 'crop',
            label: '裁切',
            children: (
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
                <div ref={crop.ref} style={{ position: 'relative', width: '100%' }}>
                  {current && cropDisplay ? (
                    <>
                      <img src={current} alt="裁切预览" style={{ width: cropDisplay.w, height: cropDisplay.h, display: 'block' }} />
                      <canvas
                        data-testid="crop-canvas"
                        ref={cropCanvas}
                        width={cropDisplay.w}
                        height={cropDisplay.h}
                        style={{ position: 'absolute', left: 0, top: 0, cursor }}
                        onMouseDown={onCropDown}
                        onMouseMove={onCropMove}
                        onMouseUp={endDrag}
                        onMouseLeave={endDrag}
                        onAuxClick={(e) => e.preventDefault()}
                      />
                    </>
                  ) : (
                    empty
                  )}
                </div>
                <Space wrap style={{ marginTop: 8 }}>
                  <Button onClick={() => setSel(null)}>重置</Button>
                  <Button type="primary" disabled={!sel || busy || sel.w < MIN_CROP || sel.h < MIN_CROP} onClick={() => void saveCrop()}>
                    {busy ? '裁切中...' : '裁切并保存'}
                  </Button>
                  {sel && <Typography.Text type="secondary" style={{ whiteSpace: 'nowrap' }}>选择区域: {Math.round(sel.w)}×{Math.round(sel.h)}</Typography.Text>}
                </Space>
              </div>
            ),
          },
          {
            key: 'grid',
            label: '宫格',
            children: (
              <div>
                <Space wrap style={{ marginBottom: 8 }}>
                  {GRID_PRESETS.map((g) => (
                    <Button
                      key={g.label}
                      size="small"
                      type={grid.label === g.label ? 'primary' : 'default'}
                      onClick={() => {
                        setGrid(g);
                        setCells(new Set());
                      }}
                    >
                      {g.label}
                    </Button>
                  ))}
                </Space>
                <div ref={gridBox.ref} style={{ position: 'relative', width: '100%' }}>
                  {current && gridDisplay ? (
                    <>
                      <img src={current} alt="宫格预览" style={{ width: gridDisplay.w, height: gridDisplay.h, display: 'block' }} />
                      <canvas
                        data-testid="grid-canvas"
                        ref={gridCanvas}
                        width={gridDisplay.w}
                        height={gridDisplay.h}
                        style={{ position: 'absolute', left: 0, top: 0, cursor: 'pointer' }}
                        onClick={onGridClick}
                        onMouseMove={onGridMove}
                        onMouseLeave={() => setHover(null)}
                      />
                    </>
                  ) : (
                    empty
                  )}
                </div>
                <Space wrap style={{ marginTop: 8 }}>
                  <Button onClick={() => setCells(new Set())}>清空选择</Button>
                  <Button disabled={!current || busy} onClick={() => void exportGrid()}>
                    导出全部 ({grid.cols * grid.rows}张)
                  </Button>
                  <Button type="primary" disabled={!current || busy || cells.size === 0} onClick={() => void exportGrid(cells)}>
                    导出选中 ({cells.size}张)
                  </Button>
                  {cells.size > 0 && <Typography.Text type="secondary">已选: {selectedLabels.join(' ')}</Typography.Text>}
                </Space>
              </div>
            ),
          },
        ]}
      />
      {zoom && (
        <div
          role="dialog"
          onClick={() => setZoom(false)}
          style={{ position: 'fixed', inset: 0, background: 'rgba(0,0,0,0.9)', zIndex: 3000, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
        >
          <span style={{ position: 'absolute', top: 16, right: 24, color: '#fff', fontSize: 24, cursor: 'pointer' }}>✕</span>
          <img src={current} alt="放大查看" style={{ maxWidth: '95%', maxHeight: '95%' }} />
        </div>
      )}
    </div>
  );
}
