// Uploading references that exist only on the page: drawn to a PNG, put to a presigned address,
// sent under the address it will be read from; a data URL when the upload fails.

import { apiClient } from '../../../shell/apiClient';
import { rejectionText } from '../../../services/rejectionText';

export interface PresignedAnswer {
  presigned_url: string;
  final_url: string;
}

export function requestPresignedUpload(options: { content_type: string; expires_seconds?: number; prefix?: string }): Promise<PresignedAnswer> {
  return apiClient.post<PresignedAnswer>('/upload/presigned-url', {
    content_type: options.content_type,
    expires_seconds: options.expires_seconds ?? 3600,
    prefix: options.prefix ?? 'reference-images',
  });
}

export async function uploadToPresignedUrl(url: string, bytes: Blob | Uint8Array, contentType = 'image/png'): Promise<{ success: boolean; error?: string }> {
  try {
    let res: Response;
    try {
      res = await fetch(url, { method: 'PUT', headers: { 'Content-Type': contentType }, body: bytes as BodyInit });
    } catch {
      return { success: false, error: '上传失败: 网络错误' };
    }
    return res.status >= 200 && res.status < 300 ? { success: true } : { success: false, error: `上传失败: HTTP ${res.status}` };
  } catch (e) {
    return { success: false, error: `上传异常: ${rejectionText(e, String(e))}` };
  }
}

export interface PageImage {
  src: string;
  naturalWidth?: number;
  naturalHeight?: number;
  width?: number;
  height?: number;
}

/** The page image a reference address stands for; an empty address or source never matches. */
export function findPageImage<T extends PageImage>(url: string, images: readonly T[]): T | undefined {
  if (!url) return undefined;
  let encoded = url;
  try {
    encoded = encodeURI(url);
  } catch {
    /* keep the raw form */
  }
  const tests: Array<(src: string) => boolean> = [
    (s) => s === url,
    (s) => s === encoded || s.includes(encoded),
    (s) => s.includes(url),
    (s) => url.includes(s),
  ];
  for (const t of tests) {
    const hit = images.find((img) => img.src && t(img.src));
    if (hit) return hit;
  }
  return undefined;
}

export interface UploadDeps {
  images: () => readonly HTMLImageElement[];
  encode?: (img: HTMLImageElement) => Promise<{ blob: Blob; dataUrl: string }>;
  presign?: typeof requestPresignedUpload;
  put?: typeof uploadToPresignedUrl;
}

async function encodePng(img: HTMLImageElement): Promise<{ blob: Blob; dataUrl: string }> {
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth || img.width || 1024;
  canvas.height = img.naturalHeight || img.height || 1024;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('Canvas不可用');
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  const dataUrl = canvas.toDataURL('image/png');
  const blob = await new Promise<Blob>((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('生成图片失败'))), 'image/png'));
  return { blob, dataUrl };
}

/** One reference's address as the service can read it. */
export async function uploadPageReference(url: string, deps: UploadDeps): Promise<string> {
  if (url.startsWith('http') || url.startsWith('data:')) return url;
  const img = findPageImage(url, deps.images());
  if (!img) return url;
  let encoded: { blob: Blob; dataUrl: string };
  try {
    encoded = await (deps.encode ?? encodePng)(img);
  } catch (e) {
    console.warn('[DrawingEngine] 参考图编码失败，原样发送:', e);
    return url;
  }
  try {
    const target = await (deps.presign ?? requestPresignedUpload)({ content_type: 'image/png' });
    const put = await (deps.put ?? uploadToPresignedUrl)(target.presigned_url, encoded.blob, 'image/png');
    if (put.success) return target.final_url;
    console.warn('[DrawingEngine] 参考图上传失败，改用 data URL:', put.error);
  } catch (e) {
    console.warn('[DrawingEngine] 参考图上传异常，改用 data URL:', e);
  }
  return encoded.dataUrl;
}
