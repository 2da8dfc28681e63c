// Where the drawing engine's pictures go (the result saver saves a finished task's pictures into
// the function gallery and works/绘图引擎, and makes the result item's works-list entry, by the
// plan it was submitted with), and sending a result picture into a category of the works or
// materials.

import { saveToMaterial, saveToWork } from '../../services/files/saveImage';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { downloadFile } from '../../services/files/downloadFile';
import { isDesktopShell } from '../../services/hostKit';
import { apiClient } from '../../shell/apiClient';
import { bytesToBase64 } from '../../services/files/downloadFile';
import { editedFileName } from './engineModel';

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
