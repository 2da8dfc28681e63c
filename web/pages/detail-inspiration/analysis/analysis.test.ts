import { describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import { normalizeProductFacts, normalizeStyleDNA } from '../../../services/analysis/structuredAnalysis';
import {
  applyBriefEdit,
  briefFillCount,
  briefHasBareLabel,
  everyBriefEmpty,
  formatInspirationAnalysisText,
  formatInspirationBrief,
  parseInspirationAnalysisText,
  parseInspirationBrief,
} from './analysisText';
import { SALVAGE_KEYS, locateInspirationJson, parseInspirationAnalysis, type InspirationBrief } from './inspirationAnalysis';

const classic = DETAIL_STRUCTURE_PRESETS.classic.items;

const briefJson = (key: string) =>
  JSON.stringify({
    goal: `${key}目标`,
    consumerIntent: `${key}想确认保温是否够久`,
    productFactsToUse: ['316不锈钢内胆', '12小时保温'],
    visualFocus: `${key}杯身与热气`,
    styleApplication: '沿用参考图的晨光与木桌',
    compositionSuggestion: '三分构图，杯身偏右',
    textStrategy: '主标题不超过8字',
    avoid: ['夸大保温时长'],
  });

const product = {
  productName: '轻野保温杯',
  category: '水杯',
  targetAudience: '通勤白领',
  sellingPoints: '1、12小时保温；2、一键开盖',
  specs: [{ name: '容量', value: '500', unit: 'ml' }],
};
const styleDNA = { scene: '清晨窗边', lighting: '侧逆光', people: { gender: '女', age: '25岁' } };

function answer(directionsBody: string): string {
  return `分析如下。\n【STRUCTURED_DATA】\n{"product":${JSON.stringify(product)},"styleDNA":${JSON.stringify(styleDNA)},"directions":{${directionsBody}}}\n以上。`;
}
const entries = (keys: readonly string[]) => keys.map((k) => `"${k}":${briefJson(k)}`);

describe('reading the analysis answer', () => {
  it('reads a whole answer: facts, style with a single person wrapped, a brief for every screen', () => {
    const a = parseInspirationAnalysis(answer(entries(SALVAGE_KEYS).join(',')))!;
    expect(a.incomplete).toBeUndefined();
    expect(a.product.productName).toBe('轻野保温杯');
    expect(a.product.sellingPoints).toEqual(['12小时保温', '一键开盖']);
    expect(a.styleDNA?.people).toEqual([{ gender: '女', age: '25岁' }]);
    expect(Object.keys(a.directions!)).toEqual(classic.map((i) => i.key));
    expect(a.directions!.effect1.visualFocus).toBe('effect1杯身与热气');
  });

  it('drops a stray "{" opened before scene2 and keeps both briefs', () => {
    const [e1, e2, ...rest] = entries(['scene1', 'scene2', 'scene3']);
    const text = answer([e1, `{${e2}`, ...rest].join(','));
    expect(locateInspirationJson(text)).toBeDefined();
    const a = parseInspirationAnalysis(text)!;
    expect(a.incomplete).toBeUndefined();
    expect(a.directions!.scene1.goal).toBe('scene1目标');
    expect(a.directions!.scene2.goal).toBe('scene2目标');
    expect(a.directions!.scene2.productFactsToUse).toEqual(['316不锈钢内胆', '12小时保温']);
  });

  it('salvages an answer cut inside the fifth brief: four briefs, the rest listed missing', () => {
    const full = answer(entries(SALVAGE_KEYS).join(','));
    const fifth = full.indexOf('"scene3":');
    const cut = full.slice(0, fifth + 40);
    const a = parseInspirationAnalysis(cut)!;
    expect(a.incomplete).toBe(true);
    expect(Object.keys(a.directions!)).toEqual(['hero', 'overview', 'scene1', 'scene2']);
    expect(a.missingKeys).toEqual(SALVAGE_KEYS.slice(4));
    expect(a.missingKeys).toHaveLength(16);
    expect(a.product).toEqual(normalizeProductFacts({}));
    expect(a.styleDNA).toBeNull();
    expect(a.directions!.scene2.styleApplication).toBe('沿用参考图的晨光与木桌');
  });

  it('skips an entry that does not parse and stops at an unbalanced one', () => {
    const text = `【STRUCTURED_DATA】{"directions":{"hero":${briefJson('hero')},"overview":{"goal": 好},"scene1":${briefJson('scene1')},"scene2":{"goal":"半`;
    const a = parseInspirationAnalysis(text)!;
    expect(Object.keys(a.directions!)).toEqual(['hero', 'scene1']);
    expect(a.missingKeys).toContain('overview');
  });

  it.each([
    ['no marker and no object', '好的，我来分析：{"hero"'],
    ['no directions', `【STRUCTURED_DATA】{"product":{"productName":"杯`],
    ['nothing at all', '模型没有给出结构化数据'],
  ])('gives nothing for a cut answer with %s', (_, text) => {
    expect(parseInspirationAnalysis(text)).toBeNull();
  });

  it('closes an unmarked cut answer by the general repairs, as a regular reading', () => {
    const a = parseInspirationAnalysis(`{"directions":{"hero":${briefJson('hero')}`)!;
    expect(a.incomplete).toBeUndefined();
    expect(a.directions!.hero.goal).toBe('hero目标');
    expect(a.directions!.core.goal).toBe('core_selling_point');
  });

  it('reads an object of bare screen keys as briefs with empty facts', () => {
    const text = `【STRUCTURED_DATA】{"hero":{"facts":"想要一眼看懂","focus":"杯口特写","transfer":"暖光"},"core":{}}`;
    const a = parseInspirationAnalysis(text)!;
    expect(a.product).toEqual(normalizeProductFacts({}));
    expect(a.styleDNA).toBeNull();
    expect(a.directions!.hero).toMatchObject({
      goal: 'hero_keyvisual',
      consumerIntent: '想要一眼看懂',
      productFactsToUse: ['想要一眼看懂'],
      visualFocus: '杯口特写',
      styleApplication: '暖光',
    });
    expect(briefFillCount(a.directions!.scene1)).toBe(0);
  });
});

describe('the editable analysis text', () => {
  const facts = normalizeProductFacts({
    productName: '轻野保温杯',
    category: '水杯',
    targetAudience: '通勤白领',
    sellingPoints: ['12小时保温', '一键开盖'],
    specs: [
      { name: '容量', value: '500', unit: 'ml' },
      { name: '尺寸', value: '7 x 22', unit: 'cm' },
      { name: '产地', value: '浙江', unit: '' },
    ],
    afterSalePolicy: '7天无理由退换',
  });
  const style = normalizeStyleDNA({ scene: '清晨窗边', lighting: '侧逆光', people: [{ gender: '女', accessories: '银色耳钉' }] })!;
  const brief = (key: string): InspirationBrief => ({
    goal: '随便写的目标',
    consumerIntent: `${key}消费者想确认保温`,
    productFactsToUse: ['316内胆', '12小时保温'],
    visualFocus: '杯身',
    styleApplication: '晨光',
    compositionSuggestion: '居中',
    textStrategy: '短标题',
    avoid: ['夸大', '乱加配件'],
  });
  const briefs = { hero: brief('hero'), scene2: brief('scene2'), after_sale: brief('after_sale') };

  it('reads back its own text: name, points, specs, style and briefs with the analysis key as goal', () => {
    const text = formatInspirationAnalysisText(facts, style, briefs, classic);
    expect(text).toContain('【20方向消费信息】\n【hero(hero_keyvisual)】\n消费目标：hero消费者想确认保温');
    expect(text).toContain('模特特征：女 银色耳钉');
    const back = parseInspirationAnalysisText(text, normalizeProductFacts({}), null, classic)!;
    expect(back.product.productName).toBe('轻野保温杯');
    expect(back.product.category).toBe('水杯');
    expect(back.product.sellingPoints).toEqual(facts.sellingPoints);
    expect(back.product.afterSalePolicy).toBe('7天无理由退换');
    expect(back.product.specs.filter((s) => !s.value.includes(' '))).toEqual(
      facts.specs.filter((s) => !s.value.includes(' ')),
    );
    expect(back.styleDNA?.scene).toBe('清晨窗边');
    expect(Object.keys(back.directions!)).toEqual(['hero', 'scene2', 'after_sale']);
    for (const key of Object.keys(briefs)) {
      const item = classic.find((i) => i.key === key)!;
      expect(back.directions![key]).toEqual({ ...briefs[key as keyof typeof briefs], goal: item.analysisKey });
    }
  });

  it('keeps the given facts where the text leaves a section out, and refuses a text of neither title', () => {
    const back = parseInspirationAnalysisText('【商品基础信息】\n产品名称：新名字', facts, style, classic)!;
    expect(back.product.productName).toBe('新名字');
    expect(back.product.category).toBe('水杯');
    expect(back.product.sellingPoints).toEqual(facts.sellingPoints);
    expect(back.styleDNA).toEqual(style);
    expect(back.directions).toBeNull();
    expect(parseInspirationAnalysisText('随手写的提示词', facts, style, classic)).toBeNull();
  });

  it('finds a brief under its short header too', () => {
    const back = parseInspirationAnalysisText('【20方向消费信息】\n【core】\n视觉焦点：按键\n【specs_table】\n避免：虚标', null, null, classic)!;
    expect(back.directions!.core.visualFocus).toBe('按键');
    expect(back.directions!.params.avoid).toEqual(['虚标']);
  });
});

describe('editing one brief', () => {
  const old: InspirationBrief = {
    goal: 'core_selling_point',
    consumerIntent: '想知道为什么能保温',
    productFactsToUse: ['真空双层'],
    visualFocus: '剖面结构',
    styleApplication: '冷白光',
    compositionSuggestion: '左图右文',
    textStrategy: '数据化标题',
    avoid: ['温度虚标'],
  };

  it('keeps old values for empty or missing lines and the goal always', () => {
    const edited = formatInspirationBrief(old).replace('视觉焦点：剖面结构', '视觉焦点：').replace('文案策略：数据化标题', '文案策略：一句口号');
    const brief = parseInspirationBrief(edited, old);
    expect(brief).toEqual({ ...old, textStrategy: '一句口号' });
    expect(parseInspirationBrief('消费目标：只改这一行', old)).toEqual({ ...old, consumerIntent: '只改这一行' });
    expect(formatInspirationBrief(null)).toBe('');
  });

  it('catches a label that slid into another field', () => {
    const shifted = formatInspirationBrief(old).replace('视觉焦点：剖面结构', '视觉焦点：构图建议：');
    expect(briefHasBareLabel(parseInspirationBrief(shifted, old))).toBe(true);
    expect(applyBriefEdit(shifted, old)).toEqual({ ok: false, debug: '[detail-inspiration] 方向标签错位填充被拦截' });
    const retitled = formatInspirationBrief(old).replace('文案策略：数据化标题', '文案策略：温度看得见');
    expect(applyBriefEdit(retitled, old)).toEqual({ ok: true, brief: { ...old, textStrategy: '温度看得见' } });
  });

  it('refuses an edit cut down to fewer lines than the brief had filled', () => {
    const firstLine = formatInspirationBrief(old).split('\n')[0];
    expect(applyBriefEdit(firstLine, old)).toEqual({ ok: false, debug: '[detail-inspiration] 方向字段丢失被拦截' });
    const emptied = formatInspirationBrief(old).replace('构图建议：左图右文', '构图建议：');
    expect(applyBriefEdit(emptied, old)).toEqual({ ok: false, debug: '[detail-inspiration] 方向字段丢失被拦截' });
  });

  it.each([
    ['a label alone', '构图建议：', true],
    ['a Latin label', 'focus:', true],
    ['a value that ends in a colon after a long run', '这是一句很长很长很长很长的描述：', false],
    ['a label with its value', '构图建议：居中', false],
  ])('bare label check: %s', (_, value, bare) => {
    expect(briefHasBareLabel({ ...old, styleApplication: value })).toBe(bare);
  });

  it('counts thirteen texts and two lists, and finds a set whose every brief is empty', () => {
    expect(briefFillCount(old)).toBe(7);
    expect(briefFillCount({ ...old, lightingStrategy: '顶光' } as InspirationBrief)).toBe(8);
    const empty = { ...old, consumerIntent: '', productFactsToUse: [], visualFocus: '', styleApplication: '', compositionSuggestion: '', textStrategy: '', avoid: [] };
    expect(briefFillCount(empty)).toBe(0);
    expect(everyBriefEmpty({ hero: empty, core: empty })).toBe(true);
    expect(everyBriefEmpty({ hero: empty, core: old })).toBe(false);
  });
});
