// A list of earlier sets to load back: one row per set, the page supplies rows and texts.
import { Button, Empty, List, Modal, Spin, Tag, Typography } from 'antd';

export interface SetHistoryRow {
  id: string;
  title: string;
  /** Short id shown after "#". */
  shortId: string;
  time: string;
  tag?: string;
}

export interface SetHistoryDialogProps {
  open: boolean;
  title: string;
  loading: boolean;
  rows: SetHistoryRow[];
  emptyText: string;
  actionText?: string;
  onLoad: (id: string) => void;
  onClose: () => void;
  width?: number;
}

export function SetHistoryDialog({ open, title, loading, rows, emptyText, actionText = '加载', onLoad, onClose, width = 600 }: SetHistoryDialogProps) {
  return (
    <Modal open={open} title={title} width={width} footer={null} onCancel={onClose} destroyOnClose>
      <Spin spinning={loading}>
        {rows.length === 0 && !loading ? (
          <Empty description={emptyText} />
        ) : (
          <List
            data-testid="set-history"
            dataSource={rows}
            renderItem={(row) => (
              <List.Item
                key={row.id}
                actions={[
                  <Button key="load" type="link" onClick={() => onLoad(row.id)}>
                    {actionText}
                  </Button>,
                ]}
              >
                <List.Item.Meta
                  title={
                    <span>
                      {row.title} <Typography.Text type="secondary">#{row.shortId}</Typography.Text>
                    </span>
                  }
                  description={
                    <span>
                      {row.time} {row.tag && <Tag>{row.tag}</Tag>}
                    </span>
                  }
                />
              </List.Item>
            )}
          />
        )}
      </Spin>
    </Modal>
  );
}

export default SetHistoryDialog;
