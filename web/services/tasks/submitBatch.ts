// A batch of different items: one item per entry, each with its own prompt, size, model and
// options, prepared exactly as a single submission is (uploads, expired addresses renewed) and
// posted as one batch. The page's placeholder becomes the batch's own record, added once.
import { useStore } from '../../shell/store';
import { isOneKOnlyModel } from '../models/modelsConfig';
import { describeNormalizationFailure, ImageConstraintError } from './referenceImage';
import {
  markFailure,
  modelIdOf,
  post,
  prepareExtra,
  submissionPreparer,
  sizeFieldsOf,
  toast,
  type BatchSubmitResult,
  type EngineTask,
  type Preparer,
  type SizeValue,
} from './submitTask';
import { rejectionText } from '../rejectionText';

export interface BatchItemInput {
  prompt: string;
  model?: string | number;
  width?: number;
  height?: number;
  size?: string;
  sizeValue?: SizeValue;
  /** Images of this item (uploaded like a single submission's images). */
  images?: string[];
  /** Further item keys: `steps`, `seed`, `negative_prompt`, `cfg_scale`, `sampler`, `quality`,
   *  `format`, `aspect_ratio`, `image_url`, `reference_images`, page parameters. */
  options?: Record<string, unknown>;
}

export interface BatchItemsSubmission {
  taskType: string;
  items: BatchItemInput[];
  batchName?: string;
}

let batchSeq = 0;

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

async function prepareItem(taskType: string, item: BatchItemInput, preparerOf: (modelKey: string) => Preparer): Promise<Record<string, unknown>> {
  const oneK = item.model !== undefined && isOneKOnlyModel(item.model);
  const modelKey = item.model !== undefined ? String(item.model) : 'default';
  const working: Record<string, unknown> = { ...sizeFieldsOf(item.sizeValue, oneK), ...(item.options ?? {}) };
  if (oneK && working.resolution) {
    working.imageSize = '1K';
    working.resolution = '1K';
  }
  const prepare = preparerOf(modelKey);
  const prepared = await prepareExtra(working, prepare);
  const images: string[] = [];
  for (const url of item.images ?? []) images.push(await prepare(url));

  const out: Record<string, unknown> = { ...prepared, taskType, prompt: item.prompt };
  for (const k of ['width', 'height', 'size'] as const) if (present(item[k])) out[k] = item[k];
  if (present(item.model)) out.model = item.model;
  const modelId = modelIdOf(item.model);
  if (modelId !== undefined) out.model_id = modelId;
  if (images.length) out.images = images;
  for (const k of Object.keys(out)) if (out[k] === undefined) delete out[k];
  return out;
}

/** Posts one batch whose items differ; resolves with the batch id and the tasks' ids. */
export async function submitBatchItems(sub: BatchItemsSubmission): Promise<BatchSubmitResult> {
  if (!sub.items.length) throw new Error('批量任务至少需要一个子任务');
  const taskType = String(sub.taskType);
  const now = Date.now();
  const placeholderId = `pending-batch-${now}-${++batchSeq}`;
  const placeholder: EngineTask = {
    id: placeholderId,
    taskNo: `${taskType.toUpperCase()}-${now}`,
    taskType,
    status: 'pending',
    prompt: sub.items[0].prompt,
    submittedAt: now,
  };
  useStore.getState().addRunningTask(placeholder);

  let items: Record<string, unknown>[];
  try {
    items = [];
    // One upload per address for the whole batch (per model), whichever items name it.
    const preparers = new Map<string, Preparer>();
    const preparerOf = (modelKey: string) => {
      let p = preparers.get(modelKey);
      if (!p) preparers.set(modelKey, (p = submissionPreparer(modelKey)));
      return p;
    };
    for (const item of sub.items) items.push(await prepareItem(taskType, item, preparerOf));
  } catch (e) {
    useStore.getState().removeRunningTask(placeholderId);
    toast(
      'error',
      e instanceof ImageConstraintError ? describeNormalizationFailure(e) : `图片准备失败：${rejectionText(e, String(e))}`,
    );
    throw e;
  }

  try {
    const body = { items, batch_name: sub.batchName || `${taskType}-${now}` };
    const answer = await post<{ batch_id?: string | number; task_ids?: number[]; points_consumed?: number }>('/tasks/submit/batch', body);
    const batchId = answer?.batch_id ?? `batch-${Date.now()}`;
    const taskIds = Array.isArray(answer?.task_ids) ? answer.task_ids : [];
    const pointsConsumed = Number(answer?.points_consumed ?? 0) || 0;
    const store = useStore.getState();
    // The placeholder turns into the batch record: it keeps the charged points in view and the
    // poller never takes it for a task.
    store.updateRunningTask(placeholderId, { id: batchId, taskNo: `BATCH-${batchId}`, taskType: 'batch', status: 'queued', pointsConsumed });
    const added = Date.now();
    taskIds.forEach((id, i) => {
      store.addRunningTask({
        id,
        taskNo: `${taskType.toUpperCase()}-${id}`,
        taskType,
        status: 'queued',
        prompt: sub.items[i]?.prompt ?? sub.items[0].prompt,
        submittedAt: added,
      });
    });
    return { taskId: taskIds[0] ?? 0, pointsConsumed, batchId, taskIds };
  } catch (e) {
    return markFailure(placeholderId, e);
  }
}
