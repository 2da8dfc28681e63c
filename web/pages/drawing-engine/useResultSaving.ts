// Saving a finished drawing-engine task: its pictures into the function gallery and into
// works/绘图引擎; the task record keeps the saved paths. The local works-list entry is made once
// per result item. A result picture can also be sent into a category of the works or materials.

import { batchSaveImages, saveToMaterial, saveToWork } from '../../services/files/saveImage';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { base64ToBytes, downloadFile } from '../../services/files/downloadFile';
import { markResultSaved } from '../../services/tasks/resultSaveClaims';
import { isDesktopShell } from '../../services/hostKit';
import { apiClient } from '../../shell/apiClient';
import { bytesToBase64 } from '../../services/files/downloadFile';
import { useStore } from '../../shell/store';
import { addWorksEntry, editedFileName, worksEntry } from './engineModel';

export const ENGINE_ROUTE = '/drawing-engine';
export const FALLBACK_ROOT = '~/AmbercovePraven/assets/works';
export const ENGINE_WORKS_CATEGORY = '绘图引擎';

const WORK_CATS = ['服装', '家居', '家电', '3C', '母婴', '其它'];
const MATERIAL_CATS = ['模特', '白底图', '背景素材', '主体素材'];
/** The categories a result picture can be sent to: "w:<category>" works, "m:<category>" materials. */
export const LIBRARY_OPTIONS = [...WORK_CATS.map((c) => ({ value: `w:${c}`, label: `作品库-${c}` })), ...MATERIAL_CATS.map((c) => ({ value: `m:${c}`, label: `素材库-${c}` }))];

/** Sends a result picture into the library category of `choice` (a LIBRARY_OPTIONS value); answers the message to show. */
export async function sendToLibrary(rootPath: string, url: string, choice: string): Promise<{ kind: 'success' | 'error'; text: string }> {
  const [kind, cat] = [choice.slice(0, 1), choice.slice(2)];
  try {
    if (kind === 'w') await saveToWork(rootPath, url, cat);
    else await saveToMaterial(rootPath, url, cat);
    return { kind: 'success', text: kind === 'w' ? `已发送到作品库 - ${cat}` : `已发送到素材库 - ${cat}` };
  } catch {
    return { kind: 'error', text: '发送失败' };
  }
}

export interface SaveOutcome {
  savedPaths: string[];
  worksPaths: string[];
  message: string;
}

/**
 * "保存编辑": a copy of the edit image, beside the engine's pictures on the desktop (the file
 * service may add a serial), through the service's proxy in a browser. Answers where it went.
 */
export async function saveEditedCopy(url: string, root: string): Promise<string> {
  const name = editedFileName(url);
  const bytes = await downloadFile(url, true);
  if (isDesktopShell()) return ProjectFolderService.saveFile(root, 'gallery/huitu-yingqing', name, bytes);
  await apiClient.post('/proxy/save-image', { root_path: root, file_name: name, data: bytesToBase64(bytes) });
  return `${root}/${name}`;
}

/** Downloads (or decodes) and saves a task's pictures once; the caller guards against repeats. */
export async function saveEngineResult(
  taskId: number | string,
  result: { imageUrls?: string[]; base64Data?: string[] },
  ctx: { rootPath: string; metadata: Record<string, string> },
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
  if (ctx.rootPath) {
    for (let i = 0; i < images.length; i++) {
      try {
        worksPaths.push(await ProjectFolderService.saveWork(ctx.rootPath, ENGINE_WORKS_CATEGORY, `绘图引擎_${taskId}_${i + 1}.png`, images[i]));
      } catch (e) {
        console.error('[DrawingEngine] 自动保存图片到项目路径失败:', e);
      }
    }
  }
  const where = ctx.rootPath ? '项目功能库' : '默认目录';
  return { savedPaths, worksPaths, message: `已自动保存 ${savedPaths.length} 张图片到${where}` };
}

/** The works-list entry of a finished item (a whole batch is one item); false when it cannot be written. */
export function addItemWorksEntry(title: string, images: string[], width: number, height: number): boolean {
  return addWorksEntry(worksEntry(title, images, width, height));
}

export interface ItemProgress {
  done: Set<string>;
  images: string[];
}

/**
 * Records one finished task of a result item. A batch item is complete once every child is in
 * (children already done before a reload count, from the item's stored statuses and images);
 * a single task's item at once. A task reported twice adds nothing.
 */
export function recordFinished(
  progress: Map<string, ItemProgress>,
  item: { id: string; images: string[]; taskIds?: Array<number | string>; taskStatuses?: Record<string, string> },
  taskId: number | string,
  urls: string[],
): { complete: boolean; images: string[] } {
  let p = progress.get(item.id);
  if (!p) {
    const before = Object.entries(item.taskStatuses ?? {}).filter(([, s]) => s === 'success').map(([k]) => k);
    p = { done: new Set(before), images: [...item.images] };
    progress.set(item.id, p);
  }
  const key = String(taskId);
  if (!p.done.has(key)) {
    p.done.add(key);
    p.images.push(...urls);
  }
  const children = item.taskIds ?? [];
  const complete = children.length === 0 || children.every((t) => p.done.has(String(t)));
  return { complete, images: [...p.images] };
}
