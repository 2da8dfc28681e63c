// The drawing metadata of an image: the stored record, else the PNG's own text chunks, else
// the service's reading. Every value is shown as plain text.
import { useEffect, useState } from 'react';
import { Descriptions, Empty, Modal, Spin, Typography } from 'antd';
import { sessionHeaders } from '../../../shell/session';
import { getDesktopApiBase } from '../../../shell/settings';
import { readImageMetadata } from '../../../services/files/metadataStore';
import { isPng, readPngMetadata } from '../../../services/files/pngMetadata';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { entryFileRef } from '../galleryActions';
import { getGalleryFiles } from '../galleryFiles';
import { entryDisplayUrl } from './convertImage';
import { metadataView } from './imageTools';

export async function loadEntryMetadata(entry: GalleryEntry, root: string): Promise<Record<string, unknown> | null> {
  if (entry.originalFilePath) {
    const stored = readImageMetadata(entry.originalFilePath);
    if (stored) return stored as unknown as Record<string, unknown>;
  }
  const ref = entryFileRef(entry, root);
  if (ref) {
    try {
      const bytes = await getGalleryFiles().readFile(ref.root, ref.category, ref.name);
      if (isPng(bytes)) {
        const found = readPngMetadata(bytes);
        if (Object.keys(found).length > 0) return found;
      }
    } catch (e) {
      console.warn('[MetadataModal] 本地直读 PNG 元数据失败，降级后端读取:', e);
    }
    try {
      const res = await fetch(`${getDesktopApiBase()}/api/v1/proxy/read-png-metadata`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', ...sessionHeaders() },
        body: JSON.stringify({ root_path: ref.root, category: ref.category, file_name: ref.name }),
      });
      const answer = (await res.json().catch(() => null)) as { success?: boolean; data?: Record<string, unknown> } | null;
      if (answer?.success && answer.data && typeof answer.data === 'object' && Object.keys(answer.data).length > 0) return answer.data;
    } catch {
      /* the service is not reachable: no metadata */
    }
  }
  return null;
}

export interface MetadataModalProps {
  entry: GalleryEntry | null;
  root: string;
  onClose: () => void;
}

export function MetadataModal({ entry, root, onClose }: MetadataModalProps) {
  const [loading, setLoading] = useState(false);
  const [record, setRecord] = useState<Record<string, unknown> | null>(null);
  const [thumb, setThumb] = useState('');

  useEffect(() => {
    if (!entry) return;
    let alive = true;
    setLoading(true);
    setRecord(null);
    void entryDisplayUrl(entry).then((u) => alive && setThumb(u));
    loadEntryMetadata(entry, root)
      .then((r) => alive && setRecord(r))
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, [entry, root]);

  const view = record ? metadataView(record) : null;
  return (
    <Modal title={entry?.name || '图片元数据'} open={!!entry} onCancel={onClose} footer={null} width={600}>
      {loading ? (
        <div style={{ textAlign: 'center', padding: 32 }}>
          <Spin />
        </div>
      ) : (
        <div data-testid="metadata-view">
          {thumb && <img src={thumb} alt="" style={{ maxWidth: 200, maxHeight: 200, display: 'block', marginBottom: 12 }} />}
          {view ? (
            <>
              <Typography.Title level={5}>正向提示词</Typography.Title>
              <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }} copyable={!!view.prompt}>
                {view.prompt || '-'}
              </Typography.Paragraph>
              {view.negativePrompt && (
                <>
                  <Typography.Title level={5}>负面提示词</Typography.Title>
                  <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }}>{view.negativePrompt}</Typography.Paragraph>
                </>
              )}
              {view.grid.length > 0 && (
                <Descriptions size="small" column={2} bordered items={view.grid.map(([label, value]) => ({ key: label, label, children: value }))} />
              )}
              {view.description && (
                <>
                  <Typography.Title level={5} style={{ marginTop: 12 }}>
                    描述
                  </Typography.Title>
                  <Typography.Paragraph style={{ whiteSpace: 'pre-wrap' }}>{view.description}</Typography.Paragraph>
                </>
              )}
              {view.others.length > 0 && (
                <Descriptions
                  style={{ marginTop: 12 }}
                  size="small"
                  column={1}
                  bordered
                  items={view.others.map(([label, value], i) => ({ key: `${label}-${i}`, label, children: <span style={{ whiteSpace: 'pre-wrap' }}>{value}</span> }))}
                />
              )}
            </>
          ) : (
            <Empty description={<span>该图片不包含元数据<br />仅通过本系统生成的 PNG 图片包含绘图元数据</span>} />
          )}
        </div>
      )}
    </Modal>
  );
}

export default MetadataModal;
