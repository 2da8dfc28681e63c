// The one road from a result address to a PNG file in the shop: download, PNG conversion,
// metadata, a readable unique name, the gallery folder, and the gallery-updated event.
import { requestGalleryReload } from '../gallery/galleryEvents';
import { isDesktopShell } from '../hostKit';
import { downloadFile } from './downloadFile';
import { getGalleryDirByRoute } from './functionRegistry';
import { saveGate } from './gate';
import { galleryMetadataKey, saveImageMetadata } from './metadataStore';
import { type PngImageMetadata, addImageMetadata, isPng } from './pngMetadata';
import { convertToPng } from './pngConvert';
import { ProjectFolderService, serialSuffix, splitName } from './ProjectFolderService';
import { FORBIDDEN_RUNS, cleanNamePart, groupMemberFileName, labelFor } from './memberFileName';

export { cleanNamePart, cleanPageLabel } from './memberFileName';

export interface SaveImageOptions {
  rootPath: string;
  imageData?: Uint8Array;
  imageUrl?: string;
  route?: string;
  fileName?: string;
  subDir?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
  pageIndex?: number;
  pageLabel?: string;
  metadata?: PngImageMetadata;
}

export const IMAGE_EXTENSIONS = ['.png', '.jpg', '.jpeg', '.webp', '.gif', '.bmp'];
export const VIDEO_EXTENSIONS = ['.mp4', '.webm', '.mov', '.m4v', '.mkv', '.avi'];
export const AUDIO_EXTENSIONS = ['.mp3', '.wav', '.aac', '.ogg', '.m4a', '.flac', '.opus'];

export function isMediaFileName(name: string): boolean {
  const lower = name.toLowerCase();
  return [...IMAGE_EXTENSIONS, ...VIDEO_EXTENSIONS, ...AUDIO_EXTENSIONS].some((e) => lower.endsWith(e));
}

export function mediaTypeOf(name: string): 'image' | 'video' | 'audio' {
  const lower = name.toLowerCase();
  if (VIDEO_EXTENSIONS.some((e) => lower.endsWith(e))) return 'video';
  if (AUDIO_EXTENSIONS.some((e) => lower.endsWith(e))) return 'audio';
  return 'image';
}

const randomBase36 = (n: number) => {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
};

let serialCounter = 1;

/** First free name among name, base-001 ... base-9999, then base-<ms>. */
export function freeNameAmong(name: string, taken: Set<string>): string {
  if (!taken.has(name)) return name;
  const [base, ext] = splitName(name);
  for (let n = 1; n <= 9999; n++) {
    const c = base + serialSuffix(n) + ext;
    if (!taken.has(c)) return c;
  }
  return `${base}-${Date.now()}${ext}`;
}

/** The name with its image extension (if any) replaced by `ext`. */
export function withExtension(name: string, ext: string): string {
  const dot = name.lastIndexOf('.');
  const current = dot > 0 ? name.slice(dot).toLowerCase() : '';
  return (IMAGE_EXTENSIONS.includes(current) ? name.slice(0, dot) : name) + ext;
}

async function chooseFileName(opts: SaveImageOptions, folder: string, ext: string, listing: Set<string> | null): Promise<string> {
  const label = labelFor(opts.route, opts.subDir);
  // A member name chosen before the bytes were known takes the extension of what is written.
  if (opts.fileName) return withExtension(opts.fileName, ext);
  const member = groupMemberFileName(opts, ext);
  if (member) return member;
  if (opts.storeName) {
    const head = cleanNamePart(label, '功能');
    const tail = cleanNamePart(opts.storeName, '店铺');
    const taken = async (candidate: string) =>
      isDesktopShell()
        ? ProjectFolderService.fileExists(opts.rootPath, `gallery/${folder}`, candidate)
        : Boolean(listing?.has(candidate));
    for (let i = 0; i < 10000; i++) {
      const candidate = `${head}-${String(serialCounter++).padStart(3, '0')}-${tail}${ext}`;
      if (!(await taken(candidate))) return candidate;
    }
    return `${head}-${Date.now()}-${tail}${ext}`;
  }
  return `img_${Date.now()}_${randomBase36(6)}${ext}`;
}

async function saveImageNow(opts: SaveImageOptions): Promise<string> {
  let bytes: Uint8Array;
  if (opts.imageData) bytes = opts.imageData;
  else if (opts.imageUrl) bytes = await downloadFile(opts.imageUrl);
  else throw new Error('[fs.saveImage] 必须提供 imageData 或 imageUrl');

  if (!isPng(bytes)) {
    try {
      bytes = await convertToPng(bytes);
    } catch (e) {
      console.warn('[saveImage] 转 PNG 失败，保留原格式:', e instanceof Error ? e.message : e);
    }
  }
  const png = isPng(bytes);
  if (opts.metadata && png) {
    try {
      bytes = addImageMetadata(bytes, opts.metadata);
    } catch (e) {
      console.warn('[saveImage] 写入 PNG 元数据失败，继续保存原图:', e);
    }
  }
  const folder = opts.subDir || (opts.route ? getGalleryDirByRoute(opts.route) : '') || 'quanneng-huitu';
  const ext = png ? '.png' : '.jpg';

  // Names already in the folder; a failed listing leaves the save's own probe to avoid overwriting.
  let listing: Set<string> | null = null;
  try {
    const entries = await ProjectFolderService.listGalleryFiles(opts.rootPath, folder);
    listing = new Set(entries.filter((e) => !e.is_dir).map((e) => e.name));
  } catch (e) {
    console.warn('[saveImage] 检查同名文件失败，继续使用原文件名:', e);
  }

  let name = (await chooseFileName(opts, folder, ext, listing)).replace(FORBIDDEN_RUNS, '').trim();
  if (!name) name = `img_${Date.now()}.png`;
  if (listing) name = freeNameAmong(name, listing);

  const path = await ProjectFolderService.saveGalleryFile(opts.rootPath, folder, name, bytes);
  requestGalleryReload({ rootPath: opts.rootPath, tab: 'gallery', category: folder, path });
  if (opts.metadata && !png) {
    try {
      // The save may have picked another free name; the answered path has the final one.
      const savedName = path.split(/[\\/]/).pop() || name;
      saveImageMetadata(galleryMetadataKey(opts.rootPath, folder, savedName), opts.metadata);
    } catch {
      /* ignored */
    }
  }
  return path;
}

/** Saves one result into the function's gallery folder; answers the saved path. */
export function saveImage(opts: SaveImageOptions): Promise<string> {
  return saveGate.run(() => saveImageNow(opts));
}

export interface BatchSaveOptions {
  rootPath: string;
  inputs: Array<string | Uint8Array>;
  metadata?: PngImageMetadata | PngImageMetadata[];
  subDir?: string;
  route?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
}

/** Saves the inputs one after another; a failed item is logged and left out of the answer. */
export async function batchSaveImages(opts: BatchSaveOptions): Promise<string[]> {
  const saved: string[] = [];
  for (let i = 0; i < opts.inputs.length; i++) {
    const input = opts.inputs[i];
    const metadata = Array.isArray(opts.metadata) ? opts.metadata[i] : opts.metadata;
    try {
      saved.push(
        await saveImage({
          rootPath: opts.rootPath,
          subDir: opts.subDir,
          route: opts.route,
          storeName: opts.storeName,
          uniqueGroupPrefix: opts.uniqueGroupPrefix,
          pageIndex: i + 1,
          ...(typeof input === 'string' ? { imageUrl: input } : { imageData: input }),
          metadata,
        }),
      );
    } catch (e) {
      console.error('[fs.batchSaveImages] 第' + i + '张保存失败:', e instanceof Error ? e.message : e);
    }
  }
  return saved;
}

// ---------- works and materials libraries ----------

async function toPngOrKeep(bytes: Uint8Array, tag: string): Promise<Uint8Array> {
  if (isPng(bytes)) return bytes;
  try {
    return await convertToPng(bytes);
  } catch (e) {
    console.warn(`[${tag}] 转 PNG 失败，保留原格式:`, e instanceof Error ? e.message : e);
    return bytes;
  }
}

const withSub = (category: string, sub?: string) => (sub ? `${category}/${sub}` : category);

export async function saveToWork(
  root: string,
  url: string,
  category: string,
  sub?: string,
  metadata?: PngImageMetadata,
  fileName = `work_${Date.now()}.png`,
): Promise<string> {
  let bytes = await toPngOrKeep(await downloadFile(url, true), 'saveToWork');
  if (metadata && isPng(bytes)) bytes = addImageMetadata(bytes, metadata);
  return ProjectFolderService.saveWork(root, withSub(category, sub), fileName, bytes);
}

export async function saveToMaterial(root: string, url: string, category: string, sub?: string): Promise<string> {
  const bytes = await downloadFile(url, true);
  return ProjectFolderService.saveMaterial(root, withSub(category, sub), `material_${Date.now()}.png`, bytes);
}

export async function sendToWorks(root: string, url: string, category: string): Promise<string> {
  const bytes = await downloadFile(url, true);
  return ProjectFolderService.saveWork(root, category, `work_${Date.now()}.png`, bytes);
}

export async function sendToMaterials(root: string, url: string, category: string): Promise<string> {
  const bytes = await downloadFile(url, true);
  return ProjectFolderService.saveMaterial(root, category, `material_${Date.now()}.png`, bytes);
}

/** For tests: restart the shop-name serial. */
export function __resetSerialCounterForTests() {
  serialCounter = 1;
}
