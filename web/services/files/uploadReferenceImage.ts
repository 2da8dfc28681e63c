// Local files into reference-image records: a normalised PNG data URL, turned upright.
import { useStore } from '../../shell/store';
import { normalizeReferenceImageWithExif } from './imageExif';
import { ImageConstraintError, describeNormalizationFailure, describeNormalizationResult } from '../tasks/referenceImage';

export interface ReferenceImage {
  id: string;
  url: string;
  name: string;
  type: string;
  weight: number;
  fallback: boolean;
}

const rand = (n: number) => {
  let s = '';
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
};

function toast(kind: 'info' | 'error', text: string) {
  try {
    useStore.getState().messageApi?.[kind]?.(text);
  } catch {
    /* no toast API */
  }
}

export async function uploadReferenceImage(
  file: File,
  type = 'style',
): Promise<{ success: true; image: ReferenceImage } | { success: false; error: string }> {
  const id = `ref_${Date.now()}_${rand(9)}`;
  try {
    const result = await normalizeReferenceImageWithExif(file);
    if (result.resized) {
      toast(
        'info',
        describeNormalizationResult(
          { name: file.name, width: result.originalWidth, height: result.originalHeight, bytes: file.size },
          { width: result.width, height: result.height, bytes: result.bytes },
        ),
      );
    }
    return { success: true, image: { id, url: result.dataUrl, name: file.name, type, weight: 0.7, fallback: false } };
  } catch (e) {
    const err =
      e instanceof ImageConstraintError
        ? e
        : new ImageConstraintError('read-failed', (e instanceof Error && e.message) || '图片处理失败', { fileName: file.name });
    toast('error', describeNormalizationFailure(err, file.name));
    return { success: false, error: err.message };
  }
}
