// A page's mark on a paid result the saver could not write yet: its reason, and "重试", which
// tries the pending saves again and submits nothing.
import { Button, Space, Typography } from 'antd';
import { retryPendingSaves } from './resultSaver';

export function UnsavedMark({ text, testId = 'unsaved-mark' }: { text: string; testId?: string }) {
  if (!text) return null;
  return (
    <Space size={4} data-testid={testId} wrap>
      <Typography.Text type="warning" style={{ fontSize: 12 }}>
        {text}
      </Typography.Text>
      <Button size="small" onClick={() => retryPendingSaves()}>
        重试
      </Button>
    </Space>
  );
}
