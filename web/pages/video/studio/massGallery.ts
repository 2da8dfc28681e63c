// What the half-finished panel does to files: moving single files to another gallery folder and
// deleting files and whole video sets. A set is never moved piece by piece: its manifest names
// every member, and a member taken elsewhere would leave the set pointing at nothing.
import { GALLERY_DIR_TO_LABEL } from '../../../services/files/functionRegistry';
import { rejectionText } from '../../../services/rejectionText';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { deleteVideoSet } from '../../../services/saving';
import { deleteEntry, deleteMessage, placeEntries, type PanelEntry } from '../../../kits/gallery/galleryActions';

export const folderLabel = (folder: string) => GALLERY_DIR_TO_LABEL[folder] ?? folder;

const isSet = (e: GalleryEntry) => !!e.setKind;

/** Whether an entry may be moved on its own. */
export const movable = (e: GalleryEntry) => !e.isDir && !isSet(e);

export interface MoveOutcome {
  done: number;
  total: number;
  /** The failures, by entry name. */
  errors: Array<{ name: string; message: string }>;
}

/**
 * Moves each single file into gallery/<target>, keeping its name. A set in the list is skipped
 * and not counted as moved; every failure is reported by name.
 */
export async function moveEntries(entries: GalleryEntry[], root: string, target: string): Promise<MoveOutcome> {
  const out: MoveOutcome = { done: 0, total: entries.length, errors: [] };
  for (const entry of entries) {
    if (!movable(entry)) continue;
    try {
      const s = await placeEntries([entry as PanelEntry], root, { root, category: `gallery/${target}` }, 'move');
      if (s.plainFiles > 0 && s.failed === 0) out.done++;
      else out.errors.push({ name: entry.name, message: s.errors[0] ?? (s.skipped ? '源与目标相同' : '未知错误') });
    } catch (e) {
      out.errors.push({ name: entry.name, message: rejectionText(e, String(e)) });
    }
  }
  return out;
}

/** The texts of the confirmation asked before a delete. */
export function deleteQuestion(entry: GalleryEntry): { title: string; content: string } {
  if (entry.setKind === 'video_set') {
    return { title: '删除整套视频套装', content: `确定删除 ${entry.name}？将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复` };
  }
  return { title: '删除文件', content: `确定删除 ${entry.name}？此操作不可恢复` };
}

/**
 * Deletes an entry and answers the success text; throws with the reason otherwise. A video set
 * goes member by member with its manifest last; members already gone count as skipped. An image
 * set card goes as a whole set, never as its cover file alone.
 */
export async function deleteMassEntry(entry: GalleryEntry, root: string): Promise<string> {
  if (entry.setKind === 'video_set') {
    const r = await deleteVideoSet(entry, { rootPath: root });
    return `已删除视频套装（删除 ${r.deleted} 个文件${r.failed ? `，跳过/失败 ${r.failed} 个占位` : ''}）`;
  }
  const o = await deleteEntry(entry as PanelEntry, root);
  if (!o.ok) throw new Error(o.error || '未知错误');
  return o.kind === 'file' ? '已删除' : deleteMessage(o);
}
