import { describe, expect, it } from 'vitest';

import { DEFAULT_BUYER_SELECTIONS } from '../../presets/buyerShow';
import { defaultAdvancedOptions } from '../../kits/generation/advancedOptions';
import { buyerMetadata, buyerPrompts, buyerResultImage, generateRefusal, newCards, submitSummary, type BuyerSettings } from './generation';

const settings = (p: Partial<BuyerSettings> = {}): BuyerSettings => ({
  selections: { ...DEFAULT_BUYER_SELECTIONS, scene: 'living' },
  count: 3,
  supplement: '  真实晒单  ',
  analysisText: '',
  advanced: defaultAdvancedOptions(),
  ratio: '1:1',
  size: '1K',
  ...p,
});

describe('buyer-show prompts', () => {
  it('varies a batch only in its batch line', () => {
    const prompts = buyerPrompts(settings(), 2, 1);
    expect(prompts).toHaveLength(3);
    const batchLine = (i: number) => `本图为同批次第 ${i} 张，请在同一买家秀目标下变化自然构图、动作或生活瞬间，避免重复画面。`;
    prompts.forEach((p, i) => expect(p).toContain(batchLine(i + 1)));
    expect(prompts[1].replace(batchLine(2), 'X')).toBe(prompts[0].replace(batchLine(1), 'X'));
    expect(prompts[0]).toContain('参考图使用：参考图仅用于人物气质');
    expect(prompts[0]).toContain('图1-2=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源；图3-3=参考图');
    expect(prompts[0]).toContain('【补充要求】\n真实晒单');
    expect(prompts[0]).toContain('场景：真实家庭客厅环境');
  });

  it('without references has no reference rule and the order line ends the sentence', () => {
    const [p] = buyerPrompts(settings({ count: 1 }), 1, 0);
    expect(p).not.toContain('参考图场景还原');
    expect(p).not.toContain('参考图使用：');
    expect(p).not.toContain('本图为同批次');
    expect(p).toContain('图1-1=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源。\n');
    // text protection on with product images: the fidelity block and the closing line
    expect(p).toContain('[PRODUCT ON-IMAGE TEXT FIDELITY - HIGHEST PRIORITY]');
    expect(p).toMatch(/（商品文字保真）do NOT alter/);
  });

  it('titles a batch and refuses runs it cannot start', () => {
    expect(newCards(['a', 'b']).map((c) => c.title)).toEqual(['买家秀-1', '买家秀-2']);
    expect(newCards(['a'])[0].title).toBe('买家秀');
    expect(generateRefusal(0, 'm', 1, 6)).toBe('请先上传商品图');
    expect(generateRefusal(1, '', 1, 6)).toBe('请先选择绘图模型');
    expect(generateRefusal(1, 'm', 7, 6)).toBe('单次最多生成 6 张');
    expect(generateRefusal(1, 'm', 6, 6)).toBe('');
    expect(submitSummary(0)).toBe('所有任务均提交失败');
  });
});

describe('a result and its PNG text', () => {
  it('takes an inline-only result as a PNG data address, with counts and labels in the metadata', () => {
    expect(buyerResultImage({ resultData: { base64Data: ['iVBORw0KGgo='] } })).toBe('data:image/png;base64,iVBORw0KGgo=');
    const card = newCards(['p'])[0];
    expect(buyerMetadata(card, settings(), 'm1', 2, 1, '1024x1024')).toMatchObject({ taskType: 'feature_image', scene: '客厅', product_images: '2', reference_images: '1', platform: '淘宝' });
  });
});
