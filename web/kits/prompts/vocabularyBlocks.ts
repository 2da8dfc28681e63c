// Prompt paragraphs written from the shared vocabulary: the platform block, the font strategy
// blocks and the font paragraph of a font configuration.
import type { FontConfig } from '../../presets/fontConfig';
import { lookupPlatform, FONT_STRATEGIES, getFontStrategy, own, FONT_STYLE_TEXT, FONT_LAYOUT_TEXT, FONT_HIERARCHY_TEXT, FONT_DENSITY_TEXT, FONT_INTEGRATION_TEXT, FONT_BRAND_LEVEL_TEXT, FONT_READABILITY_TEXT, FONT_PROMOTION_TEXT, FONT_MOOD_TEXT, type PlatformRules } from '../../presets/promptVocabulary';

/**
 * The platform block. `limitSentence` and `prioritySentence` are the page's own two sentences
 * (what the platform may not change, and that the page direction comes first).
 */
export function buildPlatformBlock(platform: string, limitSentence: string, prioritySentence: string): string {
  const row = lookupPlatform(platform);
  const rules: Partial<PlatformRules> = row?.rules ?? {};
  const pick = (...values: (string | undefined)[]) => values.find((v) => typeof v === 'string' && v.trim() !== '');
  return [
    '【电商平台视觉语法】',
    '当前平台：' + platform,
    limitSentence,
    prioritySentence,
    '- 平台气质：' + (pick(rules.tone, row?.mood) ?? '通用电商'),
    '- 版式节奏：' + (pick(rules.layout) ?? '产品主体突出，信息层级清晰'),
    '- 色彩倾向：' + (pick(rules.color) ?? '依据商品与平台风格协调配色'),
    '- 文案语气：' + (pick(rules.copy, row?.copy_style) ?? '通用电商短文案'),
    '- 信息密度：' + (pick(rules.density) ?? '中等信息密度'),
    '- 可用元素：' + (pick(rules.allowedElements) ?? '卖点标签、信息卡片、轻量图标'),
    '- 禁止元素：' + (pick(rules.forbiddenElements) ?? '虚构价格、销量、认证、平台Logo、未确认承诺'),
  ].join('\n');
}

/** "【字体方案】" block; `sizeLine` is the page's own closing size line. */
export function buildFontStrategyBlock(key: string, sizeLine: string): string {
  const s = getFontStrategy(key);
  return [
    '【字体方案】',
    '- 标题字体：' + (s?.title ?? '默认'),
    '- 副标题字体：' + (s?.subtitle ?? '默认'),
    '- 正文字体：' + (s?.body ?? '默认'),
    '- 整体氛围：' + (s?.mood ?? '专业'),
    sizeLine,
  ].join('\n');
}

/** One font system for a whole set; the set pages put it under "【套图统一字体规范】". */
export function buildSetFontConsistencyPrompt(key: string): string {
  const s = getFontStrategy(key) ?? FONT_STRATEGIES['modern-business'];
  return (
    '本套详情图统一使用同一字体体系：标题为' +
    s.title +
    '，副标题/卖点为' +
    s.subtitle +
    '，正文/参数为' +
    s.body +
    '；所有页面保持相同字重、字形气质、字距、行距、文字颜色逻辑和标签风格。统一文字层级：主标题最大，副标题次之，正文和参数最小；统一留白和文字安全区，文字不得遮挡商品。各页面只改变内容职责和构图，不改变整套字体体系；禁止其它字体风格混入本套图。'
  );
}

/** The typography paragraph; empty when font control is off. */
export function buildFontPrompt(config: Partial<FontConfig> | null | undefined): string {
  if (!config || !config.enabled) return '';
  const word = (v: unknown) => (typeof v === 'string' ? v : '');
  const style = word(config.fontStyle);
  const weight = word(config.fontWeight);
  const layout = word(config.fontLayout);
  const brand = word(config.fontBrandLevel);
  const lines: string[] = [];
  lines.push('画面字体采用' + style + '设计风格，' + weight + '字重，' + (own(FONT_STYLE_TEXT, style) ?? style) + '。');
  lines.push('排版采用' + (own(FONT_LAYOUT_TEXT, layout) ?? layout) + '。');
  const hierarchy = own(FONT_HIERARCHY_TEXT, word(config.fontHierarchy));
  if (hierarchy) lines.push('文字信息层级：' + hierarchy + '。');
  const density = own(FONT_DENSITY_TEXT, word(config.fontDensity));
  if (density) lines.push(density + '。');
  const integration = own(FONT_INTEGRATION_TEXT, word(config.fontIntegration));
  if (integration) lines.push('字体与产品关系：' + integration + '。');
  lines.push(
    '整体品质要求：' +
      (own(FONT_BRAND_LEVEL_TEXT, brand) ?? brand) +
      '，' +
      (own(FONT_READABILITY_TEXT, word(config.fontReadability)) ?? '') +
      (own(FONT_PROMOTION_TEXT, word(config.fontPromotionalLevel)) ?? '') +
      '。优秀字距控制，完美文字对齐，品牌级字体品质。',
  );
  const mood = own(FONT_MOOD_TEXT, word(config.fontMood));
  if (mood) lines.push('整体氛围：' + mood + '。');
  lines.push('字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。');
  return lines.join('\n');
}
