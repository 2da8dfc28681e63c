// The outpaint road apart from the component: the one submission (its estimate prices the very
// canvas it sends) with the plan the result saver writes its result by, the remembered image
// state, and the seller's own "保存" of a picture.
import type { TaskSubmission } from '../../services/tasks/submitTask';
import type { RunningTaskId } from '../../services/cloud/taskTypes';
import type { FilePlan } from '../../services/saving';
import { downloadFile } from '../../services/files/downloadFile';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { requestGalleryReload } from '../../services/gallery/galleryEvents';
import { getGalleryFiles, lastName, type GalleryFiles } from '../../kits/gallery/galleryFiles';
import { alignOutpaintSize, joinDirections, type AlignedOutpaintSize, type OutpaintPlan, type OutpaintSettings } from './outpaintPlan';

export const EXPAND_ROUTE = '/ecommerce/expand';
export const EXPAND_GALLERY_DIR = 'zhineng-tuotu';
export const EXPAND_CATEGORY = `gallery/${EXPAND_GALLERY_DIR}`;
export const EXPAND_STAGING_KEY = 'expand';
export const IMAGE_STATE_KEY = 'expand:imageState';
export const DEFAULT_OUTPAINT_PROMPT = '自然拓展,保持相同的主题';

export interface ExpandImageState {
  imageUrl: string;
  originalFilePath: string;
  originalSize: { width: number; height: number } | null;
  resultImage: string | null;
  /** The task of the result shown: its save is what the page shows of it, also after a reload. */
  resultTaskId?: RunningTaskId | null;
}

export const EMPTY_IMAGE_STATE: ExpandImageState = { imageUrl: '', originalFilePath: '', originalSize: null, resultImage: null, resultTaskId: null };

export function readImageState(storage: Storage = sessionStorage): ExpandImageState {
  try {
    const raw = JSON.parse(storage.getItem(IMAGE_STATE_KEY) ?? 'null');
    if (!raw || typeof raw !== 'object') return EMPTY_IMAGE_STATE;
    const size = raw.originalSize;
    return {
      imageUrl: outlivesPage(raw.imageUrl) ? raw.imageUrl : '',
      originalFilePath: typeof raw.originalFilePath === 'string' ? raw.originalFilePath : '',
      originalSize: size && size.width > 0 && size.height > 0 ? { width: size.width, height: size.height } : null,
      resultImage: typeof raw.resultImage === 'string' ? raw.resultImage : null,
      resultTaskId: typeof raw.resultTaskId === 'number' || typeof raw.resultTaskId === 'string' ? raw.resultTaskId : null,
    };
  } catch {
    return EMPTY_IMAGE_STATE;
  }
}

const notBlob = (url: string | null) => (url && !url.startsWith('blob:') ? url : '');

/** Object addresses die with the page: the picture is stored by its staged file's path, a result not at all. */
export function writeImageState(state: ExpandImageState, storage: Storage = sessionStorage): void {
  const stored = {
    imageUrl: keptAddress(state.imageUrl),
    originalFilePath: state.originalFilePath,
    originalSize: state.originalSize,
    resultImage: notBlob(state.resultImage) || null,
    resultTaskId: state.resultTaskId ?? null,
  };
  const text = JSON.stringify(stored);
  console.log(
    `[智能拓图] persist imageState ${text.length}B, imageUrl prefix=${stored.imageUrl.slice(0, 30)}, resultImage=${stored.resultImage ? stored.resultImage.slice(0, 20) : null}`,
  );
  try {
    storage.setItem(IMAGE_STATE_KEY, text);
  } catch (e) {
    console.warn('[智能拓图] 持久化失败(可能超 quota):', e);
  }
}

export interface OutpaintRequest {
  submission: TaskSubmission;
  size: AlignedOutpaintSize;
}

/** The submission for a plan; without an image it is the one the estimate prices before upload. */
export function outpaintRequest(args: {
  imageUrl: string;
  plan: OutpaintPlan;
  settings: OutpaintSettings;
  userPrompt: string;
  originalWidth: number;
  originalHeight: number;
}): OutpaintRequest {
  const { plan, settings } = args;
  const size = alignOutpaintSize(plan.maxWidth, plan.maxHeight);
  const extra: Record<string, unknown> = {
    image_url: args.imageUrl,
    fixedSize: settings.fixedSize,
    maxWidth: size.submitWidth,
    maxHeight: size.submitHeight,
    top: plan.top,
    bottom: plan.bottom,
    left: plan.left,
    right: plan.right,
    directions: joinDirections(settings.directions),
    mode: settings.mode,
    ...(settings.mode === 'preset' ? { presetKey: settings.presetKey } : {}),
    ratio: settings.expandRatio,
    originalWidth: args.originalWidth,
    originalHeight: args.originalHeight,
  };
  return {
    size,
    submission: {
      taskType: 'outpaint',
      billing_task_id: 'outpaint',
      prompt: args.userPrompt.trim() || DEFAULT_OUTPAINT_PROMPT,
      images: args.imageUrl ? [args.imageUrl] : [],
      width: size.submitWidth,
      height: size.submitHeight,
      extra,
    },
  };
}

/** What the estimate prices while no plan exists: one task at 1024 × 1024. */
export const UNPLANNED_PRICE: TaskSubmission = { taskType: 'outpaint', billing_task_id: 'outpaint', width: 1024, height: 1024 };

/** A result goes unchanged into the gallery folder of the shop open at the click, as "outpaint_<ms>.png". */
export function outpaintSavePlan(root: string, now = Date.now()): FilePlan {
  return { kind: 'file', root, category: EXPAND_CATEGORY, fileName: `outpaint_${now}.png` };
}

/** Writes the bytes of the image unchanged as "outpaint_<ms>.png"; answers the saved path. */
export async function saveOutpaintImage(root: string, url: string, files: GalleryFiles = getGalleryFiles(), now = Date.now()): Promise<string> {
  const bytes = await downloadFile(url);
  const path = await files.saveFile(root, EXPAND_CATEGORY, `outpaint_${now}.png`, bytes);
  requestGalleryReload({ rootPath: root, tab: 'gallery', category: EXPAND_GALLERY_DIR, path });
  return path;
}

export { lastName };
