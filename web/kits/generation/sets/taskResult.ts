// The picture of a finished drawing task as the set pages keep it: the first address, else the
// first inline image; its bytes come from the address, else from the inline data.
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { base64ToBytes, downloadFile } from '../../../services/files/downloadFile';

export function inlineImageOf(task: Pick<RunningTask, 'resultData'>): string {
  const inline = task.resultData?.base64Data?.find((b) => typeof b === 'string' && b !== '');
  if (!inline) return '';
  return inline.startsWith('data:') ? inline : 'data:image/png;base64,' + inline;
}

export function taskImageOf(task: Pick<RunningTask, 'resultData' | 'resultUrl'>): string {
  return task.resultData?.imageUrls?.[0] || task.resultUrl || inlineImageOf(task);
}

export const UNREACHABLE_RESULT = '图片下载失败，绘图结果代理不可达';

const dataBytes = (url: string) => base64ToBytes(url.slice(url.indexOf(',') + 1));

/** The result's bytes: fetched from its address, else decoded from its inline copy; throws when neither works. */
export async function taskImageBytes(task: Pick<RunningTask, 'resultData' | 'resultUrl'>, fetchBytes = downloadFile): Promise<Uint8Array> {
  const image = taskImageOf(task);
  if (image.startsWith('data:')) return dataBytes(image);
  try {
    return await fetchBytes(image);
  } catch (e) {
    const inline = inlineImageOf(task);
    if (inline) return dataBytes(inline);
    console.warn('[SetResult] 结果图下载失败:', e);
    throw new Error(UNREACHABLE_RESULT);
  }
}
