// The original and result image of a simple page, kept in its session keys and staged into
// the shop when chosen.
import { useCallback, useState } from 'react';
import { useStore } from '../../shell/store';
import { toast } from '../../kits/generation/toast';
import { galleryFile } from './SimulatedLayout';
import { isImage, readSession, stageUpload, writeSession } from './shared';

export function useSessionImage(key: string) {
  const [value, setValue] = useState<string>(() => readSession<string>(key, '') || '');
  const set = useCallback(
    (url: string) => {
      setValue(url);
      writeSession(key, url);
    },
    [key],
  );
  return [value, set] as const;
}

export function useImageIntake(pageKey: string, logTag: string) {
  const rootPath = useStore((s) => s.currentProject?.rootPath ?? '');
  /** Stages a chosen file; answers its address, or null after telling the seller. */
  const intake = useCallback(
    async (file: File | undefined, refusal = '只能上传图片文件'): Promise<string | null> => {
      if (!isImage(file)) {
        toast('error', refusal);
        return null;
      }
      try {
        return await stageUpload(file, rootPath, pageKey, logTag);
      } catch (e) {
        console.error(`[${logTag}] 上传失败:`, e);
        toast('error', '上传失败，请重试');
        return null;
      }
    },
    [rootPath, pageKey, logTag],
  );
  /** A gallery image staged the same way (a blob address is copied first). */
  const intakeGallery = useCallback(
    async (url: string): Promise<string | null> => {
      try {
        return await stageUpload(await galleryFile(url), rootPath, pageKey, logTag);
      } catch (e) {
        console.warn(`[${logTag}] 图库图片落盘失败，使用原地址:`, e);
        return url.startsWith('blob:') ? null : url;
      }
    },
    [rootPath, pageKey, logTag],
  );
  return { rootPath, intake, intakeGallery };
}
