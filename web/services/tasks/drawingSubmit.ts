// Drawing submissions with the drawing pages' size rules.
import { loadImageSize } from '../files/canvasImage';
import { SIZE_MODES, getModelOption } from '../models/modelsConfig';
import { RATIO_SIZE_TABLE, ratioBaseSize, ratioTableSize } from './sizeFields';
import type { RunningTaskId } from '../cloud/taskTypes';
import { submitAll } from './submitAll';
import type { SizeValue, TaskSubmission } from './submitTask';
import type { SavePlan } from '../saving/savePlan';

export interface ResolvedSize {
  width: number;
  height: number;
  size?: string;
}

export function resolveDrawingSize(model: string | number | undefined | null, sv: SizeValue = {}): ResolvedSize {
  const option = model === undefined || model === null || model === '' ? undefined : getModelOption(model);
  if (!option) return { width: 1024, height: 1024 };
  if (sv.customWidth && sv.customHeight) return { width: sv.customWidth, height: sv.customHeight };
  if (sv.sizeOption && option.sizeConfig?.mode === SIZE_MODES.FIXED_OPTIONS) {
    const [w, h] = String(sv.sizeOption).split('x').map((v) => Number(v));
    return { width: Number.isFinite(w) && w > 0 ? w : 1024, height: Number.isFinite(h) && h > 0 ? h : 1024 };
  }
  if (sv.ratio && sv.ratio !== 'auto') {
    if (sv.resolution && RATIO_SIZE_TABLE[sv.ratio]) {
      const entry = ratioTableSize(sv.ratio, sv.resolution)!;
      return { width: entry.width, height: entry.height, size: entry.size };
    }
    return ratioBaseSize(sv.ratio, sv.resolution);
  }
  return { width: 1024, height: 1024 };
}

export function toSubmitSize(sv: SizeValue | undefined, size: ResolvedSize): { width?: number; height?: number; aspectRatio?: string } {
  if (sv?.ratio === 'auto') return { aspectRatio: 'auto' };
  return { width: size?.width || 1024, height: size?.height || 1024, ...(sv?.ratio ? { aspectRatio: sv.ratio } : {}) };
}

const gcd = (a: number, b: number): number => (b === 0 ? a : gcd(b, a % b));

export function ratioOfSize(width: number, height: number): string {
  const w = Math.round(width);
  const h = Math.round(height);
  const g = gcd(w, h) || 1;
  return `${w / g}:${h / g}`;
}

export function buildDrawingRequest(
  prompt: string,
  model: string | number | undefined,
  sizeValue: SizeValue = {},
  extra: Record<string, unknown> = {},
): Record<string, unknown> {
  const s = resolveDrawingSize(model, sizeValue);
  return { prompt, model, width: s.width, height: s.height, aspect_ratio: sizeValue.ratio, resolution: sizeValue.resolution, ...extra };
}

export interface DrawingOptions {
  modelId?: string | number;
  sizeValue?: SizeValue;
  assets?: Array<{ url: string; type?: string }>;
  negativePrompt?: string;
  quality?: string;
  primaryImageMode?: 'first_asset' | 'none';
  taskType?: string;
  billing_task_id?: string;
  /** The page that follows and saves the tasks. */
  page?: string;
  /** What the page needs to show and save the tasks again after a restart. */
  pageContext?: Record<string, unknown>;
  /** The plan the result saver saves each task's pictures by. */
  savePlan?: SavePlan;
  /** The requests' idempotency key, chosen before the submit (the n tasks of one call count from it). */
  idempotencyKey?: string;
}

const withoutUndefined = (o: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined));

/**
 * The submissions of n drawing tasks for one prompt, as `submitDrawing` sends them. For the
 * auto ratio the caller may name the ratio read from the first asset; the size then stays open.
 */
export function drawingSubmissions(prompt: string, options: DrawingOptions = {}, n = 1, autoRatio?: string): TaskSubmission[] {
  const taskType = options.taskType || 'drawing';
  const sv = options.sizeValue ?? {};
  const size = toSubmitSize(sv, resolveDrawingSize(options.modelId, sv));
  const assets = options.assets ?? [];
  const primary = options.primaryImageMode !== 'none' && assets.length ? assets[0].url : undefined;
  const references = assets.length ? assets.map((a) => ({ url: a.url, type: a.type || 'style', weight: 0.7 })) : undefined;
  const auto = sv.ratio === 'auto';
  const ratio = auto ? autoRatio ?? sv.ratio : sv.ratio;
  return Array.from({ length: n }, (_, i) => ({
    taskType,
    prompt: n > 1 ? `${prompt} (variation ${i + 1})` : prompt,
    model: options.modelId,
    width: auto ? undefined : size.width,
    height: auto ? undefined : size.height,
    images: primary ? [primary] : undefined,
    sizeValue: { ...sv, ratio },
    billing_task_id: options.billing_task_id,
    ...(options.page ? { page: options.page } : {}),
    ...(options.pageContext ? { pageContext: options.pageContext } : {}),
    ...(options.savePlan ? { savePlan: options.savePlan } : {}),
    ...(options.idempotencyKey ? { idempotencyKey: n > 1 ? `${options.idempotencyKey}-${i + 1}` : options.idempotencyKey } : {}),
    extra: withoutUndefined({
      negative_prompt: options.negativePrompt,
      image_url: primary,
      reference_images: references,
      imageSize: sv.resolution,
      resolution: sv.resolution,
      aspectRatio: sv.ratio,
      aspect_ratio: sv.ratio,
      quality: options.quality,
    }),
  }));
}

/**
 * Submits n drawing tasks for one prompt; answers the accepted task ids in order (a submit
 * whose answer was lost counts with its placeholder id, which reconciliation renames). When
 * the service refused every one, it rejects with the service's reason.
 */
export async function submitDrawing(prompt: string, options: DrawingOptions = {}, n = 1): Promise<RunningTaskId[]> {
  const sv = options.sizeValue ?? {};
  const assets = options.assets ?? [];
  const primary = options.primaryImageMode !== 'none' && assets.length ? assets[0].url : undefined;
  let autoRatio: string | undefined;
  if (sv.ratio === 'auto' && primary) {
    const natural = await Promise.race([
      loadImageSize(primary),
      new Promise<undefined>((r) => setTimeout(() => r(undefined), 4000)),
    ]);
    if (natural && natural.width > 0 && natural.height > 0) autoRatio = ratioOfSize(natural.width, natural.height);
  }
  const subs = drawingSubmissions(prompt, options, n, autoRatio);
  const outcome = await submitAll(subs, (sub) => sub);
  for (const r of outcome.refused) console.warn(`[submitDrawing] 任务 ${r.index + 1} 提交失败:`, r.reason);
  if (outcome.accepted.length === 0 && outcome.refused.length > 0) throw new Error(outcome.refused[0].reason);
  return outcome.accepted.map((a) => a.taskId);
}
