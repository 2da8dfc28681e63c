import { describe, expect, it } from 'vitest';
import { normalizeDirectionBrief, normalizeProductFacts, normalizeStyleDNA } from '../../services/analysis/structuredAnalysis';
import { STRUCTURE_PRESETS } from '../../presets/poster';
import { readAnalysisAnswer } from './analysis';
import { planRun, resultImageOf } from './generation';
import { STATE_EVENT, announceSlots, defaultParams, emptySession, readParams, slotsFromOtherInstance, type PosterSlot } from './state';

const session = () => ({
  ...emptySession(),
  productImages: ['data:image/png;base64,AAAA', 'data:image/png;base64,BBBB'],
  styleImages: ['data:image/png;base64,CCCC'],
  analysisResult: 'raw',
  structuredData: normalizeProductFacts({ productName: '瑜伽垫', category: '运动/瑜伽垫' }),
  directionData: { brand_kv: normalizeDirectionBrief({ consumerIntent: '看清做工' }, 'brand_kv') },
  styleDNA: normalizeStyleDNA({ scene: '晨光客厅', people: [{ gender: '女', age: '26岁' }] }),
});

describe('stored parameters', () => {
  it.each([
    [{ structurePresetId: 'classic', enabledStructures: ['hero_scene', 'poster_brand'] }, ['hero_scene', 'selling_detail', 'use_case']],
    [{ structurePresetId: 'control', enabledStructures: ['poster_promo'] }, ['poster_promo']],
    [{ structurePresetId: 'nonsense', enabledStructures: ['combo'] }, ['combo']],
    [{ structurePresetId: 'control' }, ['poster_brand', 'poster_selling', 'poster_scene']],
  ])('%j selects %j', (stored, expected) => {
    expect(readParams(stored).enabledStructures).toEqual(expected);
  });
});

describe('planRun', () => {
  const params = { ...defaultParams(), outputLanguage: 'en-US', enabledStructures: ['use_case', 'brand_kv', 'hero_scene', 'combo'] };

  it('plans directions in item order with image numbers, layouts and blocks only for managed ones', () => {
    const plan = planRun({ params, session: session(), groupId: 'insp-1-abc', selected: params.enabledStructures });
    expect(plan.map((d) => [d.positionId, d.imageSeq, d.layout.managed])).toEqual([
      ['hero_scene', 1, false],
      ['use_case', 2, false],
      ['brand_kv', 3, true],
      ['combo', 4, true],
    ]);
    expect(plan[0].prompt).not.toContain('【本套图布局执行方案】');
    expect(plan[2].prompt).toContain('【本套图布局执行方案】\n布局族：' + plan[2].layout.family);
    // the brief is the product block of brand_kv
    expect(plan[2].prompt).toContain('【方向消费目标】看清做工');
    // combo follows brand_kv: its block avoids the previous direction's family
    expect(plan[3].prompt).toContain(plan[2].layout.family + '布局族；');
    // reference mode: the style image goes as text only
    expect(plan[0].prompt).toContain('【风格参考（StyleDNA）】\n场景：晨光客厅');
  });

  it('casts the set once: the group id fixes the model for every direction and every rerun', () => {
    const cast = (g: string) =>
      planRun({ params, session: session(), groupId: g, selected: ['use_case'] })[0].prompt.match(/人种\/区域：(\S+)（/)?.[1];
    for (const g of ['insp-a', 'insp-b', 'insp-c', 'insp-d']) expect(cast(g)).toBe(cast(g));
    const regions = new Set(Array.from({ length: 30 }, (_, i) => cast('insp-' + i)));
    expect(regions).toEqual(new Set(['european_white', 'black_african_diaspora']));
  });
});

describe('answers', () => {
  it('reads a structured answer into facts, briefs and the editable text', () => {
    const answer =
      '【STRUCTURED_DATA】' +
      JSON.stringify({ product: { productName: '保温杯', sellingPoints: ['12小时保温'] }, directions: { hero_scene: { consumerIntent: '想要' } } });
    const read = readAnalysisAnswer(answer, STRUCTURE_PRESETS.classic);
    expect(read.facts?.productName).toBe('保温杯');
    expect(read.briefs?.hero_scene.consumerIntent).toBe('想要');
    expect(read.promptText).toContain('【商品基础信息】\n产品名称：保温杯');
    expect(read.incomplete).toBe(false);
    expect(readAnalysisAnswer('只是一段话', STRUCTURE_PRESETS.classic).promptText).toBe('只是一段话');
  });

  it('takes the first URL, else the inline image', () => {
    expect(resultImageOf({ resultData: { imageUrls: ['http://x/a.png'], base64Data: ['QQ=='] } })).toBe('http://x/a.png');
    expect(resultImageOf({ resultData: { base64Data: ['QQ=='] } })).toBe('data:image/png;base64,QQ==');
    expect(resultImageOf({ resultData: {} })).toBe('');
  });
});

describe('slots shared between instances of the page', () => {
  const slot = (positionId: string, status: PosterSlot['status'], url = ''): PosterSlot => ({
    positionId,
    positionLabel: positionId,
    taskId: 7,
    status,
    versions: url ? [{ url, localPath: '/shop/' + positionId + '.png', createdAt: '2026-01-01T00:00:00.000Z' }] : [],
    currentVersion: 0,
  });

  it('takes over another instance\'s different slots, never its own nor an equal list', () => {
    const mine = [slot('brand_kv', 'running')];
    const theirs = [slot('brand_kv', 'success', 'blob:x'), { ...slot('combo', 'running'), regenerating: true }];
    const heard: unknown[] = [];
    const bus = new EventTarget();
    bus.addEventListener(STATE_EVENT, (e) => heard.push((e as CustomEvent).detail));
    announceSlots('insp-2', theirs, bus);
    announceSlots('insp-1', theirs, bus);
    const [fromOther, fromSelf] = heard;
    const taken = slotsFromOtherInstance(fromOther, 'insp-1', mine);
    expect(taken?.map((t) => [t.positionId, t.status, t.regenerating])).toEqual([
      ['brand_kv', 'success', false],
      ['combo', 'running', false],
    ]);
    expect(slotsFromOtherInstance(fromSelf, 'insp-1', mine)).toBeNull();
    expect(slotsFromOtherInstance(fromOther, 'insp-1', taken!)).toBeNull();
  });

  it.each([null, 'x', { sourceId: 'insp-2' }, { sourceId: 3, tasks: [] }])('ignores a malformed announcement %j', (detail) => {
    expect(slotsFromOtherInstance(detail, 'insp-1', [slot('brand_kv', 'running')])).toBeNull();
  });
});
