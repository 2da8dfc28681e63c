// The panel's grid tab: a preset grid over the picture, cells picked by clicking, and all or the
// picked cells exported as separate pictures.
import { Button, Space, Typography } from 'antd';
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { loadCanvasImage } from '../../../services/files/canvasImage';
import { toast } from '../../../kits/generation/toast';
import { GRID_PRESETS, cellKey, cellLabel } from '../cropMath';
import { cutRegion } from '../imageCut';
import { gridOutputs } from '../panelSave';
import { PictureCanvas } from './PictureCanvas';
import { canvasPoint, drawGrid } from './panelCanvas';
import { displayOf, useDisplayWidth, type NaturalSize, type PanelWork } from './usePanelImage';

export interface GridTabProps {
  current: string;
  natural: NaturalSize | null;
  work: PanelWork;
  saveType: string;
}

export function GridTab({ current, natural, work, saveType }: GridTabProps) {
  const [grid, setGrid] = useState(GRID_PRESETS[0]);
  const [cells, setCells] = useState<Set<string>>(new Set());
  const [hover, setHover] = useState<string | null>(null);
  const gridCanvas = useRef<HTMLCanvasElement | null>(null);
  const gridBox = useDisplayWidth();
  const gridDisplay = displayOf(natural, gridBox.width);
  const { busy } = work;

  useEffect(() => {
    if (gridCanvas.current) drawGrid(gridCanvas.current, grid.cols, grid.rows, cells, hover);
  }, [grid, cells, hover, gridDisplay?.w, gridDisplay?.h]);

  const exportGrid = (only?: Set<string>) =>
    work.run(async () => {
      if (!natural) return;
      const img = await loadCanvasImage(current);
      const outputs = await gridOutputs(natural, grid, only, Date.now(), (r) => cutRegion(img, r));
      if (saveType === 'work') toast('info', '已提交保存请求，请选择分类');
      await work.save(outputs);
    }, '导出失败');

  const cellAt = (e: ReactMouseEvent<HTMLCanvasElement>, display: { w: number; h: number }) => {
    const p = canvasPoint(e);
    return cellKey(Math.floor((p.x / display.w) * grid.cols), Math.floor((p.y / display.h) * grid.rows));
  };

  const onGridClick = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    if (!gridDisplay) return;
    const key = cellAt(e, gridDisplay);
    setCells((old) => {
      const next = new Set(old);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  };

  const onGridMove = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    if (!gridDisplay) return;
    setHover(cellAt(e, gridDisplay));
  };

  const selectedLabels = [...cells]
    .map((k) => k.split('-').map(Number))
    .sort((x, y) => x[1] - y[1] || x[0] - y[0])
    .map(([col, row]) => `(${cellLabel(col, row)})`);

  return (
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
      <PictureCanvas
        boxRef={gridBox.ref}
        src={current}
        alt="宫格预览"
        display={gridDisplay}
        canvasRef={gridCanvas}
        cursor="pointer"
        data-testid="grid-canvas"
        onClick={onGridClick}
        onMouseMove={onGridMove}
        onMouseLeave={() => setHover(null)}
      />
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
  );
}
