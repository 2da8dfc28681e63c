// "查看元数据" of one output page: what the page knows of it (place, state, versions), then the
// text chunks of its saved file; the current version's prompt stands in when the file has none.
import { useCallback } from 'react';
import { MetadataDialog, SlotMetaSummary, currentVersionOf, readVersionMetadata } from '../../../kits/generation/sets';
import type { ShopFiles } from '../../../services/gallery/shopFiles';
import type { TransformSlot } from './slots';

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
        slot && <SlotMetaSummary slot={slot} testId="transform-meta" />
      }
    />
  );
}
