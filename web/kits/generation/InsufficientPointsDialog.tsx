// Shown when the service refuses a task for lack of points.
import { Button, Modal } from 'antd';

const INSUFFICIENT = /积分不足|insufficient points/i;

export const isInsufficientPointsMessage = (message: string | undefined | null) => !!message && INSUFFICIENT.test(message);

export function InsufficientPointsDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal
      open={open}
      width={480}
      centered
      maskClosable={false}
      onCancel={onClose}
      footer={<Button type="primary" onClick={onClose}>我知道了</Button>}
    >
      <div style={{ fontSize: 16, textAlign: 'center', padding: '16px 0' }}>额度不足,及时请充值</div>
    </Modal>
  );
}
