// The drawing metadata of a slot's file. Every value is plain text: file content never becomes markup.
import { Descriptions, Empty, Modal, Spin, Typography } from 'antd';
import { useEffect, useState, type ReactNode } from 'react';
import { metadataView } from '../../gallery/tools/imageTools';

export interface MetadataDialogProps {
  open: boolean;
  title: string;
  load: () => Promise<Record<string, unknown> | null>;
  onClose: () => void;
  width?: number;
  /** What the page itself knows of the slot, shown above the file's metadata. */
  summary?: ReactNode;
  /** The prompt the page holds, shown when the file carries none. */
  prompt?: string;
}

export function MetadataDialog({ open, title, load, onClose, width = 600, summary, prompt = '' }: MetadataDialogProps) {
  const [loading, setLoading] = useState(false);
  const [record, setRecord] = useState<Record<string, unknown> | null>(null);
  useEffect(() => {
    if (!open) return;
    let alive = true;
    setLoading(true);
    setRecord(null);
    load()
      .then((r) => alive && setRecord(r))
      .catch(() => alive && setRecord(null))
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [open, load]);
  const view = record ? metadataView(record) : null;
  const grid = view ? view.grid.filter(([label]) => label !== '软件') : [];
  return (
    <Modal open={open} title={title} width={width} footer={null} onCancel={onClose} destroyOnClose>
      {summary}
      {loading ? (
        <div style={{ textAlign: 'center', padding: 32 }}>
          <Spin />
        </div>
      ) : view ? (
        <div data-testid="set-metadata">
          <Typography.Title level={5}>正向提示词</Typography.Title>
          <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }} copyable={!!(view.prompt || prompt)}>
            {view.prompt || prompt || '-'}
          </Typography.Paragraph>
          <Typography.Title level={5}>负面提示词</Typography.Title>
          <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }}>{view.negativePrompt || '-'}</Typography.Paragraph>
          {grid.length > 0 && <Descriptions size="small" column={2} bordered items={grid.map(([label, value]) => ({ key: label, label, children: value }))} />}
          {view.others.length > 0 && (
            <Descriptions
              style={{ marginTop: 12 }}
              size="small"
              column={1}
              bordered
              items={view.others.map(([label, value], i) => ({ key: `${label}-${i}`, label, children: <span style={{ whiteSpace: 'pre-wrap' }}>{value}</span> }))}
            />
          )}
        </div>
      ) : (
        <>
          {prompt && (
            <>
              <Typography.Title level={5}>正向提示词</Typography.Title>
              <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }} copyable>
                {prompt}
              </Typography.Paragraph>
            </>
          )}
          <Empty description={<span>该图片不包含元数据<br />仅通过本系统生成的 PNG 图片包含绘图元数据</span>} />
        </>
      )}
    </Modal>
  );
}

export default MetadataDialog;
