// What a submission is charged, read from the very fields its request carries (task type
// billed, model, size tier, number of tasks), so that the estimate a page shows before a
// click is what the click charges. The service applies the same rule: the resolution word
// when the request names one, else the named width and height (or "WxH" size), else the 1K
// tier; every task of a batch is charged on its own.
import { useMemo } from 'react';
import { useStore } from '../../shell/store';
import { taskConfigModelKind, taskConfigTaskId } from '../cloud/taskTypes';
import { BILLING_TASK_ALIASES, calculateTaskCost, type CostEstimate, type CostOptions } from './costEstimator';
import { goesAsBatch, requestSizeFields, workingExtraOf, type TaskSubmission } from './submitTask';

type CostState = Parameters<typeof calculateTaskCost>[2];

export interface ChargeBasis {
  /** The task type the service bills: `billing_task_id`, else the task type. */
  billingType: string;
  model?: string | number;
  width?: number;
  height?: number;
  resolution?: string;
  /** Tasks the submission creates, each charged on its own. */
  tasks: number;
}

const text = (v: unknown) => (typeof v === 'string' && v.trim() ? v.trim() : undefined);
const positive = (v: unknown) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
  return Number.isFinite(n) && n > 0 ? n : undefined;
};

/** The billing fields of a submission, as its request will carry them. */
export function chargeBasisOf(sub: TaskSubmission): ChargeBasis {
  const working = workingExtraOf(sub);
  const batch = goesAsBatch(sub);
  const size = requestSizeFields(sub, working, batch);
  let width = positive(size.width);
  let height = positive(size.height);
  if (!(width && height)) {
    const m = /^\s*(\d+)\s*[xX×]\s*(\d+)\s*$/.exec(String(size.size ?? ''));
    [width, height] = m ? [Number(m[1]), Number(m[2])] : [undefined, undefined];
  }
  const model = sub.model ?? (typeof working.model === 'string' || typeof working.model === 'number' ? working.model : undefined);
  return {
    billingType: text(sub.billing_task_id) ?? String(sub.taskType),
    ...(model !== undefined && model !== '' ? { model } : {}),
    ...(width && height ? { width, height } : {}),
    ...(text(working.resolution) ?? text(working.imageSize) ? { resolution: text(working.resolution) ?? text(working.imageSize) } : {}),
    tasks: batch ? Math.max(1, Math.floor(sub.count ?? 1)) : 1,
  };
}

function isLanguageBilled(billingType: string, state: CostState): boolean {
  const b = BILLING_TASK_ALIASES[billingType] ?? billingType;
  const config = (state?.taskTypeConfigs ?? []).find((c) => taskConfigTaskId(c) === b);
  return !!config && taskConfigModelKind(config) === 'language';
}

/** The estimate options of one task of the basis: a language task's model is its billed model. */
export function costOptionsOf(basis: ChargeBasis, state: CostState = useStore.getState()): CostOptions {
  const options: CostOptions = { count: 1 };
  if (basis.model !== undefined) {
    if (isLanguageBilled(basis.billingType, state)) options.llmModelIdOverride = basis.model;
    else options.drawingModelId = basis.model;
  }
  if (basis.width && basis.height) {
    options.width = basis.width;
    options.height = basis.height;
  }
  if (basis.resolution) options.resolution = basis.resolution;
  return options;
}

const ZERO: CostEstimate = { total: 0, primaryCost: 0, llmCost: 0 };

/** A batch of different items is charged item by item, each on its own size. */
function perItem(sub: TaskSubmission): TaskSubmission[] {
  if (!sub.batchItems?.length) return [sub];
  return sub.batchItems.map((own) => ({
    ...sub,
    batchItems: undefined,
    count: 1,
    sizeValue: undefined,
    width: typeof own.width === 'number' ? own.width : sub.width,
    height: typeof own.height === 'number' ? own.height : sub.height,
    size: typeof own.size === 'string' ? own.size : sub.size,
    extra: { ...(sub.extra ?? {}), ...(typeof own.resolution === 'string' ? { resolution: own.resolution, imageSize: own.resolution } : {}) },
  }));
}

/** The points a set of submissions charges: each task priced alone, then added up. */
export function priceSubmissions(subs: readonly TaskSubmission[], state: CostState = useStore.getState()): CostEstimate {
  let sum: CostEstimate = { ...ZERO };
  for (const sub of subs.flatMap(perItem)) {
    const basis = chargeBasisOf(sub);
    const one = calculateTaskCost(basis.billingType, costOptionsOf(basis, state), state);
    if (one.error) return { ...ZERO, error: one.error };
    sum = {
      total: sum.total + one.total * basis.tasks,
      primaryCost: sum.primaryCost + one.primaryCost * basis.tasks,
      llmCost: sum.llmCost + one.llmCost * basis.tasks,
      ...(one.detail && subs.length === 1 && basis.tasks === 1 ? { detail: one.detail } : {}),
    };
  }
  return sum;
}

/** The estimate of submissions for a component, recomputed when they or the configuration change. */
export function useSubmissionCost(subs: TaskSubmission | readonly TaskSubmission[] | null | undefined): CostEstimate {
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const modelConfigs = useStore((s) => s.modelConfigs);
  const list = subs ? (Array.isArray(subs) ? subs : [subs as TaskSubmission]) : [];
  const key = JSON.stringify(list.flatMap(perItem).map(chargeBasisOf));
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => priceSubmissions(list), [key, taskTypeConfigs, modelConfigs]);
}
