// The set file and video manifest writes outside a member's own save, through the same queue per
// file: a run's positions as they stand at the click, a failed member's mark, and what a page
// changes in a set (an entry, a set saved anew, a deleted screen). Pages never write them
// themselves.
import {
  buildRecord,
  enqueueSetManifestJob,
  loadSetManifest,
  replaceSetManifest,
  setFolderCategory,
  setManifestFileName,
  updateSetManifest,
  type SetManifest,
  type SetManifestBase,
  type SetSlot,
  type SetSlotOrder,
} from '../gallery/setManifest';
import { encodeText, getShopFiles, type ShopFiles } from '../gallery/shopFiles';
import { updateVideoSetStatus, type VideoSetContext, type VideoSetStatusExtra, type VideoSetStatusKind } from '../gallery/videoSetManifest';
import type { SetTarget } from './savePlan';

/** A set file write that failed, in the words the seller reads. */
export class SetFileFailure extends Error {}

const told = (e: unknown): never => {
  if (e instanceof SetFileFailure) throw e;
  throw new SetFileFailure(`写入套图文件失败：${e instanceof Error ? e.message : String(e)}`);
};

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
  order?: SetSlotOrder;
  files?: ShopFiles;
}

/** Writes a run's positions at the click; a member the saver wrote already keeps its entry. */
export function writeRunEntries(r: RunEntries): Promise<SetManifest> {
  return updateSetManifest(r.root, r.folder, r.groupId, null, { ...r.header, images: r.entries }, {
    ...(r.positionOrder ? { positionOrder: r.positionOrder } : {}),
    ...(r.order ? { order: r.order } : {}),
    ...(r.files ? { files: r.files } : {}),
  }).catch(told);
}

/** Marks a failed member's slot with the reason, under the header the file has. */
export function writeFailedEntry(root: string, set: SetTarget, error: string): Promise<SetManifest> {
  return updateSetManifest(root, set.folder, set.groupId, { ...set.slot, status: 'failed', error }, set.header, { keepStoredHeader: true });
}

/** Marks a video set's member failed with the reason (a refused submit, a task that failed, no result). */
export function writeVideoFailure(groupId: string, shotId: string | undefined, member: VideoSetStatusKind, error: string, ctx: VideoSetContext): Promise<void> {
  return updateVideoSetStatus(groupId, shotId ?? null, member, 'failed', { error }, ctx);
}

/** Records a video set's member the studio made itself (a composed film, a mixed clip, a dropped keyframe or clip). */
export function writeVideoMember(groupId: string, shotId: string | null, member: VideoSetStatusKind, extra: VideoSetStatusExtra, ctx: VideoSetContext): Promise<void> {
  return updateVideoSetStatus(groupId, shotId, member, 'success', extra, ctx).catch(told);
}

export interface SetEntryWrite {
  root: string;
  folder: string;
  groupId: string;
  /** The member's fields; a field given as undefined is taken out of the stored entry. */
  entry: Partial<SetSlot> & { positionId: string };
  /** The header of a file not there yet, or of every write unless `keepHeader`. */
  header: SetManifestBase;
  /** A later member (an inpainted card, a result with no picture) keeps the header the file has. */
  keepHeader?: boolean;
  order?: SetSlotOrder;
  files?: ShopFiles;
}

/** Overlays one member's entry on its stored twin (or adds it), in the file's queue. */
export function writeSetEntry(w: SetEntryWrite): Promise<SetManifest> {
  return updateSetManifest(w.root, w.folder, w.groupId, w.entry, w.header, {
    ...(w.keepHeader ? { keepStoredHeader: true } : {}),
    ...(w.order ? { order: w.order } : {}),
    ...(w.files ? { files: w.files } : {}),
  }).catch(told);
}

/** Writes the whole set file anew (a set saved to the works), in the file's queue. */
export function replaceSetFile(root: string, folder: string, manifest: SetManifestBase & { groupId: string }, files: ShopFiles = getShopFiles()): Promise<SetManifest> {
  return replaceSetManifest(root, folder, manifest, files).catch(told);
}

/**
 * Takes a member's entry out of its set file, read and written in the file's queue so that a
 * member the saver enters meanwhile is kept; a file left with no entry is deleted.
 */
export function removeSetEntry(root: string, folder: string, groupId: string, positionId: string, files: ShopFiles = getShopFiles()): Promise<void> {
  return enqueueSetManifestJob(root, folder, groupId, async () => {
    const stored = await loadSetManifest(root, folder, groupId, files);
    if (!stored) return;
    const images = (stored.images ?? []).filter((s) => s?.positionId !== positionId);
    const category = setFolderCategory(folder);
    if (images.length === 0) await files.deleteFile(root, category, setManifestFileName(groupId));
    else await files.saveFile(root, category, setManifestFileName(groupId), encodeText(JSON.stringify(buildRecord(stored, groupId, images))));
  }).catch(told);
}
