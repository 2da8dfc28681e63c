// One white-background task: the image uploaded as a product image, submitted, and waited for
// within a fixed time; and the two ways its result is saved.
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { IMAGE_MIME, detectImageFormat } from '../../../services/files/mediaSignature';
import { sendToMaterials } from '../../../services/files/saveImage';
import { uploadReferenceImage } from '../../../services/files/uploadReferenceImage';
import { addQueuedRunningTask } from '../../../services/tasks/costEstimator';
import { pollTask, type PollResult } from '../../../services/tasks/pollTask';
import { markSavedByPage } from '../../../services/tasks/resultSaveClaims';
import { submitTask, type TaskSubmission } from '../../../services/tasks/submitTask';
import { type GalleryFiles, getGalleryFiles, lastName } from '../galleryFiles';

export const DIALOG_WAIT_MS = 120000;
export const SILENT_WAIT_MS = 180000;

/**
 * Who submits a white-background task. The gallery tool and the white-background page share the
 * road but keep their own log tag, name the uploaded file their own way and differ in the model.
 */
export interface WhiteBgCaller {
  logTag: string;
  /** Name of the uploaded source file; without one, "source.<ext>". */
  fileName?: string;
  /** The drawing model; none lets the service use the task type's default. */
  model?: string | number | null;
  /** The page whose task it is in the task store. */
  page?: string;
}

/** The gallery tool: its own tag, and the drawing model its cost label prices. */
export const galleryWhiteBgCaller = (): WhiteBgCaller => ({ logTag: '[WhiteBg]', model: useStore.getState().selectedDrawingModel });

async function productImageUrl(displayUrl: string, caller: WhiteBgCaller): Promise<string> {
  try {
    const bytes = await downloadFile(displayUrl);
    const type = IMAGE_MIME[detectImageFormat(bytes)];
    const file = new File([bytes as BlobPart], caller.fileName || `source.${type.split('/')[1] || 'png'}`, { type });
    const up = await uploadReferenceImage(file, 'product');
    if (up.success) return up.image.url;
    console.warn(`${caller.logTag} 上传图片失败，尝试直接提交:`, up.error);
  } catch (e) {
    console.warn(`${caller.logTag} 上传图片失败，尝试直接提交:`, e);
  }
  return displayUrl;
}

export interface SubmittedWhiteBg {
  taskId: number;
  points: number;
}

/**
 * The white-background submission: the source's own shape ("auto"), no size named, so it is
 * priced and charged at the 1K tier; the model only when the caller names one.
 */
export function whiteBgSubmission(prompt: string, imageUrl: string, model: string | number | null | undefined): TaskSubmission {
  return {
    taskType: 'white_background',
    prompt,
    ...(model !== null && model !== undefined && model !== '' ? { model } : {}),
    sizeValue: { ratio: 'auto' },
    extra: { image_url: imageUrl, quality: 'high' },
  };
}

export async function submitWhiteBg(displayUrl: string, prompt: string, index: number, caller: WhiteBgCaller = galleryWhiteBgCaller()): Promise<SubmittedWhiteBg> {
  const imageUrl = await productImageUrl(displayUrl, caller);
  const r = await submitTask({ ...whiteBgSubmission(prompt, imageUrl, caller.model), ...(caller.page ? { page: caller.page } : {}) });
  // The result is saved by this tool, never by the poller.
  markSavedByPage(r.taskId);
  const taskNo = `WBG-${Date.now()}-${index}`;
  addQueuedRunningTask(r.taskId, 'white_background', taskNo, prompt.slice(0, 50), r.pointsConsumed);
  useStore.getState().updateRunningTask(r.taskId, { taskNo, prompt: prompt.slice(0, 50), pointsConsumed: r.pointsConsumed });
  return { taskId: r.taskId, points: r.pointsConsumed };
}

export function resultAddress(r: PollResult): string {
  if (r.imageUrls?.length) return r.imageUrls[0];
  if (r.base64Data?.length) return `data:image/png;base64,${r.base64Data[0]}`;
  return '';
}

/** Waits at most `limitMs`; when the time runs out the wait stops listening and fails. */
export async function waitWhiteBg(taskId: number, limitMs: number, poll: typeof pollTask = pollTask): Promise<string> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<PollResult>((resolve) => {
    timer = setTimeout(() => resolve({ success: false, error: '生成失败' }), limitMs);
  });
  try {
    const r = await Promise.race([poll(taskId, { intervalMs: 3000 }), timeout]);
    const address = r.success ? resultAddress(r) : '';
    if (!address) throw new Error(r.error || '绘图任务失败');
    return address;
  } finally {
    if (timer) clearTimeout(timer);
  }
}

const stem = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

/** Dialog mode: "<source stem>_baidi.png" in the materials' "白底图"; answers the saved name. */
export async function saveWhiteBgResult(root: string, result: string, sourceName: string, files: GalleryFiles = getGalleryFiles()): Promise<string> {
  const bytes = await downloadFile(result);
  const path = await files.saveFile(root, 'materials/白底图', `${stem(sourceName)}_baidi.png`, bytes);
  return lastName(path);
}

/** Silent mode: the library's own naming ("material_<ms>.png"). */
export function saveWhiteBgSilently(root: string, result: string): Promise<string> {
  return sendToMaterials(root, result, '白底图');
}
