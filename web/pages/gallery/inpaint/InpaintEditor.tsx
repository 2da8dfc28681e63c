// Paint a mask over part of an image, describe what belongs there, and have the service
// redraw only that part. The result is blended into the untouched pixels, brought back to the
// image's own size, shown in place of the image and saved beside its source, once.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { App as AntApp, Button, Input, Slider, Space, Spin, Typography } from 'antd';
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { drawImageWithExifCorrection } from '../../../services/files/imageExif';
import { requestGalleryReload } from '../../../services/gallery/galleryEvents';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import { pollTask } from '../../../services/tasks/pollTask';
import { markResultSaved, markSavedByPage } from '../../../services/tasks/resultSaveClaims';
import { submitTask } from '../../../services/tasks/submitTask';
import { getGalleryFiles, lastName } from '../galleryFiles';
import { binarizeMask, blendMasked, inpaintPriceSubmission, inpaintSaveTarget, inpaintSubmission, nextInpaintNumber, planInpaintSize } from './inpaintPlan';
import { useOneRun } from '../../generation/useOneRun';
import { ActionArea, useRunStep } from '../../generation/ActionArea';

export type InpaintTool = 'box' | 'lasso' | 'brush' | 'eraser';

export interface InpaintSaveResult {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
  originalFilePath?: string;
  mode: 'manual' | 'auto';
}

export interface InpaintEditorProps {
  imageUrl?: string;
  originalFilePath?: string;
  onSaved?: (result: InpaintSaveResult) => Promise<void> | void;
}

const RED = 'rgba(255, 0, 0, 0.5)';
// Up to 480 px, less in a short window, so that the prompt and the buttons below stay in view at
// the default 1280 × 800 (the canvas follows the box's measured size).
const VIEW_HEIGHT = 'clamp(240px, calc(100vh - 380px), 480px)';
const DEFAULT_CANVAS = { width: 512, height: 512 };

interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The image fitted into the canvas keeping its ratio, centred. */
function fitRect(natW: number, natH: number, cw: number, ch: number): Rect {
  if (!natW || !natH) return { x: 0, y: 0, w: cw, h: ch };
  const s = Math.min(cw / natW, ch / natH);
  const w = natW * s;
  const h = natH * s;
  return { x: (cw - w) / 2, y: (ch - h) / 2, w, h };
}

function canvasOf(w: number, h: number, what: string): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(what);
  return { canvas, ctx };
}

async function bitmapOf(url: string): Promise<ImageBitmap> {
  const bytes = await downloadFile(url);
  return createImageBitmap(new Blob([bytes as BlobPart]));
}

const errorText = (e: unknown, fallback: string): string => {
  const detail = (e as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
  if (typeof detail === 'string' && detail) return detail;
  if (e instanceof Error && e.message) return e.message;
  if (typeof e === 'string' && e) return e;
  return fallback;
};

export function InpaintEditor({ imageUrl, originalFilePath, onSaved }: InpaintEditorProps) {
  const { message } = AntApp.useApp();
  const shopRoot = useStore((s) => s.currentProject?.rootPath ?? '');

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
  const [editingUrl, setEditingUrl] = useState(imageUrl ?? '');
  const [natural, setNatural] = useState<{ width: number; height: number } | null>(null);
  // The label prices the size this image is submitted at (the size plan of the redraw).
  const cost = useSubmissionCost(inpaintPriceSubmission(natural?.width || 1024, natural?.height || 1024));
  const costText = cost.total > 0 ? `${cost.total} 珀币` : '? 珀币';
  const [prompt, setPrompt] = useState('');
  const redrawRun = useOneRun('inpaint-editor', 'redraw');
  const busy = redrawRun.busy;
  const runStep = useRunStep();
  const saved = useRef(new Map<string, InpaintSaveResult>());
  const drawing = useRef<{ points: Array<[number, number]>; base: ImageData | null } | null>(null);
  const editingPath = originalFilePath;

  // New props start over.
  useEffect(() => {
    setEditingUrl(imageUrl ?? '');
    setNatural(null);
    setPrompt('');
    saved.current = new Map();
    history.current = [];
    setHistoryIndex(-1);
    maskRef.current?.getContext('2d')?.clearRect(0, 0, maskRef.current.width, maskRef.current.height);
  }, [imageUrl, originalFilePath]);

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
  const hasImage = !!editingUrl;

  const maskCtx = () => maskRef.current?.getContext('2d') ?? null;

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

  const pointOf = (e: ReactPointerEvent): [number, number] | null => {
    const c = maskRef.current;
    if (!c) return null;
    const r = c.getBoundingClientRect();
    const x = ((e.clientX - r.left) / (r.width || 1)) * c.width;
    const y = ((e.clientY - r.top) / (r.height || 1)) * c.height;
    if (x < fit.x || y < fit.y || x > fit.x + fit.w || y > fit.y + fit.h) return null;
    return [x, y];
  };

  const strokeAll = (ctx: CanvasRenderingContext2D, points: Array<[number, number]>, erase: boolean) => {
    ctx.save();
    ctx.globalCompositeOperation = erase ? 'destination-out' : 'source-over';
    ctx.strokeStyle = erase ? 'rgba(0,0,0,1)' : RED;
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
  };

  const onDown = (e: ReactPointerEvent) => {
    if (!hasImage || busy) return;
    const p = pointOf(e);
    const ctx = maskCtx();
    if (!p || !ctx || !maskRef.current) return;
    (e.target as Element).setPointerCapture?.(e.pointerId);
    const base = ctx.getImageData(0, 0, maskRef.current.width, maskRef.current.height);
    drawing.current = { points: [p], base };
    if (tool === 'brush' || tool === 'eraser') strokeAll(ctx, [p], tool === 'eraser');
  };

  const drawCursor = (p: [number, number] | null) => {
    const pc = previewRef.current?.getContext('2d');
    if (!pc || !p || (tool !== 'brush' && tool !== 'eraser')) return;
    pc.save();
    pc.strokeStyle = '#fff';
    pc.lineWidth = 1;
    pc.beginPath();
    pc.arc(p[0], p[1], brush / 2, 0, Math.PI * 2);
    pc.stroke();
    pc.restore();
  };

  const onMove = (e: ReactPointerEvent) => {
    const p = pointOf(e);
    clearPreview();
    drawCursor(p);
    const d = drawing.current;
    if (!d || !p) return;
    d.points.push(p);
    const ctx = maskCtx();
    const pc = previewRef.current?.getContext('2d');
    if (!ctx) return;
    if (tool === 'brush' || tool === 'eraser') {
      if (d.base) ctx.putImageData(d.base, 0, 0);
      strokeAll(ctx, d.points, tool === 'eraser');
    } else if (pc) {
      pc.save();
      pc.setLineDash([6, 4]);
      pc.strokeStyle = '#ff4d4f';
      pc.lineWidth = 2;
      pc.beginPath();
      if (tool === 'box') {
        const [x0, y0] = d.points[0];
        pc.rect(x0, y0, p[0] - x0, p[1] - y0);
      } else {
        pc.moveTo(d.points[0][0], d.points[0][1]);
        for (const [x, y] of d.points.slice(1)) pc.lineTo(x, y);
      }
      pc.stroke();
      pc.restore();
    }
  };

  const finish = () => {
    const d = drawing.current;
    if (!d) return;
    drawing.current = null;
    clearPreview();
    const ctx = maskCtx();
    if (!ctx) return;
    if (tool === 'box') {
      const [x0, y0] = d.points[0];
      const [x1, y1] = d.points[d.points.length - 1];
      const w = Math.abs(x1 - x0);
      const h = Math.abs(y1 - y0);
      if (w > 2 && h > 2) {
        ctx.fillStyle = RED;
        ctx.fillRect(Math.min(x0, x1), Math.min(y0, y1), w, h);
      }
    } else if (tool === 'lasso' && d.points.length > 2) {
      ctx.fillStyle = RED;
      ctx.beginPath();
      ctx.moveTo(d.points[0][0], d.points[0][1]);
      for (const [x, y] of d.points.slice(1)) ctx.lineTo(x, y);
      ctx.closePath();
      ctx.fill();
    }
    pushSnapshot();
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

  const saveResult = useCallback(
    async (resultUrl: string, mode: 'manual' | 'auto'): Promise<InpaintSaveResult> => {
      const cached = saved.current.get(resultUrl);
      if (cached) {
        if (mode === 'manual') message.success(`已保存: ${cached.fileName}`);
        return cached;
      }
      const target = inpaintSaveTarget(editingPath, shopRoot);
      const files = getGalleryFiles();
      let names: string[] = [];
      try {
        names = (await files.listProjectFiles(target.root, target.folder)).filter((e) => !e.is_dir).map((e) => e.name);
      } catch {
        names = [];
      }
      const name = `${target.baseName}_inpaint_${nextInpaintNumber(names, target.baseName)}.png`;
      let bytes: Uint8Array;
      try {
        bytes = await downloadFile(resultUrl);
      } catch (e) {
        throw new Error(`下载结果图失败: ${errorText(e, 'HTTP 0')}`);
      }
      const savedPath = await files.saveFile(target.root, target.folder, name, bytes);
      const record: InpaintSaveResult = { savedPath, fileName: lastName(savedPath) || name, saveSubDir: target.folder, originalFilePath, mode };
      saved.current.set(resultUrl, record);
      const kind = target.folder.startsWith('gallery/') ? target.folder.slice('gallery/'.length).split('/')[0] : '';
      if (kind) requestGalleryReload({ rootPath: target.root, tab: 'gallery', category: kind, path: savedPath });
      await onSaved?.(record);
      if (mode === 'manual') message.success(`已保存: ${record.fileName}`);
      return record;
    },
    [editingPath, shopRoot, originalFilePath, onSaved, message],
  );

  const manualSave = async () => {
    if (!editingUrl || editingUrl === imageUrl) return;
    try {
      await saveResult(editingUrl, 'manual');
    } catch (e) {
      message.error(`保存失败: ${errorText(e, '未知错误')}`);
    }
  };

  const redraw = () => redrawRun.run(redrawNow);
  const redrawNow = async () => {
    if (!prompt.trim()) {
      message.warning('请输入提示词');
      return;
    }
    if (!editingUrl || !maskRef.current) return;
    runStep.to('正在准备图片和蒙版');
    try {
      const natW = natural?.width || 1024;
      const natH = natural?.height || 1024;
      const full = canvasOf(natW, natH, 'Canvas 2D 不可用，无法生成蒙版');
      full.ctx.imageSmoothingEnabled = false;
      full.ctx.drawImage(maskRef.current, fit.x, fit.y, fit.w, fit.h, 0, 0, natW, natH);
      const maskData = full.ctx.getImageData(0, 0, natW, natH);
      if (!binarizeMask(maskData.data)) {
        message.warning('请先绘制蒙版区域');
        return;
      }
      full.ctx.putImageData(maskData, 0, 0);
      const plan = planInpaintSize(natW, natH);
      const { width: sw, height: sh } = plan.submit;
      const resized = sw !== natW || sh !== natH;

      // The image as submitted: its pixels are the ones kept outside the mask.
      const source = URL.createObjectURL(new Blob([(await downloadFile(editingUrl)) as BlobPart]));
      const img = canvasOf(sw, sh, 'Canvas 2D 不可用，无法缩放图片');
      try {
        img.ctx.imageSmoothingEnabled = true;
        img.ctx.imageSmoothingQuality = 'high';
        await drawImageWithExifCorrection(img.ctx, source, sw, sh);
      } finally {
        URL.revokeObjectURL(source);
      }
      const mask = resized ? canvasOf(sw, sh, 'Canvas 2D 不可用，无法缩放蒙版') : full;
      if (resized) {
        mask.ctx.imageSmoothingEnabled = false;
        mask.ctx.drawImage(full.canvas, 0, 0, sw, sh);
      }

      runStep.to('正在提交局部重绘任务');
      const submitted = await submitTask(
        inpaintSubmission({ prompt, plan, mask: mask.canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, ''), image: img.canvas.toDataURL('image/png'), tool }),
      );
      // This editor saves the blended result itself; the poller must not save the raw one.
      const id = submitted.taskId;
      markSavedByPage(id);
      const store = useStore.getState();
      const task = store.runningTasks.find((t) => t.id === id);
      store.updateRunningTask(id, { resultData: { ...(task?.resultData ?? {}), saved: true } });

      runStep.to('云端重绘中，完成后自动显示');
      const r = await pollTask(id, { intervalMs: 3000 });
      runStep.to('正在合成并保存结果');
      const resultUrl = r.imageUrls?.[0] ?? (r.base64Data?.[0] ? `data:image/png;base64,${r.base64Data[0]}` : '');
      useStore.getState().updateRunningTask(id, r.success ? { status: 'success', resultUrl } : { status: 'failed', errorMessage: r.error ?? '局部重绘失败' });
      const raw = r.base64Data?.[0] ? `data:image/png;base64,${r.base64Data[0]}` : r.imageUrls?.[0];
      if (!r.success || !raw) {
        message.error(r.error || '局部重绘失败');
        return;
      }

      let finalUrl = raw;
      let work: HTMLCanvasElement | null = null;
      try {
        const bm = await bitmapOf(raw);
        const out = canvasOf(sw, sh, 'Canvas 2D 不可用');
        out.ctx.imageSmoothingQuality = 'high';
        out.ctx.drawImage(bm, 0, 0, sw, sh);
        bm.close?.();
        const px = out.ctx.getImageData(0, 0, sw, sh);
        blendMasked(px.data, img.ctx.getImageData(0, 0, sw, sh).data, mask.ctx.getImageData(0, 0, sw, sh).data);
        out.ctx.putImageData(px, 0, 0);
        work = out.canvas;
        finalUrl = work.toDataURL('image/png');
      } catch (e) {
        console.warn('[InpaintEditor] mask 外原图合成失败，保留原结果:', e);
      }
      if (resized) {
        try {
          const back = canvasOf(natW, natH, 'Canvas 2D 不可用');
          back.ctx.imageSmoothingQuality = 'high';
          if (work) back.ctx.drawImage(work, 0, 0, natW, natH);
          else {
            const bm = await bitmapOf(raw);
            back.ctx.drawImage(bm, 0, 0, natW, natH);
            bm.close?.();
          }
          finalUrl = back.canvas.toDataURL('image/png');
        } catch (e) {
          console.warn('[InpaintEditor] 结果回缩失败，保留原结果:', e);
        }
      }

      setEditingUrl(finalUrl);
      const ctx = maskCtx();
      if (ctx && maskRef.current) ctx.clearRect(0, 0, maskRef.current.width, maskRef.current.height);
      message.success('局部重绘完成');
      try {
        const record = await saveResult(finalUrl, 'auto');
        markResultSaved(id, [record.savedPath]);
      } catch (e) {
        console.warn('[InpaintEditor] 自动保存失败:', e);
      }
    } catch (e) {
      message.error(errorText(e, '提交失败'));
    } finally {
      runStep.end();
    }
  };

  const toolButton = (t: InpaintTool, label: string) => (
    <Button key={t} type={tool === t ? 'primary' : 'default'} disabled={!hasImage} onClick={() => setTool(t)}>
      {label}
    </Button>
  );

  return (
    <div data-testid="inpaint-editor">
      <Space wrap style={{ marginBottom: 8 }}>
        {toolButton('box', '框选')}
        {toolButton('lasso', '自由选')}
        {toolButton('brush', '画笔')}
        {toolButton('eraser', '橡皮擦')}
        {(tool === 'brush' || tool === 'eraser') && (
          <Space>
            <span>{`大小: ${brush}px`}</span>
            <Slider min={5} max={100} value={brush} onChange={(v) => setBrush(v)} style={{ width: 140 }} disabled={!hasImage} />
          </Space>
        )}
        <Button onClick={undo} disabled={!hasImage || historyIndex < 0}>
          撤销
        </Button>
        <Button onClick={clearMask} disabled={!hasImage}>
          清除蒙版
        </Button>
      </Space>
      <div ref={wrapRef} style={{ position: 'relative', height: VIEW_HEIGHT, background: '#1f1f1f', borderRadius: 6, overflow: 'hidden' }}>
        {hasImage ? (
          <>
            <img
              data-testid="inpaint-image"
              src={editingUrl}
              alt=""
              draggable={false}
              onLoad={(e) => {
                const el = e.currentTarget;
                if (!natural || natural.width !== el.naturalWidth || natural.height !== el.naturalHeight) setNatural({ width: el.naturalWidth, height: el.naturalHeight });
              }}
              style={{ position: 'absolute', left: fit.x, top: fit.y, width: fit.w, height: fit.h, userSelect: 'none' }}
            />
            <canvas
              ref={maskRef}
              data-testid="inpaint-mask"
              width={canvasSize.width}
              height={canvasSize.height}
              style={{ position: 'absolute', inset: 0, width: '100%', height: '100%' }}
            />
            <canvas
              ref={previewRef}
              width={canvasSize.width}
              height={canvasSize.height}
              onPointerDown={onDown}
              onPointerMove={onMove}
              onPointerUp={finish}
              onPointerLeave={() => {
                clearPreview();
                finish();
              }}
              style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', cursor: 'crosshair', touchAction: 'none' }}
            />
          </>
        ) : (
          <div style={{ color: '#999', height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>请先选择或上传图片</div>
        )}
        {busy && (
          <div style={{ position: 'absolute', inset: 0, background: 'rgba(0,0,0,0.45)', display: 'flex', alignItems: 'center', justifyContent: 'center', color: '#fff' }}>
            <Spin /> <span style={{ marginLeft: 8 }}>正在处理...</span>
          </div>
        )}
      </div>
      <Typography.Paragraph style={{ margin: '12px 0 4px' }}>提示词（描述你想在蒙版区域生成的内容）：</Typography.Paragraph>
      <Input.TextArea
        rows={3}
        value={prompt}
        onChange={(e) => setPrompt(e.target.value)}
        placeholder={hasImage ? '输入局部重绘的提示词...' : '请先选择或上传图片'}
        disabled={busy || !hasImage}
      />
      <ActionArea style={{ marginTop: 10 }} step={runStep.step}>
        <Space>
          <Button type="primary" onClick={() => void redraw()} disabled={!prompt.trim() || !hasImage} loading={busy}>
            {`重绘（${costText}）`}
          </Button>
          <Button onClick={() => void manualSave()} disabled={!hasImage || editingUrl === imageUrl || busy}>
            保存
          </Button>
        </Space>
      </ActionArea>
    </div>
  );
}

export default InpaintEditor;
