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

async function chooseFileName(
  opts: SaveImageOptions,
  folder: string,
  ext: string,
  listing: Set<string> | null,
  batchNames: Set<string>,
): Promise<string> {
  const label = labelFor(opts.route, opts.subDir);
  // A member name chosen before the bytes were known takes the extension of what is written.
  if (opts.fileName) return withExtension(opts.fileName, ext);
  const member = groupMemberFileName(opts, ext);
  if (member) return member;
  if (opts.storeName) {
    const head = cleanNamePart(label, '功能');
    const tail = cleanNamePart(opts.storeName, '店铺');
    const taken = async (candidate: string) =>
      batchNames.has(candidate) ||
      (isDesktopShell()
        ? ProjectFolderService.fileExists(opts.rootPath, `gallery/${folder}`, candidate)
        : Boolean(listing?.has(candidate)));
    for (let i = 0; i < 10000; i++) {
      const candidate = `${head}-${String(serialCounter++).padStart(3, '0')}-${tail}${ext}`;
      if (!(await taken(candidate))) return candidate;
    }
    return `${head}-${Date.now()}-${tail}${ext}`;
  }
  return `img_${Date.now()}_${randomBase36(6)}${ext}`;
}

/** A save with its bytes ready and its name chosen, waiting for its write. */
interface PreparedSave {
  folder: string;
  name: string;
  bytes: Uint8Array;
  png: boolean;
}

const galleryFolderOf = (opts: SaveImageOptions) =>
  opts.subDir || (opts.route ? getGalleryDirByRoute(opts.route) : '') || 'quanneng-huitu';

/** The folder's file names, or null (logged) when it cannot be listed. */
async function galleryNames(rootPath: string, folder: string): Promise<Set<string> | null> {
  try {
    const entries = await ProjectFolderService.listGalleryFiles(rootPath, folder);
    return new Set(entries.filter((e) => !e.is_dir).map((e) => e.name));
  } catch (e) {
    console.warn('[saveImage] 检查同名文件失败，继续使用原文件名:', e);
    return null;
  }
}

/**
 * Bytes, PNG conversion, metadata and the free name of one save. `folderNames` answers the
 * folder's names (asked once the bytes are there); `batchNames` holds the names earlier saves of
 * the same batch were given, not yet on disk.
 */
async function prepareSave(
  opts: SaveImageOptions,
  folderNames: (folder: string) => Promise<Set<string> | null>,
  batchNames: Set<string>,
): Promise<PreparedSave> {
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
  const folder = galleryFolderOf(opts);
  const ext = png ? '.png' : '.jpg';
  const listing = await folderNames(folder);

  let name = (await chooseFileName(opts, folder, ext, listing, batchNames)).replace(FORBIDDEN_RUNS, '').trim();
  if (!name) name = `img_${Date.now()}.png`;
  // A failed listing leaves the save's own probe to avoid overwriting.
  if (listing) name = freeNameAmong(name, batchNames.size ? new Set([...listing, ...batchNames]) : listing);
  return { folder, name, bytes, png };
}

/** After the write: the gallery is told, and a non-PNG file's metadata is kept beside it. */
function finishSave(opts: SaveImageOptions, prepared: PreparedSave, path: string): string {
  requestGalleryReload({ rootPath: opts.rootPath, tab: 'gallery', category: prepared.folder, path });
  if (opts.metadata && !prepared.png) {
    try {
      // The save may have picked another free name; the answered path has the final one.
      const savedName = path.split(/[\\/]/).pop() || prepared.name;
      saveImageMetadata(galleryMetadataKey(opts.rootPath, prepared.folder, savedName), opts.metadata);
    } catch {
      /* ignored */
    }
  }
  return path;
}

async function saveImageNow(opts: SaveImageOptions): Promise<string> {
  const prepared = await prepareSave(opts, (folder) => galleryNames(opts.rootPath, folder), new Set());
  const path = await ProjectFolderService.saveGalleryFile(opts.rootPath, prepared.folder, prepared.name, prepared.bytes);
  return finishSave(opts, prepared, path);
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

const batchFailure = (i: number, e: unknown) =>
  console.error('[fs.batchSaveImages] 第' + i + '张保存失败:', e instanceof Error ? e.message : e);

/**
 * Saves the inputs in their order, named as one save after another would name them; a failed
 * item is logged and left out of the answer. The folder is listed once, and the files are written
 * together once every name is chosen, so the batch waits for the host once rather than per file.
 */
export async function batchSaveImages(opts: BatchSaveOptions): Promise<string[]> {
  return saveGate.run(async () => {
    const items = opts.inputs.map((input, i): SaveImageOptions => ({
      rootPath: opts.rootPath,
      subDir: opts.subDir,
      route: opts.route,
      storeName: opts.storeName,
      uniqueGroupPrefix: opts.uniqueGroupPrefix,
      pageIndex: i + 1,
      ...(typeof input === 'string' ? { imageUrl: input } : { imageData: input }),
      metadata: Array.isArray(opts.metadata) ? opts.metadata[i] : opts.metadata,
    }));
    if (!items.length) return [];
    const folder = galleryFolderOf(items[0]);
    let listing: Promise<Set<string> | null> | undefined;
    const folderNames = () => (listing ??= galleryNames(opts.rootPath, folder));
    const batchNames = new Set<string>();
    const prepared: Array<{ at: number; save: PreparedSave }> = [];
    for (let i = 0; i < items.length; i++) {
      try {
        const save = await prepareSave(items[i], folderNames, batchNames);
        batchNames.add(save.name);
        prepared.push({ at: i, save });
      } catch (e) {
        batchFailure(i, e);
      }
    }
    const written = await ProjectFolderService.saveGalleryFiles(
      opts.rootPath,
      folder,
      prepared.map(({ save }) => ({ name: save.name, bytes: save.bytes })),
    );
    const saved: string[] = [];
    written.forEach((w, k) => {
      const { at, save } = prepared[k];
      if (w.status === 'fulfilled') saved.push(finishSave(items[at], save, w.value));
      else batchFailure(at, w.reason);
    });
    return saved;
  });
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
