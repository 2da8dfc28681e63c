// The fusion page's image-set manifest: every write goes through the set's one queue, so results
// that arrive together never overwrite each other, and a write made after the page was left
// and entered again (without the run's record) keeps the stored title and creation time.
import { updateSetManifest, type SetManifest, type SetManifestBase, type SetSlot } from '../../services/gallery/setManifest';
import type { ShopFiles } from '../../services/gallery/shopFiles';

export const FUSION_TASK_TYPE = 'product_fusion';

export function upsertFusionSetManifest(
  root: string,
  folder: string,
  groupId: string,
  slot: (Partial<SetSlot> & { positionId: string }) | null | undefined,
  record: SetManifestBase | null | undefined,
  files?: ShopFiles,
): Promise<SetManifest> {
  const base: SetManifestBase = { ...(record ?? {}), taskType: FUSION_TASK_TYPE };
  return updateSetManifest(root, folder, groupId, slot, base, {
    order: 'imageSeq',
    keepStoredHeader: !record,
    ...(files ? { files } : {}),
  });
}
