// Image decoding and PNG encoding through the web view's own image decoder and canvas.
// Kept in one module so the image steps above it can be tested without a real canvas.
import { loadCanvasImage } from './canvasImage';

export interface DecodedImage {
  width: number;
  height: number;
  source: CanvasImageSource;
  release(): void;
}

export class NoCanvasError extends Error {
  constructor() {
    super('Canvas 2D context not available');
    this.name = 'NoCanvasError';
  }
}

/** Decodes a blob into a drawable image with its natural size. */
export async function decodeBlob(blob: Blob): Promise<DecodedImage> {
  const url = URL.createObjectURL(blob);
  try {
    const img = await loadCanvasImage(url);
    return { width: img.naturalWidth, height: img.naturalHeight, source: img, release: () => URL.revokeObjectURL(url) };
  } catch {
    URL.revokeObjectURL(url);
    throw new Error('image decode failed');
  }
}

export function createCanvas(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new NoCanvasError();
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  return { canvas, ctx };
}

export function canvasToPngBlob(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG encoding failed'))), 'image/png');
  });
}

/** Draws the image scaled to width × height and encodes it as PNG. */
export async function drawAsPng(image: DecodedImage, width: number, height: number): Promise<Blob> {
  const { canvas, ctx } = createCanvas(width, height);
  ctx.drawImage(image.source, 0, 0, width, height);
  return canvasToPngBlob(canvas);
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error ?? new Error('read failed'));
    r.readAsDataURL(blob);
  });
}
