// Page side of the batch save benchmark, bundled and run in a page of either road (the desktop
// host's packaged page, or Chromium with the shop in the origin's private file system): it loads
// the benchmark's PNGs once, then times the file service's batch save of all of them into a fresh
// gallery folder, and can split one batch into the pieces of a save.
import { invoke, isDesktopShell } from '../host';
import { ProjectFolderService } from '../services/files/ProjectFolderService';
import { type PngImageMetadata, addImageMetadata } from '../services/files/pngMetadata';
import { batchSaveImages } from '../services/files/saveImage';

export const STORE_NAME = '基准店铺';
export const METADATA: PngImageMetadata = {
  prompt: '白色陶瓷马克杯置于浅木纹桌面，左侧柔光，背景干净留白，商品居中，电商主图质感',
  model: 'drawing-standard',
  size: '1024x1024',
  taskType: 'drawing',
};

let images: Uint8Array[] = [];

/** Fetches `count` PNGs `img-00.png` ... from `base` and keeps them for the runs; answers their sizes and the metadata saved with them. */
export async function load(base: string, count: number): Promise<{ sizes: number[]; metadata: PngImageMetadata }> {
  images = [];
  for (let i = 0; i < count; i++) {
    const r = await fetch(`${base}/img-${String(i).padStart(2, '0')}.png`);
    if (!r.ok) throw new Error(`图片 ${i} 下载失败: HTTP ${r.status}`);
    images.push(new Uint8Array(await r.arrayBuffer()));
  }
  return { sizes: images.map((b) => b.length), metadata: METADATA };
}

/** One timed batch save of every loaded image into gallery folder `subDir`; answers the time and the saved paths. */
export async function run(rootPath: string, subDir: string): Promise<{ ms: number; paths: string[]; road: string }> {
  const t0 = performance.now();
  const paths = await batchSaveImages({ rootPath, inputs: images, subDir, storeName: STORE_NAME, metadata: METADATA });
  const ms = performance.now() - t0;
  return { ms, paths, road: isDesktopShell() ? 'desktop' : 'browser' };
}

type Piece = 'listing' | 'nameProbes' | 'write';
const PIECES: Record<Piece, keyof typeof ProjectFolderService> = {
  listing: 'listGalleryFiles',
  nameProbes: 'fileExists',
  write: 'saveGalleryFiles',
};

/**
 * One batch like `run`, with the time spent in each file service call a save makes summed up:
 * the folder listing, the existence probes of the name choice, and the batch's write (one more
 * probe a file for a free name, then the bytes). The metadata is timed on its own over the same
 * images, and on the desktop one bare existence probe through the bridge, so its share in the
 * write can be told.
 */
export async function profile(rootPath: string, subDir: string) {
  const spent: Record<Piece, number> = { listing: 0, nameProbes: 0, write: 0 };
  const calls: Record<Piece, number> = { listing: 0, nameProbes: 0, write: 0 };
  const service = ProjectFolderService as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
  const originals = new Map<string, (...a: unknown[]) => Promise<unknown>>();
  for (const [piece, key] of Object.entries(PIECES) as Array<[Piece, string]>) {
    const original = service[key];
    originals.set(key, original);
    service[key] = async (...args: unknown[]) => {
      const t = performance.now();
      try {
        return await original(...args);
      } finally {
        spent[piece] += performance.now() - t;
        calls[piece]++;
      }
    };
  }
  let whole: { ms: number; paths: string[] };
  try {
    whole = await run(rootPath, subDir);
  } finally {
    for (const [key, original] of originals) service[key] = original;
  }
  let t = performance.now();
  for (const bytes of images) addImageMetadata(bytes, METADATA);
  const metadata = performance.now() - t;
  let probe = 0;
  if (isDesktopShell()) {
    t = performance.now();
    for (let i = 0; i < images.length; i++) await invoke('file_exists', { root_path: rootPath, category: `gallery/${subDir}`, file_name: `none-${i}.png` });
    probe = (performance.now() - t) / images.length;
  }
  return { total: whole.ms, paths: whole.paths, spent, calls, metadata, probe };
}

async function sha256(bytes: ArrayBuffer): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** Browser road: name, size and SHA-256 of every file in a folder of the private file system (path from its top). */
export async function landed(path: string): Promise<Array<{ name: string; size: number; sha256: string }>> {
  let dir = await navigator.storage.getDirectory();
  for (const seg of path.split('/').filter(Boolean)) dir = await dir.getDirectoryHandle(seg);
  const out: Array<{ name: string; size: number; sha256: string }> = [];
  for await (const [name, h] of (dir as unknown as { entries(): AsyncIterable<[string, FileSystemHandle]> }).entries()) {
    if (h.kind !== 'file') continue;
    const file = await (h as FileSystemFileHandle).getFile();
    out.push({ name, size: file.size, sha256: await sha256(await file.arrayBuffer()) });
  }
  return out.sort((a, b) => a.name.localeCompare(b.name));
}

/** Browser road: removes a folder of the private file system (path from its top) with what it holds. */
export async function removeFolder(path: string): Promise<void> {
  const segs = path.split('/').filter(Boolean);
  const last = segs.pop()!;
  let dir = await navigator.storage.getDirectory();
  for (const seg of segs) dir = await dir.getDirectoryHandle(seg);
  await dir.removeEntry(last, { recursive: true });
}
