// "查看元数据" of one output page: what the page knows of it (place, state, versions), then the
// text chunks of its saved file; the current version's prompt stands in when the file has none.
import { useCallback } from 'react';
import { MetadataDialog, currentVersionOf, readVersionMetadata } from '../../generation/sets';
import type { ShopFiles } from '../../../services/gallery/shopFiles';
import type { TransformSlot } from './slots';

const STATUS_TEXTS: Record<string, string> = {
  idle: '待生成',
  queued: '等待生成',
  running: '生成中',
  unconfirmed: '提交确认中',
  success: '已完成',
  failed: '生成失败',
};

export interface TransformMetadataDialogProps {
  slot: TransformSlot | null;
  root: string;
  /** The set's folder, e.g. "gallery/xiangqingye-fuke". */
  folder: string;
  onClose: () => void;
  files?: ShopFiles;
}

export function TransformMetadataDialog({ slot, root, folder, onClose, files }: TransformMetadataDialogProps) {
  const version = slot ? currentVersionOf(slot) : undefined;
  const load = useCallback(() => readVersionMetadata(version, { root, folder, files }), [version, root, folder, files]);
  return (
    <MetadataDialog
      open={!!slot}
      title={slot ? `元数据 - ${slot.positionLabel}` : ''}
      load={load}
      onClose={onClose}
      prompt={version?.prompt || slot?.prompt || ''}
      summary={
        slot && (
          <div data-testid="transform-meta" style={{ marginBottom: 12 }}>
            <p>位置：{slot.positionLabel}</p>
            <p>状态：{STATUS_TEXTS[slot.status] ?? slot.status}</p>
            <p>版本数：{slot.versions.length}</p>
          </div>
        )
      }
    />
  );
}
