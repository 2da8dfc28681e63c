// A grid of uploaded pictures in upload order: four columns, each tile with replace and remove,
// and a "+" tile that opens a multi-file picker or takes dropped files.
import { DeleteOutlined, PlusOutlined, SwapOutlined } from '@ant-design/icons';
import { Button, Tooltip, Typography } from 'antd';
import { useRef } from 'react';

export interface ImageTilesProps {
  title: string;
  images: string[];
  max: number;
  background?: string;
  testId: string;
  /** New files to add (already limited to the free places by the caller). */
  onAdd: (files: File[]) => void;
  onReplace: (index: number, file: File) => void;
  onRemove: (index: number) => void;
}

const imageFiles = (list: FileList | null | undefined) => [...(list ?? [])].filter((f) => f.type.startsWith('image/'));

export function ImageTiles({ title, images, max, background, testId, onAdd, onReplace, onRemove }: ImageTilesProps) {
  const addInput = useRef<HTMLInputElement>(null);
  const replaceInput = useRef<HTMLInputElement>(null);
  const replacing = useRef(-1);
  return (
    <div data-testid={testId} style={{ background, borderRadius: 8, padding: background ? 8 : 0 }}>
      <Typography.Text strong>
        {title}（{images.length}/{max}）
      </Typography.Text>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 6, marginTop: 6 }}>
        {images.map((url, i) => (
          <div key={`${i}-${url.slice(-24)}`} data-testid={`${testId}-tile`} style={{ position: 'relative', aspectRatio: '1 / 1', borderRadius: 6, overflow: 'hidden', border: '1px solid #e5e5e5', background: '#fafafa' }}>
            <img src={url} alt={`${title} ${i + 1}`} width={900} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
            <span style={{ position: 'absolute', left: 3, top: 3, background: 'rgba(0,0,0,0.55)', color: '#fff', fontSize: 11, borderRadius: 3, padding: '0 4px' }}>{i + 1}</span>
            <div style={{ position: 'absolute', right: 2, bottom: 2, display: 'flex', gap: 2 }}>
              <Tooltip title="替换">
                <Button
                  size="small"
                  icon={<SwapOutlined />}
                  onClick={() => {
                    replacing.current = i;
                    replaceInput.current?.click();
                  }}
                />
              </Tooltip>
              <Tooltip title="移除">
                <Button size="small" danger icon={<DeleteOutlined />} onClick={() => onRemove(i)} />
              </Tooltip>
            </div>
          </div>
        ))}
        {images.length < max && (
          <div
            data-testid={`${testId}-add`}
            role="button"
            tabIndex={0}
            onClick={() => addInput.current?.click()}
            onKeyDown={(e) => e.key === 'Enter' && addInput.current?.click()}
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              e.stopPropagation();
              const files = imageFiles(e.dataTransfer.files);
              if (files.length) onAdd(files.slice(0, max - images.length));
            }}
            style={{ aspectRatio: '1 / 1', border: '1px dashed #bbb', borderRadius: 6, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer', color: '#888', background: '#fff' }}
          >
            <PlusOutlined />
          </div>
        )}
      </div>
      <input
        ref={addInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid={`${testId}-input`}
        onChange={(e) => {
          const files = imageFiles(e.target.files);
          e.target.value = '';
          if (files.length) onAdd(files.slice(0, max - images.length));
        }}
      />
      <input
        ref={replaceInput}
        type="file"
        accept="image/*"
        hidden
        onChange={(e) => {
          const file = imageFiles(e.target.files)[0];
          e.target.value = '';
          if (file && replacing.current >= 0) onReplace(replacing.current, file);
        }}
      />
    </div>
  );
}
