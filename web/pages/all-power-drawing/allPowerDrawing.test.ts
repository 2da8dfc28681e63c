import { describe, expect, it } from 'vitest';
import { REFINE_SETTINGS } from '../../presets/drawing';
import { drawingSubmissions } from '../../services/tasks/drawingSubmit';
import { buildBasePrompt, buildRefineRequest, insertMention, resolveAssetReferences, typedMentionAt } from './prompts/drawingPrompt';
import { startRun } from './generation';

const assets = [
  { id: 'a', url: 'https://media.example.com/a.png', type: 'style' },
  { id: 'b', url: 'https://media.example.com/b.png', type: 'style' },
];

describe('free drawing prompt', () => {
  it('resolves asset references and warns about one that has no asset, leaving it in place', () => {
    const r = resolveAssetReferences('把@1的衣服穿到@2身上，背景参考@3', assets);
    expect(r.text).toBe('把[ref:https://media.example.com/a.png]的衣服穿到[ref:https://media.example.com/b.png]身上，背景参考@3');
    expect(r.warnings).toEqual(['@3 引用无效：素材列表中不存在第 3 个素材']);
  });

  it('adds the layout and view lines, none for the general layout', () => {
    expect(buildBasePrompt('城堡', '场景设定图', ['main_view', 'perspective_view'])).toBe('城堡\n[布局类型: 场景设定图]\n[视角/视图要求: 主视图, 多视角/透视]');
    expect(buildBasePrompt('杯子', '通用绘图', [])).toBe('杯子');
  });

  it('asks the language model with exactly the default four requirement lines', () => {
    const text = buildRefineRequest('白色陶瓷杯', { ...REFINE_SETTINGS });
    const lines = text.split('\n');
    const start = lines.indexOf('润饰要求：') + 1;
    expect(lines.slice(start, lines.indexOf('', start))).toHaveLength(4);
    expect(text.startsWith('你是一位专业的 AI 绘图提示词优化专家。\n\n请根据以下润饰要求')).toBe(true);
    expect(text.endsWith('\n\n用户原始提示词：白色陶瓷杯')).toBe(true);
  });

  it.each([
    ['', '@', 1, 0],
    ['图 ', '图 @', 3, 2],
    ['图', '图@', 2, -1],
    ['a', 'a@', 2, -1],
    ['x_', 'x_@', 3, -1],
    ['a b', 'a @b', 3, 2],
    ['ab', 'a@b', 2, -1],
    ['', '@@', 2, -1],
    ['', 'x', 1, -1],
  ])('typing %j → %j opens the popup at %j: %j', (before, after, caret, expected) => {
    expect(typedMentionAt(before, after, caret)).toBe(expected);
  });

  it('writes the chosen reference in place of the typed "@"', () => {
    expect(insertMention('参考@的颜色', 2, 2)).toEqual({ text: '参考@2 的颜色', caret: 5 });
  });
});

describe('free drawing run', () => {
  it('sends nine variations and names the set after shop, model and size', async () => {
    const subs = drawingSubmissions('白色陶瓷杯', { modelId: 'm1', sizeValue: { ratio: '1:1', resolution: '1K' }, taskType: 'all_power_drawing' }, 9);
    expect(subs.map((s) => s.prompt)).toEqual(Array.from({ length: 9 }, (_, i) => `白色陶瓷杯 (variation ${i + 1})`));
    const ctx = await startRun({ rootPath: '/shops/s', storeName: '琥珀小店', model: 'nano-banana-2', sizeString: '1024x1024', basePrompt: 'p', taskIds: [], serialOf: async () => 1 });
    expect(ctx.setTitle).toBe('超能-琥珀小店-nano-banana-2-1024x1024-001');
    expect(ctx.pngMetadata).toEqual({ prompt: 'p', model: 'nano-banana-2', size: '1024x1024' });
    expect(ctx.groupPrefix).toMatch(/^draw-[0-9a-z]+-[0-9a-z]{4}$/);
  });
});
