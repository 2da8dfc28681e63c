// Re-encodes image bytes of any format the web view decodes as PNG through a canvas.
import { loadCanvasImage } from './canvasImage';
import { IMAGE_MIME, detectImageFormat } from './mediaSignature';

export function canvasToBlob(canvas: HTMLCanvasElement, type = 'image/png', quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) => {
    try {
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG 转换失败'))), type, quality);
    } catch (e) {
      reject(e instanceof Error ? e : new Error(String(e)));
    }
  });
}

export async function convertToPng(bytes: Uint8Array): Promise<Uint8Array> {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: IMAGE_MIME[detectImageFormat(bytes)] }));
  try {
    let img: HTMLImageElement;
    try {
      img = await loadCanvasImage(url);
    } catch {
      throw new Error('图片解码失败');
    }
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('Canvas 2D 不可用');
    ctx.drawImage(img, 0, 0);
    let blob: Blob;
    try {
      blob = await canvasToBlob(canvas, 'image/png');
    } catch {
      throw new Error('PNG 转换失败');
    }
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
}
