import { describe, expect, it } from 'vitest';
import { DEFAULT_AVOID, PERSON_FIELDS, normalizeTransformAnalysis } from './normalize';
import { transformPageTitle } from './pageTitle';
import { factsText, listText, withReplicaConstraint } from './textRules';

describe('transformPageTitle', () => {
  const twoPages = { pages: [{ i: 1, type: '首屏海报', goal: '新品上市' }, { i: 2, type: '卖点页', selling_point: '静音滑轨' }] };
  it.each([
    ['missing page of a short record', twoPages, 2, '第3页 Page 3'],
    ['type and theme', twoPages, 0, '第1页 首屏海报｜新品上市'],
    ['selling point stands in for the theme', twoPages, 1, '第2页 卖点页｜静音滑轨'],
    ['no record at all', null, 0, '第1页 Page 1'],
    ['page without a type', { pages: [{ i: 1, goal: '' }] }, 0, '第1页 Page 1'],
    [
      'per-page lists only',
      { page_mapping: [{}, { reference_page_type: '场景页', new_page_theme: '卧室氛围' }], page_structure: [{ page_type: '首屏', page_goal: '引流' }] },
      1,
      '第2页 场景页｜卧室氛围',
    ],
    [
      'structure goal wins over mapping theme when built from lists',
      { page_mapping: [{ new_page_theme: '映射主题' }], page_structure: [{ page_type: '首屏', page_goal: '结构目标' }] },
      0,
      '第1页 首屏｜结构目标',
    ],
    [
      'short pages list falls back to the mapping',
      { pages: [{ i: 1, type: '首屏' }], page_mapping: [{}, { reference_page_type: '细节页', new_page_theme: '做工' }] },
      1,
      '第2页 细节页｜做工',
    ],
  ])('%s', (_label, record, index, title) => {
    expect(transformPageTitle(record as Record<string, unknown> | null, index)).toBe(title);
  });
});

describe('normalizeTransformAnalysis', () => {
  it('reads the alternative shape and pads pages to the minimum', () => {
    const record = {
      product_analysis: { cat: '边几', name: '胡桃木边几', materials: ['胡桃木'], craftsmanship: '榫卯' },
      visual_dna: { design_style: '北欧', main_color: '胡桃棕', accent_color: '米白', lighting_style: '侧光', contrast_level: '中', texture_style: '木纹' },
      layout_dna: { composition_style: '左图右文', hierarchy_style: '标题-卖点' },
      page_structure: [{ page_type: '首屏', page_goal: '新品上市', marketing_goal: '拉新' }],
    };
    const view = normalizeTransformAnalysis(record, 3)!;
    expect(view.product).toMatchObject({ category: '边几', name_hint: '胡桃木边几', material: '胡桃木、榫卯', facts: {} });
    expect(view.style).toEqual({ design: '北欧', color: '胡桃棕、米白', lighting: '侧光、中', background: '木纹', density: '标题-卖点' });
    expect(view.pages).toHaveLength(3);
    expect(view.pages[0]).toMatchObject({ i: 1, type: '首屏', goal: '新品上市', layout: '左图右文', marketing: '拉新' });
    expect(view.pages[2]).toMatchObject({ i: 3, type: 'Custom', goal: '', layout: '左图右文' });
    expect(view.avoid).toBe(DEFAULT_AVOID);
  });

  it('gives every person the twelve fields and leaves the record untouched', () => {
    const record = { pages: [{ i: 1, people: { role: '前景主角', body_orientation: '面向相机', extra: 'x' } }, { i: 2, people: 'none' }] };
    const snapshot = JSON.parse(JSON.stringify(record));
    const view = normalizeTransformAnalysis(record)!;
    const [person] = view.pages[0].people as Record<string, string>[];
    expect(Object.keys(person)).toEqual([...PERSON_FIELDS]);
    expect(person).toMatchObject({ role: '前景主角', body_orientation: '面向相机', gender: '' });
    expect(view.pages[1].people).toEqual([]);
    expect(record).toEqual(snapshot);
    expect(normalizeTransformAnalysis(null)).toBeUndefined();
  });

  it('writes the colour system as compact JSON', () => {
    const view = normalizeTransformAnalysis({ style: { color_system: { main: '白', accent: '金' } }, pages: [] })!;
    expect(view.style.color).toBe('{"main":"白","accent":"金"}');
  });
});

describe('text rules', () => {
  it('labels facts by key, lower-cased key, or spaced key', () => {
    expect(factsText({ Color: '胡桃棕', size: ['45cm', '50cm'], leg_height: '12cm', brand: ' ' })).toBe(
      '颜色=胡桃棕；尺寸=45cm/50cm；leg height=12cm',
    );
  });

  it('writes list items by slot, by name, or by entries', () => {
    expect(listText(['静音', { slot: '标题', value: '新品' }, { name: '容量', text: '20L' }, { drawer: 2 }, ''])).toBe(
      '静音、标题：新品、容量：20L、抽屉=2',
    );
  });

  it('adds the replica constraint only in replica mode and only to a design text', () => {
    expect(withReplicaConstraint(' 北欧极简 ', 'replica')).toBe(
      '北欧极简。【复刻约束】严格遵循参考详情页的设计版式，不要增加或减少设计版式元素（如分区/装饰/留白节奏等）',
    );
    expect(withReplicaConstraint('北欧极简', 'replace')).toBe('北欧极简');
    expect(withReplicaConstraint('  ', 'replica')).toBe('');
  });
});
