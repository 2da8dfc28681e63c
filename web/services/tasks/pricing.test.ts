import { describe, expect, it, vi } from 'vitest';
import { calculateEstimatedPoints } from './costEstimator';
import type { ModelConfig, TaskTypeConfig } from '../cloud/taskTypes';
import { chargeBasisOf, priceSubmissions } from './pricing';
import type { TaskSubmission } from './submitTask';

const models: ModelConfig[] = [
  { id: 1, model_name: 'draw-a', model_type: 'drawing', is_default: true, base_cost: 40, per_k_cost: 5 },
  { id: 2, model_name: 'draw-b', model_type: 'drawing', base_cost: 30, per_k_cost: 10 },
  { id: 3, model_name: 'llm-a', model_type: 'language', is_default: true, billing_mode: 'per_call', base_cost: 5 },
  { id: 4, model_name: 'llm-b', model_type: 'language', billing_mode: 'per_call', base_cost: 12 },
];
const types: TaskTypeConfig[] = [
  { id: 1, task_id: 'main_image', task_name: '主图', primary_model_type: 'drawing', level_multiplier: 1 },
  { id: 2, task_id: 'image_analysis', task_name: '图片分析', primary_model_type: 'llm', level_multiplier: 1 },
  { id: 3, task_id: 'inpaint', task_name: '局部修复', primary_model_type: 'drawing', level_multiplier: 1 },
  { id: 4, task_id: 'white_background', task_name: '白底图', primary_model_type: 'drawing', level_multiplier: 1 },
  { id: 5, task_id: 'drawing', task_name: '绘图', primary_model_type: 'drawing', level_multiplier: 1.5 },
];
const state = () => {
  const s = {
    taskTypeConfigs: types,
    modelConfigs: models,
    billingConfig: { llm_points_per_call: 5 },
    systemModelConfigs: [],
    calculateEstimatedPoints: (...a: unknown[]) => (calculateEstimatedPoints as (...x: unknown[]) => number)(s, ...a),
  };
  return s as never;
};
const price = (subs: TaskSubmission[]) => priceSubmissions(subs, state()).total;

describe('pricing from the request fields', () => {
  it.each<[string, TaskSubmission, number]>([
    ['a named resolution word sets the tier', { taskType: 'main_image', model: 1, width: 1024, height: 1024, sizeValue: { ratio: '1:1', resolution: '4K' } }, 55],
    ['the submission width wins over the table size', { taskType: 'main_image', model: 1, width: 2048, height: 1152 }, 45],
    ['a "WxH" size text counts when no width is named', { taskType: 'main_image', model: 1, extra: { size: '2048x1152' } }, 45],
    ['a request naming no size is the 1K tier', { taskType: 'white_background', sizeValue: { ratio: 'auto' }, extra: { image_url: 'u' } }, 40],
    ['the model the request names', { taskType: 'white_background', model: 'draw-b', sizeValue: { ratio: 'auto' } }, 30],
    ['the billed task type of billing_task_id', { taskType: 'main_image', billing_task_id: 'drawing', model: 1 }, 60],
    ['a language task is charged on the model it names', { taskType: 'image_analysis', model: 'llm-b', images: ['u'] }, 12],
    ['a language task without a model takes the default', { taskType: 'image_analysis' }, 5],
    ['inpaint at its submit size', { taskType: 'inpaint', width: 2048, height: 1152, extra: { size: '2048x1152' } }, 45],
  ])('%s', (_n, sub, total) => {
    expect(price([sub])).toBe(total);
  });

  it('prices every task of a batch on its own, as each is charged', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    // 45 × 1.5 = 67.5 per task: three tasks charge 3 × 67, not floor(202.5)
    expect(price([{ taskType: 'drawing', model: 1, width: 2048, height: 2048, count: 3 }])).toBe(201);
    // image analysis never goes as a batch: one request, one charge
    expect(chargeBasisOf({ taskType: 'image_analysis', count: 3 }).tasks).toBe(1);
    expect(price([1, 2].map(() => ({ taskType: 'drawing', model: 1, width: 2048, height: 2048 })))).toBe(134);
  });

  it('forces the 1K tier for a 1K-only model, as the request does', () => {
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 9, model_name: 'gpt-image-1', provider: 'GRSAI', model_type: 'drawing' }]));
    const basis = chargeBasisOf({ taskType: 'main_image', model: 'gpt-image-1', sizeValue: { ratio: '1:1', resolution: '4K' } });
    expect(basis).toMatchObject({ resolution: '1K', width: 1024, height: 1024 });
    localStorage.clear();
  });

  it('reports the first estimate error instead of a partial sum', () => {
    const r = priceSubmissions([{ taskType: 'main_image', model: 1 }, { taskType: 'main_image', model: 77 }], state());
    expect(r).toMatchObject({ total: 0, error: '选定的模型(ID=77)在配置中不存在' });
  });
});
