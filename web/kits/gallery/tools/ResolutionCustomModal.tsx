// Custom resolution: an output size and a crop box moved and resized over the image; the crop
// is drawn into the output size and saved beside the source.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Alert, InputNumber, Modal, Space, Spin, Switch, Typography } from 'antd';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { convertEntryImage, loadEntryBitmap, type ConvertResult } from './convertImage';
import { type Box, type Handle, constrainCropBox, dragBox, initialCropBox } from './imageTools';

const VIEW_W = 640;
const VIEW_H = 380;
const HANDLES: Handle[] = ['n', 's', 'w', 'e', 'nw', 'ne', 'sw', 'se'];

export interface ResolutionCustomModalProps {
  entry: GalleryEntry | null;
  root: string;
  onClose: () => void;
  onDone: (result: ConvertResult) => void;
  onError: (error: unknown) => void;
}

export function ResolutionCustomModal({ entry, root, onClose, onDone, onError }: ResolutionCustomModalProps) {
  const [bitmap, setBitmap] = useState<ImageBitmap | null>(null);
  const [preview, setPreview] = useState('');
  const [loadError, setLoadError] = useState('');
  const [outW, setOutW] = useState(800);
  const [outH, setOutH] = useState(800);
  const [lock, setLock] = useState(true);
  const [box, setBox] = useState<Box>({ x: 0, y: 0, w: 1, h: 1 });
  const [saving, setSaving] = useState(false);
  const drag = useRef<{ handle: Handle; start: Box; x: number; y: number } | null>(null);

  useEffect(() => {
    if (!entry) return;
    let alive = true;
    let loaded: ImageBitmap | null = null;
    setBitmap(null);
    setLoadError('');
    void (async () => {
      try {
        loaded = await loadEntryBitmap(entry);
        if (!alive) return loaded.close?.();
        const c = document.createElement('canvas');
        c.width = loaded.width;
        c.height = loaded.height;
        c.getContext('2d')?.drawImage(loaded, 0, 0);
        setPreview(c.toDataURL('image/png'));
        setBitmap(loaded);
        setBox(initialCropBox(loaded.width, loaded.height, 800, 800));
      } catch (e) {
        if (alive) setLoadError(e instanceof Error && e.message ? e.message : '加载原图失败');
      }
    })();
    return () => {
      alive = false;
      loaded?.close?.();
      setOutW(800);
      setOutH(800);
      setLock(true);
    };
  }, [entry]);

  const imgW = bitmap?.width ?? 1;
  const imgH = bitmap?.height ?? 1;
  const scale = Math.min(1, VIEW_W / imgW, VIEW_H / imgH);
  const ratio = lock ? outW / outH : null;

  // A new output size, or switching the lock on, starts from the largest box of that ratio.
  useEffect(() => {
    if (bitmap && lock) setBox(initialCropBox(bitmap.width, bitmap.height, outW, outH));
  }, [bitmap, lock, outW, outH]);

  const change = (b: Box) => setBox(constrainCropBox(b, imgW, imgH, ratio));

  const down = (handle: Handle) => (e: ReactPointerEvent) => {
    e.stopPropagation();
    (e.target as Element).setPointerCapture?.(e.pointerId);
    drag.current = { handle, start: box, x: e.clientX, y: e.clientY };
  };
  const move = (e: ReactPointerEvent) => {
    const d = drag.current;
    if (!d) return;
    change(dragBox(d.start, d.handle, (e.clientX - d.x) / scale, (e.clientY - d.y) / scale));
  };
  const up = () => (drag.current = null);

  const confirm = async () => {
    if (!entry || !bitmap) return;
    setSaving(true);
    try {
      const crop = constrainCropBox(box, imgW, imgH, null);
      onDone(await convertEntryImage(entry, root, outW, outH, { crop, bitmap }));
    } catch (e) {
      onError(e);
    } finally {
      setSaving(false);
    }
  };

  const handleStyle = (h: Handle): React.CSSProperties => {
    const pos: React.CSSProperties = { position: 'absolute', width: 10, height: 10, background: '#fff', border: '1px solid #1677ff' };
    const mid = 'calc(50% - 5px)';
    if (h.includes('n')) pos.top = -5;
    if (h.includes('s')) pos.bottom = -5;
    if (h.includes('w')) pos.left = -5;
    if (h.includes('e')) pos.right = -5;
    if (h === 'n' || h === 's') pos.left = mid;
    if (h === 'w' || h === 'e') pos.top = mid;
    pos.cursor = `${h}-resize`;
    return pos;
  };

  return (
    <Modal
      title={`转换分辨率 · 自定义${entry ? ` — ${entry.name}` : ''}`}
      open={!!entry}
      width={720}
      onCancel={onClose}
      okText="确定转换"
      cancelText="取消"
      okButtonProps={{ disabled: !bitmap, loading: saving }}
      onOk={() => void confirm()}
      destroyOnClose
    >
      <Space wrap style={{ marginBottom: 8 }}>
        <span>缩放到</span>
        <InputNumber aria-label="输出宽度" min={1} max={20000} value={outW} onChange={(v) => v && setOutW(Math.round(v))} />
        <span>×</span>
        <InputNumber aria-label="输出高度" min={1} max={20000} value={outH} onChange={(v) => v && setOutH(Math.round(v))} />
        <span>切割框</span>
        <InputNumber aria-label="切割框宽度" min={1} max={imgW} value={box.w} onChange={(v) => v && change({ ...box, w: v })} />
        <span>×</span>
        <InputNumber aria-label="切割框高度" min={1} max={imgH} value={box.h} onChange={(v) => v && change({ ...box, h: v })} />
      </Space>
      <div style={{ marginBottom: 8 }}>
        <Switch checked={lock} onChange={setLock} /> <span>锁定比率（与输出同比，防止拉伸）</span>
      </div>
      {loadError ? (
        <Alert type="error" message={loadError} />
      ) : !bitmap ? (
        <div style={{ textAlign: 'center', padding: 40 }}>
          <Spin />
        </div>
      ) : (
        <div onPointerMove={move} onPointerUp={up} style={{ position: 'relative', width: imgW * scale, height: imgH * scale, margin: '0 auto', userSelect: 'none', overflow: 'hidden' }}>
          <img src={preview} alt="" draggable={false} style={{ width: '100%', height: '100%', display: 'block' }} />
          <div
            data-testid="crop-box"
            onPointerDown={down('move')}
            style={{
              position: 'absolute',
              left: box.x * scale,
              top: box.y * scale,
              width: box.w * scale,
              height: box.h * scale,
              border: '2px solid #1677ff',
              boxShadow: '0 0 0 9999px rgba(0,0,0,0.35)',
              cursor: 'move',
              boxSizing: 'border-box',
            }}
          >
            {HANDLES.map((h) => (
              <div key={h} onPointerDown={down(h)} style={handleStyle(h)} />
            ))}
          </div>
        </div>
      )}
      <Typography.Paragraph type="secondary" style={{ marginTop: 8 }} data-testid="crop-status">
        {`原图 ${imgW}×${imgH} · 切割框 ${box.w}×${box.h} @ (${box.x},${box.y}) · 输出 ${outW}×${outH}${lock ? ' · 已锁定同比' : ''}`}
      </Typography.Paragraph>
    </Modal>
  );
}

export default ResolutionCustomModal;
