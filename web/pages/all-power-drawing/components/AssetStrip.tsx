// The reference cards of the free drawing page: "@<n>" badges, preview, remove, drag to
// reorder, and an add tile that takes several files at once.
import { Button, Image, Spin } from 'antd';
import { useRef, useState } from 'react';
import type { DrawingAsset } from '../prompts/drawingPrompt';

export interface AssetStripProps {
  assets: readonly DrawingAsset[];
  max: number;
  uploading: boolean;
  onAdd: (files: File[]) => void;
  onRemove: (id: string) => void;
  onReorder: (from: number, to: number) => void;
}

export function AssetStrip({ assets, max, uploading, onAdd, onRemove, onReorder }: AssetStripProps) {
  const input = useRef<HTMLInputElement | null>(null);
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  return (
    <div style={{ display: 'flex', flexWrap: 'wrap', gap: 8 }} data-testid="asset-strip">
      {assets.map((a, i) => (
        <div
          key={a.id}
          draggable
          onDragStart={() => setDragFrom(i)}
          onDragOver={(e) => e.preventDefault()}
          onDrop={() => {
            if (dragFrom !== null && dragFrom !== i) onReorder(dragFrom, i);
            setDragFrom(null);
          }}
          style={{ width: 96, border: '1px solid #f0f0f0', borderRadius: 6, padding: 4, position: 'relative' }}
        >
          <span style={{ position: 'absolute', top: 4, left: 4, zIndex: 1, background: '#1677ff', color: '#fff', borderRadius: 4, padding: '0 4px', fontSize: 12 }}>
            @{i + 1}
          </span>
          <Image src={a.url} alt={`参考图 ${i + 1}`} width={86} height={86} style={{ objectFit: 'cover' }} preview={{ mask: '点击查看原图' }} placeholder={<Spin />} />
          <div style={{ display: 'flex', justifyContent: 'space-between' }}>
            <Button size="small" type="link" onClick={() => setPreview(a.url)}>
              预览
            </Button>
            <Button size="small" type="link" danger onClick={() => onRemove(a.id)}>
              移除
            </Button>
          </div>
        </div>
      ))}
      {assets.length < max && (
        <div
          role="button"
          tabIndex={0}
          onClick={() => input.current?.click()}
          style={{ width: 96, height: 118, border: '1px dashed #d9d9d9', borderRadius: 6, display: 'flex', alignItems: 'center', justifyContent: 'center', cursor: 'pointer' }}
        >
          {uploading ? <Spin /> : '添加'}
        </div>
      )}
      <input
        ref={input}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid="asset-input"
        onChange={(e) => {
          const files = Array.from(e.target.files ?? []);
          e.target.value = '';
          if (files.length) onAdd(files);
        }}
      />
      {preview && <Image style={{ display: 'none' }} src={preview} preview={{ visible: true, src: preview, onVisibleChange: (v) => !v && setPreview(null) }} />}
    </div>
  );
}
