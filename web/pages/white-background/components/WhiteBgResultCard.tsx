// One result card: source name, status, the picture (saved files resolved to a display address),
// the regenerate, edit and copy actions, and the gallery's item menu on right-click.
import { CheckCircleFilled, CloseCircleFilled, LoadingOutlined } from '@ant-design/icons';
import { Button, Card, Image, Space, Tag, Typography } from 'antd';
import { CardMenu } from '../../../kits/generation/CardMenu';
import { useEffect, useState } from 'react';
import { savedFileUrl } from '../../../services/files/displayUrl';
import { retryPendingSaves } from '../../../services/saving';
import { FILE_SAVER_SENDERS, resultItemMenu } from '../../../kits/generation/resultItemMenu';
import { WHITE_BG_GALLERY_DIR, WHITE_BG_MATERIAL_CATEGORY, type WhiteBgItem } from '../generation';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';

/** The picture's address; `missing` once it is known that there is no picture to show. */
function useShownUrl(item: WhiteBgItem, rootPath: string): { url: string; missing: boolean; markMissing: () => void } {
  const [shown, setShown] = useState({ url: item.imageUrl ?? '', missing: false });
  useEffect(() => {
    if (item.imageUrl) {
      setShown({ url: item.imageUrl, missing: false });
      return;
    }
    if (!item.localPath) {
      setShown({ url: '', missing: true });
      return;
    }
    setShown({ url: '', missing: false });
    let live = true;
    savedFileUrl(item.localPath, { rootPath, category: `materials/${WHITE_BG_MATERIAL_CATEGORY}` })
      .then((u) => live && setShown({ url: u, missing: !u }))
      .catch(() => live && setShown({ url: '', missing: true }));
    return () => {
      live = false;
    };
  }, [item.imageUrl, item.localPath, rootPath]);
  return { ...shown, markMissing: () => setShown({ url: '', missing: true }) };
}

/** The card as a gallery entry: the saved file when there is one, else a name of its own. */
export function whiteBgMenuItem(item: WhiteBgItem, url: string) {
  const saved = item.localPath?.split(/[\\/]/).pop();
  const name = saved || `${item.sourceName || 'baidi'}-${item.id}.png`;
  return { path: item.localPath || `gallery/${WHITE_BG_GALLERY_DIR}/${name}`, name, url, category: WHITE_BG_GALLERY_DIR };
}

interface Props {
  item: WhiteBgItem;
  rootPath: string;
  onRegenerate: () => void;
  /** What one picture's regeneration charges. */
  regeneratePrice: number | ShownPrice;
  onEdit: () => void;
  onCopy: () => void;
  onRemove: () => void;
}

export function WhiteBgResultCard({ item, rootPath, onRegenerate, regeneratePrice, onEdit, onCopy, onRemove }: Props) {
  const { url, missing, markMissing } = useShownUrl(item, rootPath);
  const [viewing, setViewing] = useState(false);
  const busy = item.status === 'queued' || item.status === 'running';
  const menu = resultItemMenu(whiteBgMenuItem(item, url), {
    rootPath,
    senders: FILE_SAVER_SENDERS,
    logTag: '[白底图]',
    onView: url ? () => setViewing(true) : undefined,
    onEditPrompt: busy ? undefined : onEdit,
    onRemove,
  });
  return (
    <CardMenu menu={{ items: menu }}>
      <div>
        <Card
          size="small"
          data-testid="white-bg-result"
          data-status={item.status}
          title={<Typography.Text ellipsis>{item.sourceName}</Typography.Text>}
          extra={
            item.status === 'success' ? <CheckCircleFilled style={{ color: '#52c41a' }} /> : item.status === 'failed' ? <CloseCircleFilled style={{ color: '#ff4d4f' }} /> : <LoadingOutlined />
          }
        >
          <div style={{ aspectRatio: '1 / 1', background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
            {url ? (
              <Image
                src={url}
                alt={item.sourceName}
                style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }}
                preview={{ visible: viewing, onVisibleChange: setViewing }}
                onError={markMissing}
              />
            ) : busy ? (
              <span style={{ color: '#999' }}>{item.status === 'queued' ? '排队中' : '生成中'}</span>
            ) : item.status === 'success' ? (
              // A finished picture is never a failure: it is on its way, or its file is gone.
              <span style={{ color: missing ? '#fa8c16' : '#999' }}>{missing ? '图片缺失' : '加载中…'}</span>
            ) : (
              <span style={{ color: '#ff4d4f', padding: 8 }}>{item.error || '生成失败'}</span>
            )}
          </div>
          {item.status === 'success' && !item.localPath && <Tag color="orange" style={{ marginTop: 6 }}>未保存</Tag>}
          {item.status === 'success' && item.error && <div style={{ color: '#fa8c16', fontSize: 12 }}>{item.error}</div>}
          {item.status === 'success' && !item.localPath && item.taskId !== undefined && (
            // Drawn and paid for: the retry writes the file, nothing is drawn again.
            <Button size="small" style={{ marginTop: 6 }} onClick={() => retryPendingSaves()}>
              重试保存
            </Button>
          )}
          <Space size={4} style={{ marginTop: 6 }}>
            <Button size="small" disabled={busy} onClick={onRegenerate}>
              {priceLabel('重生成', regeneratePrice)}
            </Button>
            <Button size="small" disabled={busy} onClick={onEdit}>
              编辑
            </Button>
            <Button size="small" onClick={onCopy}>
              复制
            </Button>
          </Space>
        </Card>
      </div>
    </CardMenu>
  );
}
