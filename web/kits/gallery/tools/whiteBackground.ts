// One white-background task: the image uploaded as a product image, submitted with the plan the
// result saver saves its result by, and waited for within a fixed time.
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { IMAGE_MIME, detectImageFormat } from '../../../services/files/mediaSignature';
import { uploadReferenceImage } from '../../../services/files/uploadReferenceImage';
import { addQueuedRunningTask } from '../../../services/tasks/costEstimator';
import { pollTask, type PollResult } from '../../../services/tasks/pollTask';
import type { FilePlan } from '../../../services/saving';
import { submitTask, type TaskSubmission } from '../../../services/tasks/submitTask';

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

export const WHITE_BG_MATERIALS = 'materials/白底图';

let lastStamp = 0;
/** "material_<ms>.png", the materials library's own naming; pictures submitted together keep apart. */
export function materialFileName(now = Date.now()): string {
  lastStamp = Math.max(now, lastStamp + 1);
  return `material_${lastStamp}.png`;
}

const stem = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

/** The dialog's name of a result: "<source stem>_baidi.png". */
export const dialogFileName = (sourceName: string) => `${stem(sourceName)}_baidi.png`;

/** A result goes into the materials' "白底图" of the shop open at the click, under `fileName`. */
export function whiteBgSavePlan(root: string, fileName: string): FilePlan {
  return { kind: 'file', root, category: WHITE_BG_MATERIALS, fileName };
}

export async function submitWhiteBg(displayUrl: string, prompt: string, index: number, savePlan: FilePlan, caller: WhiteBgCaller = galleryWhiteBgCaller()): Promise<SubmittedWhiteBg> {
  const imageUrl = await productImageUrl(displayUrl, caller);
  const r = await submitTask({ ...whiteBgSubmission(prompt, imageUrl, caller.model), ...(caller.page ? { page: caller.page } : {}), savePlan });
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
