import { describe, expect, it } from 'vitest';
import { FONT_STRATEGY_CATEGORY_RULES, getLanguageDisplayName, getLanguageTypographyRule, getMarketAesthetic, matchFontStrategyForCategory, OUTPUT_LANGUAGE_OPTIONS, TRANSFORM_FONT_STRATEGY_CATEGORY_RULES, TRANSFORM_LANGUAGE_DISPLAY_NAMES, PLATFORM_NAMES } from './promptVocabulary';
import { buildFontPrompt, buildFontStrategyBlock, buildPlatformBlock, buildSetFontConsistencyPrompt } from '../kits/prompts/vocabularyBlocks';
import { DEFAULT_FONT_CONFIG, FONT_CATEGORY_PRESETS, applyFontPreset } from './fontConfig';

describe('buildFontPrompt', () => {
  it('is empty while font control is off', () => {
    expect(buildFontPrompt(DEFAULT_FONT_CONFIG)).toBe('');
    expect(buildFontPrompt(undefined)).toBe('');
  });

  it('writes the full paragraph for a known configuration', () => {
    const config = applyFontPreset(DEFAULT_FONT_CONFIG, FONT_CATEGORY_PRESETS.find((p) => p.label === '家电数码')!);
    expect(buildFontPrompt(config).split('\n')).toEqual([
      '画面字体采用未来感设计风格，粗体字重，几何棱角，科技感，前卫设计。',
      '排版采用文字居中，产品位于视觉中心，聚焦感强。',
      '文字信息层级：主标题大号加粗视觉冲击力强占画面15%-30%，卖点清晰可读，参数小字整齐排列，三级信息层次分明。',
      '信息密度较高，文字承载更多营销信息。',
      '字体与产品关系：文字与产品布局自然融合，互不遮挡，共同构成完整画面。',
      '整体品质要求：国际一线品牌广告水准，极高可读性，促销氛围强烈，文字突出，具有强购买驱动力。优秀字距控制，完美文字对齐，品牌级字体品质。',
      '整体氛围：突出科技现代的专业感。',
      '字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。',
    ]);
  });

  it('keeps four lines when every option word is unknown', () => {
    const words = {
      enabled: true,
      fontStyle: '蒸汽波',
      fontWeight: '极细',
      fontHierarchy: '无',
      fontLayout: '环绕',
      fontDensity: '极高',
      fontMood: '神秘',
      fontBrandLevel: '独立设计师',
      fontReadability: '低',
      fontPromotionalLevel: '爆炸',
      fontIntegration: '悬浮',
    };
    expect(buildFontPrompt(words).split('\n')).toEqual([
      '画面字体采用蒸汽波设计风格，极细字重，蒸汽波。',
      '排版采用环绕。',
      '整体品质要求：独立设计师，。优秀字距控制，完美文字对齐，品牌级字体品质。',
      '字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。',
    ]);
  });
});

describe('font strategy category rules', () => {
  it.each([
    ['智能手表', FONT_STRATEGY_CATEGORY_RULES, 'tech-sans'],
    ['宠物玩具', FONT_STRATEGY_CATEGORY_RULES, 'baby-round'],
    ['实木沙发', FONT_STRATEGY_CATEGORY_RULES, 'furniture-serif'],
    ['3c配件', FONT_STRATEGY_CATEGORY_RULES, undefined], // case-sensitive: 3c is not 3C
    ['工业风台灯', FONT_STRATEGY_CATEGORY_RULES, 'auto-industrial'],
    ['洗碗机家电', FONT_STRATEGY_CATEGORY_RULES, undefined],
    ['洗碗机家电', TRANSFORM_FONT_STRATEGY_CATEGORY_RULES, 'tech-sans'],
    ['猫抓板', TRANSFORM_FONT_STRATEGY_CATEGORY_RULES, 'pet-cute'],
    ['', FONT_STRATEGY_CATEGORY_RULES, undefined],
  ])('%s gives %s', (category, rules, expected) => {
    expect(matchFontStrategyForCategory(category, rules)).toBe(expected);
  });
});

describe('platform block', () => {
  it('renders a known platform from its row', () => {
    const lines = buildPlatformBlock('京东', '限制句。', '优先句。').split('\n');
    expect(lines.slice(0, 4)).toEqual(['【电商平台视觉语法】', '当前平台：京东', '限制句。', '优先句。']);
    expect(lines[4]).toBe('- 平台气质：理性、专业、可信、效率感');
    expect(lines[10]).toBe('- 禁止元素：虚构认证、虚构质保、未确认价格、销量、红包、拼团、平台Logo');
  });

  it('falls back on every bullet for an unknown platform', () => {
    expect(buildPlatformBlock('速卖通', 'a', 'b').split('\n').slice(4)).toEqual([
      '- 平台气质：通用电商',
      '- 版式节奏：产品主体突出，信息层级清晰',
      '- 色彩倾向：依据商品与平台风格协调配色',
      '- 文案语气：通用电商短文案',
      '- 信息密度：中等信息密度',
      '- 可用元素：卖点标签、信息卡片、轻量图标',
      '- 禁止元素：虚构价格、销量、认证、平台Logo、未确认承诺',
    ]);
    // inherited object keys are not platforms
    expect(buildPlatformBlock('constructor', 'a', 'b')).toContain('- 平台气质：通用电商');
  });

  it('offers the eight platforms in order', () => {
    expect(PLATFORM_NAMES).toEqual(['通用', '淘宝', '天猫', '京东', '亚马逊', 'TikTok Shop', '小红书', '拼多多']);
  });
});

describe('languages', () => {
  it('prints an unlisted code as it is with the fallback texts', () => {
    expect(getLanguageDisplayName('ar-ME')).toBe('ar-ME');
    expect(getLanguageTypographyRule('ar-ME')).toBe('Standard typography for this language.');
    expect(getMarketAesthetic('ar-ME')).toBe(
      '根据目标语言/国家地区的主流电商审美调整色彩、留白、信息密度和版式节奏，并避开明显文化禁忌。',
    );
    expect(getLanguageDisplayName('toString')).toBe('toString');
  });

  it('keeps the three page lists', () => {
    expect(OUTPUT_LANGUAGE_OPTIONS.poster).toHaveLength(13);
    expect(OUTPUT_LANGUAGE_OPTIONS.transform.map((o) => o.value)).toEqual(
      OUTPUT_LANGUAGE_OPTIONS.poster.slice(0, 10).map((o) => o.value),
    );
    expect(OUTPUT_LANGUAGE_OPTIONS.mainImage.map((o) => o.value).slice(10)).toEqual([
      'ar-ME', 'ru-RU', 'en-SEA', 'id-ID', 'th-TH', 'vi-VN',
    ]);
    expect(Object.keys(TRANSFORM_LANGUAGE_DISPLAY_NAMES)).toHaveLength(10);
    expect(TRANSFORM_LANGUAGE_DISPLAY_NAMES['pt-BR']).toBe('Português (BR)');
  });
});

describe('font strategy texts', () => {
  it('uses defaults for an unknown strategy', () => {
    expect(buildFontStrategyBlock('nope', '- 字体大小：x')).toBe(
      '【字体方案】\n- 标题字体：默认\n- 副标题字体：默认\n- 正文字体：默认\n- 整体氛围：专业\n- 字体大小：x',
    );
    expect(buildSetFontConsistencyPrompt('nope')).toContain('标题为现代商业黑体，副标题/卖点为商务无衬线，正文/参数为易读商业字体；');
    expect(buildSetFontConsistencyPrompt('pet-cute')).toContain('标题为可爱圆体，副标题/卖点为萌系手写，正文/参数为亲和圆体；');
  });
});
