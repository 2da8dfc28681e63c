// An inpaint result belongs to its set only when it was saved in the set's own folder;
// anything else would leave a stray picture that no manifest knows.
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { setFolderCategory } from '../../../services/gallery/setManifest';

/** `folder` is the refused result folder, for the page's own refusal text. */
export type InpaintFolderCheck = { ok: true } | { ok: false; folder: string };

/** The folder part of a saved path relative to the shop root ("gallery/xiangqingye-chaoneng"). */
export function savedFolderOf(savedPath: string, root: string): string {
  const path = savedPath.replace(/\\/g, '/');
  const base = root.replace(/\\/g, '/').replace(/\/+$/, '');
  const rel = base && path.startsWith(base + '/') ? path.slice(base.length + 1) : path;
  const cut = rel.lastIndexOf('/');
  return cut >= 0 ? rel.slice(0, cut) : '';
}

export function checkInpaintFolder(resultFolder: string, setFolder: string): InpaintFolderCheck {
  const expected = setFolderCategory(setFolder);
  const got = resultFolder.replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  // The editor answers the logical folder or, for a file it found on disk, the physical one.
  if (got === expected || got === toPhysicalPath(expected)) return { ok: true };
  return { ok: false, folder: got };
}
