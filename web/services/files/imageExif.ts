// Camera orientation of photos, and PNG conversion of local images with the orientation
// applied exactly once: when the web view already turns images by their EXIF tag we draw
// them as they come, otherwise we turn them ourselves.
import { base64ToBytes } from './downloadFile';
import { loadCanvasImage } from './canvasImage';
import { ImageConstraintError, MAX_IMAGE_EDGE, normalizeReferenceImage } from '../tasks/referenceImage';

/** Orientation 1 to 8 from JPEG bytes; 1 when there is none or the bytes are not JPEG. */
export function orientationFromJpeg(bytes: Uint8Array): number {
  try {
    if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return 1;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let off = 2;
    // Walk the segments by their length fields up to APP1 or the start of scan.
    while (off + 4 <= bytes.length) {
      if (bytes[off] !== 0xff) return 1;
      const marker = bytes[off + 1];
      if (marker === 0xff) {
        off += 1; // fill byte
        continue;
      }
      if (marker === 0xda || marker === 0xd9) return 1;
      if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
        off += 2;
        continue;
      }
      const len = view.getUint16(off + 2);
      if (marker === 0xe1) {
        const exif = off + 4;
        if (String.fromCharCode(bytes[exif], bytes[exif + 1], bytes[exif + 2], bytes[exif + 3]) !== 'Exif') return 1;
        const tiff = exif + 6;
        const little = bytes[tiff] === 0x49 && bytes[tiff + 1] === 0x49;
        const ifd = tiff + view.getUint32(tiff + 4, little);
        const count = view.getUint16(ifd, little);
        for (let i = 0; i < count; i++) {
          const entry = ifd + 2 + i * 12;
          if (view.getUint16(entry, little) === 274) {
            const v = view.getUint16(entry + 8, little);
            return v >= 1 && v <= 8 ? v : 1;
          }
        }
        return 1;
      }
      off += 2 + len;
    }
    return 1;
  } catch {
    return 1;
  }
}

export async function getExifOrientation(url: string): Promise<number> {
  try {
    const res = await fetch(url);
    const type = (res.headers.get('content-type') || '').split(';')[0].trim().toLowerCase();
    if (type !== 'image/jpeg' && type !== 'image/jpg') return 1;
    return orientationFromJpeg(new Uint8Array(await res.arrayBuffer()));
  } catch {
    return 1;
  }
}

// A 2 × 1 JPEG; the probe adds an EXIF segment with orientation 6 ("turn right").
const PROBE_JPEG =
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAABAAIDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAX/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAABQb/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oADAMBAAIRAxEAPwCKALXj/9k=';

export function jpegWithOrientation(jpeg: Uint8Array, orientation: number): Uint8Array {
  const app1 = new Uint8Array([
    0xff, 0xe1, 0x00, 0x22, // APP1, length 34
    0x45, 0x78, 0x69, 0x66, 0x00, 0x00, // "Exif\0\0"
    0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, // big-endian TIFF, IFD at 8
    0x00, 0x01, // one entry
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, orientation, 0x00, 0x00, // orientation, SHORT
    0x00, 0x00, 0x00, 0x00, // no next IFD
  ]);
  const out = new Uint8Array(jpeg.length + app1.length);
  out.set(jpeg.subarray(0, 2));
  out.set(app1, 2);
  out.set(jpeg.subarray(2), 2 + app1.length);
  return out;
}

let platformOrientsPromise: Promise<boolean> | null = null;

/** Whether the web view already turns images by their EXIF orientation (probed once). */
export function platformAppliesOrientation(): Promise<boolean> {
  if (!platformOrientsPromise) {
    platformOrientsPromise = (async () => {
      const bytes = jpegWithOrientation(base64ToBytes(PROBE_JPEG), 6);
      const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/jpeg' }));
      try {
        const img = await Promise.race([
          loadCanvasImage(url),
          new Promise<null>((resolve) => setTimeout(() => resolve(null), 2000)),
        ]);
        // Current engines orient by default; without an answer assume they do.
        if (!img) return true;
        return img.naturalWidth === 1 && img.naturalHeight === 2;
      } catch {
        return true;
      } finally {
        URL.revokeObjectURL(url);
      }
    })();
  }
  return platformOrientsPromise;
}

/** For tests: decide the probe's answer. */
export function __setPlatformOrientsForTests(value: boolean | null) {
  platformOrientsPromise = value === null ? null : Promise.resolve(value);
}

/** Whether the canvas must have swapped sides to hold the turned image. */
export const swapsSides = (orientation: number) => orientation >= 5 && orientation <= 8;

/** Applies the orientation's transform to the context (sizes of the image as stored). */
export function applyOrientationTransform(ctx: CanvasRenderingContext2D, orientation: number, width: number, height: number) {
  switch (orientation) {
    case 2: ctx.translate(width, 0); ctx.scale(-1, 1); break;
    case 3: ctx.translate(width, height); ctx.rotate(Math.PI); break;
    case 4: ctx.translate(0, height); ctx.scale(1, -1); break;
    case 5: ctx.translate(height, 0); ctx.rotate(Math.PI / 2); ctx.scale(-1, 1); break;
    case 6: ctx.translate(height, 0); ctx.rotate(Math.PI / 2); break;
    case 7: ctx.translate(0, width); ctx.rotate(-Math.PI / 2); ctx.scale(-1, 1); break;
    case 8: ctx.translate(0, width); ctx.rotate(-Math.PI / 2); break;
    default: break;
  }
}

/** The orientation still to be applied by us (1 when the web view already did it). */
export async function pendingOrientation(url: string): Promise<number> {
  if (await platformAppliesOrientation()) return 1;
  return getExifOrientation(url);
}

export async function drawImageWithExifCorrection(ctx: CanvasRenderingContext2D, url: string, width: number, height: number): Promise<void> {
  let img: HTMLImageElement;
  try {
    img = await loadCanvasImage(url);
  } catch {
    throw new Error('Failed to load image: ' + url.slice(0, 60));
  }
  const orientation = await pendingOrientation(url);
  ctx.save();
  applyOrientationTransform(ctx, orientation, width, height);
  ctx.drawImage(img, 0, 0, width, height);
  ctx.restore();
}

export function scaledSize(width: number, height: number, maxEdge: number): { width: number; height: number } {
  if (!(maxEdge > 0) || (width <= maxEdge && height <= maxEdge)) return { width, height };
  return width > height
    ? { width: maxEdge, height: Math.round((height * maxEdge) / width) }
    : { width: Math.round((width * maxEdge) / height), height: maxEdge };
}

/** The intake's refusal of a file that is no picture or a picture the web view cannot decode. */
export const UNREADABLE_IMAGE_TEXT = '无法读取图片：文件不是图片或已损坏';

const fileLabel = (blob: Blob) => {
  const name = (blob as File).name;
  return typeof name === 'string' && name ? `「${name}」` : '';
};

export async function fileToPngDataUrl(blob: Blob, maxEdge = 0): Promise<string> {
  return (await fileToPng(blob, maxEdge)).dataUrl;
}

/** The PNG of a local picture, turned upright, with the upright picture's size before scaling. */
export async function fileToPng(blob: Blob, maxEdge = 0): Promise<{ dataUrl: string; originalWidth: number; originalHeight: number }> {
  const url = URL.createObjectURL(blob);
  try {
    let img: HTMLImageElement;
    try {
      img = await loadCanvasImage(url);
    } catch {
      throw new Error(`${fileLabel(blob)}${UNREADABLE_IMAGE_TEXT}`);
    }
    if (!img.naturalWidth || !img.naturalHeight) throw new Error(`${fileLabel(blob)}${UNREADABLE_IMAGE_TEXT}`);
    const orientation = await pendingOrientation(url);
    const swap = swapsSides(orientation);
    // Scale by the turned image's sides so maxEdge holds for the result.
    const turned = scaledSize(swap ? img.naturalHeight : img.naturalWidth, swap ? img.naturalWidth : img.naturalHeight, maxEdge);
    const drawW = swap ? turned.height : turned.width;
    const drawH = swap ? turned.width : turned.height;
    const canvas = document.createElement('canvas');
    canvas.width = turned.width;
    canvas.height = turned.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('Canvas 2D context not available');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.save();
    applyOrientationTransform(ctx, orientation, drawW, drawH);
    ctx.drawImage(img, 0, 0, drawW, drawH);
    ctx.restore();
    return {
      dataUrl: canvas.toDataURL('image/png'),
      originalWidth: swap ? img.naturalHeight : img.naturalWidth,
      originalHeight: swap ? img.naturalWidth : img.naturalHeight,
    };
  } finally {
    URL.revokeObjectURL(url);
  }
}

export async function dataUrlToPngDataUrl(url: string, maxEdge = 0): Promise<string> {
  if (url.startsWith('data:image/png') && maxEdge <= 0) return url;
  const blob = await (await fetch(url)).blob();
  return fileToPngDataUrl(blob, maxEdge);
}

/** The reference as the service takes it; the original size and bytes are the file's own, not the upright copy's. */
export async function normalizeReferenceImageWithExif(file: Blob) {
  let png: Awaited<ReturnType<typeof fileToPng>>;
  try {
    png = await fileToPng(file, MAX_IMAGE_EDGE);
  } catch (e) {
    if (e instanceof ImageConstraintError) throw e;
    throw new ImageConstraintError('decode-failed', '参考图解码失败，文件可能已损坏或格式不支持', { fileName: (file as File).name });
  }
  const result = await normalizeReferenceImage(png.dataUrl);
  const shrunk = result.width !== png.originalWidth || result.height !== png.originalHeight;
  return { ...result, originalWidth: png.originalWidth, originalHeight: png.originalHeight, originalBytes: file.size, resized: result.resized || shrunk };
}
