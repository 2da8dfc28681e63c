// The set file and video manifest writes outside a member's own save, through the same queue per
// file: a run's positions as they stand at the click, and a failed member's mark. Pages never write
// them themselves.
import { updateSetManifest, type SetManifest, type SetManifestBase, type SetSlot } from '../gallery/setManifest';
import { updateVideoSetStatus, type VideoSetContext, type VideoSetStatusKind } from '../gallery/videoSetManifest';
import type { SetTarget } from './savePlan';

export interface RunEntries {
  root: string;
  /** The set's gallery folder ("zhutu-haibao"). */
  folder: string;
  groupId: string;
  /** The set header at the click. */
  header: SetManifestBase;
  /** Every position of the run: queued with its task, or failed when its submit was refused. */
  entries: SetSlot[];
  positionOrder?: readonly string[];
}

/** Writes a run's positions at the click; a member the saver wrote already keeps its entry. */
export function writeRunEntries(r: RunEntries): Promise<SetManifest> {
  return updateSetManifest(r.root, r.folder, r.groupId, null, { ...r.header, images: r.entries }, r.positionOrder ? { positionOrder: r.positionOrder } : {});
}

/** Marks a failed member's slot with the reason, under the header the file has. */
export function writeFailedEntry(root: string, set: SetTarget, error: string): Promise<SetManifest> {
  return updateSetManifest(root, set.folder, set.groupId, { ...set.slot, status: 'failed', error }, set.header, { keepStoredHeader: true });
}

/** Marks a video set's member failed with the reason (a refused submit, a task that failed, no result). */
export function writeVideoFailure(groupId: string, shotId: string | undefined, member: VideoSetStatusKind, error: string, ctx: VideoSetContext): Promise<void> {
  return updateVideoSetStatus(groupId, shotId ?? null, member, 'failed', { error }, ctx);
}
