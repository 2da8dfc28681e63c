// The inpaint editor in a dialog, as the gallery and the set pages open it on an image.
import { Modal } from 'antd';
import { InpaintEditor, type InpaintEditorProps } from './InpaintEditor';

export interface InpaintModalProps extends InpaintEditorProps {
  open: boolean;
  onCancel: () => void;
}

export function InpaintModal({ open, onCancel, ...editor }: InpaintModalProps) {
  return (
    <Modal title="局部重绘" open={open} onCancel={onCancel} width={1100} style={{ top: 40 }} footer={null} mask={false} maskClosable={false} destroyOnClose>
      {open && <InpaintEditor {...editor} />}
    </Modal>
  );
}

export default InpaintModal;
