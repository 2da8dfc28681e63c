// The single road by which a page hands a task to the cloud service: a placeholder record at
// once, image preparation (local images uploaded, expired uploads renewed), the body of the
// task type, the post, and the placeholder turned into the service's task.
import type { AxiosError } from 'axios';
import { http } from '../../shell/apiClient';
import { useStore } from '../../shell/store';
import { TASK_API_MAP, type RunningTask, type TaskType, modelName as nameOf } from '../cloud/taskTypes';
import { convertFileSrc } from '../hostKit';
import { blobToDataUrl } from '../files/canvasCodec';
import { knownFileServerPort } from '../files/displayUrl';
import { liveAddress } from '../files/keptAddress';
import { getCurrentShop } from '../gallery/currentShop';
import { fileToPngDataUrl } from '../files/imageExif';
import { findModelConfig, getCanonicalModelName, isOneKOnlyModel } from '../models/modelsConfig';
import { sessionHeaders } from '../../shell/session';
import { getServiceAddress } from '../../shell/settings';
import { isNetworkError } from './networkError';
import { cacheProductImage, getCachedProductImageByCosUrl } from './productImageCache';
import { ImageConstraintError, describeNormalizationFailure } from './referenceImage';
import { ratioTableSize } from './sizeFields';
import { trackPreparation } from './submitProgress';
import { whileInFlight } from './submitsInFlight';

export {
  normalizeReferenceImage,
  describeNormalizationFailure,
  describeNormalizationResult,
  blobToDataUrl,
  ImageConstraintError,
  MAX_IMAGE_EDGE,
  MAX_IMAGE_BYTES,
} from './referenceImage';
import { rejectionText } from '../rejectionText';
import { frozenPlan, type SavePlan } from '../saving/savePlan';
import { ANALYSIS_REPORT_TYPE, analysisReportPlan } from '../saving/reportPlan';

/** The plan of the i-th task of a batch: its pictures count on from the batch's first page. */
function memberPlan(plan: SavePlan, i: number): SavePlan {
  if (!('name' in plan) || i === 0) return plan;
  return { ...plan, name: { ...plan.name, pageIndex: (plan.name.pageIndex ?? 1) + i } };
}

/** The plan as the task keeps it: a copy as at the click, with the shop open at the click. */
function recordedPlan(plan: SavePlan | undefined): SavePlan | undefined {
  if (!plan) return undefined;
  const kept = frozenPlan(plan);
  if (!kept.root) kept.root = useStore.getState().currentProject?.rootPath ?? '';
  return kept;
}

export interface SizeValue {
  ratio?: string;
  resolution?: string;
  customWidth?: number;
  customHeight?: number;
  sizeOption?: string;
}

export interface TaskSubmission {
  taskType: TaskType | string;
  prompt?: string;
  model?: string | number;
  width?: number;
  height?: number;
  count?: number;
  images?: string[];
  mask?: string;
  extra?: Record<string, unknown>;
  billing_task_id?: string;
  sizeValue?: SizeValue;
  size?: string;
  batchName?: string;
  /** The page that follows and saves the task; it re-binds the task after a reload. */
  page?: string;
  /** What the page needs to show the task again after a reload (labels, sizes). */
  pageContext?: Record<string, unknown>;
  /** One key per intended task; made here when the caller brings none. */
  idempotencyKey?: string;
  /** A batch of different items: each entry's fields over the shared item (e.g. one per size). */
  batchItems?: Array<Record<string, unknown>>;
  /** What the result becomes once finished; kept with the task for the result saver. */
  savePlan?: SavePlan;
}

export interface SubmitResult {
  taskId: number;
  pointsConsumed: number;
}

export interface BatchSubmitResult extends SubmitResult {
  batchId: string | number;
  taskIds: number[];
}

/** A running task as the engine records it; `model` lets saved results carry their model. */
export type EngineTask = RunningTask & { model?: string };

/** A fresh idempotency key: the service answers every request carrying it with one task. */
export function newIdempotencyKey(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}-${Math.random().toString(36).slice(2)}`;
}

// ---------- settings: which remote addresses are expired or on the object storage ----------

/** Host patterns of the RunningHub generation service (a setting; none by default). */
export let RUNNINGHUB_HOST_PATTERNS: string[] = [];
/** Host patterns of the object storage (a setting; by default the service's own media host). */
export let STORAGE_HOST_PATTERNS: string[] | null = null;

export function configureHostPatterns(p: { runningHub?: string[]; storage?: string[] }) {
  if (p.runningHub) RUNNINGHUB_HOST_PATTERNS = p.runningHub;
  if (p.storage) STORAGE_HOST_PATTERNS = p.storage;
}

function hostOf(url: string): string {
  try {
    return new URL(url).host.toLowerCase();
  } catch {
    return '';
  }
}

const hostMatches = (host: string, patterns: string[]) =>
  patterns.some((p) => {
    const q = p.toLowerCase();
    return host === q || host.endsWith('.' + q) || host.includes(q);
  });

function isStorageAddress(url: string): boolean {
  const host = hostOf(url);
  if (!host) return false;
  if (host.split('.').some((label) => label === 'cos')) return true;
  const patterns = STORAGE_HOST_PATTERNS ?? [hostOf(getServiceAddress())].filter(Boolean);
  return hostMatches(host, patterns);
}

const isRunningHubAddress = (url: string) => {
  const host = hostOf(url);
  return !!host && RUNNINGHUB_HOST_PATTERNS.length > 0 && hostMatches(host, RUNNINGHUB_HOST_PATTERNS);
};

async function isLocalAddress(url: string): Promise<boolean> {
  if (url.startsWith('data:') || url.startsWith('blob:') || url.startsWith('/api/v1/proxy/read-image') || url.startsWith('asset:')) return true;
  const kitPrefix = convertFileSrc('/');
  if (kitPrefix && url.startsWith(kitPrefix.replace(/%2F$/i, '').replace(/\/$/, ''))) return true;
  if (/^https?:\/\//i.test(url)) {
    try {
      const u = new URL(url);
      if (u.hostname === '127.0.0.1' || u.hostname === 'localhost') {
        const port = await knownFileServerPort();
        return port !== null && Number(u.port || 80) === port;
      }
    } catch {
      return false;
    }
  }
  return false;
}

// ---------- requests ----------

export function refusalText(error: unknown): string {
  const ax = error as AxiosError<unknown>;
  const res = ax?.response;
  if (!res) return rejectionText(error);
  const body = res.data as unknown;
  if (body && typeof body === 'object') {
    const detail = (body as { detail?: unknown }).detail;
    const message = (body as { message?: unknown }).message;
    if (Array.isArray(detail) && detail.length > 0) {
      return (
        '参数验证失败: ' +
        detail
          .map((d) => {
            const item = d as { loc?: unknown[]; msg?: unknown };
            return `${Array.isArray(item.loc) ? item.loc.join('.') : ''}: ${String(item.msg ?? '')}`;
          })
          .join('; ')
      );
    }
    if (detail && typeof detail === 'object') return '请求失败: ' + JSON.stringify(detail);
    if (typeof detail === 'string' && detail) return detail;
    if (typeof message === 'string' && message) return message;
  }
  if (typeof body === 'string' && body) return body;
  return `请求失败: ${res.status}`;
}

/** POST to the REST base with the bearer token; a 401 runs the client's expiry handling. */
export async function post<T>(path: string, body: unknown, headers: Record<string, string> = {}): Promise<T> {
  try {
    const res = await http.post<T>(path, body, { timeout: 180000, headers: { 'Content-Type': 'application/json', ...headers } });
    return res.data;
  } catch (e) {
    if ((e as AxiosError).response) {
      const err = new Error(refusalText(e)) as Error & { status?: number };
      err.status = (e as AxiosError).response!.status;
      throw err;
    }
    throw e; // network failures keep their own shape for isNetworkError
  }
}

const short = (url: string) => url.slice(0, 60);

async function uploadDataUrl(dataUrl: string): Promise<string> {
  const answer = await post<{ url?: string }>('/materials/upload-base64', { data_url: dataUrl });
  if (!answer?.url) throw new Error('上传失败：服务未返回地址');
  await cacheProductImage(dataUrl, answer.url);
  return answer.url;
}

// A local picture goes out only as the PNG it decodes to: a file that is no picture or a broken
// one stops the submit here, before anything is charged.
async function localToDataUrl(url: string): Promise<string> {
  // The service's browser-mode files are the signed-in account's own.
  const init = url.startsWith('/api/v1/proxy/') ? { headers: sessionHeaders() } : undefined;
  let blob: Blob;
  try {
    blob = await (await fetch(url, init)).blob();
  } catch {
    throw new Error(`图片读取失败，请重新选择图片 (${short(url)}...)`);
  }
  return fileToPngDataUrl(blob, 2048);
}

/** Uploads the locally cached original of an address that no longer serves; errors name the address. */
async function reuploadCached(url: string, logLine: string, why: { missing: string; failed: string }): Promise<string> {
  const cached = await getCachedProductImageByCosUrl(url);
  if (!cached?.dataUrl) throw new Error(`${why.missing},请重新添加商品图 (${short(url)}...)`);
  try {
    const fresh = await uploadDataUrl(cached.dataUrl);
    console.log(logLine + ' → ' + fresh);
    return fresh;
  } catch {
    throw new Error(`${why.failed},请重新添加商品图 (${short(url)}...)`);
  }
}

async function prepareOne(given: string): Promise<string> {
  // A shop file recorded by its path (or by the file server's address of an earlier start) is read as it serves today.
  const url = await liveAddress(given, getCurrentShop()?.rootPath ?? '');
  if (!url) throw new Error(`图片读取失败，请重新选择图片 (${short(given)}...)`);
  if (await isLocalAddress(url)) {
    const dataUrl = url.startsWith('data:') ? url : await localToDataUrl(url);
    return uploadDataUrl(dataUrl);
  }
  if (isRunningHubAddress(url)) {
    return reuploadCached(url, '[RH→COS] 重传成功', {
      missing: 'RH 图片链接已过期且本地没有原图缓存',
      failed: 'RH 图片已过期且自动重传失败',
    });
  }
  if (isStorageAddress(url)) {
    let alive = true;
    let fresh: string | undefined;
    try {
      const answer = await post<{ alive?: boolean; cos_url?: string }>('/materials/check-cas', { cos_url: url });
      alive = answer?.alive !== false;
      fresh = answer?.cos_url;
    } catch (e) {
      console.warn('[CAS] check-cas 调用失败(放行):', e instanceof Error ? e.message : e);
      return url;
    }
    if (alive) return fresh || url;
    return reuploadCached(url, '[CAS] 自动重传成功', { missing: '商品图已失效', failed: '商品图已失效且自动重传失败' });
  }
  return url;
}

// Two preparations of one address for one model share the work.
const inFlight = new Map<string, Promise<string>>();

export function prepareImage(url: string, modelKey: string): Promise<string> {
  const key = `${modelKey}\u0000${url}`;
  const running = inFlight.get(key);
  if (running) return running;
  const p = prepareOne(url).finally(() => inFlight.delete(key));
  inFlight.set(key, p);
  return p;
}

export type Preparer = (url: string) => Promise<string>;

/**
 * The preparation of one submission: an address named by several fields (images,
 * `image_url`, `reference_images`) is uploaded once, and every field carries that one result,
 * even after the shared in-flight entry is gone.
 */
export function submissionPreparer(modelKey: string): Preparer {
  const done = new Map<string, Promise<string>>();
  return (url) => {
    let p = done.get(url);
    if (!p) {
      p = prepareImage(url, modelKey);
      done.set(url, p);
    }
    return p;
  };
}

// ---------- the request body ----------

interface RefRecord {
  url: string;
  type?: string;
  weight?: number;
  [k: string]: unknown;
}

/** Size fields from the size choice (overlaid by the page's extra). */
export function sizeFieldsOf(sizeValue: SizeValue | undefined, oneK: boolean): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (!sizeValue) return out;
  if (sizeValue.ratio) {
    out.aspectRatio = sizeValue.ratio;
    out.aspect_ratio = sizeValue.ratio;
  }
  let resolution = sizeValue.resolution ? String(sizeValue.resolution).toUpperCase() : '';
  if (oneK && resolution) resolution = '1K';
  if (resolution) {
    out.imageSize = resolution;
    out.resolution = resolution;
  }
  const custom = sizeValue.customWidth && sizeValue.customHeight;
  if (sizeValue.customWidth) out.width = sizeValue.customWidth;
  if (sizeValue.customHeight) out.height = sizeValue.customHeight;
  if (sizeValue.sizeOption) out.size = sizeValue.sizeOption;
  else if (sizeValue.ratio && resolution && !custom) {
    const entry = ratioTableSize(sizeValue.ratio, resolution);
    if (entry) {
      out.size = entry.size;
      out.width = entry.width;
      out.height = entry.height;
    }
  }
  return out;
}

/** The size fields of the choice overlaid by the page's extra, with the 1K-only rule applied. */
export function workingExtraOf(sub: TaskSubmission): Record<string, unknown> {
  const extra = sub.extra ?? {};
  const modelForRule = sub.model ?? (typeof extra.model === 'string' ? extra.model : undefined);
  const oneK = modelForRule !== undefined && isOneKOnlyModel(modelForRule);
  const working: Record<string, unknown> = { ...sizeFieldsOf(sub.sizeValue, oneK), ...extra };
  if (oneK) {
    working.imageSize = '1K';
    working.resolution = '1K';
  }
  return working;
}

const named = (v: unknown) => v !== undefined && v !== null && v !== '';

/**
 * `width`, `height` and `size` as the request carries them: a single submit takes the
 * submission's over the extra's, a batch item the extra's over the submission's.
 */
export function requestSizeFields(sub: TaskSubmission, working: Record<string, unknown>, batch: boolean): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of ['width', 'height', 'size'] as const) {
    const [first, second] = batch ? [working[k], sub[k]] : [sub[k], working[k]];
    const v = named(first) ? first : second;
    if (named(v)) out[k] = v;
  }
  return out;
}

/** Whether a submission goes out as a batch of equal items. */
export const goesAsBatch = (sub: TaskSubmission) =>
  (sub.batchItems?.length ?? 0) > 0 ||
  ((sub.count ?? 1) > 1 && String(sub.taskType) !== 'inpaint' && String(sub.taskType) !== 'image_analysis');

const DIRECT_IMAGE_TYPES = new Set(['image_analysis', 'image_to_video', 'video_clone_analysis', 'video_clone_storyboard', 'video_clone_shot']);

let placeholderSeq = 0;

export function toast(kind: 'error' | 'warning', text: string) {
  try {
    useStore.getState().messageApi?.[kind]?.(text);
  } catch {
    /* no toast API registered */
  }
}

export async function prepareExtra(extra: Record<string, unknown>, prepare: Preparer): Promise<Record<string, unknown>> {
  if (Array.isArray(extra.images)) {
    throw new Error('[unifiedSubmit] images 是核心图片字段，请使用 submitTask({ images })，禁止放入 extra.images');
  }
  const out = { ...extra };
  const dataUrls: string[] = [];
  if (typeof extra.image_url === 'string' && extra.image_url) {
    if (extra.image_url.startsWith('data:')) dataUrls.push(extra.image_url);
    out.image_url = await prepare(extra.image_url);
  }
  if (Array.isArray(extra.reference_images)) {
    const refs: RefRecord[] = [];
    for (const r of extra.reference_images as unknown[]) {
      if (typeof r === 'string') {
        if (r.startsWith('data:')) dataUrls.push(r);
        refs.push({ url: await prepare(r), type: 'style', weight: 0.7 });
      } else if (r && typeof r === 'object' && typeof (r as RefRecord).url === 'string') {
        const rec = r as RefRecord;
        if (rec.url.startsWith('data:')) dataUrls.push(rec.url);
        refs.push({ ...rec, url: await prepare(rec.url) });
      } else if (r) {
        refs.push(r as RefRecord);
      }
    }
    out.reference_images = refs;
  }
  if (dataUrls.length) out.image_data_urls = dataUrls;
  return out;
}

/** Each address the submit prepared, with what it became. */
export function preparedPairs(
  given: readonly string[],
  images: readonly string[],
  working: Record<string, unknown>,
  prepared: Record<string, unknown>,
): Array<[string, string]> {
  const pairs: Array<[string, string]> = given.map((u, i) => [u, images[i]]);
  if (typeof working.image_url === 'string') pairs.push([working.image_url, String(prepared.image_url ?? '')]);
  const before = Array.isArray(working.reference_images) ? working.reference_images : [];
  const after = Array.isArray(prepared.reference_images) ? (prepared.reference_images as RefRecord[]) : [];
  before.forEach((r, i) => {
    const url = typeof r === 'string' ? r : (r as RefRecord | null)?.url;
    if (typeof url === 'string') pairs.push([url, String(after[i]?.url ?? '')]);
  });
  return pairs.filter(([from, to]) => from && to && from !== to);
}

/** The prompt with every prepared address replaced by its prepared form. */
export function withPreparedAddresses(prompt: string, pairs: ReadonlyArray<[string, string]>): string {
  let out = prompt;
  // Longer addresses first, so an address that is the start of another is not cut into it.
  for (const [from, to] of [...pairs].sort((a, b) => b[0].length - a[0].length)) out = out.split(from).join(to);
  return out;
}

export function modelIdOf(model: string | number | undefined): number | undefined {
  if (model === undefined || model === null || model === '') return undefined;
  if (typeof model === 'number') return model;
  if (/^\d+$/.test(String(model).trim())) return Number(model);
  const found = findModelConfig(model);
  return typeof found?.id === 'number' ? found.id : undefined;
}

function canonicalNameOf(model: string | number | undefined): string | undefined {
  if (model === undefined || model === null || model === '') return undefined;
  return nameOf(findModelConfig(model)) ?? getCanonicalModelName(model);
}

async function asDataUrl(url: string): Promise<string> {
  if (url.startsWith('data:')) return url;
  return blobToDataUrl(await (await fetch(url)).blob());
}

function addPictureNote(body: Record<string, unknown>, prepared: Record<string, unknown>, taskType: string, canonical: string | undefined) {
  if (taskType === 'detail_replace' || taskType === 'detail_replica' || taskType === 'inpaint') return;
  const lower = (canonical ?? '').toLowerCase();
  if (!lower.includes('gpt-image-2') || lower.includes('-c') || lower.includes('-edit')) return;
  const refs = (Array.isArray(body.reference_images) ? body.reference_images : []) as RefRecord[];
  const model = canonical ? findModelConfig(canonical) : undefined;
  const provider = String(model?.provider ?? '').toLowerCase();
  const prompt = String(body.prompt ?? '');
  if (provider === 'rh' || provider === 'runninghub') {
    if (prompt.length > 20000) toast('warning', `prompt 长度 ${prompt.length} 超过 RH 限制（最多 20000 字），后端会拒`);
    const urls = [body.image_url, ...refs.map((r) => r.url)].filter(Boolean) as string[];
    if (urls.length > 10) toast('warning', `当前选了 ${urls.length} 张图，RH 最多支持 10 张，多余的会被后端拒`);
    urls.forEach((u, i) => {
      if (typeof u === 'string' && u.startsWith('data:')) {
        const payload = u.slice(u.indexOf(',') + 1);
        const size = (payload.length * 3) / 4;
        if (size > 30 * 1024 * 1024) toast('warning', `第 ${i + 1} 张图 ${(size / 1024 / 1024).toFixed(1)}MB > RH 30MB 限制`);
      }
    });
  }
  const W = (body.image_url || prepared.image_url ? 1 : 0) + refs.filter((r) => r.type === 'product').length;
  const U = refs.filter((r) => r.type !== 'product').length;
  if (W <= 0 && U <= 0) return;
  const parts: string[] = [];
  if (W > 0) parts.push(`第 1～${W} 张为商品主体图`);
  if (U > 0) parts.push(`第 ${W + 1}～${W + U} 张为参与图生图的参考图`);
  body.prompt = `${prompt}\n\n【图片说明】上传的图片中，${parts.join('；')}。`;
}

/** How many pictures a submit prepares: its images, its mask, the extra's picture and references. */
function picturesToPrepare(sub: TaskSubmission, working: Record<string, unknown>): number {
  const refs = Array.isArray(working.reference_images)
    ? working.reference_images.filter((r) => typeof r === 'string' || (r && typeof (r as RefRecord).url === 'string')).length
    : 0;
  return (sub.images?.length ?? 0) + (sub.mask ? 1 : 0) + (typeof working.image_url === 'string' && working.image_url ? 1 : 0) + refs;
}

export function markFailure(placeholderId: string, error: unknown): never {
  const store = useStore.getState();
  if (isNetworkError(error)) {
    store.updateRunningTask(placeholderId, { status: 'unconfirmed' });
    const e = (error instanceof Error ? error : new Error(String(error))) as Error & { __qzpTempId?: string };
    e.__qzpTempId = placeholderId;
    throw e;
  }
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  store.updateRunningTask(placeholderId, { status: 'failed', errorMessage: text || '提交失败' });
  throw error instanceof Error ? error : new Error(text || '提交失败');
}

export async function submitTask(sub: TaskSubmission): Promise<SubmitResult | BatchSubmitResult> {
  const store = useStore.getState();
  const now = Date.now();
  const placeholderId = `pending-${now}-${++placeholderSeq}`;
  const taskType = String(sub.taskType);
  const working = workingExtraOf(sub);
  const idempotencyKey = sub.idempotencyKey || newIdempotencyKey();
  const canonical = canonicalNameOf(sub.model);
  const modelKey = canonical ?? (sub.model !== undefined ? String(sub.model) : 'default');
  // An analysis is saved as its report unless the page asked for something else.
  const savePlan = recordedPlan(sub.savePlan ?? (taskType === ANALYSIS_REPORT_TYPE ? analysisReportPlan(new Date(now)) : undefined));

  const placeholder: EngineTask = {
    id: placeholderId,
    taskNo: `${taskType.toUpperCase()}-${now}`,
    taskType,
    status: 'pending',
    prompt: sub.prompt ?? '',
    submittedAt: now,
    idempotencyKey,
    ...(canonical ? { model: canonical } : {}),
    ...(sub.page ? { page: sub.page } : {}),
    ...(sub.pageContext ? { pageContext: sub.pageContext } : {}),
    ...(savePlan ? { savePlan } : {}),
  };
  store.addRunningTask(placeholder);

  // Preparation: every image, the mask and the extra.
  let images: string[];
  let prepared: Record<string, unknown>;
  const preparation = trackPreparation(picturesToPrepare(sub, working));
  try {
    const shared = submissionPreparer(modelKey);
    const prepare: Preparer = (url) => shared(url).finally(() => preparation.step());
    images = [];
    for (const url of sub.images ?? []) images.push(await prepare(url));
    let stagedMask = '';
    if (sub.mask) {
      const mask = /^(data:|blob:|https?:|\/api\/)/.test(sub.mask) ? sub.mask : `data:image/png;base64,${sub.mask}`;
      stagedMask = await prepare(mask);
    }
    prepared = await prepareExtra(working, prepare);
    preparation.end();
    // An inpaint's blend reads the picture and the mask as staged, never bytes kept on the record.
    if (savePlan?.kind === 'inpaint' && images[0] && stagedMask) {
      savePlan.blend = { ...savePlan.blend, source: images[0], mask: stagedMask };
      useStore.getState().updateRunningTask(placeholderId, { savePlan });
    }
  } catch (e) {
    preparation.end();
    useStore.getState().removeRunningTask(placeholderId);
    toast(
      'error',
      e instanceof ImageConstraintError ? describeNormalizationFailure(e) : `图片准备失败：${rejectionText(e, String(e))}`,
    );
    throw e;
  }

  // "[ref:<address>]" in the prompt must name the address the service receives.
  const prompt = withPreparedAddresses(sub.prompt ?? '', preparedPairs(sub.images ?? [], images, working, prepared));
  if (goesAsBatch(sub)) return submitBatch({ ...sub, prompt }, placeholderId, prepared, images, sub.count ?? 1, idempotencyKey);

  try {
    const row = TASK_API_MAP[taskType as TaskType];
    if (!row) throw new Error(`[unifiedSubmit] 未知任务类型: "${taskType}"，请在 TASK_API_MAP 中注册`);
    const body: Record<string, unknown> = { ...prepared };
    if (typeof body.model === 'string') body.model = canonicalNameOf(body.model) ?? body.model;
    body.prompt = prompt;
    if (canonical !== undefined) body.model = canonical;
    const modelId = modelIdOf(sub.model);
    if (modelId !== undefined) body.model_id = modelId;
    body.taskType = taskType;
    if (sub.billing_task_id) body.billing_task_id = sub.billing_task_id;
    Object.assign(body, requestSizeFields(sub, prepared, false));
    body.count = 1;
    if (images.length) {
      if (DIRECT_IMAGE_TYPES.has(taskType)) body.images = images;
      else if (!Array.isArray(prepared.reference_images) || prepared.reference_images.length === 0) {
        body.reference_images = images.map((url) => ({ url, type: 'style', weight: 0.7 }));
      }
    }
    const submittedDataUrls = (sub.images ?? []).filter((u) => u.startsWith('data:'));
    if (submittedDataUrls.length) {
      const existing = Array.isArray(prepared.image_data_urls) ? (prepared.image_data_urls as string[]) : [];
      body.image_data_urls = [...new Set([...existing, ...submittedDataUrls])];
    }
    if (sub.mask) body.mask_image = sub.mask;

    if (taskType === 'inpaint') {
      body.mask_prompt = body.prompt;
      delete body.prompt;
      const first = sub.images?.[0];
      if (first) body.image_url = await asDataUrl(first);
      body.mask_image = sub.mask;
      delete body.count;
      delete body.reference_images;
    }
    addPictureNote(body, prepared, taskType, canonical);

    useStore.getState().updateRunningTask(placeholderId, { sentAt: Date.now() });
    const answer = await whileInFlight(placeholderId, () => post<{ task_id: number; points_consumed?: number }>(row.endpoint, body, { 'Idempotency-Key': idempotencyKey }));
    const taskId = answer.task_id;
    const pointsConsumed = Number(answer.points_consumed ?? 0) || 0;
    useStore.getState().updateRunningTask(placeholderId, { id: taskId, status: 'queued', pointsConsumed });
    return { taskId, pointsConsumed };
  } catch (e) {
    return markFailure(placeholderId, e);
  }
}

async function submitBatch(
  sub: TaskSubmission,
  placeholderId: string,
  prepared: Record<string, unknown>,
  images: string[],
  count: number,
  idempotencyKey: string,
): Promise<BatchSubmitResult> {
  const taskType = String(sub.taskType);
  try {
    const item: Record<string, unknown> = {
      taskType,
      prompt: sub.prompt ?? '',
      width: undefined,
      height: undefined,
      size: undefined,
      ...requestSizeFields(sub, prepared, true),
      model: sub.model,
      model_id: modelIdOf(sub.model),
      negative_prompt: prepared.negative_prompt,
      aspect_ratio: prepared.aspect_ratio ?? prepared.aspectRatio,
      aspectRatio: prepared.aspectRatio,
      imageSize: prepared.imageSize,
      image_url: prepared.image_url,
      resolution: prepared.resolution,
      reference_images: prepared.reference_images,
      ...(images.length ? { images } : {}),
    };
    const items = sub.batchItems?.length ? sub.batchItems.map((own) => ({ ...item, ...own })) : Array.from({ length: count }, () => ({ ...item }));
    const body = { items, batch_name: sub.batchName || `${taskType}-${Date.now()}` };
    useStore.getState().updateRunningTask(placeholderId, { sentAt: Date.now() });
    const answer = await whileInFlight(placeholderId, () =>
      post<{ batch_id?: string | number; task_ids?: number[]; points_consumed?: number }>('/tasks/submit/batch', body, {
        'Idempotency-Key': idempotencyKey,
      }),
    );
    const batchId = answer.batch_id ?? `batch-${Date.now()}`;
    const taskIds = Array.isArray(answer.task_ids) ? answer.task_ids : [];
    const pointsConsumed = Number(answer.points_consumed ?? 0) || 0;
    const store = useStore.getState();
    // The placeholder becomes the batch's own record, which keeps the charged points in view
    // and is never polled as a task.
    const savePlan = useStore.getState().runningTasks.find((t) => t.id === placeholderId)?.savePlan;
    store.updateRunningTask(placeholderId, {
      id: batchId,
      taskNo: `BATCH-${batchId}`,
      taskType: 'batch',
      status: 'queued',
      pointsConsumed,
      savePlan: undefined,
    });
    const now = Date.now();
    for (const [i, id] of taskIds.entries()) {
      store.addRunningTask({
        id,
        taskNo: `${taskType.toUpperCase()}-${id}`,
        taskType,
        status: 'queued',
        prompt: sub.prompt ?? '',
        submittedAt: now,
        ...(sub.page ? { page: sub.page } : {}),
        ...(sub.pageContext ? { pageContext: sub.pageContext } : {}),
        ...(savePlan ? { savePlan: memberPlan(savePlan, i) } : {}),
      });
    }
    return { taskId: taskIds[0] ?? 0, pointsConsumed, batchId, taskIds };
  } catch (e) {
    return markFailure(placeholderId, e);
  }
}
