// The set file and video manifest writes outside a member's own save, through the same queue per
// file: a run's positions as they stand at the click, a failed member's mark, what a page
// changes in a set (an entry, a set saved anew, a deleted screen), and what the gallery does to
// a set's file (moving it with the set, taking a member out, deleting it last). Pages never
// write them themselves.
import {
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
import { requestGalleryReload } from '../gallery/galleryEvents';
import { decodeText, encodeText, getShopFiles, isSafeNamePart, isSafeRelativeFolder, lastSegment, type ShopFiles } from '../gallery/shopFiles';
import {
  draftVideoSet,
  enqueueVideoSetJob,
  updateVideoSetStatus,
  VIDEO_SET_CATEGORY,
  VIDEO_SET_FOLDER,
  videoSetDeletions,
  videoSetGroupOfManifest,
  videoSetShop,
  type VideoDirectionInput,
  type VideoSetContext,
  type VideoSetEntryLike,
  type VideoSetShotOf,
  type VideoSetStatusExtra,
  type VideoSetStatusKind,
  type VideoShotInput,
} from '../gallery/videoSetManifest';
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

/** The file operations a set file write needs (the shop's files, or the gallery's). */
export type SetFileIO = Pick<ShopFiles, 'readFile' | 'saveFile' | 'deleteFile'>;

/** Which entry goes: its position id, or a test on the entry. */
export type EntryMatch = string | ((entry: SetSlot) => boolean);

/**
 * Takes the matching entries out of a set file, read and written in the file's queue so that a
 * member the saver enters meanwhile is kept; the file's other fields stay as they are, and a file
 * left with no entry is deleted. Answers false when there was no set file to change.
 */
export function removeSetEntry(root: string, folder: string, groupId: string, which: EntryMatch, files: SetFileIO = getShopFiles()): Promise<boolean> {
  const goes = typeof which === 'string' ? (s: SetSlot) => s?.positionId === which : (s: SetSlot) => Boolean(s) && which(s);
  return enqueueSetManifestJob(root, folder, groupId, async () => {
    const stored = await loadSetManifest(root, folder, groupId, files);
    if (!stored) return false;
    const images = (Array.isArray(stored.images) ? stored.images : []).filter((s) => !goes(s));
    const category = setFolderCategory(folder);
    if (images.length === 0) await files.deleteFile(root, category, setManifestFileName(groupId));
    else await files.saveFile(root, category, setManifestFileName(groupId), encodeText(JSON.stringify({ ...stored, images })));
    return true;
  }).catch(told);
}

/** A set file as the gallery finds it: an image set's or a video set's, in the folder it lies in. */
export interface SetFileRef {
  root: string;
  /** The folder path of the file ("gallery/zhutu-haibao/活动"). */
  category: string;
  name: string;
  groupId: string;
  video: boolean;
}

/** Runs a step on a set file in the queue its other writes go through. */
function inFileQueue<T>(ref: SetFileRef, job: () => Promise<T>): Promise<T> {
  if (!ref.groupId) return job();
  return ref.video ? enqueueVideoSetJob(ref.root, ref.groupId, job) : enqueueSetManifestJob(ref.root, ref.category, ref.groupId, job);
}

const readParsed = async (files: SetFileIO, ref: SetFileRef): Promise<unknown> => JSON.parse(decodeText(await files.readFile(ref.root, ref.category, ref.name)));

/** Replaces every string of a set file that names a renamed member by its new name. */
export function renameMembers(value: unknown, renamed: Map<string, string>): unknown {
  if (renamed.size === 0) return value;
  if (typeof value === 'string') {
    const name = lastSegment(value);
    const next = renamed.get(name);
    if (next === undefined) return value;
    return value.slice(0, value.length - name.length) + next;
  }
  if (Array.isArray(value)) return value.map((v) => renameMembers(v, renamed));
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value as Record<string, unknown>)) out[k] = renameMembers(v, renamed);
    return out;
  }
  return value;
}

/**
 * Moves a set file into another folder with its members (members that took another name there
 * are renamed in it): written there first, then taken from where it was, in the file's queue.
 * The failure of either step rejects as it came, for the gallery to take its copies back.
 */
export function moveSetFile(ref: SetFileRef, target: { root: string; category: string }, renamed: Map<string, string>, files: SetFileIO = getShopFiles()): Promise<void> {
  return inFileQueue(ref, async () => {
    const text = JSON.stringify(renameMembers(await readParsed(files, ref), renamed));
    await files.saveFile(target.root, target.category, ref.name, encodeText(text));
    await files.deleteFile(ref.root, ref.category, ref.name);
  });
}

/** Clears a member's file name in a video set, in its queue: the set keeps its shot structure. */
export function clearVideoSetMember(ref: SetFileRef, name: string, files: SetFileIO = getShopFiles()): Promise<void> {
  return inFileQueue(ref, async () => {
    const cleared = renameMembers(await readParsed(files, ref), new Map([[name, '']]));
    await files.saveFile(ref.root, ref.category, ref.name, encodeText(JSON.stringify(cleared)));
  });
}

/** Deletes a set file (the last step of deleting a set), in its queue. */
export function deleteSetFile(ref: SetFileRef, files: SetFileIO = getShopFiles()): Promise<void> {
  return inFileQueue(ref, () => files.deleteFile(ref.root, ref.category, ref.name));
}

/**
 * Records a new storyboard set as a video set, its manifest and companion files written in the
 * manifest's queue, and returns its shots carrying the set's group id and member names. Without
 * a shop or without shots nothing is written and the shots come back as they were.
 */
export async function createVideoSet<S extends VideoShotInput>(shots: S[], direction: VideoDirectionInput, setId: string, ctx: VideoSetContext = {}): Promise<Array<VideoSetShotOf<S>>> {
  const draft = await draftVideoSet(shots, direction, setId, ctx);
  if (!draft) return shots as Array<VideoSetShotOf<S>>;
  const { rootPath, files, manifest } = draft;
  await enqueueVideoSetJob(rootPath, manifest.groupId, async () => {
    await files.saveFile(rootPath, VIDEO_SET_CATEGORY, manifest.manifestFileName, draft.manifestBytes);
    for (const c of draft.companions) await files.saveFile(rootPath, VIDEO_SET_CATEGORY, c.name, c.bytes);
  });
  requestGalleryReload({ rootPath, tab: 'gallery', category: VIDEO_SET_FOLDER, path: manifest.manifestFileName });
  return draft.shots;
}

/**
 * Deletes a listed video set: every member file and the companion files, then the manifest last,
 * in its queue so that a member the saver records meanwhile does not write it back. A file that
 * was listed but is gone counts as a failure.
 */
export async function deleteVideoSet(entry: VideoSetEntryLike, ctx: VideoSetContext = {}): Promise<{ deleted: number; failed: number }> {
  const shop = videoSetShop(ctx);
  if (!shop) return { deleted: 0, failed: 0 };
  const { rootPath, files } = shop;
  const manifestFolder = entry.videoSetManifestCategory || VIDEO_SET_FOLDER;
  const manifestName = entry.videoSetManifestFileName;
  const groupId = videoSetGroupOfManifest(manifestName);
  let deleted = 0;
  let failed = 0;
  const tell = (folder: string, name: string, error?: unknown) =>
    console.warn('[MassGalleryPanel] 删除视频套装成员失败/可能不存在:', `${folder}/${name}`, ...(error === undefined ? [] : [error]));
  for (const key of videoSetDeletions(entry)) {
    // Names come from a manifest on disk: only plain names inside the gallery are deleted.
    if (!isSafeRelativeFolder(key.folder) || !isSafeNamePart(key.name)) {
      if (key.expected) failed++;
      tell(key.folder, key.name);
      continue;
    }
    const category = `gallery/${key.folder}`;
    const step = async () => {
      // The host answers a delete of a missing file as done; only a file that was there counts.
      if (!(await files.fileExists(rootPath, category, key.name))) {
        if (key.expected) failed++;
        tell(key.folder, key.name);
        return;
      }
      await files.deleteFile(rootPath, category, key.name);
      deleted++;
    };
    const isManifest = key.folder === manifestFolder && key.name === manifestName;
    try {
      await (isManifest && groupId ? enqueueVideoSetJob(rootPath, groupId, step) : step());
    } catch (error) {
      if (key.expected) failed++;
      tell(key.folder, key.name, error);
    }
  }
  if (deleted > 0) requestGalleryReload({ rootPath, tab: 'gallery', category: manifestFolder, path: manifestName ?? '' });
  return { deleted, failed };
}
