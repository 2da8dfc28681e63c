// A set's members side by side: images (with a large view), videos, audio, empty and failed
// slots, each with the same context menu as a tile.
import { useEffect, useState, type MouseEvent } from 'react';
import { Image, Modal, Spin } from 'antd';
import type { GalleryEntry, SetMember } from '../../services/gallery/listImages';
import type { PanelEntry } from './galleryActions';

export interface SetPreviewModalProps {
  entry: GalleryEntry | null;
  onClose: () => void;
  onMemberMenu: (member: PanelEntry, event: MouseEvent) => void;
}

export function memberAsEntry(set: GalleryEntry, m: SetMember, index: number): PanelEntry {
  return {
    id: `${set.id}#${index}`,
    path: m.path,
    name: m.name,
    url: m.url,
    mediaType: m.mediaType ?? 'image',
    category: m.category ?? set.category,
    tab: set.tab,
    subPath: m.subPath,
    originalFilePath: m.originalFilePath,
    getUrl: m.getUrl,
    memberOf: { set, positionId: m.positionId },
  };
}

export function setPreviewWidth(count: number): number {
  return Math.min(900, Math.max(300, 220 * count + 40));
}

export function SetPreviewModal({ entry, onClose, onMemberMenu }: SetPreviewModalProps) {
  const [members, setMembers] = useState<SetMember[] | null>(null);
  useEffect(() => {
    if (!entry) return;
    let alive = true;
    setMembers(null);
    const load = entry.getSetImages ? entry.getSetImages() : Promise.resolve(entry.setImages ?? []);
    load.then((list) => alive && setMembers(list)).catch(() => alive && setMembers(entry.setImages ?? []));
    return () => {
      alive = false;
    };
  }, [entry]);

  const count = entry?.setImages?.length ?? 0;
  return (
    <Modal title={entry?.name || '套图预览'} open={!!entry} onCancel={onClose} footer={null} width={setPreviewWidth(count)}>
      {!entry ? null : !members ? (
        <Spin />
      ) : (
        <div data-testid="set-preview" style={{ display: 'grid', gridTemplateColumns: `repeat(${Math.min(4, Math.max(1, members.length))}, 1fr)`, gap: 12 }}>
          {members.map((m, i) => {
            const label = m.positionLabel || m.positionId || `图片 ${i + 1}`;
            const asEntry = memberAsEntry(entry, m, i);
            let body: React.ReactNode;
            if (!m.exists || !m.path) {
              body = m.status === 'failed' ? <div style={{ color: '#ff4d4f' }}>{`失败${m.error ? `：${m.error}` : ''}`}</div> : <div style={{ color: '#999' }}>空位</div>;
            } else if (m.mediaType === 'video') body = <video src={m.url} controls style={{ width: '100%' }} />;
            else if (m.mediaType === 'audio') body = <audio src={m.url} controls style={{ width: '100%' }} />;
            else body = <Image src={m.url} alt={m.name} preview={{ mask: '查看大图' }} style={{ width: '100%', height: 180, objectFit: 'cover' }} />;
            return (
              <div
                key={`${m.positionId ?? ''}-${i}`}
                data-testid="set-member"
                data-name={m.name}
                onContextMenu={(e) => {
                  e.preventDefault();
                  if (m.exists && m.path) onMemberMenu(asEntry, e);
                }}
                style={{ border: '1px solid #f0f0f0', borderRadius: 6, padding: 6, minHeight: 200, display: 'flex', flexDirection: 'column', justifyContent: 'space-between' }}
              >
                <div style={{ flex: 1, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>{body}</div>
                <div style={{ fontSize: 12, marginTop: 4, textAlign: 'center' }}>{label}</div>
              </div>
            );
          })}
        </div>
      )}
    </Modal>
  );
}

export default SetPreviewModal;
