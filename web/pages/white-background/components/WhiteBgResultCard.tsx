// One result card: source name, status, the picture (saved files resolved to a display address),
// and the regenerate, edit and copy actions.
import { CheckCircleFilled, CloseCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { Button, Card, Image, Space, Tag, Typography } from 'antd';
import { useEffect, useState } from 'react';
import { getDisplayUrl, getLocalFileUrl } from '../../../services/files/displayUrl';
import { isDesktopShell } from '../../../services/hostKit';
import { WHITE_BG_MATERIAL_CATEGORY, type WhiteBgItem } from '../whiteBgRun';

function useShownUrl(item: WhiteBgItem, rootPath: string): string {
  const [url, setUrl] = useState(item.imageUrl ?? '');
  useEffect(() => {
    if (item.imageUrl) {
      setUrl(item.imageUrl);
      return;
    }
    if (!item.localPath) {
      setUrl('');
      return;
    }
    let live = true;
    const fileName = item.localPath.split(/[\\/]/).pop() ?? '';
    const resolve = isDesktopShell()
      ? getLocalFileUrl(item.localPath)
      : getDisplayUrl({ rootPath, tab: 'materials', category: WHITE_BG_MATERIAL_CATEGORY, fileName });
    resolve.then((u) => live && setUrl(u)).catch(() => live && setUrl(''));
    return () => {
      live = false;
    };
  }, [item.imageUrl, item.localPath, rootPath]);
  return url;
}

interface Props {
  item: WhiteBgItem;
  rootPath: string;
  onRegenerate: () => void;
  onEdit: () => void;
  onCopy: () => void;
}

export function WhiteBgResultCard({ item, rootPath, onRegenerate, onEdit, onCopy }: Props) {
  const url = useShownUrl(item, rootPath);
  const busy = item.status === 'queued' || item.status === 'running';
  return (
    <Card size="small" data-testid="white-bg-result" title={<Typography.Text ellipsis>{item.sourceName}</Typography.Text>}
      extra={
        item.status === 'success' ? <CheckCircleFilled style={{ color: '#52c41a' }} /> : item.status === 'failed' ? <CloseCircleFilled style={{ color: '#ff4d4f' }} /> : <LoadingOutlined />
      }
    >
      <div style={{ aspectRatio: '1 / 1', background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        {url ? (
          <Image src={url} alt={item.sourceName} style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }} />
        ) : busy ? (
          <span style={{ color: '#999' }}>{item.status === 'queued' ? '排队中' : '生成中'}</span>
        ) : (
          <span style={{ color: '#ff4d4f', padding: 8 }}>{item.error || '生成失败'}</span>
        )}
      </div>
      {item.status === 'success' && !item.localPath && <Tag color="orange" style={{ marginTop: 6 }}>未保存</Tag>}
      {item.status === 'success' && item.error && <div style={{ color: '#fa8c16', fontSize: 12 }}>{item.error}</div>}
      <Space size={4} style={{ marginTop: 6 }}>
        <Button size="small" disabled={busy} onClick={onRegenerate}>
          重生成
        </Button>
        <Button size="small" disabled={busy} onClick={onEdit}>
          编辑
        </Button>
        <Button size="small" onClick={onCopy}>
          复制
        </Button>
      </Space>
    </Card>
  );
}
