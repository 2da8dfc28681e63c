// The points estimate of one task (the core formula behind every price shown before a submit).
import {
  taskConfigLevelMultiplierRaw,
  taskConfigModelKind,
  taskConfigTaskId,
  modelIsDefault,
  modelType,
  type ModelConfig,
  type TaskTypeConfig,
} from '../services/cloud/taskTypes';

export interface EstimateInputs {
  taskTypeConfigs: TaskTypeConfig[];
  modelConfigs: ModelConfig[];
  billingConfig: { llm_points_per_call?: number };
}

function finiteNumber(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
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

  const rawMultiplier = taskConfigLevelMultiplierRaw(config);
  const multiplier = finiteNumber(rawMultiplier);
  if (multiplier === undefined || !(multiplier > 0)) {
    console.warn(
      `[calculateEstimatedPoints] 任务 ${taskType} 的 level_multiplier 未配置或为 0（raw=${String(rawMultiplier)}）。 拒绝用 1.0 兜底算账，请到「任务类型配置」设置。`,
    );
    return 0;
  }

  const units = Math.max(1, count || 0);
  let nk = resolutionTier(resolution, width, height);
  const mode = typeof model?.billing_mode === 'string' && model.billing_mode ? model.billing_mode : 'param';
  const flat = mode === 'per_call' || mode === 'per_task';
  if (flat) nk = 1;
  // A price of 0 is a real price; only a missing value takes the default.
  const base = finiteNumber(model?.base_cost) ?? 10;
  const perK = flat ? 0 : finiteNumber(model?.per_k_cost) ?? 5;

  const kind = taskConfigModelKind(config);
  const timeUnits = kind === 'video' ? Math.max(0, duration ?? 0) * units : units;
  const primary = formula(base, perK, nk, multiplier, timeUnits);

  let surcharge = 0;
  if (kind !== 'language' && model && modelType(model) === 'language') {
    const perCall = finiteNumber(model.base_cost) ?? finiteNumber(state.billingConfig?.llm_points_per_call) ?? 5;
    surcharge = formula(perCall, 0, 1, multiplier, units);
  }
  const total = primary + surcharge;
  return total > 0 ? total : 0;
}
