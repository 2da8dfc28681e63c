// Turning a chosen file into an address that survives a reload: staged into the shop, else a
// PNG data URL (long edge at most 2048), never a bare blob address when avoidable.

import { normalizeToPersistableUrl } from '../../services/files/stagingImageStore';
import { fileToPngDataUrl } from '../../services/files/imageExif';

export async function persistableImageUrl(file: Blob, rootPath: string | null | undefined, pageKey: string, logTag: string): Promise<string> {
  const blobUrl = URL.createObjectURL(file);
  let url = blobUrl;
  try {
    url = await normalizeToPersistableUrl(blobUrl, file, rootPath ?? '', pageKey);
  } catch (e) {
    console.warn(`[${logTag}] 图片落盘失败:`, e);
  }
  if (url.startsWith('blob:')) {
    try {
      url = await fileToPngDataUrl(file, 2048);
    } catch (e) {
      console.warn(`[${logTag}] blob 转 data: 失败，保留 blob:`, e);
    }
  }
  if (url !== blobUrl) URL.revokeObjectURL(blobUrl);
  return url;
}

export const isImageFile = (f: File | Blob | undefined | null) => Boolean(f && (f.type || '').startsWith('image/'));

/** A gallery address as a file (blob addresses are page-local and must be copied). */
export async function galleryUrlAsFile(url: string): Promise<File> {
  const res = await fetch(url);
  if (!res.ok) throw new Error('图片读取失败，请重新选择');
  const blob = await res.blob();
  return new File([blob], 'gallery-image.png', { type: blob.type || 'image/png' });
}
