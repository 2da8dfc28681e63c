// Where a slot's version is shown from: the local file server on the desktop, else the file
// read back from the set's folder as a blob, else the address as it is.
import { getLocalFileUrl } from '../../../services/files/displayUrl';
import { isDesktopShell } from '../../../services/hostKit';
import { getShopFiles, isSafeNamePart, lastSegment, type ShopFiles } from '../../../services/gallery/shopFiles';
import { setFolderCategory } from '../../../services/gallery/setManifest';
import { bytesToBlobUrl, detectImageFormat } from './imageFormat';
import type { SlotVersion } from './types';

const isRemote = (url: string) => /^https?:\/\//i.test(url);

export interface DisplayUrlContext {
  root: string;
  /** The set's gallery folder, e.g. "xiangqingye-chaoneng". */
  folder: string;
  files?: ShopFiles;
}

/** Reads a file of the set's folder by the last part of its path and shows it as a blob. */
export async function readSetFileAsBlobUrl(ctx: DisplayUrlContext, pathOrName: string): Promise<string> {
  const name = lastSegment(pathOrName);
  if (!ctx.root || !name || !isSafeNamePart(name)) return '';
  const bytes = await (ctx.files ?? getShopFiles()).readFile(ctx.root, setFolderCategory(ctx.folder), name);
  return bytesToBlobUrl(bytes, detectImageFormat(bytes, 'jpeg'));
}

/** The address to show a version at; '' when nothing can be shown. */
export async function getDisplayUrl(version: SlotVersion | undefined, ctx: DisplayUrlContext): Promise<string> {
  if (!version) return '';
  const url = version.url ?? '';
  const local = version.localPath ?? '';
  try {
    if (local && isDesktopShell()) return await getLocalFileUrl(local);
    if (local && (isRemote(url) || !url)) return await readSetFileAsBlobUrl(ctx, local);
  } catch (e) {
    console.warn('[SetDisplay] 读取本地文件失败:', e);
    return version.originUrl ?? '';
  }
  return url || version.originUrl || '';
}
