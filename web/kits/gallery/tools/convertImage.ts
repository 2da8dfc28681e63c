// Resolution conversion in the page: the image drawn on a canvas of the chosen size (covering,
// fitted on black, or a crop of it) and saved as PNG beside its source.
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { type GalleryFiles, getGalleryFiles, lastName } from '../galleryFiles';
import { type Box, conversionFolder, conversionRect, convertedFileName } from './imageTools';

export async function entryDisplayUrl(entry: Pick<GalleryEntry, 'url' | 'getUrl'>): Promise<string> {
  if (entry.url) return entry.url;
  try {
    return (await entry.getUrl?.()) ?? '';
  } catch {
    return '';
  }
}

/** Decodes the entry's image; the caller closes the bitmap. */
export async function loadEntryBitmap(entry: Pick<GalleryEntry, 'url' | 'getUrl'>): Promise<ImageBitmap> {
  const url = await entryDisplayUrl(entry);
  if (!url) throw new Error('无法读取原图');
  const res = await fetch(url);
  if (!res.ok) throw new Error(`读取原图失败（HTTP ${res.status}）`);
  return createImageBitmap(await res.blob());
}

export interface ConvertOptions {
  keepShortEdge?: boolean;
  /** Custom conversion: the rectangle of the source drawn into the whole output. */
  crop?: Box;
  bitmap?: ImageBitmap;
  files?: GalleryFiles;
}

export interface ConvertResult {
  name: string;
  path: string;
  width: number;
  height: number;
}

/** Converts, saves beside the source, and answers the saved name. */
export async function convertEntryImage(entry: GalleryEntry, root: string, width: number, height: number, opts: ConvertOptions = {}): Promise<ConvertResult> {
  const own = !opts.bitmap;
  const bitmap = opts.bitmap ?? (await loadEntryBitmap(entry));
  try {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('无法创建画布上下文');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    if (opts.crop) {
      const c = opts.crop;
      const sx = Math.max(0, Math.min(c.x, bitmap.width - 1));
      const sy = Math.max(0, Math.min(c.y, bitmap.height - 1));
      const sw = Math.max(1, Math.min(c.w, bitmap.width - sx));
      const sh = Math.max(1, Math.min(c.h, bitmap.height - sy));
      ctx.drawImage(bitmap, sx, sy, sw, sh, 0, 0, width, height);
    } else {
      const keep = opts.keepShortEdge !== false;
      if (!keep) {
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, width, height);
      }
      const r = conversionRect(bitmap.width, bitmap.height, width, height, keep);
      ctx.drawImage(bitmap, r.dx, r.dy, r.dw, r.dh);
    }
    const blob = await new Promise<Blob | null>((resolve) => {
      try {
        canvas.toBlob(resolve, 'image/png');
      } catch {
        resolve(null);
      }
    });
    if (!blob) throw new Error('导出图片失败');
    const name = convertedFileName(entry.name, width, height);
    let saveRoot = root;
    let folder: string | null;
    if (entry.tab === 'other') {
      saveRoot = entry.category;
      folder = entry.subPath ?? '';
    } else {
      folder = conversionFolder(entry);
    }
    if (folder === null) throw new Error('无法确定原图所在目录，未保存');
    const files = opts.files ?? getGalleryFiles();
    const path = await files.saveFile(saveRoot, folder, name, new Uint8Array(await blob.arrayBuffer()));
    return { name: lastName(path) || name, path, width, height };
  } finally {
    if (own) bitmap.close?.();
  }
}
