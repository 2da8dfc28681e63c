// Six product slots and one brand slot: pick, clear, preview at full size, drag to reorder.
import { CloseOutlined, EyeOutlined, PlusOutlined } from '@ant-design/icons';
import { Modal, Typography } from 'antd';
import { useRef, useState } from 'react';
import { MAX_PRODUCT_IMAGES } from '../state';

export interface ImageInputsProps {
  productImages: string[];
  brandImageUrl: string;
  onPickProduct: (file: File, index: number) => void;
  onPickBrand: (file: File) => void;
  onClearProduct: (index: number) => void;
  onClearBrand: () => void;
  onMove: (from: number, to: number) => void;
}

function Slot({
  url,
  label,
  width,
  testId,
  onPick,
  onClear,
  onPreview,
  dragProps,
}: {
  url: string;
  label: string;
  width: number;
  testId: string;
  onPick: (file: File) => void;
  onClear: () => void;
  onPreview: () => void;
  dragProps?: React.HTMLAttributes<HTMLDivElement>;
}) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div
      data-testid={testId}
      {...dragProps}
      onClick={() => !url && input.current?.click()}
      style={{ position: 'relative', width, height: 92, border: '1px dashed #d9d9d9', borderRadius: 6, overflow: 'hidden', background: '#fafafa', cursor: url ? 'grab' : 'pointer' }}
    >
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        data-testid={`${testId}-input`}
        onChange={(e) => {
          const f = e.target.files?.[0];
          if (f) onPick(f);
          e.target.value = '';
        }}
      />
      {url ? (
        <>
          <img src={url} alt={label} style={{ width: '100%', height: '100%', objectFit: 'cover' }} />
          <span style={{ position: 'absolute', top: 2, right: 2, display: 'flex', gap: 2 }}>
            <EyeOutlined title="全分辨率预览" onClick={(e) => (e.stopPropagation(), onPreview())} style={{ background: 'rgba(0,0,0,.5)', color: '#fff', padding: 2, borderRadius: 3 }} />
            <CloseOutlined title="移除" onClick={(e) => (e.stopPropagation(), onClear())} style={{ background: 'rgba(0,0,0,.5)', color: '#fff', padding: 2, borderRadius: 3 }} />
          </span>
        </>
      ) : (
        <div style={{ height: '100%', display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', color: '#999', fontSize: 12 }}>
          <PlusOutlined />
          <span>{label}</span>
        </div>
      )}
    </div>
  );
}

export function ImageInputs(p: ImageInputsProps) {
  const [preview, setPreview] = useState('');
  const [dragFrom, setDragFrom] = useState<number | null>(null);
  const slots = Array.from({ length: MAX_PRODUCT_IMAGES }, (_, i) => p.productImages[i] ?? '');
  return (
    <div>
      <Typography.Text type="secondary">商品图（最多 6 张，品牌图最后，拖放上传）</Typography.Text>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6, marginTop: 6 }}>
        {slots.map((url, i) => (
          <Slot
            key={i}
            url={url}
            label={`商品图${i + 1}`}
            width={88}
            testId={`product-slot-${i}`}
            onPick={(f) => p.onPickProduct(f, i)}
            onClear={() => p.onClearProduct(i)}
            onPreview={() => setPreview(url)}
            dragProps={
              url
                ? {
                    draggable: true,
                    onDragStart: () => setDragFrom(i),
                    onDragOver: (e) => dragFrom !== null && e.preventDefault(),
                    onDrop: (e) => {
                      if (dragFrom === null) return;
                      e.preventDefault();
                      e.stopPropagation();
                      p.onMove(dragFrom, i);
                      setDragFrom(null);
                    },
                  }
                : undefined
            }
          />
        ))}
        <Slot url={p.brandImageUrl} label="品牌参考" width={176} testId="brand-slot" onPick={p.onPickBrand} onClear={p.onClearBrand} onPreview={() => setPreview(p.brandImageUrl)} />
      </div>
      <Modal open={!!preview} title="全分辨率预览" width="80%" footer={null} onCancel={() => setPreview('')}>
        <img src={preview} alt="" style={{ width: '100%' }} />
      </Modal>
    </div>
  );
}

/** The list after dragging one filled slot onto another: taken out, put in at the target, padded to six. */
export function moveProductImage(list: string[], from: number, to: number): string[] {
  const filled = Array.from({ length: MAX_PRODUCT_IMAGES }, (_, i) => list[i] ?? '');
  const [moved] = filled.splice(from, 1);
  filled.splice(to, 0, moved);
  return filled.slice(0, MAX_PRODUCT_IMAGES);
}
