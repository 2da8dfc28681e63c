// Brings a reference image under the service's limits: at most 4096 pixels on the longer edge
// and a PNG of at most 95 % of 10 MiB, scaling down in steps when needed.
import { NoCanvasError, blobToDataUrl, decodeBlob, drawAsPng, type DecodedImage } from '../files/canvasCodec';

export { blobToDataUrl };

export const MAX_IMAGE_EDGE = 4096;
export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;
export const ACCEPTED_IMAGE_BYTES = Math.floor(MAX_IMAGE_BYTES * 0.95);
const EDGE_LADDER = [4096, 3840, 3072, 2560, 2048];

export type ImageConstraintReason = 'not-image' | 'decode-failed' | 'too-large' | 'read-failed' | 'unsupported';

export class ImageConstraintError extends Error {
  reason: ImageConstraintReason;
  width?: number;
  height?: number;
  bytes?: number;
  maxEdge = MAX_IMAGE_EDGE;
  maxBytes = MAX_IMAGE_BYTES;
  fileName?: string;
  constructor(reason: ImageConstraintReason, message: string, extra: Partial<Pick<ImageConstraintError, 'width' | 'height' | 'bytes' | 'fileName'>> = {}) {
    super(message);
    this.name = 'ImageConstraintError';
    this.reason = reason;
    Object.assign(this, extra);
  }
}

export interface NormalizedImage {
  dataUrl: string;
  blob: Blob;
  width: number;
  height: number;
  bytes: number;
  originalWidth: number;
  originalHeight: number;
  originalBytes: number;
  resized: boolean;
}

export function fitInto(width: number, height: number, edge: number): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= edge) return { width, height };
  const scale = edge / longer;
  return width >= height
    ? { width: edge, height: Math.round(height * scale) }
    : { width: Math.round(width * scale), height: edge };
}

async function inputBlob(input: Blob | string): Promise<Blob> {
  if (typeof input === 'string') {
    if (!input.startsWith('data:')) throw new ImageConstraintError('read-failed', 'normalizeReferenceImage 只接受 File/Blob/data URL 字符串');
    try {
      return await (await fetch(input)).blob();
    } catch {
      throw new ImageConstraintError('read-failed', '无法读取图片数据，请重新添加');
    }
  }
  if (input.type && !input.type.startsWith('image/')) {
    throw new ImageConstraintError('not-image', '仅支持图片文件（PNG/JPG/WebP）', { fileName: (input as File).name });
  }
  return input;
}

export async function normalizeReferenceImage(input: Blob | string): Promise<NormalizedImage> {
  const blob = await inputBlob(input);
  const fileName = (input as File)?.name;
  let image: DecodedImage;
  try {
    image = await decodeBlob(blob);
  } catch {
    throw new ImageConstraintError('decode-failed', '图片解码失败，文件可能已损坏', { fileName });
  }
  try {
    if (!image.width || !image.height) throw new ImageConstraintError('decode-failed', '图片尺寸为 0，请重新选择有效图片', { fileName });
    const start = fitInto(image.width, image.height, MAX_IMAGE_EDGE);
    let size = start;
    let rung = 0;
    let lastBytes = 0;
    for (;;) {
      let png: Blob;
      try {
        png = await drawAsPng(image, size.width, size.height);
      } catch (e) {
        if (e instanceof NoCanvasError) throw new ImageConstraintError('unsupported', '当前浏览器不支持 Canvas 2D，无法处理图片', { fileName });
        throw new ImageConstraintError('decode-failed', '图片编码失败，请尝试其它图片', { fileName });
      }
      lastBytes = png.size;
      if (png.size <= ACCEPTED_IMAGE_BYTES) {
        let dataUrl: string;
        try {
          dataUrl = await blobToDataUrl(png);
        } catch {
          throw new ImageConstraintError('read-failed', '图片 dataUrl 生成失败', { fileName });
        }
        const resized = rung > 0 || start.width !== image.width || start.height !== image.height || png.size !== blob.size;
        return {
          dataUrl,
          blob: png,
          width: size.width,
          height: size.height,
          bytes: png.size,
          originalWidth: image.width,
          originalHeight: image.height,
          originalBytes: blob.size,
          resized,
        };
      }
      // Next rung that actually shrinks the image.
      let next: { width: number; height: number } | null = null;
      while (++rung < EDGE_LADDER.length) {
        const candidate = fitInto(size.width, size.height, EDGE_LADDER[rung]);
        if (candidate.width < size.width || candidate.height < size.height) {
          next = candidate;
          break;
        }
      }
      if (!next) {
        throw new ImageConstraintError(
          'too-large',
          '参考图分辨率与体积超过限制，已自动降采样到最小档仍大于 10MB，无法继续处理',
          { width: size.width, height: size.height, bytes: lastBytes, fileName },
        );
      }
      size = next;
    }
  } finally {
    image.release();
  }
}

const FAILURE_TEXTS: Record<ImageConstraintReason, string> = {
  'not-image': '不是图片文件，请重新选择 PNG/JPG/WebP',
  'decode-failed': '解码失败，文件可能已损坏或格式不支持',
  'too-large': '分辨率过高或内容过于复杂，已自动尝试降到最小档（2048 像素）仍大于 10MB，无法继续处理',
  'read-failed': '读取失败，请重新选择或检查浏览器权限',
  unsupported: '需要 Canvas 2D 支持，当前浏览器版本过低',
};

const prefixOf = (name?: string) => (name ? `「${name}」` : '参考图');

export function describeNormalizationFailure(error: unknown, fileName?: string): string {
  if (error instanceof ImageConstraintError || (error as { name?: string })?.name === 'ImageConstraintError') {
    const e = error as ImageConstraintError;
    return prefixOf(fileName ?? e.fileName) + (FAILURE_TEXTS[e.reason] ?? e.message);
  }
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return '参考图处理失败';
}

const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

export function describeNormalizationResult(
  input: { name?: string; width: number; height: number; bytes: number },
  result: { width: number; height: number; bytes: number },
): string {
  const prefix = prefixOf(input.name);
  if (input.width === result.width && input.height === result.height) {
    return `${prefix}原始 ${mb(input.bytes)}MB，重新编码后 ${mb(result.bytes)}MB`;
  }
  return `${prefix}原始 ${input.width}×${input.height}、${mb(input.bytes)}MB，已自动等比处理为 ${result.width}×${result.height}、${mb(result.bytes)}MB`;
}
