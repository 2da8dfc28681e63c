// Uploaded pictures copied as PNG into the shop's user-data folder, so pages keep a short,
// persistable address; files older than 7 days are swept at start and on close.
import { isDesktopShell } from '../hostKit';
import { createKeyedQueue } from '../keyedQueue';
import { rejectionText } from '../rejectionText';
import { base64ToBytes } from './downloadFile';
import { getLocalFileUrl } from './displayUrl';
import { blobToDataUrl } from './canvasCodec';
import { fileToPngDataUrl } from './imageExif';
import { ProjectFolderService } from './ProjectFolderService';

export const STAGING_CATEGORY = '用户数据/staging';
export const STAGING_RETENTION_DAYS = 7;
export const STAGING_PAGE_KEYS = Object.freeze([
  'main-poster', 'all-power-drawing', 'ecommerce-main-image', 'detail-inspiration', 'detail-page', 'ecommerce-fusion',
  'detail-set-transform', 'buyer-show', 'model-system', 'model-tryon', 'image-analysis', 'expand', 'image-to-image',
  'text-to-image', 'drawing-engine', 'crop', 'compare', 'post-process', 'color-adjust', 'detail-text', 'image-to-video',
  'white-bg',
]);

/** Only files this service staged carry this form; nothing else in the folders is swept. */
export const STAGED_NAME = /^[0-9a-z]+-[0-9a-z]{6}\.png$/;

export interface StagedImage {
  stagingId: string;
  localPath: string;
  fileName: string;
  url: string;
  bytes: number;
}

const errText = (e: unknown) => rejectionText(e, String(e));

/** "<ms in base 36>-<6 characters>": a fingerprint of the content when given, else random. */
export function makeStagingId(now = Date.now(), fingerprint?: string): string {
  let rand = fingerprint ?? '';
  while (rand.length < 6) rand += Math.random().toString(36).slice(2);
  return `${now.toString(36)}-${rand.slice(0, 6)}`;
}

/** Six base-36 characters from the bytes (FNV-1a): a lookup key, confirmed by comparing bytes. */
export function contentFingerprint(bytes: Uint8Array): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) {
    h ^= bytes[i];
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return (h % 36 ** 6).toString(36).padStart(6, '0');
}

/**
 * A staged copy is reused while it has at least a day left before the sweep, so an address handed
 * out now stays readable for that long; an older copy is left to the sweep and staged afresh.
 */
const REUSE_WINDOW_MS = (STAGING_RETENTION_DAYS - 1) * 86400000;

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** The page's staged file holding exactly these bytes, when there is one young enough to reuse. */
async function findStagedCopy(rootPath: string, folder: string, bytes: Uint8Array, fingerprint: string): Promise<string | null> {
  let entries: Array<{ name: string; size: number; is_dir: boolean }>;
  try {
    entries = await ProjectFolderService.listProjectFiles(rootPath, folder);
  } catch {
    return null;
  }
  const oldest = Date.now() - REUSE_WINDOW_MS;
  const candidates = entries
    .filter((e) => !e.is_dir && e.name.endsWith(`-${fingerprint}.png`) && stagedStamp(e.name) >= oldest && (!e.size || e.size === bytes.length))
    .sort((a, b) => stagedStamp(b.name) - stagedStamp(a.name));
  for (const e of candidates) {
    try {
      if (sameBytes(await ProjectFolderService.readFile(rootPath, folder, e.name), bytes)) return e.name;
    } catch {
      /* unreadable: not a copy to hand out */
    }
  }
  return null;
}

// Staging runs one at a time per shop and page, so the same photo staged twice at once is
// found by the second call instead of being written twice.
const inStagingQueue = createKeyedQueue();

export async function ensureStagingDir(rootPath: string, pageKey: string): Promise<void> {
  if (!rootPath || !pageKey) return;
  const attempt = () => ProjectFolderService.createDirectory(rootPath, STAGING_CATEGORY, pageKey);
  try {
    await attempt();
  } catch (e) {
    const text = errText(e).toLowerCase();
    if (text.includes('已存在') || text.includes('already exists') || text.includes('exist')) return;
    if (['no such file', 'cannot find', 'not found', 'parent', '不存在'].some((w) => text.includes(w))) {
      try {
        await ProjectFolderService.createDirectory(rootPath, '功能图', '.staging');
      } catch {
        /* the retry below tells */
      }
      try {
        await attempt();
      } catch (e2) {
        console.warn('[ensureStagingDir] 二次建目录仍失败:', errText(e2));
      }
      return;
    }
    console.warn('[ensureStagingDir] 建 staging 目录失败:', errText(e));
  }
}

function dataUrlBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(',');
  if (comma < 0) throw new Error('invalid data URL');
  return base64ToBytes(dataUrl.slice(comma + 1));
}

const joinRoot = (root: string, rel: string) => `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${rel}`;

/** Stages the picture as PNG; the same picture staged again for the same page reuses its copy. */
export async function stageImage(file: Blob, rootPath: string, pageKey: string): Promise<StagedImage> {
  if (!rootPath) throw new Error('[stageImage] rootPath 为空,无法暂存商品图');
  const bytes = dataUrlBytes(await fileToPngDataUrl(file, 2048));
  const folder = `${STAGING_CATEGORY}/${pageKey}`;
  const fingerprint = contentFingerprint(bytes);
  const fileName = await inStagingQueue(`${rootPath}|${pageKey}`, async () => {
    await ensureStagingDir(rootPath, pageKey);
    const existing = await findStagedCopy(rootPath, folder, bytes, fingerprint);
    if (existing) return existing;
    const name = `${makeStagingId(Date.now(), fingerprint)}.png`;
    await ProjectFolderService.saveFile(rootPath, folder, name, bytes);
    return name;
  });
  const stagingId = fileName.replace(/\.png$/, '');
  const localPath = `${folder}/${fileName}`;
  // In a browser the address is the shop's own object address of the file, so a page can keep
  // the staged path in its place (it dies with the page).
  const url = isDesktopShell() ? await getLocalFileUrl(joinRoot(rootPath, localPath)) : await ProjectFolderService.getBrowserImageUrl(folder, fileName);
  return { stagingId, localPath, fileName, url, bytes: bytes.length };
}

const parentOf = (p: string) => p.split('/').slice(0, -1).join('/');

export async function unstageImage(rootPath: string, item: Partial<StagedImage> | null | undefined): Promise<void> {
  if (!rootPath || !item?.localPath || !item.fileName) return;
  try {
    await ProjectFolderService.deleteFile(rootPath, parentOf(item.localPath), item.fileName);
  } catch (e) {
    console.warn('[unstageImage] 删除失败:', errText(e));
  }
}

export async function clearStagingDir(rootPath: string, pageKey: string): Promise<void> {
  try {
    const entries = await ProjectFolderService.listProjectFiles(rootPath, `${STAGING_CATEGORY}/${pageKey}`);
    for (const e of entries) {
      // Only the files this service staged; anything else in the folder is left alone.
      if (e.is_dir || !STAGED_NAME.test(e.name)) continue;
      try {
        await ProjectFolderService.deleteFile(rootPath, `${STAGING_CATEGORY}/${pageKey}`, e.name);
      } catch {
        /* one failure does not stop the rest */
      }
    }
  } catch (e) {
    console.warn('[clearStagingDir] 清空失败:', errText(e));
  }
}

export async function rebuildStagedUrl(rootPath: string, item: Partial<StagedImage>): Promise<string> {
  if (!item?.localPath || !item.fileName) return item?.url ?? '';
  if (isDesktopShell()) return getLocalFileUrl(joinRoot(rootPath, item.localPath));
  return (await ProjectFolderService.getBrowserImageUrl(parentOf(item.localPath), item.fileName)) || (item.url ?? '');
}

export async function rebuildStagedUrls<T extends Partial<StagedImage>>(rootPath: string, items: T[] | null | undefined): Promise<T[]> {
  if (!items || !items.length) return items ?? [];
  return Promise.all(
    items.map(async (it) => (it.url?.startsWith('asset:') ? it : { ...it, url: await rebuildStagedUrl(rootPath, it) })),
  );
}

export async function normalizeToPersistableUrl(url: string, blob: Blob | null | undefined, rootPath: string, pageKey: string): Promise<string> {
  if (/^(asset:|https?:\/\/)/.test(url ?? '')) return url;
  if (!blob) return url;
  if (!rootPath) {
    try {
      return await blobToDataUrl(blob);
    } catch (e) {
      console.warn('[normalize] blob→data 失败,原样返回 url:', errText(e));
      return url;
    }
  }
  try {
    return (await stageImage(blob, rootPath, pageKey)).url;
  } catch (e) {
    console.warn(`[staging] stageImage failed (page=${pageKey}), 用原 url 兜底:`, errText(e));
    return url;
  }
}

/** Age stamp of a staged file name in milliseconds; 0 when the name is not a staged one. */
export function stagedStamp(name: string): number {
  if (!STAGED_NAME.test(name)) return 0;
  const n = parseInt(name.slice(0, name.indexOf('-')), 36);
  return Number.isFinite(n) ? n : 0;
}

export async function sweepStaging(
  rootPath: string,
  days = STAGING_RETENTION_DAYS,
  options: { pageKeys?: readonly string[] } = {},
): Promise<number> {
  if (!rootPath) return 0;
  const cutoff = Date.now() - days * 86400000;
  let removed = 0;
  for (const key of options.pageKeys ?? STAGING_PAGE_KEYS) {
    let entries: Array<{ name: string; is_dir: boolean }>;
    try {
      entries = await ProjectFolderService.listProjectFiles(rootPath, `${STAGING_CATEGORY}/${key}`);
    } catch {
      continue;
    }
    for (const e of entries) {
      if (e.is_dir) continue;
      const stamp = stagedStamp(e.name);
      if (stamp > 0 && stamp < cutoff) {
        try {
          await ProjectFolderService.deleteFile(rootPath, `${STAGING_CATEGORY}/${key}`, e.name);
          removed++;
        } catch {
          console.warn('[sweepStaging] 删除过期文件失败:', e.name);
        }
      }
    }
  }
  return removed;
}

export const stagingImageStore = {
  stageImage,
  unstageImage,
  clearStagingDir,
  ensureStagingDir,
  rebuildStagedUrl,
  rebuildStagedUrls,
  normalizeToPersistableUrl,
  sweepStaging,
};
