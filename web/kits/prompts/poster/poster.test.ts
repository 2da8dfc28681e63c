import { describe, expect, it } from 'vitest';
import { normalizeDirectionBrief, normalizeProductFacts, normalizeStyleDNA } from '../../../services/analysis/structuredAnalysis';
import { STRUCTURE_PRESETS } from '../../../presets/poster/index';
import { buildDirectionInfo, buildScaleControlPromptFragment, resolveScaleRefs } from './directionInfo';
import { countFilledFields, formatAnalysisText, formatDirectionBrief, parseAnalysisText, parseDirectionBrief, parseStyleDnaText, stripStructuredBlock } from './analysisText';
import { buildPosterAnalysisPrompt } from './analysisPrompt';
import { buildPosterPrompt, type PosterPromptInput } from './posterPrompt';
import { getScaleReference, getScaleStrictness } from '../../../presets/scaleReferences';

const classic = STRUCTURE_PRESETS.classic;
const control = STRUCTURE_PRESETS.control;

const facts = normalizeProductFacts({
  productName: '北欧实木餐椅',
  category: '家具/餐椅',
  targetAudience: '新婚家庭',
  sellingPoints: ['一体弯曲椅背', '白橡木实木'],
  materials: ['白橡木'],
  craftDetails: ['榫卯拼接'],
  detailFeatures: ['圆角椅腿'],
  scenes: ['餐厅晚餐', '书房阅读'],
  specs: [{ name: '长度', value: '120', unit: 'cm' }],
});
const brief = normalizeDirectionBrief(
  {
    consumerIntent: '看清做工',
    productFactsToUse: ['榫卯拼接', '圆角'],
    visualFocus: '榫卯接缝（无完整人脸）',
    textStrategy: '标题使用「匠心榫卯」，，短句',
    avoid: ['不出现人物', '不做参数表'],
  },
  'brand_kv',
);

describe('buildPosterAnalysisPrompt', () => {
  it('declares the image order and covers every direction key', () => {
    const text = buildPosterAnalysisPrompt(4, 2, '', classic, 'reference');
    const lines = text.split('\n');
    expect(lines[1]).toBe('图片顺序：1-4=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。');
    expect(lines[2]).toMatch(/^5-6=风格\/人物\/场景图/);
    expect(lines[3]).toMatch(/^风格图模式：用户选择“只参考风格”/);
    const keys = lines.find((l) => l.startsWith('方向 key 必须全覆盖：'))!.slice('方向 key 必须全覆盖：'.length);
    expect(keys.split(',')).toEqual(['hero_scene', 'selling_detail', 'use_case', 'brand_kv', 'comparison', 'function', 'combo', 'hot_ctr']);
    expect(text).toContain('function(function_demo)：');
    expect(text).not.toContain('补充：');
    expect(text).not.toContain('【通用海报户外大画幅传播规则');
  });

  it.each([
    ['一'.repeat(300), '补充：' + '一'.repeat(250)],
    ['  木纹要清楚  ', '补充：木纹要清楚'],
  ])('cuts the supplement', (supplement, last) => {
    expect(buildPosterAnalysisPrompt(1, 0, supplement, control, 'reuse').split('\n').pop()).toBe(last);
  });

  it('drops a supplement that is an analysis text, and the control preset brings its outdoor rules', () => {
    const text = buildPosterAnalysisPrompt(1, 0, 'x【方向消费信息】y', control, 'reuse');
    expect(text).not.toContain('补充：');
    expect(text).toContain('无风格/人物/场景图。');
    expect(text).toContain('【通用海报户外大画幅传播规则 - 高优先级】');
    expect(text).toContain('poster_params(poster_specs)：');
  });
});

describe('product block of a direction', () => {
  const base: PosterPromptInput = {
    baseText: 'BASE-TEXT',
    style: null,
    direction: 'brand_kv',
    fontStrategy: 'modern-business',
    outputLanguage: 'zh-CN',
    platform: '淘宝',
    facts: null,
    briefs: null,
    productImageCount: 1,
    reusedStyleImageCount: 0,
    preset: classic,
    styleMode: 'reference',
    styleImageCount: 0,
  };
  const productBlock = (p: string) => p.slice(p.indexOf('【产品信息】\n') + 7, p.indexOf('\n\n【语言】'));

  it('is the brief, else the facts, else the base text', () => {
    expect(productBlock(buildPosterPrompt({ ...base, facts, briefs: { brand_kv: brief } }))).toBe(
      buildDirectionInfo(brief, facts, 'brand_kv'),
    );
    expect(productBlock(buildPosterPrompt({ ...base, facts }))).toBe(
      '【产品名称】北欧实木餐椅\n【工艺细节】榫卯拼接\n【细节特征】圆角椅腿',
    );
    expect(productBlock(buildPosterPrompt(base))).toBe('BASE-TEXT');
  });

  it('picks the scene of the direction and gives an unknown direction the whole product text', () => {
    const useCase = productBlock(buildPosterPrompt({ ...base, direction: 'use_case', facts }));
    expect(useCase).toContain('【使用场景】书房阅读');
    const unknown = productBlock(buildPosterPrompt({ ...base, direction: 'mystery', facts }));
    expect(unknown.startsWith('【商品基础信息】\n产品名称：北欧实木餐椅')).toBe(true);
  });

  it('keeps faces on person directions and cleans the copy strategy everywhere', () => {
    const kv = buildDirectionInfo(brief, facts, 'brand_kv');
    expect(kv).toContain('【视觉焦点】榫卯接缝（无完整人脸）');
    expect(kv).toContain('【文案策略】，短句');
    expect(kv).toContain('【避免】不出现人物；不做参数表');
    const person = buildDirectionInfo(brief, facts, 'use_case');
    expect(person).toContain('【视觉焦点】榫卯接缝\n');
    expect(person).toContain('【避免】不做参数表');
  });

  it('adds the people rule to person directions and the outdoor rules to control', () => {
    expect(buildPosterPrompt({ ...base, direction: 'use_case' })).toContain('【人物要求 - 必须执行】');
    expect(buildPosterPrompt(base)).not.toContain('【人物要求 - 必须执行】');
    const poster = buildPosterPrompt({ ...base, preset: control, direction: 'poster_brand' });
    expect(poster).toContain('【户外大画幅广告执行标准 - 高优先级】');
    expect(poster).toContain('【当前页面】品牌KV');
    expect(poster).toContain('- 户外字体执行：');
  });

  it('writes the StyleDNA block only for reference mode with style images', () => {
    const style = normalizeStyleDNA({ scene: '午后餐厅', people: [{ gender: '女', age: '28岁', outfit: '白衬衫' }] });
    const ref = buildPosterPrompt({ ...base, style, styleImageCount: 1 });
    expect(ref).toMatch(/^【参考图场景还原/);
    expect(ref).toContain('【风格参考（StyleDNA）】\n场景：午后餐厅');
    expect(ref).toContain('模特特征：女 28岁 白衬衫');
    expect(ref).toContain('【人物一致性要求 — 参考模式】');
    const reuse = buildPosterPrompt({ ...base, style, styleImageCount: 1, styleMode: 'reuse', reusedStyleImageCount: 1, productImageCount: 3 });
    expect(reuse).not.toContain('【风格参考（StyleDNA）】');
    expect(reuse).toContain('- 第4张及之后是风格复用图');
    expect(reuse).toContain('【风格延展要求】');
    expect(buildPosterPrompt(base)).toContain('- 未从风格参考图识别到人物时，不要为了套图一致性强行添加人物。');
  });
});

describe('scale references', () => {
  it('defaults hard goods to three anchors and keeps a chosen list', () => {
    expect(resolveScaleRefs([], '实木家具')).toEqual(['furniture', 'architectural', 'everyday_objects']);
    expect(resolveScaleRefs(['human_hand'], '实木家具')).toEqual(['human_hand']);
    expect(resolveScaleRefs([], '口红')).toEqual([]);
    const strict = buildScaleControlPromptFragment(resolveScaleRefs([], '家具'), 'strict');
    expect(strict.split('\n')).toEqual([
      getScaleStrictness('strict')!.promptFragment,
      getScaleReference('furniture')!.promptFragment,
      getScaleReference('architectural')!.promptFragment,
      getScaleReference('everyday_objects')!.promptFragment,
    ]);
    expect(buildScaleControlPromptFragment(resolveScaleRefs([], '口红'), 'artistic')).toBe(getScaleStrictness('artistic')!.promptFragment);
  });
});

describe('editable analysis text', () => {
  it('reads back what it wrote', () => {
    const style = normalizeStyleDNA({ scene: '午后餐厅', lighting: '侧光' });
    const briefs = { hero_scene: normalizeDirectionBrief({ consumerIntent: '一眼认出', avoid: ['促销'] }, 'hero_scene'), brand_kv: brief };
    const text = formatAnalysisText(facts, style, briefs, classic.items);
    expect(text).toContain('【规格参数】\n长度 = 120 cm');
    expect(text).toContain('【brand_kv(brand_kv)】\n消费目标：看清做工');
    const back = parseAnalysisText(text, null, null, classic.items)!;
    expect(back.product.productName).toBe('北欧实木餐椅');
    expect(back.product.sellingPoints).toEqual(['一体弯曲椅背', '白橡木实木']);
    expect(back.product.specs).toEqual([{ name: '长度', value: '120', unit: 'cm' }]);
    expect(back.style?.lighting).toBe('侧光');
    expect(Object.keys(back.directions!)).toEqual(['hero_scene', 'brand_kv']);
    expect(back.directions!.brand_kv.productFactsToUse).toEqual(['榫卯拼接', '圆角']);
    expect(back.directions!.brand_kv.visualFocus).toBe('榫卯接缝（无完整人脸）');
    expect(back.directions!.hero_scene.avoid).toEqual(['促销']);
  });

  it('accepts full-width brackets and bare keys in headers, and ignores plain text', () => {
    const text = '【方向消费信息】\n【function（function_demo）】\n视觉焦点：出水瞬间\n【combo】\n视觉焦点：平铺';
    const parsed = parseAnalysisText(text, facts, null, classic.items)!;
    expect(parsed.directions!.function.visualFocus).toBe('出水瞬间');
    expect(parsed.directions!.function.goal).toBe('function_demo');
    expect(parsed.directions!.combo.visualFocus).toBe('平铺');
    expect(parsed.product.productName).toBe('北欧实木餐椅');
    expect(parseAnalysisText('只是一段补充', facts, null, classic.items)).toBeNull();
  });

  it('edits one brief through its fifteen lines', () => {
    const text = formatDirectionBrief(brief);
    expect(text.split('\n')).toHaveLength(15);
    const edited = parseDirectionBrief(text.replace('消费目标：看清做工', '消费目标：摸得到的工艺'), brief);
    expect(edited.consumerIntent).toBe('摸得到的工艺');
    expect(edited.avoid).toEqual(brief.avoid);
    expect(countFilledFields(brief)).toBe(5);
    expect(countFilledFields(parseDirectionBrief('视觉焦点：x', brief))).toBe(1);
  });
});

describe('stripStructuredBlock and parseStyleDnaText', () => {
  it.each([
    ['前言\n【STRUCTURED_DATA】{"a":{"b":"}"}}\n后记', '前言\n\n后记'],
    ['前言 STRUCTURED_DATA {"a":1', '前言'],
    ['  没有标记  ', '没有标记'],
  ])('strips %j', (input, out) => {
    expect(stripStructuredBlock(input)).toBe(out);
  });

  it('reads labelled lines after the StyleDNA marker', () => {
    expect(parseStyleDnaText('无标记：x')).toBeNull();
    const s = parseStyleDnaText('场景：忽略\n【StyleDNA】\n场景氛围：海边\n空间场景：开阔\n光线：逆光\n模特：女，25岁，清爽 运动')!;
    expect(s.scene).toBe('海边');
    expect(s.space).toBe('开阔');
    expect(s.lighting).toBe('逆光');
    expect(s.people).toEqual([{ gender: '女', age: '25岁', style: '清爽 运动' }]);
  });
});
