// "Edit the prompt and regenerate": opens with the version's prompt, else one read from the file.
import { Input, Modal, Spin, Typography } from 'antd';
import { useEffect, useState } from 'react';
import { priceLabel, type ShownPrice } from '../priceLabel';

export interface EditPromptDialogTexts {
  title: string;
  ok: string;
  cancel: string;
  caption: (label: string) => string;
  placeholder: string;
}

export const DEFAULT_EDIT_PROMPT_TEXTS: EditPromptDialogTexts = {
  title: '编辑提示词 - 重新生成',
  ok: '重新生成',
  cancel: '取消',
  caption: (label) => `当前位置：${label} | 原提示词来自 PNG 元数据`,
  placeholder: '输入新的提示词...',
};

export interface EditPromptDialogProps {
  open: boolean;
  label: string;
  initialPrompt: string;
  /** Reads the prompt from the file when the slot holds none. */
  loadPrompt?: () => Promise<string>;
  onConfirm: (prompt: string) => void;
  onClose: () => void;
  texts?: Partial<EditPromptDialogTexts>;
  width?: number;
  /** What the regeneration charges: shown on its button. */
  price?: number | ShownPrice;
}

export function EditPromptDialog({ open, label, initialPrompt, loadPrompt, onConfirm, onClose, texts, width = 600, price }: EditPromptDialogProps) {
  const t = { ...DEFAULT_EDIT_PROMPT_TEXTS, ...texts };
  const [text, setText] = useState(initialPrompt);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!open) return;
    let alive = true;
    setText(initialPrompt);
    if (!initialPrompt && loadPrompt) {
      setLoading(true);
      loadPrompt()
        .then((p) => alive && setText(p))
        .catch((e) => console.warn('[EditPrompt] 读取PNG元数据失败:', e))
        .finally(() => alive && setLoading(false));
    }
    return () => {
      alive = false;
    };
  }, [open, initialPrompt, loadPrompt]);
  return (
    <Modal
      open={open}
      title={t.title}
      width={width}
      okText={price === undefined ? t.ok : priceLabel(t.ok, price)}
      cancelText={t.cancel}
      onCancel={onClose}
      okButtonProps={{ disabled: !text.trim() }}
      onOk={() => {
        if (text.trim()) onConfirm(text.trim());
      }}
      destroyOnClose
    >
      <Typography.Text type="secondary">{t.caption(label)}</Typography.Text>
      <Spin spinning={loading}>
        <Input.TextArea data-testid="edit-prompt-text" value={text} onChange={(e) => setText(e.target.value)} rows={10} placeholder={t.placeholder} style={{ marginTop: 8 }} />
      </Spin>
    </Modal>
  );
}

export default EditPromptDialog;
