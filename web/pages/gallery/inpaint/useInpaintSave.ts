// Saving an inpaint result beside its source as "<name>_inpaint_<n>.png", once per result:
// the automatic save after a redraw and the seller's own save share the one file.
import { App as AntApp } from 'antd';
import { useCallback, useRef } from 'react';
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { requestGalleryReload } from '../../../services/gallery/galleryEvents';
import { getGalleryFiles, lastName } from '../galleryFiles';
import { inpaintSaveTarget, nextInpaintNumber } from './inpaintPlan';
import { detailText } from '../../../shell/apiClient';

export interface InpaintSaveResult {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
  originalFilePath?: string;
  mode: 'manual' | 'auto';
}

export function useInpaintSave(originalFilePath: string | undefined, onSaved?: (result: InpaintSaveResult) => Promise<void> | void) {
  const { message } = AntApp.useApp();
  const shopRoot = useStore((s) => s.currentProject?.rootPath ?? '');
  const saved = useRef(new Map<string, InpaintSaveResult>());

  const saveResult = useCallback(
    async (resultUrl: string, mode: 'manual' | 'auto'): Promise<InpaintSaveResult> => {
      const cached = saved.current.get(resultUrl);
      if (cached) {
        if (mode === 'manual') message.success(`已保存: ${cached.fileName}`);
        return cached;
      }
      const target = inpaintSaveTarget(originalFilePath, shopRoot);
      const files = getGalleryFiles();
      let names: string[] = [];
      try {
        names = (await files.listProjectFiles(target.root, target.folder)).filter((e) => !e.is_dir).map((e) => e.name);
      } catch {
        names = [];
      }
      const name = `${target.baseName}_inpaint_${nextInpaintNumber(names, target.baseName)}.png`;
      let bytes: Uint8Array;
      try {
        bytes = await downloadFile(resultUrl);
      } catch (e) {
        throw new Error(`下载结果图失败: ${detailText(e, 'HTTP 0')}`);
      }
      const savedPath = await files.saveFile(target.root, target.folder, name, bytes);
      const record: InpaintSaveResult = { savedPath, fileName: lastName(savedPath) || name, saveSubDir: target.folder, originalFilePath, mode };
      saved.current.set(resultUrl, record);
      const kind = target.folder.startsWith('gallery/') ? target.folder.slice('gallery/'.length).split('/')[0] : '';
      if (kind) requestGalleryReload({ rootPath: target.root, tab: 'gallery', category: kind, path: savedPath });
      await onSaved?.(record);
      if (mode === 'manual') message.success(`已保存: ${record.fileName}`);
      return record;
    },
    [shopRoot, originalFilePath, onSaved, message],
  );

  /** A new image: nothing of it is saved yet. */
  const forget = () => {
    saved.current = new Map();
  };

  return { saveResult, forget };
}
