// What the panel does to files: moving and copying entries and whole sets into a folder,
// deleting entries and sets, taking a member out of its set. A set moves with all its files
// and its manifest, or not at all; a delete that fails is reported as failed.
import type { GalleryEntry, SetMember } from '../../services/gallery/listImages';
import { setManifestFileName, type SetSlot } from '../../services/gallery/setManifest';
import { clearVideoSetMember, deleteSetFile, moveSetFile, removeSetEntry } from '../../services/saving';
import { deleteImageMetadata } from '../../services/files/metadataStore';
import { type FileRef, type GalleryFiles, getGalleryFiles, lastName, sameFolder, splitLogicalPath, trimPath } from './galleryFiles';
import { quoted } from './galleryConstants';
import { GALLERY_DIR_TO_LABEL } from '../../services/files/functionRegistry';
import { rejectionText } from '../../services/rejectionText';

/** The words of a failure as the panel reports it. */

/** An entry as the panel handles it; members of a set preview know their set. */
export type PanelEntry = GalleryEntry & { memberOf?: { set: GalleryEntry; positionId?: string } };

/** Where an entry's own file lies. "other" entries live under their outside folder. */
export function entryFileRef(entry: Pick<GalleryEntry, 'tab' | 'path' | 'category' | 'subPath' | 'name'>, root: string): FileRef | null {
  if (entry.tab === 'other') {
    return { root: entry.category, category: entry.subPath ?? '', name: entry.name };
  }
  const split = splitLogicalPath(entry.path);
  if (!split) return null;
  return { root, ...split };
}

/** The folder a folder tile stands for. */
export function folderTileTarget(folder: Pick<GalleryEntry, 'tab' | 'path' | 'category' | 'subPath' | 'name'>, root: string): { root: string; category: string } {
  if (folder.tab === 'other') {
    return { root: folder.category, category: folder.subPath ? `${folder.subPath}/${folder.name}` : folder.name };
  }
  return { root, category: trimPath(folder.path) };
}

function memberRef(m: SetMember, root: string): FileRef | null {
  if (!m.exists || !m.path) return null;
  const split = splitLogicalPath(m.path);
  return split ? { root, ...split } : null;
}

export interface MoveUnit {
  kind: 'set' | 'file';
  members: FileRef[];
  manifest?: FileRef & { groupId: string; video: boolean };
}

/** The files an entry contributes to a move: a set card brings its existing members. */
export function moveUnitOf(entry: PanelEntry, root: string): MoveUnit | null {
  if (entry.setKind && entry.setImages) {
    const seen = new Set<string>();
    const members: FileRef[] = [];
    const add = (ref: FileRef | null) => {
      if (!ref) return;
      const key = `${ref.category}/${ref.name}`;
      if (seen.has(key)) return;
      seen.add(key);
      members.push(ref);
    };
    for (const m of entry.setImages) add(memberRef(m, root));
    let manifest: MoveUnit['manifest'];
    if (entry.setKind === 'video_set') {
      // The storyboard and audio-parameter files go wherever the set goes.
      const folder = entry.videoSetManifestCategory || entry.category;
      for (const name of entry.videoSetCompanionFiles ?? []) add({ root, category: `gallery/${folder}`, name });
      if (entry.videoSetManifestFileName) {
        manifest = {
          root,
          category: `gallery/${entry.videoSetManifestCategory || entry.category}`,
          name: entry.videoSetManifestFileName,
          groupId: entry.setGroupId ?? '',
          video: true,
        };
      }
    } else if (entry.setGroupId) {
      const folder = entry.subPath ? `${entry.category}/${entry.subPath}` : entry.category;
      manifest = { root, category: `gallery/${folder}`, name: setManifestFileName(entry.setGroupId), groupId: entry.setGroupId, video: false };
    }
    return { kind: 'set', members, manifest };
  }
  const ref = entryFileRef(entry, root);
  return ref ? { kind: 'file', members: [ref] } : null;
}

export interface UnitOutcome {
  kind: 'set' | 'file';
  moved: boolean;
  files: number;
  skipped: number;
  failed: number;
  error?: string;
}

async function removeQuietly(files: GalleryFiles, refs: FileRef[]): Promise<void> {
  for (const r of refs) {
    try {
      await files.deleteFile(r.root, r.category, r.name);
    } catch (e) {
      console.warn('[GalleryPanel] 回滚副本失败:', `${r.category}/${r.name}`, rejectionText(e, String(e)));
    }
  }
}

/**
 * Places one unit into the target folder. Copies are written first; a source is deleted only
 * after its copy exists; a set's manifest follows only when every member was copied, and a
 * step that fails on the way takes the copies back so the set stays whole where it was.
 */
export async function placeUnit(
  unit: MoveUnit,
  target: { root: string; category: string },
  mode: 'move' | 'copy',
  files: GalleryFiles = getGalleryFiles(),
): Promise<UnitOutcome> {
  const pending = unit.members.filter((m) => !sameFolder(m, target));
  const skipped = unit.members.length - pending.length;
  const manifestToMove = unit.kind === 'set' && mode === 'move' && unit.manifest && !sameFolder(unit.manifest, target) ? unit.manifest : undefined;
  if (pending.length === 0 && !manifestToMove) return { kind: unit.kind, moved: false, files: 0, skipped, failed: 0 };

  const copies: Array<{ from: FileRef; to: FileRef }> = [];
  const fail = async (e: unknown, extra: FileRef[] = []): Promise<UnitOutcome> => {
    await removeQuietly(files, [...copies.map((c) => c.to), ...extra]);
    return { kind: unit.kind, moved: false, files: 0, skipped, failed: pending.length || 1, error: rejectionText(e, String(e)) };
  };

  for (const from of pending) {
    try {
      const bytes = await files.readFile(from.root, from.category, from.name);
      const written = await files.saveFile(target.root, target.category, from.name, bytes);
      copies.push({ from, to: { root: target.root, category: target.category, name: lastName(written) || from.name } });
    } catch (e) {
      return fail(e);
    }
  }

  if (manifestToMove) {
    const renamed = new Map<string, string>();
    for (const c of copies) if (c.to.name !== c.from.name) renamed.set(c.from.name, c.to.name);
    const movedManifest: FileRef = { root: target.root, category: target.category, name: manifestToMove.name };
    try {
      // The source card disappears in one step; only then are its files removed.
      await moveSetFile(manifestToMove, target, renamed, files);
    } catch (e) {
      return fail(e, [movedManifest]);
    }
  }

  let failed = 0;
  let error: string | undefined;
  if (mode === 'move') {
    for (const c of copies) {
      try {
        await files.deleteFile(c.from.root, c.from.category, c.from.name);
      } catch (e) {
        if (unit.kind === 'file') {
          // A file that cannot leave its place is not moved: its copy goes again.
          await removeQuietly(files, [c.to]);
          return { kind: unit.kind, moved: false, files: 0, skipped, failed: 1, error: rejectionText(e, String(e)) };
        }
        failed++;
        error = rejectionText(e, String(e));
      }
    }
  }
  return { kind: unit.kind, moved: true, files: copies.length, skipped, failed, error };
}

export interface PlaceSummary {
  sets: number;
  setFiles: number;
  plainFiles: number;
  skipped: number;
  failed: number;
  entries: number;
  errors: string[];
}

export async function placeEntries(
  entries: PanelEntry[],
  root: string,
  target: { root: string; category: string },
  mode: 'move' | 'copy',
  files: GalleryFiles = getGalleryFiles(),
): Promise<PlaceSummary> {
  const summary: PlaceSummary = { sets: 0, setFiles: 0, plainFiles: 0, skipped: 0, failed: 0, entries: entries.length, errors: [] };
  for (const entry of entries) {
    const unit = moveUnitOf(entry, root);
    if (!unit) {
      summary.failed++;
      continue;
    }
    const r = await placeUnit(unit, target, mode, files);
    summary.skipped += r.skipped;
    summary.failed += r.failed;
    if (r.error) summary.errors.push(r.error);
    if (!r.moved) continue;
    if (unit.kind === 'set') {
      summary.sets++;
      summary.setFiles += r.files;
    } else {
      summary.plainFiles += r.files;
    }
  }
  return summary;
}

/** The success line of a drop, or null when nothing was placed. */
export function placeMessage(s: PlaceSummary, mode: 'move' | 'copy', folderName: string): string | null {
  const several = s.entries > 1;
  const files = s.setFiles + s.plainFiles;
  let head: string;
  if (s.sets > 0) {
    if (files === 0) head = several ? `已迁移 ${s.sets} 套套图到` : '已迁移套图到';
    else head = s.sets === 1 && !several ? `已迁移 1 套套图（${files} 张图）到` : `已迁移 ${s.sets} 套套图（${files} 张图）到`;
  } else if (s.plainFiles > 0) {
    const verb = mode === 'move' ? '移动' : '复制';
    head = several ? `已${verb} ${s.plainFiles} 个文件到` : `已${verb}到`;
  } else {
    return null;
  }
  return `${head} ${quoted(folderName)}`;
}

// ---------------------------------------------------------------------------------------
// deleting

export interface DeleteOutcome {
  kind: 'video_set' | 'set' | 'member' | 'file';
  ok: boolean;
  deleted: number;
  placeholders: number;
  error?: string;
  /** What an image set is called in the texts, e.g. "主图海报套图". */
  setNoun?: string;
}

/** What an image set of a gallery folder is called: the detail-page folders keep "详情页套图",
 *  any other function's set is named after it ("主图海报套图"), an unknown folder's is a "套图". */
export function imageSetNoun(category: string | undefined): string {
  const segs = String(category ?? '').replace(/\\/g, '/').split('/').filter(Boolean);
  const dir = segs[0] === 'gallery' ? segs[1] : segs[0];
  const label = dir && Object.prototype.hasOwnProperty.call(GALLERY_DIR_TO_LABEL, dir) ? GALLERY_DIR_TO_LABEL[dir] : undefined;
  if (!label) return '套图';
  if (label.startsWith('详情页') || label.endsWith('详情')) return '详情页套图';
  return label + '套图';
}

async function deleteOne(files: GalleryFiles, ref: FileRef, metadataKey?: string): Promise<void> {
  await files.deleteFile(ref.root, ref.category, ref.name);
  if (metadataKey) {
    try {
      deleteImageMetadata(metadataKey);
    } catch {
      /* storage unavailable */
    }
  }
}

const rootBased = (root: string, path: string) => `${trimPath(root)}/${path}`;

/** Takes one member out of its set's manifest; the file itself stays. */
export async function removeMemberFromSet(entry: PanelEntry, root: string, files: GalleryFiles = getGalleryFiles()): Promise<DeleteOutcome> {
  const set = entry.memberOf!.set;
  const unit = moveUnitOf(set, root);
  const manifest = unit?.manifest;
  if (!manifest) return { kind: 'member', ok: false, deleted: 0, placeholders: 0, error: '套图索引不存在' };
  const pid = entry.memberOf!.positionId;
  try {
    if (manifest.video) {
      // A video set keeps its shot structure; the member's file name is cleared, and the
      // listing leaves out a card without any file.
      await clearVideoSetMember(manifest, entry.name, files);
    } else {
      const isMember = (s: SetSlot) => (pid ? s.positionId === pid || s.positionLabel === pid : lastName(String(s.fileName ?? '')) === entry.name);
      if (!(await removeSetEntry(manifest.root, manifest.category, manifest.groupId, isMember, files))) throw new Error('套图索引不存在');
    }
    return { kind: 'member', ok: true, deleted: 0, placeholders: 0 };
  } catch (e) {
    return { kind: 'member', ok: false, deleted: 0, placeholders: 0, error: rejectionText(e, String(e)) };
  }
}

/**
 * Deletes an entry. A set's files go first and its manifest last, and only when every
 * existing file went: a set that lost only some files keeps its card with the rest.
 */
export async function deleteEntry(entry: PanelEntry, root: string, files: GalleryFiles = getGalleryFiles()): Promise<DeleteOutcome> {
  if (entry.memberOf) return removeMemberFromSet(entry, root, files);
  if (entry.setKind && entry.setImages) {
    const kind = entry.setKind === 'video_set' ? 'video_set' : 'set';
    const setNoun = kind === 'set' ? imageSetNoun(entry.category) : undefined;
    const unit = moveUnitOf(entry, root)!;
    const placeholders = entry.setImages.filter((m) => !m.exists).length;
    let deleted = 0;
    const errors: string[] = [];
    const metaKey = new Map(entry.setImages.filter((m) => m.exists && m.path).map((m) => [m.path, m.originalFilePath || rootBased(root, m.path)]));
    for (const ref of unit.members) {
      const logical = `${ref.category}/${ref.name}`;
      try {
        await deleteOne(files, ref, metaKey.get(logical) ?? rootBased(root, logical));
        deleted++;
      } catch (e) {
        errors.push(`${ref.name}: ${rejectionText(e, String(e))}`);
      }
    }
    if (errors.length) return { kind, ok: false, deleted, placeholders, error: errors.join('；'), setNoun };
    if (unit.manifest && (kind === 'set' || deleted > 0)) {
      const m = unit.manifest;
      try {
        await deleteSetFile(m, files);
      } catch (e) {
        return { kind, ok: false, deleted, placeholders, error: rejectionText(e, String(e)), setNoun };
      }
    }
    return { kind, ok: true, deleted, placeholders, setNoun };
  }
  const ref = entryFileRef(entry, root);
  if (!ref) return { kind: 'file', ok: false, deleted: 0, placeholders: 0, error: '无法确定文件位置' };
  try {
    await deleteOne(files, ref, entry.originalFilePath);
    return { kind: 'file', ok: true, deleted: 1, placeholders: 0 };
  } catch (e) {
    return { kind: 'file', ok: false, deleted: 0, placeholders: 0, error: rejectionText(e, String(e)) };
  }
}

export function deleteMessage(o: DeleteOutcome): string {
  if (!o.ok) return `删除失败: ${o.error ?? '未知错误'}`;
  const tail = `${o.placeholders > 0 ? `，跳过/失败 ${o.placeholders} 个占位` : ''}）`;
  if (o.kind === 'video_set') return `已删除视频套装（删除 ${o.deleted} 个文件${tail}`;
  if (o.kind === 'set') return `已删除${o.setNoun ?? '套图'}（删除 ${o.deleted} 个文件${tail}`;
  if (o.kind === 'member') return '已从套图中移除';
  return '已删除';
}
