// The header's notice of paid results the saver could not write yet, with "重试".
import { Alert, Button } from 'antd';
import { retryPendingSaves } from './resultSaver';
import { usePendingNotice } from './resultSaves';

export function PendingSavesNotice() {
  const text = usePendingNotice();
  if (!text) return null;
  return (
    <div style={{ paddingBottom: 8 }} data-testid="pending-saves">
      <Alert
        type="warning"
        showIcon
        message={text}
        action={
          <Button size="small" onClick={() => retryPendingSaves()}>
            重试
          </Button>
        }
      />
    </div>
  );
}
