// Task vocabulary shared by the task engine and every page: task types with their endpoints,
// statuses, the running-task record and the configuration records the service supplies.
import type { SavePlan } from '../saving/savePlan';
import type { SaveRecord } from '../saving/saveRecord';
import { FEATURE_TASKS, type FeatureTaskType, type ModelKind } from '../../shell/routeTable';

/** The task types of the route table's features. */
export type TaskType = FeatureTaskType;

/** A running-task record that stands for a whole batch; never submitted or polled as a task. */
export const BATCH_TASK_TYPE = 'batch';

export type { ModelKind };

export interface TaskTypeRow {
  type: TaskType;
  builtinId: number | null;
  builtinName: string | null;
  label: string | null;
  kind: ModelKind | null;
  endpoint: string | null;
}

/** One row per task type of the route table's features. */
export const TASK_TYPE_ROWS: readonly TaskTypeRow[] = Object.freeze(
  FEATURE_TASKS.map((t) =>
    Object.freeze({
      type: t.type as TaskType,
      builtinId: t.builtin?.[0] ?? null,
      builtinName: t.builtin?.[1] ?? null,
      label: t.label ?? null,
      kind: t.builtin?.[2] ?? null,
      endpoint: t.endpoint ?? null,
    }),
  ),
);

export interface TaskApiEntry {
  endpoint: string;
  method: 'POST';
  batch: false;
}

/** Submittable task types → endpoint; every answer reads {task_id, points_consumed}. */
export const TASK_API_MAP: Readonly<Partial<Record<TaskType, TaskApiEntry>>> = Object.freeze(
  Object.fromEntries(
    TASK_TYPE_ROWS.filter((row) => row.endpoint).map((row) => [
      row.type,
      Object.freeze({ endpoint: row.endpoint as string, method: 'POST' as const, batch: false as const }),
    ]),
  ),
);

// ---- statuses ---------------------------------------------------------------------------------

export type TaskStatus = 'pending' | 'queued' | 'running' | 'success' | 'failed' | 'cancelled' | 'unconfirmed';

export const TASK_STATUSES: readonly TaskStatus[] = Object.freeze([
  'pending',
  'queued',
  'running',
  'success',
  'failed',
  'cancelled',
  'unconfirmed',
] as TaskStatus[]);

export const FINAL_TASK_STATUSES: readonly TaskStatus[] = Object.freeze(['success', 'failed', 'cancelled'] as TaskStatus[]);

/**
 * Normalises a status word of the single-task endpoints (poll, task list, one task, admin
 * recent list). "completed" and "error" read as success and failed, as the poller reads them.
 */
export function normalizeTaskStatus(word: unknown): Exclude<TaskStatus, 'pending' | 'unconfirmed'> {
  const text = typeof word === 'string' ? word.trim().toLowerCase() : '';
  switch (text) {
    case 'pending':
    case 'queued':
      return 'queued';
    case 'processing':
    case 'running':
      return 'running';
    case 'success':
    case 'completed':
      return 'success';
    case 'failed':
    case 'error':
      return 'failed';
    case 'cancelled':
      return 'cancelled';
    default:
      return 'queued';
  }
}

export function isFinalStatus(status: unknown): boolean {
  return FINAL_TASK_STATUSES.includes(status as TaskStatus);
}

// ---- running tasks ----------------------------------------------------------------------------

export type RunningTaskId = number | string;

export interface RunningTaskResultData {
  imageUrls?: string[];
  base64Data?: string[];
  analysis?: string;
  directDownload?: boolean;
  saved?: boolean;
  savedPaths?: string[];
  savedPath?: string;
}

export interface RunningTask {
  id: RunningTaskId;
  taskNo: string;
  taskType: TaskType | typeof BATCH_TASK_TYPE | string;
  status: TaskStatus;
  prompt: string;
  submittedAt: number;
  processingStartedAt?: number;
  completedAt?: number;
  pointsConsumed?: number;
  resultUrl?: string;
  resultData?: RunningTaskResultData;
  errorMessage?: string;
  timedout?: boolean;
  reconciledFrom?: string;
  /** Sent with every request for this task; the service answers a repeat with the same task. */
  idempotencyKey?: string;
  /** When the submit's request went out; a placeholder without it never reached the service. */
  sentAt?: number;
  /** The page that follows and saves this task, and what it needs to show it again. */
  page?: string;
  pageContext?: Record<string, unknown>;
  /** The page has put the result on screen; a reload does not bring it back. */
  shownByPage?: boolean;
  /** The page's reset took the task off its screen: the result is saved, never shown there. */
  leftPage?: boolean;
  /** What the finished result becomes, recorded at submit; the result saver carries it out. */
  savePlan?: SavePlan;
  /** How far the result saver got with the plan. */
  save?: SaveRecord;
}

/** Ids match by value and type: 12 and "12" are different tasks. */
export function sameTaskId(a: unknown, b: unknown): boolean {
  return a === b;
}

// ---- configuration records --------------------------------------------------------------------

export interface TaskTypeConfig {
  id: number;
  task_id: string;
  task_name: string;
  description?: string;
  primary_model_type?: string;
  level_multiplier?: number | string | null;
  llm_model_id?: number | null;
  lock_model?: boolean;
  billing_rule_id?: number | null;
  is_active?: boolean;
  billing_mode?: string;
  base_cost?: number;
  per_k_cost?: number;
  taskId?: string;
  taskName?: string;
  primaryModelType?: string;
  levelMultiplier?: number | string | null;
  llmModelId?: number | null;
  [key: string]: unknown;
}

export type ModelCapability = string | { capability: string; [key: string]: unknown };

export interface ModelConfig {
  id: number;
  model_name: string;
  display_name?: string;
  alias?: string;
  brand_alias?: string;
  icon_type?: string;
  provider?: string;
  model_type?: string;
  capabilities?: ModelCapability[];
  is_default?: boolean;
  is_active?: boolean;
  is_verified?: boolean;
  sort_order?: number;
  visibility_mode?: string;
  billing_mode?: string;
  base_cost?: number;
  per_k_cost?: number;
  premium_multiplier?: number;
  param_definitions?: unknown[];
  request_mapping?: Record<string, unknown>;
  response_mapping?: Record<string, unknown>;
  result_query_config?: unknown;
  extra_params?: unknown;
  api_endpoint?: string;
  base_url?: string;
  direct_download?: boolean;
  api_method?: string;
  api_headers?: unknown;
  api_key?: string;
  group_key?: string;
  description?: string;
  modelName?: string;
  displayName?: string;
  brandAlias?: string;
  modelType?: string;
  isDefault?: boolean;
  [key: string]: unknown;
}

export function taskConfigTaskId(config: Partial<TaskTypeConfig> | null | undefined): string | undefined {
  const value = config?.task_id ?? config?.taskId;
  return typeof value === 'string' ? value : undefined;
}

export function taskConfigName(config: Partial<TaskTypeConfig> | null | undefined): string | undefined {
  const value = config?.task_name ?? config?.taskName;
  return typeof value === 'string' ? value : undefined;
}

/** "llm" is read as "language". */
export function taskConfigModelKind(config: Partial<TaskTypeConfig> | null | undefined): string {
  const raw = config?.primary_model_type ?? config?.primaryModelType;
  const text = typeof raw === 'string' ? raw.trim().toLowerCase() : '';
  return text === 'llm' ? 'language' : text;
}

export function taskConfigLevelMultiplierRaw(config: Partial<TaskTypeConfig> | null | undefined): unknown {
  return config?.level_multiplier ?? config?.levelMultiplier;
}

export function taskConfigLlmModelId(config: Partial<TaskTypeConfig> | null | undefined): number | null {
  const value = config?.llm_model_id ?? config?.llmModelId;
  return value == null ? null : (value as number);
}

export function modelName(model: Partial<ModelConfig> | null | undefined): string | undefined {
  const value = model?.model_name ?? model?.modelName;
  return typeof value === 'string' ? value : undefined;
}

export function modelType(model: Partial<ModelConfig> | null | undefined): string | undefined {
  const value = model?.model_type ?? model?.modelType;
  return typeof value === 'string' ? value : undefined;
}

export function modelIsDefault(model: Partial<ModelConfig> | null | undefined): boolean {
  return Boolean(model?.is_default ?? model?.isDefault);
}

/** The shown name: alias, else display name, else brand alias, else "未命名". */
export function modelShownName(model: Partial<ModelConfig> | null | undefined): string {
  const candidates = [model?.alias, model?.display_name ?? model?.displayName, model?.brand_alias ?? model?.brandAlias];
  for (const c of candidates) if (typeof c === 'string' && c.trim()) return c.trim();
  return '未命名';
}

export function capabilityNames(model: Partial<ModelConfig> | null | undefined): string[] {
  const list = Array.isArray(model?.capabilities) ? model!.capabilities! : [];
  return list
    .map((c) => (typeof c === 'string' ? c : c && typeof c === 'object' ? (c as { capability?: unknown }).capability : undefined))
    .filter((c): c is string => typeof c === 'string' && c.length > 0);
}

/** Only models without a visibility mode or with "public" are offered to users. */
export function isModelVisibleToUsers(model: Partial<ModelConfig> | null | undefined): boolean {
  const mode = model?.visibility_mode;
  return mode == null || mode === '' || mode === 'public';
}

// ---- task records of the service --------------------------------------------------------------

export interface AITask {
  id: number;
  taskNo?: string;
  taskType?: string;
  taskName?: string;
  status: ReturnType<typeof normalizeTaskStatus>;
  prompt: string;
  params?: Record<string, unknown> | string | null;
  createdAt?: string;
  startedAt?: string;
  finishedAt?: string;
  resultLocalPaths: string[];
  resultBase64?: string | string[] | null;
  directDownload?: boolean;
  result?: unknown;
  errorMessage?: string;
  productName?: string;
  presetName?: string;
  costPoints?: number;
  projectId?: number | string;
  [key: string]: unknown;
}

export interface TaskRecord {
  id: number | string;
  taskNo?: string;
  createdAt?: string;
  taskName?: string;
  model?: string;
  pointsCost?: number;
  refunded?: boolean | number;
  status?: string;
  finishedAt?: string;
  userId?: number | string;
  userName?: string;
}

export interface TaskBatch {
  status?: string;
  progress_percent?: number;
  total_count?: number;
  completed_count?: number;
  running_count?: number;
  pending_count?: number;
  failed_count?: number;
}

/**
 * `resultLocalPaths` arrives as a list, as JSON text of a list, or as one text; the answer is a
 * list of non-empty texts.
 */
export function normalizeResultPaths(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value.filter((v): v is string => typeof v === 'string' && v.length > 0);
  }
  if (typeof value !== 'string' || value.length === 0) return [];
  const trimmed = value.trim();
  if (trimmed.startsWith('[')) {
    try {
      const parsed = JSON.parse(trimmed);
      if (Array.isArray(parsed)) return normalizeResultPaths(parsed);
    } catch {
      /* not a JSON list: the text itself is the one entry */
    }
  }
  return [value];
}

/** Inline images: one text or a list; empties dropped. */
export function normalizeBase64List(value: unknown): string[] {
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string' && v.length > 0);
  return typeof value === 'string' && value.length > 0 ? [value] : [];
}

function parseParams(params: unknown): Record<string, unknown> | null {
  if (params && typeof params === 'object') return params as Record<string, unknown>;
  if (typeof params === 'string' && params.trim()) {
    try {
      const parsed = JSON.parse(params);
      return parsed && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : null;
    } catch {
      return null;
    }
  }
  return null;
}

export function normalizeAITask(raw: Record<string, unknown>): AITask {
  const params = parseParams(raw.params);
  let prompt = typeof raw.prompt === 'string' ? raw.prompt : '';
  if (!prompt && params && typeof params.prompt === 'string') prompt = params.prompt;
  return {
    ...raw,
    id: raw.id as number,
    status: normalizeTaskStatus(raw.status),
    prompt,
    params: (raw.params as AITask['params']) ?? null,
    resultLocalPaths: normalizeResultPaths(raw.resultLocalPaths ?? raw.result_local_paths),
  } as AITask;
}
