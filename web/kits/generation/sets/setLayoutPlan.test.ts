import { describe, expect, it } from 'vitest';
import { LAYOUT_POLICIES } from '../../../presets/setLayoutPlan';
import { buildCastPlanPrompt, buildLayoutPlanPrompt, buildModelDnaPrompt, fnv1a32, planLayouts, readSupplement, relativePathUnder, resolveCastPlan, resolveModelDna, summarizeCastPlan } from './setLayoutPlan';

describe('fnv1a32', () => {
  it.each([
    ['', 2166136261],
    ['a', 3826002220],
    ['abc', 440920331],
    ['中', 677484088],
    ['主图海报', 1002164844],
  ])('hashes %j over UTF-16 code units', (s, h) => {
    expect(fnv1a32(s)).toBe(h);
  });
});

describe('supplement reading', () => {
  it.each([
    ['不要欧美白人', undefined, ['european_white']],
    ['东南亚模特', 'southeast_asian', []],
    ['no south_asian', undefined, ['south_asian']],
    ['avoid south-asian, prefer japanese', 'east_asian', ['south_asian']],
    ['不要亚洲人', undefined, ['east_asian']],
    ['无偏好', 'no_preference', []],
    ['no preference', 'no_preference', []],
    ['排除黑人，不要白人，模特种族=东亚', 'east_asian', ['black_african_diaspora', 'european_white']],
  ])('%j gives region %j and exclusions %j', (s, region, excluded) => {
    const r = readSupplement(s);
    expect(r.region).toBe(region);
    expect(r.excludedRegions).toEqual(excluded);
  });

  it('reads the person fields after their labels', () => {
    const r = readSupplement('性别=女性，年龄=25岁，发型=长发及腰，穿搭：米色针织衫, 阔腿裤。气质：温柔');
    expect(r).toMatchObject({ gender: '女性', age: '25岁', hair: '长发及腰', wardrobe: '米色针织衫, 阔腿裤', temperament: '温柔' });
    expect(readSupplement('一位30岁的男生').age).toBe('30岁');
    expect(readSupplement('一位30岁的男生').gender).toBe('男生');
  });
});

describe('resolveModelDna', () => {
  const base = { pageId: 'use_case', productCategory: '香薰' };

  it('takes the language region before the market region', () => {
    const dna = resolveModelDna({ ...base, outputLanguage: 'zh-CN', targetRegion: 'north-america' });
    expect(dna.ethnicityRegion).toEqual({ value: 'east_asian', source: 'language_default' });
    expect(resolveModelDna({ ...base, outputLanguage: 'xx', targetRegion: 'north-america' }).ethnicityRegion.value).toBe(
      'european_white',
    );
  });

  it('lets the user, then the reference person, win over the default', () => {
    const ref = { ethnicityOrRegion: '日本', hairstyle: '短发', gender: '男' };
    const dna = resolveModelDna({ ...base, outputLanguage: 'en-US', userSupplement: '性别=女', referencePerson: ref });
    expect(dna.ethnicityRegion).toEqual({ value: 'east_asian', source: 'reference' });
    expect(dna.genderPresentation).toEqual({ value: '女', source: 'user' });
    expect(dna.hairIdentity).toEqual({ value: '短发', source: 'reference' });
  });

  it('falls back when the default region is excluded', () => {
    const dna = resolveModelDna({ ...base, outputLanguage: 'en-US', userSupplement: '不要白人，性别=女' });
    expect(dna.ethnicityRegion.value).toBe('no_preference');
    expect(dna.excludedRegions).toEqual(['european_white']);
  });

  it('casts sports products in about three of ten draws, fixed per seed', () => {
    const sport = { pageId: 'use_case', productCategory: '瑜伽垫', outputLanguage: 'en-US' };
    const draws = [0.1, 0.29, 0.3, 0.9].map((r) => resolveModelDna({ ...sport, random: () => r }).ethnicityRegion.value);
    expect(draws).toEqual(['black_african_diaspora', 'black_african_diaspora', 'european_white', 'european_white']);
    const seeded = Array.from({ length: 200 }, (_, i) => resolveModelDna({ ...sport, castSeed: 'insp-' + i }));
    const share = seeded.filter((d) => d.ethnicityRegion.value === 'black_african_diaspora').length / 200;
    expect(share).toBeGreaterThan(0.18);
    expect(share).toBeLessThan(0.42);
    for (const seed of ['insp-1', 'insp-2', 'insp-3']) {
      const once = resolveModelDna({ ...sport, castSeed: seed, random: () => 0 }).ethnicityRegion.value;
      expect(resolveModelDna({ ...sport, castSeed: seed, random: () => 0.99 }).ethnicityRegion.value).toBe(once);
    }
    // an exclusion beats the draw
    expect(resolveModelDna({ ...sport, random: () => 0, userSupplement: '不要黑人' }).ethnicityRegion.value).toBe(
      'european_white',
    );
  });

  it('has no primary model off person pages or without any person hint', () => {
    expect(resolveModelDna({ pageId: 'params', outputLanguage: 'zh-CN' }).hasPrimaryModel).toBe(false);
    expect(resolveModelDna({ pageId: 'use_case', outputLanguage: 'xx' }).hasPrimaryModel).toBe(false);
    expect(resolveModelDna({ pageId: 'use_case', outputLanguage: 'xx', userSupplement: '两人' }).hasPrimaryModel).toBe(true);
  });
});

describe('cast plan and prompt blocks', () => {
  const people = [
    { gender: '女', age: '25岁', outfit: '白衬衫', relationshipToProduct: '手持商品' },
    { gender: '男', age: '28岁', outfit: '牛仔外套', action: '递咖啡' },
    { gender: '女', age: '30岁' },
  ];

  it('builds a group from three reference people', () => {
    const plan = resolveCastPlan({ pageId: 'use_case', outputLanguage: 'zh-CN', referencePeople: people, userSupplement: '朋友分享' });
    expect(plan).toMatchObject({ enabled: true, count: 'group', composition: 'crowd', identityConsistency: 'natural_group' });
    expect(plan.supporting.map((r) => r.role)).toEqual(['陪伴者/共同使用者', '场景配角']);
    expect(plan.interaction).toBe('多人共同分享或共同使用商品');
    expect(plan.emotionalOutcome).toBe('朋友分享');
    const prompt = buildCastPlanPrompt(plan, 'use_case');
    expect(prompt).toContain('人数：小群像/人群；构图：crowd');
    expect(prompt).toContain('2号配角：陪伴者/共同使用者，与主模特共同参与当前情境，男，28岁，牛仔外套，递咖啡');
    expect(prompt).toContain('人物/群像是主叙事，必须只有一个共同互动和一个情绪结果。');
    expect(summarizeCastPlan(plan)).toBe(
      '人数：小群像/人群（人群） · 多人共同分享或共同使用商品 · 朋友分享 · 配角 2 位：陪伴者/共同使用者/男/28岁/牛仔外套；场景配角/女/30岁/',
    );
    // brand_kv is no cast page
    expect(buildCastPlanPrompt(plan, 'brand_kv')).toMatch(/^【人物\/群像策略】本页不强制新增人物/);
  });

  it('writes the DNA block with sources, exclusions and the page line', () => {
    const dna = resolveModelDna({ pageId: 'use_case', outputLanguage: 'zh-CN', userSupplement: '不要欧美白人，性别=女性' });
    const block = buildModelDnaPrompt(dna, 'use_case');
    expect(block.split('\n')).toEqual([
      '【主模特 DNA - 必须遵守】',
      '人种/区域：east_asian（language_default）',
      '性别呈现：女性（user）',
      '禁止人种：欧美白人（这些形象在所有图中均不得出现）',
      '来源优先级：用户显式要求 > 参考图补全 > 语言/市场低优先级候选。',
      '本套图锁定同一主模特身份。',
      '不可随页面改变：已确定的人种/区域、性别呈现、年龄段、脸部与肤色印象、发型、体态、核心气质。',
      '允许随页面变化：姿势、动作、表情、拍摄角度、场景、道具和商品互动关系。',
      '本页按真实消费者呈现，不得随机更换主模特身份 DNA。',
    ]);
    expect(buildModelDnaPrompt(dna, 'hero_scene').endsWith('\n')).toBe(true);
    expect(buildModelDnaPrompt(dna, 'params')).toMatch(/^【人物规则】/);
  });
});

describe('planLayouts', () => {
  const positions = ['overview', 'design', 'material_craft', 'detail', 'value'];

  it('is repeatable, and a new attempt can draw again', () => {
    expect(planLayouts(positions, 'p', 'g1')).toEqual(planLayouts(positions, 'p', 'g1'));
    const attempts = new Set(
      [0, 1, 2, 3, 4, 5].map((a) => JSON.stringify(Object.values(planLayouts(positions, 'p', 'g1', a)).map((p) => p.id))),
    );
    expect(attempts.size).toBeGreaterThan(1);
  });

  it('keeps neighbours of one policy on different families while one remains', () => {
    for (let g = 0; g < 40; g++) {
      const plans = planLayouts(['brand_kv', 'hot_ctr'], 'classic', 'g' + g);
      expect(plans.brand_kv.family).not.toBe(plans.hot_ctr.family);
      expect(plans.hot_ctr.avoidFamilies).toEqual([plans.brand_kv.family]);
      expect(plans.hot_ctr.insetCount).toBeLessThanOrEqual(LAYOUT_POLICIES.hot_ctr.maxInsetCount);
    }
  });

  it('shrinks a full product where the position forbids it, keeping the catalogued signature', () => {
    for (let g = 0; g < 40; g++) {
      const p = planLayouts(['comparison'], 'classic', 'g' + g).comparison;
      expect(['full', 'large']).not.toContain(p.productScale);
      expect(p.signature.split('|')[0]).toBe(p.family);
    }
  });

  it('leaves unknown positions unmanaged with an empty block', () => {
    const plans = planLayouts(['hero_scene', 'brand_kv'], 'classic', 'g');
    expect(plans.hero_scene).toMatchObject({ managed: false, id: 'unmanaged', signature: 'unmanaged', avoidFamilies: [] });
    expect(buildLayoutPlanPrompt(plans.hero_scene, null)).toBe('');
    expect(plans.brand_kv.avoidFamilies).toEqual([]);
    const block = buildLayoutPlanPrompt(plans.brand_kv, null);
    expect(block.split('\n')[0]).toBe('【本套图布局执行方案】');
    expect(block).toContain('套图避让：不要复用不要与相邻说明页重复布局族；');
    const withPrev = buildLayoutPlanPrompt({ ...plans.brand_kv, avoidFamilies: ['exploded'] }, plans.brand_kv);
    expect(withPrev).toContain(`套图避让：不要复用exploded、${plans.brand_kv.family}布局族；`);
  });
});

describe('relativePathUnder', () => {
  it.each([
    ['D:\\shop\\gallery\\a.png', 'D:/shop/', 'gallery/a.png'],
    ['/s//shop/a.png', '/s/shop', 'a.png'],
    ['/s/shop', '/s/shop/', ''],
    ['/s/shopping/a.png', '/s/shop', ''],
    ['', '/s', ''],
  ])('%j under %j is %j', (p, f, r) => {
    expect(relativePathUnder(p, f)).toBe(r);
  });
});
