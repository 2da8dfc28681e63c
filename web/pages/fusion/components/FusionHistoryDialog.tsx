// "加载历史": the fusion sets stored in the shop, newest first, each loadable back into the page.
import { Button, List, Modal } from 'antd';
import dayjs from 'dayjs';
import type { HistoryRow } from '../generation';

interface Props {
  open: boolean;
  rows: HistoryRow[];
  onClose: () => void;
  onLoad: (row: HistoryRow) => void;
}

export function FusionHistoryDialog({ open, rows, onClose, onLoad }: Props) {
  return (
    <Modal open={open} title="加载历史套图" width={600} footer={null} onCancel={onClose}>
      <List
        dataSource={rows}
        locale={{ emptyText: '暂无已保存的套图' }}
        renderItem={(row) => (
          <List.Item actions={[<Button key="load" size="small" onClick={() => onLoad(row)}>加载</Button>]}>
            <List.Item.Meta title={row.title} description={`${row.count} 张 · ${row.createdAt ? dayjs(row.createdAt).format('YYYY-MM-DD HH:mm:ss') : ''}`} />
          </List.Item>
        )}
      />
    </Modal>
  );
}
