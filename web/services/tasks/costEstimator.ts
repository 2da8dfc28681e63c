// What a task will cost before it is submitted, from the task-type and model configuration: the one
// price rule of the interface (the store's estimate action and every page's price go through it;
// the service charges by the same steps).
import { useMemo } from 'react';
import { useStore } from '../../shell/store';
import { FEATURE_TASKS } from '../../shell/routeTable';
import {
  type ModelConfig,
  type TaskTypeConfig,
  modelIsDefault,
  modelType,
  taskConfigLevelMultiplierRaw,
  taskConfigLlmModelId,
  taskConfigModelKind,
  taskConfigName,
  taskConfigTaskId,
} from '../cloud/taskTypes';

export interface CostEstimate {
  total: number;
  primaryCost: number;
  llmCost: number;
  detail?: string;
  error?: string;
}

export interface BillingModels {
  taskName: string;
  drawingModelId?: number | string;
  drawingModelName?: string;
  llmModelId?: number | string;
  llmModelName?: string;
  error?: string;
}

export interface CostOptions {
  drawingModelId?: number | string | null;
  llmModelIdOverride?: number | string | null;
  width?: number;
  height?: number;
  resolution?: string | number | null;
  count?: number;
  duration?: number;
}

export const BILLING_TASK_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  text2img: 'drawing',
  img2img: 'drawing',
  upscaler: 'drawing',
});

/** Task type → its label "page|action", from the route table. */
export const TASK_LABELS: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FEATURE_TASKS.filter((t) => t.label).map((t) => [t.type, t.label!])),
);

export const TASK_TYPE_NOTES: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FEATURE_TASKS.filter((t) => t.note).map((t) => [t.type, t.note!])),
);

const billingType = (t: string) => BILLING_TASK_ALIASES[t] ?? t;

export function getModelDisplayName(m: Partial<ModelConfig> | null | undefined): string {
  for (const c of [m?.alias, m?.display_name ?? m?.displayName, m?.brand_alias ?? m?.brandAlias]) {
    if (typeof c === 'string' && c.trim()) return c.trim();
  }
  return '';
}

const finite = (v: unknown): number | undefined => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : undefined;
};

export interface EstimateInputs {
  taskTypeConfigs: TaskTypeConfig[];
  modelConfigs: ModelConfig[];
  billingConfig: { llm_points_per_call?: number };
}

function resolutionTier(resolution: unknown, width: number | undefined, height: number | undefined): number {
  const word = typeof resolution === 'string' ? resolution.trim().toLowerCase() : resolution == null ? '' : String(resolution).trim().toLowerCase();
  if (word === '1k' || word === '1') return 1;
  if (word === '2k' || word === '2') return 2;
  if (word === '4k' || word === '4') return 4;
  const longest = Math.max(width || 1024, height || 1024);
  if (longest < 1920) return 1;
  if (longest < 3840) return 2;
  return 4;
}

function formula(base: number, perK: number, nk: number, multiplier: number, units: number): number {
  return Math.floor((base + perK * (Math.max(1, nk) - 1)) * multiplier * Math.max(1, units));
}

/** The level multiplier of a task type: a finite number above 0, else none (never a default of 1). */
function levelMultiplier(config: TaskTypeConfig | undefined): number | undefined {
  const m = finite(taskConfigLevelMultiplierRaw(config));
  return m !== undefined && m > 0 ? m : undefined;
}

/** One call of a language model: its own base cost, else the billing settings' figure, else 5. */
function languageCall(model: ModelConfig | undefined, state: EstimateInputs, multiplier: number, units: number): number {
  const perCall = finite(model?.base_cost) ?? finite(state.billingConfig?.llm_points_per_call) ?? 5;
  return formula(perCall, 0, 1, multiplier, units);
}

/** The core formula of one task (the store's estimate action). */
export function calculateEstimatedPoints(
  state: EstimateInputs,
  taskType: string,
  modelId?: number | string | null,
  width?: number,
  height?: number,
  resolution?: string | number | null,
  duration?: number,
  count: number = 1,
): number {
  const configs = state.taskTypeConfigs ?? [];
  if (configs.length === 0) {
    console.warn(`[calculateEstimatedPoints] 任务类型配置未就绪（taskType=${taskType}），请检查初始化或刷新页面`);
    return 0;
  }
  const config = configs.find((c) => taskConfigTaskId(c) === taskType);
  if (!config) return 0;

  const models = state.modelConfigs ?? [];
  // Ids match by value and type.
  let model = modelId == null ? undefined : models.find((m) => m.id === modelId);
  if (!model && taskType === 'video') model = models.find((m) => modelType(m) === 'video' && modelIsDefault(m));
  if (!model) model = models.find((m) => modelType(m) === 'drawing' && modelIsDefault(m));

  const multiplier = levelMultiplier(config);
  if (multiplier === undefined) {
    console.warn(
      `[calculateEstimatedPoints] 任务 ${taskType} 的 level_multiplier 未配置或为 0（raw=${String(taskConfigLevelMultiplierRaw(config))}）。 拒绝用 1.0 兜底算账，请到「任务类型配置」设置。`,
    );
    return 0;
  }

  const units = Math.max(1, count || 0);
  let nk = resolutionTier(resolution, width, height);
  const mode = typeof model?.billing_mode === 'string' && model.billing_mode ? model.billing_mode : 'param';
  const flat = mode === 'per_call' || mode === 'per_task';
  if (flat) nk = 1;
  // A price of 0 is a real price; only a missing value takes the default.
  const base = finite(model?.base_cost) ?? 10;
  const perK = flat ? 0 : finite(model?.per_k_cost) ?? 5;

  const kind = taskConfigModelKind(config);
  const timeUnits = kind === 'video' ? Math.max(0, duration ?? 0) * units : units;
  const primary = formula(base, perK, nk, multiplier, timeUnits);

  const surcharge = kind !== 'language' && model && modelType(model) === 'language' ? languageCall(model, state, multiplier, units) : 0;
  const total = primary + surcharge;
  return total > 0 ? total : 0;
}

interface CostState extends EstimateInputs {
  systemModelConfigs?: unknown[];
  calculateEstimatedPoints: (
    taskType: string,
    modelId?: number | string | null,
    width?: number,
    height?: number,
    resolution?: string | number | null,
    duration?: number,
    count?: number,
  ) => number;
}

const NAME_FIELDS = ['model_name', 'modelName', 'display_name', 'displayName', 'alias', 'brand_alias', 'brandAlias', 'id'] as const;

/** The first model (of that type, when given) one of whose names or whose id, trimmed, is the trimmed text. */
function findByName(list: ModelConfig[], name: string, type?: string): ModelConfig | undefined {
  const want = String(name ?? '').trim();
  if (!want) return undefined;
  return list.find(
    (m) =>
      (!type || modelType(m) === type) &&
      NAME_FIELDS.some((f) => {
        const v = (m as unknown as Record<string, unknown>)[f];
        return v !== undefined && v !== null && String(v).trim() === want;
      }),
  );
}

/**
 * A model named by its numeric id, or by text as the pages and the store keep it (the id as
 * text or a model name). Numbers match ids exactly; a text goes through the model's names.
 */
const byId = (models: ModelConfig[], ref: unknown): ModelConfig | undefined =>
  typeof ref === 'number' ? models.find((m) => m.id === ref) : typeof ref === 'string' ? findByName(models, ref) : undefined;
const ofKind = (models: ModelConfig[], kind: string) => models.filter((m) => modelType(m) === kind);
const defaultOf = (models: ModelConfig[], kind: string) => {
  const list = ofKind(models, kind);
  return list.find(modelIsDefault) ?? list[0];
};

/** A blank text names no model, as an absent option does. */
const given = (ref: number | string | null | undefined) =>
  ref === null || ref === undefined || (typeof ref === 'string' && !ref.trim()) ? undefined : ref;

export function resolveBillingModels(taskType: string, options: CostOptions = {}, state: CostState = useStore.getState()): BillingModels {
  const B = billingType(taskType);
  const configs = state.taskTypeConfigs ?? [];
  const models = state.modelConfigs ?? [];
  if (!configs.length) return { taskName: taskType, error: '任务配置尚未加载' };
  const config = configs.find((c) => taskConfigTaskId(c) === B);
  if (!config) {
    const note = B !== taskType ? `（已重定向 ${taskType} → ${B}）` : '';
    return {
      taskName: taskType,
      error: `未找到任务类型配置: ${B}${note}。请在「任务类型配置」中新增该任务类型并设置 levelMultiplier，或在 commandRegistry 检查 taskType 字段。`,
    };
  }
  const K = taskConfigModelKind(config);
  const taskName = taskConfigName(config) || taskType;
  const out: BillingModels = { taskName };
  const llmId = given(options.llmModelIdOverride) ?? taskConfigLlmModelId(config);

  if (K === 'language') {
    const model = llmId !== null && llmId !== undefined ? byId(models, llmId) : defaultOf(models, 'language');
    if (!model) {
      out.error = llmId !== null && llmId !== undefined ? `计费语言模型(ID=${llmId})在配置中不存在` : '未找到 language 类型的计费模型';
      return out;
    }
    out.drawingModelId = model.id;
    out.drawingModelName = getModelDisplayName(model) || `模型#${model.id}`;
    return out;
  }

  if (llmId !== null && llmId !== undefined) {
    const llm = byId(models, llmId);
    if (!llm) {
      out.error = `计费语言模型(ID=${llmId})在配置中不存在`;
      return out;
    }
    if (modelType(llm) === 'language') {
      out.llmModelId = llm.id;
      out.llmModelName = getModelDisplayName(llm) || `模型#${llm.id}`;
    }
  }

  const chosen = given(options.drawingModelId);
  if (chosen !== undefined) {
    const model = byId(models, chosen);
    if (model) {
      out.drawingModelId = model.id;
      out.drawingModelName = getModelDisplayName(model) || `模型#${model.id}`;
    } else if (models.length) {
      out.error = `选定的模型(ID=${chosen})在配置中不存在`;
      return out;
    }
  } else if (K) {
    const model = defaultOf(models, K);
    if (model) {
      out.drawingModelId = model.id;
      out.drawingModelName = getModelDisplayName(model) || `模型#${model.id}`;
    }
  }
  if (out.drawingModelId === undefined && out.llmModelId === undefined) {
    out.error = K ? `未找到 ${K} 类型的计费模型` : `任务「${taskName}」未配置 primary_model_type`;
  }
  return out;
}

export function calculateTaskCost(taskType: string, options: CostOptions = {}, state: CostState = useStore.getState()): CostEstimate {
  const billed = resolveBillingModels(taskType, options, state);
  const loading =
    given(options.drawingModelId) !== undefined &&
    (state.modelConfigs ?? []).length === 0 &&
    (state.systemModelConfigs ?? []).length === 0;
  // While the model lists are still loading a chosen model shows no error.
  if (billed.error) return loading ? { total: 0, primaryCost: 0, llmCost: 0 } : { total: 0, primaryCost: 0, llmCost: 0, error: billed.error };
  const width = options.width ?? 1024;
  const height = options.height ?? 1024;
  const count = options.count ?? 1;
  const duration = options.duration ?? 1;
  const models = state.modelConfigs ?? [];

  const primaryId = billed.drawingModelId ?? defaultOf(models, 'drawing')?.id;
  const primaryCost =
    primaryId !== undefined ? state.calculateEstimatedPoints(taskType, primaryId, width, height, options.resolution, duration, count) : 0;

  let llmCost = 0;
  if (billed.llmModelId !== undefined) {
    const own = (state.taskTypeConfigs ?? []).find((c) => taskConfigTaskId(c) === taskType);
    const M = levelMultiplier(own);
    if (M !== undefined) {
      llmCost = languageCall(byId(models, billed.llmModelId), state, M, count);
    } else {
      console.warn(`[costEstimator] LLM 任务的 taskConfig.level_multiplier 未配置，跳过 LLM 加算（taskType=${taskType}）`);
    }
  }

  const total = primaryCost + llmCost;
  if (total <= 0) {
    if (loading) return { total: 0, primaryCost: 0, llmCost: 0 };
    return { total: 0, primaryCost, llmCost, error: '计费计算返回 0（模型计费参数可能未配置）' };
  }
  const parts: string[] = [];
  if (primaryCost > 0 && billed.drawingModelName) parts.push(`${billed.drawingModelName}: ${primaryCost}`);
  if (llmCost > 0 && billed.llmModelName) parts.push(`${billed.llmModelName}: ${llmCost}`);
  return { total, primaryCost, llmCost, ...(parts.length ? { detail: parts.join(' + ') } : {}) };
}

/** The estimate for a component, recomputed when its inputs or the configuration change. */
export function useTaskCost(taskType: string, options: CostOptions = {}): CostEstimate {
  const taskTypeCount = useStore((s) => s.taskTypeConfigs.length);
  const modelCount = useStore((s) => s.modelConfigs.length);
  const { drawingModelId, llmModelIdOverride, width, height, resolution, count, duration } = options;
  return useMemo(
    () => calculateTaskCost(taskType, { drawingModelId, llmModelIdOverride, width, height, resolution, count, duration }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [taskType, drawingModelId, llmModelIdOverride, width, height, resolution, count, duration, taskTypeCount, modelCount],
  );
}

export function formatCost(points: number, error?: string): string {
  if (error) return `⚠ ${error}`;
  return points > 0 ? `${points} 珀币` : '⚠ 无法计算费用';
}

export const formatCostShort = (points: number): string => (points <= 0 ? '~?珀币' : `${points}珀币`);

export function resolveModelId(name: string, type?: string): number | string | undefined {
  const s = useStore.getState();
  const list = s.modelConfigs.length ? s.modelConfigs : ((s.systemModelConfigs ?? []) as ModelConfig[]);
  return findByName(list, name, type)?.id;
}

export const getCurrentPointsBalance = () => useStore.getState().pointsBalance;

export function addQueuedRunningTask(id: number | string, taskType: string, taskNo?: string, prompt?: string, points?: number) {
  useStore.getState().addRunningTask({
    id,
    taskType,
    taskNo: taskNo || `${taskType.toUpperCase()}-${id}`,
    status: 'queued',
    prompt: prompt ?? '',
    submittedAt: Date.now(),
    pointsConsumed: points ?? 0,
  });
}
