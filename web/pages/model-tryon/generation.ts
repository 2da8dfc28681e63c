// Submitting try-on pictures, each with the plan the result saver saves its picture by.
import { useStore, type TryonState } from '../../shell/store';
import { displayModeLabel } from '../../presets/tryon/displayModes';
import { drawingSubmissions, resolveDrawingSize, submitDrawing, type DrawingOptions } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { base64ToBytes, downloadFile } from '../../services/files/downloadFile';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import type { PicturePlan } from '../../services/saving';
import { TRYON_DIR, TRYON_PAGE, TRYON_ROUTE, type TryonImage, type TryonTask } from './state';

export interface DrawingChoice {
  modelId: string;
  ratio: string;
  resolution: string;
}

/** The store record of a submitted picture carries the page's task number. */
export function recordTryonTask(id: RunningTaskId, prompt: string) {
  const store = useStore.getState();
  const fields = { taskNo: `TRY-${id}`, taskType: 'model_tryon', prompt: prompt.slice(0, 100) };
  if (store.runningTasks.some((t) => t.id === id)) store.updateRunningTask(id, fields);
  else store.addRunningTask({ id, ...fields, status: 'queued', submittedAt: Date.now(), page: TRYON_PAGE });
}

/** The plan of a try-on picture: into the try-on folder of the shop open at the click, its PNG text as then. */
export function tryonPlan(metadata: Record<string, string>): PicturePlan {
  const storeName = String(useStore.getState().currentProject?.name ?? '');
  return { kind: 'picture', root: '', name: { subDir: TRYON_DIR, route: TRYON_ROUTE, storeName }, metadata };
}

/** The drawing options of one picture, as priced and as submitted. */
const pictureOptions = (assets: Array<{ url: string; type: string }>, d: DrawingChoice): DrawingOptions => ({
  modelId: d.modelId,
  sizeValue: { ratio: d.ratio, resolution: d.resolution },
  assets,
  quality: 'high',
  primaryImageMode: 'none',
  taskType: 'model_tryon',
});

/** The submission one picture makes (a first run's or a regeneration's), for its price. */
export function tryonPictureSubmission(d: DrawingChoice): TaskSubmission {
  return drawingSubmissions('', pictureOptions([], d), 1)[0];
}

/**
 * Submits one picture; answers its task id. Rejects with the service's refusal. The task carries
 * the plan its result is saved by, also when its row has left the page; a row that keeps the
 * request's idempotency key finds its task again when the answer never reached it.
 */
export async function submitTryonPicture(
  prompt: string,
  assets: Array<{ url: string; type: string }>,
  d: DrawingChoice,
  metadata: Record<string, string>,
  idempotencyKey?: string,
): Promise<RunningTaskId> {
  const ids = await submitDrawing(
    prompt,
    {
      ...pictureOptions(assets, d),
      page: TRYON_PAGE,
      pageContext: { metadata },
      savePlan: tryonPlan(metadata),
      ...(idempotencyKey ? { idempotencyKey } : {}),
    },
    1,
  );
  const id = ids[0];
  if (id === undefined || id === null || id === '') throw new Error('任务提交失败');
  recordTryonTask(id, prompt);
  return id;
}

/** The first image of a finished task: a URL, else a PNG data URL of its inline data. */
export function tryonResultImage(task: Pick<RunningTask, 'resultData'>): string {
  const url = task.resultData?.imageUrls?.[0];
  if (url) return url;
  const inline = task.resultData?.base64Data?.[0];
  if (typeof inline !== 'string' || inline === '') return '';
  return 'data:image/png;base64,' + inline.replace(/^data:[^,]*,/, '');
}

/** The result's bytes: decoded inline data, else downloaded; null when the download fails. */
export async function tryonResultBytes(image: string): Promise<Uint8Array | null> {
  if (image.startsWith('data:')) return base64ToBytes(image.slice(image.indexOf(',') + 1));
  try {
    return await downloadFile(image);
  } catch (e) {
    console.warn('[换装展示] 结果图下载失败:', e);
    return null;
  }
}

export interface MetadataContext {
  state: TryonState;
  model: string;
  size: { width: number; height: number } | null;
  products: TryonImage[];
}

export function tryonMetadata(task: TryonTask, c: MetadataContext): Record<string, string> {
  const s = c.state;
  const label = displayModeLabel(s.productType);
  const meta: Record<string, string> = {
    prompt: task.prompt,
    model: c.model,
    size: s.aspectRatio === 'auto' ? 'auto' : `${c.size?.width || 1024}x${c.size?.height || 1024}`,
    aspect_ratio: s.aspectRatio,
    resolution: s.resolution,
    taskType: 'model_tryon',
    product_type: s.productType,
    display_mode: s.productType,
    display_mode_label: label,
    tryon_mode: task.mode,
    tryon_mode_label: task.mode === 'image_to_image' ? '复用模特' : '参考模特',
    model_index: String(task.modelIndex),
    product_index: String(task.productIndex),
    pairing_mode: s.pairingMode,
    scene_count: String(task.sceneCount),
    scene_index: String(task.sceneIndex),
    scene_variant_label: task.sceneVariantLabel,
    model_image: task.modelImage.url,
    product_images: task.batch ? task.productUrl ?? '' : c.products.map((p) => p.url).join(','),
  };
  if (task.productName) meta.product_name = task.productName;
  return meta;
}

/** The metadata of a row's picture drawn with the given choice, as the page saves it. */
export function tryonRowMetadata(row: TryonTask, state: TryonState, d: DrawingChoice, products: TryonImage[]): Record<string, string> {
  const size = resolveDrawingSize(d.modelId, { ratio: d.ratio, resolution: d.resolution });
  return tryonMetadata(row, { state, model: String(getCanonicalModelName(d.modelId) ?? d.modelId), size, products });
}

export const submitSummary = (n: number) => (n === 0 ? '所有任务均提交失败' : `已提交 ${n} 个绘图任务，结果到达后自动显示`);

/** What a seller reads when a submit fails: the service's refusal, else the error, else the fallback. */
