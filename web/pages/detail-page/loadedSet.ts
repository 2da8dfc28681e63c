// What the page reads back from its set manifest: a slot's saved file as a version, and the
// header a write starts from.
import { getLocalFileUrl } from '../../services/files/displayUrl';
import { toPhysicalPath } from '../../services/files/functionRegistry';
import { isDesktopShell } from '../../services/hostKit';
import { findSlotFile, setFolderCategory, type SetManifestBase } from '../../services/gallery/setManifest';
import { readSetFileAsBlobUrl, type SlotVersion } from '../generation/sets';
import type { DetailParams } from './prompts';
import { GALLERY_FOLDER, manifestParams } from './state';

/** The slot's file named in the set's manifest, when it can still be read; null otherwise. */
export async function slotFileVersion(root: string, groupId: string, positionId: string): Promise<SlotVersion | null> {
  if (!root || !groupId) return null;
  const found = await findSlotFile(root, GALLERY_FOLDER, groupId, positionId);
  if (!found) return null;
  const localPath = `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${toPhysicalPath(setFolderCategory(GALLERY_FOLDER))}/${found.fileName}`;
  const url = isDesktopShell() ? await getLocalFileUrl(localPath) : await readSetFileAsBlobUrl({ root, folder: GALLERY_FOLDER }, found.fileName);
  return { url, localPath, fileName: found.fileName, createdAt: new Date().toISOString() };
}

/**
 * The header of a manifest write: the run's fields, or (for inpainting and saving to works, which
 * may create the manifest) the whole parameter record.
 */
export function manifestBaseFields(groupId: string, params: DetailParams, productImages: string[], brandImageUrl: string, whole = false): SetManifestBase {
  if (whole) return { groupId, createdAt: new Date().toISOString(), productTitle: params.productTitle, params: { ...params } };
  return {
    groupId,
    createdAt: new Date().toISOString(),
    productTitle: params.productTitle,
    params: manifestParams(params),
    productImages,
    brandImageUrl: brandImageUrl || '',
  };
}
