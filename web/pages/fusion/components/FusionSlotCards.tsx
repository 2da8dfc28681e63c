// The result column: one card per slot (label, status, versions), its right-click menu with
// preview, regenerate, edit prompt and metadata followed by the gallery's item menu, and the
// dialogs they open.
import { Button, Image, Input, Modal, Space, Tag, Typography } from 'antd';
import { CardMenu } from '../../../kits/generation/CardMenu';
import { useEffect, useState } from 'react';
import { savedFileUrl } from '../../../services/files/displayUrl';
import { UnsavedMark } from '../../../services/saving';
import { resultItemMenu } from '../../../kits/generation/resultItemMenu';
import { FUSION_GALLERY_DIR, type FusionSlot } from '../state';
import { priceLabel, type ShownPrice } from '../../../kits/generation/priceLabel';

const GREY =
  'data:image/svg+xml;utf8,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"><rect width="200" height="200" fill="#e5e5e5"/></svg>');

export const slotKey = (s: FusionSlot) => `${s.positionId}-${s.currentVersion}`;

// Stored cards keep only the saved file's path (inline and object addresses are not stored).
const savedUrl = (path: string, rootPath: string) => savedFileUrl(path, { rootPath, category: `gallery/${FUSION_GALLERY_DIR}` });

function useVersionUrl(slot: FusionSlot, rootPath: string): string {
  const v = slot.versions[slot.currentVersion];
  const [url, setUrl] = useState(v?.url ?? '');
  useEffect(() => {
    if (!v) return setUrl('');
    if (v.url) return setUrl(v.url);
    if (!v.localPath) return setUrl('');
    let live = true;
    savedUrl(v.localPath, rootPath).then((u) => live && setUrl(u), () => live && setUrl(''));
    return () => {
      live = false;
    };
  }, [v?.url, v?.localPath, rootPath]); // eslint-disable-line react-hooks/exhaustive-deps
  return url;
}

const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? '';

/** The address the libraries copy from: the saved file, else the address the card shows. */
function useSendUrl(slot: FusionSlot, rootPath: string): string {
  const v = slot.versions[slot.currentVersion];
  const [url, setUrl] = useState('');
  useEffect(() => {
    const direct = v?.url ?? '';
    if (!v?.localPath) return setUrl(direct);
    let live = true;
    savedUrl(v.localPath, rootPath).then((u) => live && setUrl(u || direct), () => live && setUrl(direct));
    return () => {
      live = false;
    };
  }, [v?.url, v?.localPath, rootPath]); // eslint-disable-line react-hooks/exhaustive-deps
  return url;
}

function slotMenuItem(slot: FusionSlot, url: string) {
  const saved = slot.versions[slot.currentVersion]?.localPath;
  const name = saved ? fileNameOf(saved) : `${slot.positionLabel || 'fusion'}-${slot.positionId}.png`;
  return { path: saved || `gallery/${FUSION_GALLERY_DIR}/${name}`, name, url, category: FUSION_GALLERY_DIR };
}

interface CardProps {
  slot: FusionSlot;
  rootPath: string;
  onPreview: () => void;
  onRegenerate: () => void;
  regeneratePrice: number | ShownPrice;
  onEdit: () => void;
  onMetadata: () => void;
  onRemove: () => void;
}

function SlotCard({ slot, rootPath, onPreview, onRegenerate, regeneratePrice, onEdit, onMetadata, onRemove }: CardProps) {
  const url = useVersionUrl(slot, rootPath);
  const sendUrl = useSendUrl(slot, rootPath);
  const busy = slot.status === 'queued' || slot.status === 'running';
  const items = [
    { key: 'preview', label: '预览', onClick: onPreview, disabled: !url },
    { key: 'regen', label: priceLabel('重新生成', regeneratePrice), onClick: onRegenerate, disabled: busy },
    { key: 'edit', label: '编辑提示词', onClick: onEdit, disabled: busy },
    { key: 'meta', label: '查看元数据', onClick: onMetadata },
    { type: 'divider' as const, key: 'own-divider' },
    ...resultItemMenu(slotMenuItem(slot, sendUrl), { rootPath, logTag: '[融合]', onRemove }),
  ];
  return (
    <CardMenu menu={{ items }}>
      <div data-testid="fusion-slot" data-status={slot.status} style={{ border: '1px solid #eee', borderRadius: 8, padding: 6, background: '#fff' }}>
        <Space style={{ justifyContent: 'space-between', width: '100%' }}>
          <Typography.Text strong ellipsis>
            {slot.positionLabel}
          </Typography.Text>
          {slot.status === 'success' && !slot.error && <Tag color="green">✓</Tag>}
        </Space>
        {slot.versions.length > 1 && <div style={{ fontSize: 12, color: '#888' }}>版本 {slot.currentVersion + 1}/{slot.versions.length}</div>}
        <div style={{ aspectRatio: '1 / 1', background: '#fafafa', display: 'flex', alignItems: 'center', justifyContent: 'center', marginTop: 4 }}>
          {url ? (
            // The second press of a double click on a menu item or a dialog's button above the
            // picture, which the closing menu or dialog lets through, opens no preview.
            <img src={url} alt={slot.positionLabel} onClick={(e) => e.detail <= 1 && onPreview()} onError={(e) => ((e.target as HTMLImageElement).src = GREY)} style={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain', cursor: 'zoom-in' }} />
          ) : busy ? (
            <span style={{ color: '#999' }}>生成中...</span>
          ) : slot.status === 'failed' ? (
            <span style={{ color: '#ff4d4f', padding: 6 }}>{slot.error || '失败'}</span>
          ) : (
            <img src={GREY} alt="" style={{ width: '100%' }} />
          )}
        </div>
        {slot.status === 'success' && slot.error && <UnsavedMark text={slot.error} testId="fusion-unsaved" />}
      </div>
    </CardMenu>
  );
}

interface Props {
  slots: FusionSlot[];
  rootPath: string;
  onRegenerate: (slot: FusionSlot) => void;
  /** What one slot's regeneration charges, also with an edited prompt. */
  regeneratePrice: number | ShownPrice;
  onEditPrompt: (slot: FusionSlot, prompt: string) => boolean;
  onSwitchVersion: (slot: FusionSlot, index: number) => void;
  onRemove: (slot: FusionSlot) => void;
}

export function FusionSlotCards({ slots, rootPath, onRegenerate, regeneratePrice, onEditPrompt, onSwitchVersion, onRemove }: Props) {
  const [preview, setPreview] = useState<string | null>(null);
  const [meta, setMeta] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const previewSlot = slots.find((s) => s.positionId === preview);
  const metaSlot = slots.find((s) => s.positionId === meta);
  const editSlot = slots.find((s) => s.positionId === editing?.id);
  return (
    <>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 8 }}>
        {slots.map((s) => (
          <SlotCard
            key={slotKey(s)}
            slot={s}
            rootPath={rootPath}
            onPreview={() => setPreview(s.positionId)}
            onRegenerate={() => onRegenerate(s)}
            regeneratePrice={regeneratePrice}
            onEdit={() => setEditing({ id: s.positionId, text: s.versions[s.currentVersion]?.prompt || s.prompt })}
            onMetadata={() => setMeta(s.positionId)}
            onRemove={() => onRemove(s)}
          />
        ))}
      </div>
      <Modal open={!!previewSlot} width={900} footer={null} title={previewSlot?.positionLabel} onCancel={() => setPreview(null)}>
        {previewSlot && <PreviewBody slot={previewSlot} rootPath={rootPath} onSwitch={(i) => onSwitchVersion(previewSlot, i)} />}
      </Modal>
      <Modal open={!!metaSlot} footer={null} title={`元数据 - ${metaSlot?.positionLabel ?? ''}`} onCancel={() => setMeta(null)}>
        {metaSlot && (
          <div style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
            <div>位置：{metaSlot.positionId}</div>
            <div>状态：{metaSlot.status}</div>
            <div>版本数：{metaSlot.versions.length}</div>
            <div>当前版本：#{metaSlot.currentVersion + 1}</div>
            <div>提示词：</div>
            <pre style={{ whiteSpace: 'pre-wrap', maxHeight: 300, overflow: 'auto', background: '#fafafa', padding: 8 }}>{metaSlot.versions[metaSlot.currentVersion]?.prompt || metaSlot.prompt}</pre>
          </div>
        )}
      </Modal>
      <Modal
        open={!!editSlot}
        title="编辑提示词"
        okText={priceLabel('以新提示词重新生成', regeneratePrice)}
        cancelText="取消"
        onCancel={() => setEditing(null)}
        onOk={() => {
          if (editSlot && editing && onEditPrompt(editSlot, editing.text)) setEditing(null);
        }}
      >
        <Input.TextArea rows={10} value={editing?.text ?? ''} placeholder="修改提示词后点击确认重新生成..." onChange={(e) => editing && setEditing({ ...editing, text: e.target.value })} />
      </Modal>
    </>
  );
}

function PreviewBody({ slot, rootPath, onSwitch }: { slot: FusionSlot; rootPath: string; onSwitch: (i: number) => void }) {
  const url = useVersionUrl(slot, rootPath);
  return (
    <div>
      {url ? <Image src={url} alt={slot.positionLabel} style={{ maxWidth: '100%' }} preview={false} /> : <span>暂无图片</span>}
      {slot.versions.length > 1 && (
        <Space style={{ marginTop: 8 }}>
          {slot.versions.map((_, i) => (
            <Button key={i} size="small" type={i === slot.currentVersion ? 'primary' : 'default'} onClick={() => onSwitch(i)}>
              版本 {i + 1}
            </Button>
          ))}
        </Space>
      )}
    </div>
  );
}
