// Full view of one slot with its versions.
import { Button, Modal, Space } from 'antd';
import type { ResultSlot } from './types';

export interface SetPreviewDialogProps {
  slot: ResultSlot | null;
  /** Address of the slot's version by index, resolved by the page. */
  urlOf: (slot: ResultSlot, versionIndex: number) => string;
  onSelectVersion: (versionIndex: number) => void;
  onClose: () => void;
  width?: number;
  versionLabel?: (n: number) => string;
}

export function SetPreviewDialog({ slot, urlOf, onSelectVersion, onClose, width = 900, versionLabel = (n) => `版本 ${n}` }: SetPreviewDialogProps) {
  const index = slot ? Math.min(slot.currentVersion, Math.max(0, slot.versions.length - 1)) : 0;
  return (
    <Modal open={!!slot} title={slot?.positionLabel} width={width} footer={null} onCancel={onClose} destroyOnClose>
      {slot && (
        <div data-testid="set-preview">
          {slot.versions.length > 1 && (
            <Space wrap style={{ marginBottom: 12 }}>
              {slot.versions.map((v, i) => (
                <Button key={v.createdAt + i} size="small" type={i === index ? 'primary' : 'default'} onClick={() => onSelectVersion(i)}>
                  {versionLabel(i + 1)}
                </Button>
              ))}
            </Space>
          )}
          {slot.isVideoMode && slot.videoUrl ? (
            <video src={slot.videoUrl} controls style={{ width: '100%', maxHeight: '70vh' }} />
          ) : (
            <img src={urlOf(slot, index)} alt={slot.positionLabel} style={{ width: '100%', maxHeight: '70vh', objectFit: 'contain' }} />
          )}
        </div>
      )}
    </Modal>
  );
}

export default SetPreviewDialog;
