// Task-type rows and the billing view of models, shared by the task-type and billing pages.
import type { ModelConfig, TaskTypeConfig } from '../../services/cloud/taskTypes';

export interface BillingModel {
  id: number;
  modelName: string;
  name: string;
  type: string;
  active: boolean;
  billingMode: string;
  baseCost: number;
  perKCost: number | null;
  videoBaseCost: number | null;
  videoPerSecondCost: number | null;
}

export const num = (v: unknown): number | null => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : null;
};

/** The billing view of a model: nothing but names, kind, state and prices. */
export function toBillingModel(m: ModelConfig): BillingModel {
  const raw = m as Record<string, unknown>;
  return {
    id: m.id,
    modelName: m.model_name,
    name: m.alias || m.display_name || m.model_name,
    type: String(m.model_type ?? ''),
    active: m.is_active === true || (raw.is_active as unknown) === 1 || (raw.is_active as unknown) === 'true',
    billingMode: m.billing_mode || 'per_call',
    baseCost: num(m.base_cost) ?? 10,
    perKCost: num(m.per_k_cost),
    videoBaseCost: num(raw.video_base_cost),
    videoPerSecondCost: num(raw.video_per_second_cost),
  };
}

export const kindOf = (t: Partial<TaskTypeConfig>) => {
  const k = String(t.primary_model_type ?? t.primaryModelType ?? '').toLowerCase();
  return k === 'llm' ? 'language' : k;
};
export const multiplierOf = (t: Partial<TaskTypeConfig>) => num(t.level_multiplier ?? t.levelMultiplier);
export const modelIdOf = (t: Partial<TaskTypeConfig>) => num(t.llm_model_id ?? t.llmModelId);
export const taskIdOf = (t: Partial<TaskTypeConfig>) => String(t.task_id ?? t.taskId ?? '');
export const lockedOf = (t: Partial<TaskTypeConfig>) => t.lock_model === true || (t as { lockModel?: boolean }).lockModel === true;

/** Models offered for a kind: active ones of that kind; drawing also takes "image". */
export function modelsForKind(models: BillingModel[], kind: string): BillingModel[] {
  return models.filter((m) => m.active && (m.type === kind || (kind === 'drawing' && m.type === 'image')));
}

/** The store's list with a saved row merged in (by id, else by task id) or appended. */
export function mergeTaskType(list: TaskTypeConfig[], saved: TaskTypeConfig): TaskTypeConfig[] {
  const i = list.findIndex((t) => (saved.id != null && t.id === saved.id) || taskIdOf(t) === taskIdOf(saved));
  if (i < 0) return [...list, saved];
  const next = list.slice();
  next[i] = { ...list[i], ...saved };
  return next;
}

