// Saving a finished drawing-engine task: its pictures into the function gallery and into
// works/绘图引擎, with the local works-list entry; the task record keeps the saved paths.

import { batchSaveImages } from '../../services/files/saveImage';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { base64ToBytes, downloadFile } from '../../services/files/downloadFile';
import { markResultSaved } from '../../services/tasks/resultSaveClaims';
import { useStore } from '../../shell/store';
import { addWorksEntry, worksEntry } from './engineModel';

export const ENGINE_ROUTE = '/drawing-engine';
export const FALLBACK_ROOT = '~/AmbercovePraven/assets/works';
export const ENGINE_WORKS_CATEGORY = '绘图引擎';

export interface SaveOutcome {
  savedPaths: string[];
  worksPaths: string[];
  message: string;
  entryAdded: boolean;
}

/** Downloads (or decodes) and saves a task's pictures once; the caller guards against repeats. */
export async function saveEngineResult(
  taskId: number | string,
  result: { imageUrls?: string[]; base64Data?: string[] },
  ctx: { rootPath: string; title: string; width: number; height: number; metadata: Record<string, string> },
): Promise<SaveOutcome> {
  const urls = result.imageUrls ?? [];
  const images: Uint8Array[] = [];
  if (urls.length) {
    for (const u of urls) {
      try {
        images.push(await downloadFile(u, true));
      } catch (e) {
        console.warn('[DrawingEngine] 图片下载失败，跳过:', e);
      }
    }
    if (!images.length) throw new Error('图片下载失败，请检查网络或尝试云端模式');
  } else {
    for (const b of result.base64Data ?? []) {
      try {
        images.push(base64ToBytes(b.includes(',') ? b.slice(b.indexOf(',') + 1) : b));
      } catch {
        /* an undecodable entry is skipped */
      }
    }
    if (!images.length) throw new Error('图片数据解码失败');
  }
  const root = ctx.rootPath || FALLBACK_ROOT;
  const savedPaths = await batchSaveImages({ rootPath: root, inputs: images, route: ENGINE_ROUTE, metadata: ctx.metadata as never });
  if (!savedPaths.length) throw new Error('图片未能写入店铺目录');
  const store = useStore.getState();
  {
    markResultSaved(taskId, savedPaths);
    store.updateRunningTask(taskId, { status: 'success', resultData: { ...(store.runningTasks.find((t) => t.id === taskId)?.resultData ?? {}), saved: true, savedPaths } });
  }
  const worksPaths: string[] = [];
  let entryAdded = false;
  if (ctx.rootPath) {
    for (let i = 0; i < images.length; i++) {
      try {
        worksPaths.push(await ProjectFolderService.saveWork(ctx.rootPath, ENGINE_WORKS_CATEGORY, `绘图引擎_${taskId}_${i + 1}.png`, images[i]));
      } catch (e) {
        console.error('[DrawingEngine] 自动保存图片到项目路径失败:', e);
      }
    }
    entryAdded = addWorksEntry(worksEntry(ctx.title, urls.length ? urls : worksPaths, ctx.width, ctx.height));
  }
  const where = ctx.rootPath ? '项目功能库' : '默认目录';
  return { savedPaths, worksPaths, entryAdded, message: `已自动保存 ${savedPaths.length} 张图片到${where}` };
}
