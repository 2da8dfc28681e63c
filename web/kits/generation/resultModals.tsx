// The two dialogs of a result card on the one-by-one generation pages (buyer show, model library,
// try-on): the picture at full width, and its prompt edited to regenerate only that picture.
import { Image, Input, Modal } from 'antd';
import { toast } from './toast';
import { priceLabel, type ShownPrice } from './priceLabel';

export function ResultPreviewModal({ open, title, url, onClose }: { open: boolean; title: string; url: string; onClose: () => void }) {
  return (
    <Modal open={open} width={900} footer={null} title={title} onCancel={onClose}>
      {open && <Image src={url} preview={false} style={{ width: '100%' }} />}
    </Modal>
  );
}

export interface RegeneratePromptModalProps {
  open: boolean;
  /** The card's name, after "编辑提示词 - ". */
  label: string;
  text: string;
  onText: (text: string) => void;
  /** Gets the trimmed text; an empty text is refused here. */
  onConfirm: (text: string) => void;
  onClose: () => void;
  /** A line above the box. */
  hint?: string;
  placeholder?: string;
  /** What the regeneration charges: shown on its button. */
  price?: number | ShownPrice;
}

export function RegeneratePromptModal(p: RegeneratePromptModalProps) {
  return (
    <Modal
      open={p.open}
      width={760}
      title={'编辑提示词 - ' + p.label}
      okText={p.price === undefined ? '确认重生成' : priceLabel('确认重生成', p.price)}
      onCancel={p.onClose}
      onOk={() => {
        if (!p.text.trim()) return toast('error', '提示词不能为空');
        p.onConfirm(p.text.trim());
      }}
    >
      {p.hint && <div style={{ marginBottom: 6, color: '#888' }}>{p.hint}</div>}
      <Input.TextArea rows={12} placeholder={p.placeholder} value={p.text} onChange={(e) => p.onText(e.target.value)} />
    </Modal>
  );
}
