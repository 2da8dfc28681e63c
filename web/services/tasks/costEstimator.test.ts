import { describe, expect, it, vi } from 'vitest';
import { calculateEstimatedPoints, calculateTaskCost, formatCost, formatCostShort, resolveBillingModels } from './costEstimator';
import type { ModelConfig, TaskTypeConfig } from '../cloud/taskTypes';

const models: ModelConfig[] = [
  { id: 1, model_name: 'draw-a', alias: '绘图A', model_type: 'drawing', is_default: true, base_cost: 40, per_k_cost: 5 },
  { id: 2, model_name: 'flat', model_type: 'drawing', billing_mode: 'per_call', base_cost: 25 },
  { id: 3, model_name: 'llm', display_name: '语言', model_type: 'language', is_default: true, base_cost: 4 },
  { id: 4, model_name: 'vid', model_type: 'video', base_cost: 10, per_k_cost: 0 },
];
const types: TaskTypeConfig[] = [
  { id: 1, task_id: 'drawing', task_name: '全能绘图|绘图生成', primary_model_type: 'drawing', level_multiplier: 1.5 },
  { id: 2, task_id: 'text2img', task_name: '文生图', primary_model_type: 'drawing', level_multiplier: 2 },
  { id: 3, task_id: 'image_analysis', task_name: '图片分析', primary_model_type: 'llm', level_multiplier: 1 },
  { id: 4, task_id: 'image_to_video', task_name: '视频', primary_model_type: 'video', level_multiplier: 1 },
  { id: 5, task_id: 'main_image', task_name: '主图', primary_model_type: 'drawing', level_multiplier: 1, llm_model_id: 3 },
  { id: 6, task_id: 'outpaint', task_name: '拓图', primary_model_type: 'drawing' },
];

function state(over: Partial<{ taskTypeConfigs: TaskTypeConfig[]; modelConfigs: ModelConfig[] }> = {}) {
  const s = {
    taskTypeConfigs: types,
    modelConfigs: models,
    billingConfig: { llm_points_per_call: 5 },
    systemModelConfigs: [],
    ...over,
    calculateEstimatedPoints: (...a: unknown[]) =>
      (calculateEstimatedPoints as (...x: unknown[]) => number)(s, ...a),
  };
  return s;
}

describe('cost estimate', () => {
  it.each([
    ['worked example: param model, 2K, count 2', 'drawing', { drawingModelId: 1, resolution: '2K', count: 2 }, 135],
    ['width 1919 is tier 1', 'drawing', { drawingModelId: 1, width: 1919 }, 60],
    ['width 1920 is tier 2', 'drawing', { drawingModelId: 1, width: 1920 }, 67],
    ['width 3839 is tier 2', 'drawing', { drawingModelId: 1, width: 3839 }, 67],
    ['width 3840 is tier 4', 'drawing', { drawingModelId: 1, width: 3840 }, 82],
    ['a resolution word wins over the size', 'drawing', { drawingModelId: 1, width: 4000, resolution: '1k' }, 60],
    ['per_call ignores the size', 'drawing', { drawingModelId: 2, resolution: '4K' }, 37],
    ['video of 8 s, count 2 multiplies by 16', 'image_to_video', { drawingModelId: 4, duration: 8, count: 2 }, 160],
    ['text2img bills as drawing with its own multiplier', 'text2img', { drawingModelId: 1 }, 80],
    ['language task charges the language model', 'image_analysis', {}, 4],
    ['language step of a drawing task', 'main_image', { drawingModelId: 1 }, 44],
  ])('%s', (_n, type, opts, total) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(calculateTaskCost(type, opts, state()).total).toBe(total);
  });

  it('gives 0 with a reason when the multiplier is missing or configuration is absent', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(calculateTaskCost('outpaint', { drawingModelId: 1 }, state())).toMatchObject({ total: 0, error: '计费计算返回 0（模型计费参数可能未配置）' });
    expect(calculateTaskCost('drawing', {}, state({ taskTypeConfigs: [] })).error).toBe('任务配置尚未加载');
    expect(resolveBillingModels('img2img', {}, state({ taskTypeConfigs: types.filter((t) => t.task_id !== 'drawing') })).error).toContain('未找到任务类型配置: drawing（已重定向 img2img → drawing）');
    expect(resolveBillingModels('drawing', { drawingModelId: 99 }, state()).error).toBe('选定的模型(ID=99)在配置中不存在');
    expect(resolveBillingModels('drawing', { drawingModelId: '99' }, state()).error).toBe('选定的模型(ID=99)在配置中不存在');
    expect(resolveBillingModels('drawing', { drawingModelId: 'no-such-model' }, state()).error).toBe('选定的模型(ID=no-such-model)在配置中不存在');
    expect(calculateTaskCost('drawing', { drawingModelId: 1 }, state({ modelConfigs: [] }))).toEqual({ total: 0, primaryCost: 0, llmCost: 0 });
  });

  // The store and the pickers keep a chosen model as text: its id as text or one of its names.
  it.each([
    ['the id as a number', 2, 37],
    ['the id as decimal text', '2', 37],
    ['the id as text with blanks', ' 2 ', 37],
    ['the model name', 'flat', 37],
    ['the alias of another model', '绘图A', 60],
    ['a blank text, as no choice (the default drawing model)', '  ', 60],
  ])('a drawing model given as %s', (_n, drawingModelId, total) => {
    const r = calculateTaskCost('drawing', { drawingModelId, resolution: '1k' }, state());
    expect(r.error).toBeUndefined();
    expect(r.total).toBe(total);
  });

  it('resolves a language model override given as text', () => {
    const extra: ModelConfig = { id: 5, model_name: 'llm-b', alias: '语言B', model_type: 'language', base_cost: 9 };
    const s = state({ modelConfigs: [...models, extra] });
    for (const ref of ['5', 'llm-b', '语言B']) {
      expect(resolveBillingModels('image_analysis', { llmModelIdOverride: ref }, s)).toMatchObject({ drawingModelId: 5, drawingModelName: '语言B' });
      expect(calculateTaskCost('main_image', { drawingModelId: '1', llmModelIdOverride: ref }, s)).toMatchObject({ total: 49, detail: '绘图A: 40 + 语言B: 9' });
    }
    expect(resolveBillingModels('image_analysis', { llmModelIdOverride: 'gone' }, s).error).toBe('计费语言模型(ID=gone)在配置中不存在');
  });

  it('describes the parts and formats points', () => {
    const r = calculateTaskCost('main_image', { drawingModelId: 1 }, state());
    expect(r.detail).toBe('绘图A: 40 + 语言: 4');
    expect(formatCost(0)).toBe('⚠ 无法计算费用');
    expect(formatCost(3, 'x')).toBe('⚠ x');
    expect(formatCost(12)).toBe('12 珀币');
    expect(formatCostShort(0)).toBe('~?珀币');
    expect(formatCostShort(7)).toBe('7珀币');
  });
});
