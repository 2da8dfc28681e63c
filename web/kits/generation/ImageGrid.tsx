// A grid of input images: square tiles in four columns (or as many as asked), preview on click,
// replace, remove, drag to reorder, and a "+" tile that opens a picker or takes a dropped file.
import { useRef, useState, type DragEvent } from 'react';
import { Image, Modal } from 'antd';
import { toast } from './toast';
import { PlusOutlined, SwapOutlined } from '@ant-design/icons';

export interface ImageGridProps {
  images: string[];
  max: number;
  onChange: (images: string[]) => void;
  /** Takes picked or dropped files; `replaceAt` names the tile being replaced. */
  onFiles: (files: File[], replaceAt?: number) => void | Promise<void>;
  addText?: string;
  limitText?: (max: number) => string;
  previewTitle?: string;
  testId?: string;
  /** Tiles per row (default 4). */
  columns?: number;
  /** While the grid is empty the "+" tile stands in this column (1-based), else right after the last image. */
  emptyAddColumn?: number;
}

export function moveItem<T>(list: T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return list;
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}

const tile: React.CSSProperties = {
  position: 'relative',
  aspectRatio: '1 / 1',
  border: '1px solid #e5e7eb',
  borderRadius: 6,
  overflow: 'hidden',
  background: '#fafafa',
};
const corner: React.CSSProperties = {
  position: 'absolute',
  top: 2,
  width: 20,
  height: 20,
  lineHeight: '18px',
  textAlign: 'center',
  borderRadius: 10,
  background: 'rgba(0,0,0,0.55)',
  color: '#fff',
  cursor: 'pointer',
  fontSize: 12,
  border: 'none',
  padding: 0,
};

export function ImageGrid({
  images,
  max,
  onChange,
  onFiles,
  addText,
  limitText = (n) => `最多 ${n} 张图片`,
  previewTitle,
  testId,
  columns = 4,
  emptyAddColumn,
}: ImageGridProps) {
  const picker = useRef<HTMLInputElement>(null);
  const replaceAt = useRef<number | undefined>(undefined);
  const dragFrom = useRef<number | null>(null);
  const [preview, setPreview] = useState<string | null>(null);

  const open = (at?: number) => {
    replaceAt.current = at;
    picker.current?.click();
  };

  const take = (files: File[], at?: number) => {
    if (files.length === 0) return;
    if (at !== undefined) return void onFiles(files.slice(0, 1), at);
    // Files beyond the room left are refused aloud, never dropped in silence.
    const room = Math.max(0, max - images.length);
    if (files.length > room) toast('warning', limitText(max));
    if (room > 0) void onFiles(files.slice(0, room));
  };

  const dropOnTile = (e: DragEvent, index: number) => {
    e.preventDefault();
    if (e.dataTransfer.files.length > 0) return take([e.dataTransfer.files[0]], index);
    if (dragFrom.current !== null) onChange(moveItem(images, dragFrom.current, index));
    dragFrom.current = null;
  };

  return (
    <div data-testid={testId}>
      <div style={{ display: 'grid', gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, gap: 6 }}>
        {images.map((url, i) => (
          <div
            key={url.slice(0, 64) + i}
            style={tile}
            draggable
            onDragStart={() => (dragFrom.current = i)}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => dropOnTile(e, i)}
            data-testid="image-grid-tile"
          >
            <img
              src={url}
              alt=""
              style={{ width: '100%', height: '100%', objectFit: 'cover', cursor: 'zoom-in' }}
              onClick={() => setPreview(url)}
            />
            <button type="button" title="替换" style={{ ...corner, left: 2 }} onClick={() => open(i)}>
              <SwapOutlined />
            </button>
            <button
              type="button"
              title="移除"
              style={{ ...corner, right: 2 }}
              onClick={() => onChange(images.filter((_, j) => j !== i))}
            >
              ×
            </button>
          </div>
        ))}
        {images.length < max && (
          <div
            style={{
              ...tile,
              display: 'flex',
              flexDirection: 'column',
              alignItems: 'center',
              justifyContent: 'center',
              cursor: 'pointer',
              borderStyle: 'dashed',
              ...(images.length === 0 && emptyAddColumn ? { gridColumnStart: emptyAddColumn } : {}),
            }}
            onClick={() => open()}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              if (e.dataTransfer.files.length > 0) take([e.dataTransfer.files[0]]);
            }}
            data-testid="image-grid-add"
          >
            <PlusOutlined />
            {addText && <span style={{ fontSize: 11, color: '#888', marginTop: 4 }}>{addText}</span>}
          </div>
        )}
      </div>
      <input
        ref={picker}
        type="file"
        accept="image/*"
        multiple
        style={{ display: 'none' }}
        onChange={(e) => {
          const files = Array.from(e.target.files ?? []);
          e.target.value = '';
          take(files, replaceAt.current);
        }}
      />
      <Modal open={preview !== null} width={800} footer={null} title={previewTitle} onCancel={() => setPreview(null)}>
        {preview && <Image src={preview} preview={false} style={{ width: '100%' }} />}
      </Modal>
    </div>
  );
}
