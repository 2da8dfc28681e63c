// Reading and deleting the file behind a slot's version in the set's folder. Only the last
// part of a stored path is used, so a stored path can never reach outside the folder.
import { galleryMetadataKey, readImageMetadata } from '../../../services/files/metadataStore';
import { isPng, readPngMetadata } from '../../../services/files/pngMetadata';
import { getShopFiles, isSafeNamePart, lastSegment, type ShopFiles } from '../../../services/gallery/shopFiles';
import { setFolderCategory } from '../../../services/gallery/setManifest';
import type { SlotVersion } from './types';

export interface SlotFileContext {
  root: string;
  folder: string;
  files?: ShopFiles;
}

export function versionFileName(version: SlotVersion | undefined): string {
  const name = lastSegment(version?.fileName || version?.localPath || '');
  return name && isSafeNamePart(name) ? name : '';
}

/** The stored record of the file, else its PNG text chunks; null when there is none. */
export async function readVersionMetadata(version: SlotVersion | undefined, ctx: SlotFileContext): Promise<Record<string, unknown> | null> {
  const name = versionFileName(version);
  if (!name || !ctx.root) return null;
  const category = setFolderCategory(ctx.folder);
  const stored = readImageMetadata(galleryMetadataKey(ctx.root, category.replace(/^gallery\//, ''), name));
  if (stored) return stored as unknown as Record<string, unknown>;
  try {
    const bytes = await (ctx.files ?? getShopFiles()).readFile(ctx.root, category, name);
    if (!isPng(bytes)) return null;
    const found = readPngMetadata(bytes);
    return Object.keys(found).length > 0 ? found : null;
  } catch (e) {
    console.warn('[SetMetadata] 读取PNG元数据失败:', e);
    return null;
  }
}

export async function readVersionPrompt(version: SlotVersion | undefined, ctx: SlotFileContext): Promise<string> {
  const meta = await readVersionMetadata(version, ctx);
  const prompt = meta?.prompt;
  return typeof prompt === 'string' ? prompt : '';
}

/** Deletes the version's file from the set's folder; throws the service's error. */
export async function deleteVersionFile(version: SlotVersion | undefined, ctx: SlotFileContext): Promise<boolean> {
  const name = versionFileName(version);
  if (!name || !ctx.root) return false;
  await (ctx.files ?? getShopFiles()).deleteFile(ctx.root, setFolderCategory(ctx.folder), name);
  return true;
}
