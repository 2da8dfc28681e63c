// The confirmation before a folder batch: how many pictures and what they are expected to cost.
import { Modal } from 'antd';

export interface BatchConfirmModalProps {
  open: boolean;
  pictures: number;
  totalCost: number;
  onOk: () => void;
  onCancel: () => void;
}

export function BatchConfirmModal({ open, pictures, totalCost, onOk, onCancel }: BatchConfirmModalProps) {
  const perPicture = pictures > 0 && totalCost > 0 ? Math.round(totalCost / pictures) : 0;
  return (
    <Modal open={open} title={`批量提交 ${pictures} 张商品图`} okText="开始批量" cancelText="取消" onOk={onOk} onCancel={onCancel}>
      <p>{totalCost > 0 ? `预计消耗 ${totalCost} 珀币（${perPicture} 珀币/张 × ${pictures} 张）` : '本模型无法预估珀币，按实际扣费为准'}</p>
      <p style={{ color: '#faad14' }}>提交约需几分钟，期间可切页但不要关闭客户端；已提交的任务关闭后仍会继续执行，未提交的部分不补提。</p>
    </Modal>
  );
}
