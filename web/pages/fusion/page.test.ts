import { beforeEach, describe, expect, it } from 'vitest';
import { FUSION_MODE_DEFAULTS } from '../../presets/fusion';
import { chargeBasisOf } from '../../services/tasks/pricing';
import { analysisSupplement, fusionSubmission, fusionPromptOf, planSlots, slotCount, type FusionInputs } from './generation';
import { DEFAULT_PARAMS, takeOverLegacyMemory, readStoredPage, withFusionTaskType } from './state';
import { sectionText, writeSectionBack } from './sections';

const inputs = (over: Partial<FusionInputs> = {}): FusionInputs => ({
  params: { ...DEFAULT_PARAMS },
  products: ['data:image/png;base64,P1', 'data:image/png;base64,P2'],
  backgrounds: ['data:image/png;base64,B1', 'data:image/png;base64,B2', 'data:image/png;base64,B3'],
  controls: { ...FUSION_MODE_DEFAULTS.reuse },
  analysisText: '北欧实木摇椅',
  drawingModel: '',
  ...over,
});

describe('fusion slots and submissions', () => {
  it('reuse with three backgrounds: three labelled slots, each sent every product then every background, one prompt', () => {
    const i = inputs();
    const prompt = fusionPromptOf(i);
    const slots = planSlots('reuse', slotCount('reuse', 3, 'auto'), 'fusion-1-a', 'T', prompt);
    expect(slots.map((s) => [s.positionId, s.positionLabel])).toEqual([
      ['reuse_1', '复用背景 1'],
      ['reuse_2', '复用背景 2'],
      ['reuse_3', '复用背景 3'],
    ]);
    const subs = slots.map((s) => fusionSubmission(i, s, prompt));
    for (const [n, sub] of subs.entries()) {
      expect(sub.taskType).toBe('product_fusion');
      expect(sub.images).toEqual([...i.products, ...i.backgrounds]);
      expect(sub.prompt).toBe(prompt);
      expect(sub.extra).toMatchObject({ image_url: i.products[0], mode: 'reuse', position_id: `reuse_${n + 1}`, position_label: `复用背景 ${n + 1}` });
      expect(String(sub.extra?.negative_prompt)).toMatch(/^floating object/);
    }
    expect(prompt).toContain('- 图片 1-2：商品参考图（要融合的实际商品）');
    expect(prompt).toContain('- 图片 3-5：背景/场景参考图');
  });

  it('pure_ai counts the quantity (auto = 4) and neither counts nor sends backgrounds kept from another mode', () => {
    expect(slotCount('pure_ai', 3, 'auto')).toBe(4);
    expect(slotCount('pure_ai', 3, '12')).toBe(12);
    const i = inputs({ params: { ...DEFAULT_PARAMS, mode: 'pure_ai', quantity: '12' } });
    const prompt = fusionPromptOf(i);
    expect(prompt).toContain('【批量数量】');
    expect(prompt).toContain('生成 12 个不同场景');
    expect(prompt).not.toContain('背景/场景参考图');
    expect(fusionSubmission(i, { positionId: 'pure_ai_1', positionLabel: '纯AI场景 1' }, prompt).images).toEqual(i.products);
    expect(planSlots('pure_ai', 1, 'g', 'T', '')[0].positionLabel).toBe('纯AI场景');
  });

  it('an edited prompt goes without the negative prompt; the estimate reads the size and type the request carries', () => {
    const i = inputs();
    const edited = fusionSubmission(i, { positionId: 'reuse_1', positionLabel: '复用背景 1' }, '新提示词', false);
    expect(edited.extra).not.toHaveProperty('negative_prompt');
    const basis = chargeBasisOf(edited);
    expect(basis.billingType).toBe('product_fusion');
    expect(basis.tasks).toBe(1);
    expect(basis.width && basis.height).toBeTruthy();
  });

  it.each([
    ['a short supplement goes along', '主打北欧风', false, '主打北欧风'],
    ['201 characters do not', 'x'.repeat(201), false, undefined],
    ['200 characters do', 'y'.repeat(200), false, 'y'.repeat(200)],
    ['nothing once a record exists', '主打北欧风', true, undefined],
    ['blank is nothing', '   ', false, undefined],
  ])('analysis supplement: %s', (_n, box, hasRecord, want) => {
    expect(analysisSupplement(box, hasRecord)).toBe(want);
  });
});

describe('analysis sections', () => {
  const record = {
    product: { productName: '摇椅', category: '家具', sellingPoints: ['稳固', '静音'], materials: ['实木'], scenes: ['客厅', '阳台'] },
    fusionPlan: { recommendMode: 'style', reasons: '背景为样板间' },
    styleDNA: { lighting: '窗光' },
    fusionControls: { angle: 'lock_45', preference: '突出木纹' },
  };

  it('overview lists the facts, numbered selling points, the mode label and the preference', () => {
    const text = sectionText(record, 'overview');
    expect(text).toBe(
      ['产品：摇椅', '品类：家具', '核心卖点：\n1. 稳固\n2. 静音', '材质：实木', '适用场景：客厅、阳台', '推荐模式：风格参考', '融合建议：背景为样板间', '参数说明：突出木纹'].join('\n\n'),
    );
    expect(writeSectionBack(record, 'overview', '产品：别的')).toBe(record);
  });

  it('writes product lines back with any key and lists split on 、; plan and controls take known keys only', () => {
    const p = writeSectionBack(record, 'product', 'productName：摇摇椅\nscenes：卧室、书房\ncolor：原木色\n无冒号的行');
    expect(p.product).toMatchObject({ productName: '摇摇椅', scenes: ['卧室', '书房'], color: '原木色', sellingPoints: ['稳固', '静音'] });
    const c = writeSectionBack(record, 'fusionControls', 'angle：lock_top\nunknown：x');
    expect(c.fusionControls).toEqual({ angle: 'lock_top', preference: '突出木纹' });
  });
});

describe('page start-up', () => {
  beforeEach(() => sessionStorage.clear());

  it('takes over the older page memory once, only while the page holds nothing', () => {
    sessionStorage.setItem('pm_change-bg', JSON.stringify({ prompt: '放进厨房', quantity: 4 }));
    const taken = takeOverLegacyMemory(readStoredPage());
    expect(taken).toMatchObject({ prompt: '放进厨房', quantity: '4', notice: '已从旧版「融入背景」迁移:提示词、生成数量。商品图/背景图需重新上传。' });
    expect(sessionStorage.getItem('pm_change-bg')).toBeNull();
    sessionStorage.setItem('pm_change-bg', JSON.stringify({ prompt: '再来' }));
    sessionStorage.setItem('productFusion:productImages', JSON.stringify(['data:x']));
    expect(takeOverLegacyMemory(readStoredPage())).toBeNull();
    sessionStorage.setItem('pm_change-bg', JSON.stringify({ prompt: '  ', quantity: 0 }));
    sessionStorage.removeItem('productFusion:productImages');
    expect(takeOverLegacyMemory(readStoredPage())).toBeNull();
  });

  it('adds the fusion task type only to a list that lacks it', () => {
    const added = withFusionTaskType([{ id: 1, task_id: 'main_image', task_name: '主图' }]);
    expect(added?.at(-1)).toMatchObject({ task_id: 'product_fusion', task_name: '智能融图', level_multiplier: 1.2, base_cost: 10, per_k_cost: 5, billing_mode: 'per_call' });
    expect(withFusionTaskType([{ id: 1, task_id: 'product_fusion', task_name: '智能融图' }])).toBeNull();
    expect(withFusionTaskType(undefined)).toBeNull();
  });
});
