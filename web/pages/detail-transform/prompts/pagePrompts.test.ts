import { describe, expect, it } from 'vitest';
import { buildAnalyzedPagePrompt, buildFastReplacePrompt } from './pagePrompts';
import { storePageEdit } from './pageEdit';

describe('buildFastReplacePrompt', () => {
  it('puts a short wish between the execution block and the closing sentence; blank changes nothing', () => {
    const plain = buildFastReplacePrompt(1, 2, 1, '3:4');
    expect(buildFastReplacePrompt(1, 2, 1, '3:4', '   ')).toBe(plain);
    const blocks = buildFastReplacePrompt(1, 2, 1, '3:4', ' 保留左侧台灯 ').split('\n\n');
    expect(blocks.slice(-3).map((b) => b.split('\n')[0])).toEqual(['【执行】', '【补充要求】保留左侧台灯', '最终生成一张完整、真实、高级、可直接用于电商详情页的新图片。']);
  });

  it('opens with the replace role and lists inputs by product image count', () => {
    const one = buildFastReplacePrompt(2, 3, 1, 'auto(790:1200)');
    expect(one.startsWith('你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。\n\n本次只生成第 2/3 张详情页')).toBe(true);
    expect(one).toContain('禁止改变商品本身。\n\n- 最后一张=目标详情图');
    expect(buildFastReplacePrompt(1, 1, 2, '3:4')).toContain('\n- 第2张=商品补充细节：仅用于理解商品，不作为背景或版式来源。\n- 最后一张');
    expect(buildFastReplacePrompt(1, 1, 4, '3:4')).toContain('\n- 第2至第4张=商品补充细节');
  });

  it('has seven execution items, the ratio in the last, and the closing sentence', () => {
    const prompt = buildFastReplacePrompt(1, 2, 1, 'auto(790:1200)');
    const execution = prompt.split('\n\n').find((block) => block.startsWith('【执行】'))!;
    const items = execution.split('\n').slice(1);
    expect(items).toHaveLength(7);
    expect(items.every((item) => item.startsWith('- '))).toBe(true);
    expect(items[6]).toBe('- 当前尺寸策略来自页面尺寸面板；若选择 auto，则按当前页模板详情图比率生成。参考比率：auto(790:1200)。');
    expect(prompt.endsWith('\n\n最终生成一张完整、真实、高级、可直接用于电商详情页的新图片。')).toBe(true);
  });
});

describe('buildAnalyzedPagePrompt', () => {
  const record = storePageEdit({ pages: [{ i: 1 }] }, 1, 1, '只换商品，其余不动');

  it.each([
    [
      'replace',
      1,
      '【参考图用途（按输入顺序）】\n第1张=商品图（新商品唯一事实真源）；最后一张=目标详情图（当前页模板主画布，背景/场景/版式以此为基础）。',
    ],
    [
      'replica',
      3,
      '【参考图用途（按输入顺序）】\n第1张=商品图（新商品唯一事实真源）；第2至第3张=商品补充细节；参考详情页不直接传入绘图，其绘制内容已由上方分析结果输出。',
    ],
  ] as const)('names the inputs in %s mode', (mode, count, block) => {
    const blocks = buildAnalyzedPagePrompt(record, 1, 1, count, '16:9', mode).split('\n\n');
    expect(blocks[0]).toBe('你是一名电商视觉生成执行专家。');
    expect(blocks[1]).toBe('本次只生成第 1/1 张详情页，不要生成拼图，不要生成多页长图。');
    expect(blocks[2].split('\n')[2]).toBe('只换商品，其余不动');
    expect(blocks[3]).toBe(block);
    expect(blocks[5]).toBe('当前页比例参考：16:9；尺寸以页面尺寸设置为准。');
    expect(blocks).toHaveLength(7);
  });
});
