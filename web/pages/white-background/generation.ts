// The white-background road apart from the component: one item per source picture, its
// submission with its save plan (the upload-and-submit shared with the gallery's
// white-background tool), the estimate of the same submission, and what the result saver saved.
import { downloadForDisplay } from '../../services/files/downloadFile';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { settledSave, type ResultSave } from '../../services/saving';
import { useStore } from '../../shell/store';
import { materialFileName, submitWhiteBg, whiteBgSavePlan, whiteBgSubmission, type SubmittedWhiteBg } from '../../kits/gallery/tools/whiteBackground';

export const WHITE_BG_FEATURE_KEY = 'generate_white_bg';
/** The page its tasks belong to in the task store, and its memory's page key. */
export const WHITE_BG_PAGE = 'white-background';
export const WHITE_BG_MEMORY_KEY = 'white-bg';
export const WHITE_BG_STAGING_KEY = 'white-bg';
export const WHITE_BG_GALLERY_DIR = 'baidi-tu';
export const WHITE_BG_MATERIAL_CATEGORY = '白底图';
export const SOURCES_KEY = 'pm_white-bg:sourceImages';
export const PROMPT_KEY = 'pm_white-bg:prompt';
/** The seller's own name of each source (a staged upload's address carries a random name). */
export const SOURCE_NAMES_KEY = 'pm_white-bg:sourceNames';
export const MAX_SOURCES = 12;

export type WhiteBgStatus = 'queued' | 'running' | 'success' | 'failed';

export interface WhiteBgItem {
  id: string;
  sourceUrl: string;
  sourceName: string;
  prompt: string;
  status: WhiteBgStatus;
  taskId?: number | string;
  imageUrl?: string;
  localPath?: string;
  savedAt?: number;
  error?: string;
}

const random4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

/** The source's last path segment, else "待处理图<n>". */
export function sourceNameOf(url: string, index: number): string {
  if (!url.startsWith('data:') && !url.startsWith('blob:')) {
    // the local file server encodes the whole path as one segment
    let clean = url.split(/[?#]/)[0];
    try {
      clean = decodeURIComponent(clean);
    } catch {
      /* kept as it is */
    }
    const last = (clean.split(/[\\/]/).pop() ?? '').trim();
    if (last) return last;
  }
  return `待处理图${index + 1}`;
}

export function makeItems(sources: string[], prompt: string, now = Date.now(), names: Record<string, string> = {}): WhiteBgItem[] {
  return sources.map((sourceUrl, i) => ({
    id: `wb-${now}-${i}-${random4()}`,
    sourceUrl,
    sourceName: names[sourceUrl] || sourceNameOf(sourceUrl, i),
    prompt,
    status: 'queued',
  }));
}

/** The submission one picture makes, without its image: what the estimate prices per picture. */
export function pricedSubmission() {
  return whiteBgSubmission('', '', null);
}

/**
 * One item's task: the source re-uploaded under its own name, no model (the task type's default),
 * its result planned into the materials of the shop open at the click.
 */
export function submitItem(item: Pick<WhiteBgItem, 'sourceUrl' | 'sourceName' | 'prompt'>, index: number): Promise<SubmittedWhiteBg> {
  const root = useStore.getState().currentProject?.rootPath ?? '';
  return submitWhiteBg(item.sourceUrl, item.prompt, index, whiteBgSavePlan(root, materialFileName()), {
    logTag: '[白底图]',
    fileName: item.sourceName || 'image.png',
    page: WHITE_BG_PAGE,
  });
}

export function resultAddressOf(task: Pick<RunningTask, 'resultData'>): string {
  const rd = task.resultData ?? {};
  if (rd.imageUrls?.[0]) return rd.imageUrls[0];
  const b = rd.base64Data?.[0];
  return b ? (b.startsWith('data:') ? b : `data:image/png;base64,${b}`) : '';
}

/** What an item shows of its save: the file, or why it is not saved yet. */
export function savedFields(save: ResultSave): Pick<WhiteBgItem, 'localPath' | 'savedAt' | 'error'> {
  return save.state === 'saved' && save.paths[0]
    ? { localPath: save.paths[0], savedAt: Date.now(), error: undefined }
    : { localPath: undefined, savedAt: undefined, error: `未保存：${save.reason || '等待保存'}` };
}

export interface SettledResult {
  imageUrl: string;
  save: ResultSave;
}

/** The picture of a finished task to show, and its save once the saver has saved it or could not. */
export async function settleResult(task: RunningTask): Promise<SettledResult | null> {
  const address = resultAddressOf(task);
  if (!address) return null;
  let imageUrl = address;
  if (/^https?:/.test(address) || address.startsWith('/')) {
    try {
      imageUrl = (await downloadForDisplay(address)).displayUrl;
    } catch (e) {
      console.warn('[白底图] 结果图预下载失败，回退原始URL:', e);
    }
  }
  // A task recorded before save plans has no save to wait for.
  const save: ResultSave = task.savePlan ? await settledSave(task.id) : { state: 'pending', paths: [], reason: '任务记录未带保存计划' };
  return { imageUrl, save };
}
