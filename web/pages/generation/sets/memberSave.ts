// Saving a finished direction of a set exactly once. The page can be reloaded at any point of a
// save: before the file is written, between the file and its manifest entry, or after both. The
// task record, the manifest and the member file itself are each asked in turn, so a result that
// is already on disk is taken over instead of being written a second time.
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { loadSetManifest, setFolderCategory, type SetManifest } from '../../../services/gallery/setManifest';
import { getShopFiles, lastSegment, type ShopFiles } from '../../../services/gallery/shopFiles';
import { savePageResultOnce } from '../../../services/tasks/pageTasks';
import type { RunningTask } from '../../../services/cloud/taskTypes';

export interface SavedMember {
  localPath: string;
  fileName: string;
}

export interface MemberRef {
  root: string;
  /** The set's gallery folder key ("zhutu-haibao"). */
  folder: string;
  groupId: string;
  positionId: string;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export function setMemberPath(root: string, folder: string, fileName: string): string {
  return `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${toPhysicalPath(setFolderCategory(folder))}/${fileName}`;
}

/**
 * The member file a first pass of this slot already wrote under `fileName` (saved as PNG), else
 * ''. Only a file whose metadata names the same group and position counts as the slot's own.
 */
export async function writtenMemberFile(ref: MemberRef, fileName: string, files: ShopFiles = getShopFiles()): Promise<string> {
  const name = fileName.replace(/\.[^.]+$/, '.png');
  let bytes: Uint8Array;
  try {
    bytes = await files.readFile(ref.root, setFolderCategory(ref.folder), name);
  } catch {
    return '';
  }
  const meta = readPngMetadata(bytes);
  return meta.group_id === ref.groupId && meta.position_id === ref.positionId ? name : '';
}

/**
 * Saves a finished task's member once. `save` writes the file and its manifest slot (it gets
 * the stored manifest, null when there is none); a manifest slot that already names this task's
 * file answers that file without saving.
 */
export async function saveMemberOnce(
  task: RunningTask,
  ref: MemberRef,
  save: (stored: SetManifest | null) => Promise<SavedMember | null>,
): Promise<SavedMember | null> {
  const id = String(task.id);
  let saved: SavedMember | null = null;
  const paths = await savePageResultOnce(task, async () => {
    const stored = await loadSetManifest(ref.root, ref.folder, ref.groupId).catch(() => null);
    const done = stored?.images.find((m) => m.positionId === ref.positionId && String(m.taskId) === id && m.status === 'success' && m.fileName);
    if (done?.fileName) {
      saved = { localPath: setMemberPath(ref.root, ref.folder, done.fileName), fileName: done.fileName };
      return [saved.localPath];
    }
    saved = await save(stored);
    return saved ? [saved.localPath] : [];
  });
  if (!saved && paths[0]) saved = { localPath: paths[0], fileName: lastSegment(paths[0]) };
  return saved;
}
