// Composition of the English drawing prompt, the negative prompt and the Chinese strategy
// card for one strategy direction of the main-image page.

import { normalizeList } from '../../../services/analysis/analysisParser';
import type { ImageAnalyzeResult } from '../../../services/analysis/imageAnalyzeResult';
import { buildFontPrompt } from '../../../kits/prompts/vocabularyBlocks';
import type { FontConfig } from '../../../presets/fontConfig';
import { getScaleReference, getScaleStrictness } from '../../../presets/scaleReferences';
import {
  buildAdvancedOptionsPrompt,
  buildTextFidelityBlock,
  buildTextFidelityInline,
  buildTextFidelityNegative,
  type AdvancedOptions,
} from '../../../kits/generation/advancedOptions';
import type { ProductState, PromptExtras, StrategySettings } from './types';
import {
  AB_STRATEGIES,
  BASE_NEGATIVE_PROMPT,
  BENEFIT_VISUAL_CUES,
  DIRECTOR_ORDER,
  MAIN_IMAGE_LANGUAGE_LINES,
  MAIN_IMAGE_TYPES,
  STRATEGY_CARD_DEFAULTS,
  TARGET_PLATFORMS,
  directorFragment,
  getAbStrategy,
  getBrandStyle,
  type BenefitMapping,
} from './vocabulary';

const t = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const nonEmpty = (list: unknown): string[] =>
  Array.isArray(list) ? list.map((v) => (typeof v === 'string' ? v.trim() : '')).filter((v) => v !== '') : [];

/** The product context values the strategy fragments are written from. */
export interface ProductContext {
  productLine: string;
  colours: string;
  keywords: string;
  styles: string;
  audience: string;
  price: string;
  material: string;
  surface: string;
  shape: string;
  topPoints: string;
}

function pagePoints(product: ProductState): string[] {
  const own = nonEmpty(product.sellingPoints);
  return own.length ? own : nonEmpty(product.analysis?.sellingPoints);
}

export function productContext(product: ProductState): ProductContext {
  const a: Partial<ImageAnalyzeResult> = product.analysis ?? {};
  const category = t(a.category);
  const material = t(a.material);
  const surface = t(a.surfaceTechnique);
  const shape = t(a.shapeLanguage);
  const colours = nonEmpty(a.colors).slice(0, 3);
  const keywords = nonEmpty(a.visualKeywords).slice(0, 3);
  const styles = nonEmpty(a.suitableStyles).slice(0, 2);
  const points = pagePoints(product).slice(0, 3);
  return {
    productLine: [
      category || 'premium product',
      material || 'premium material',
      surface || 'smooth finish',
      shape || 'refined shape',
    ].join(', '),
    colours: colours.length ? colours.join(', ') : 'neutral palette',
    keywords: keywords.length ? keywords.join(', ') : 'premium commercial',
    styles: styles.length ? styles.join(', ') : 'professional commercial',
    audience: t(a.targetAudience) || 'discerning customers',
    price: t(a.priceRange) || 'mid to high',
    material,
    surface,
    shape,
    topPoints: points.length ? points.join(', ') : 'its core benefits',
  };
}

const clauses = (...parts: (string | false | undefined)[]) => parts.filter((p): p is string => !!p).join(', ');

/** The generated English art-direction paragraph of each strategy. */
export const STRATEGY_FRAGMENTS: Record<string, (c: ProductContext) => string> = {
  premium: (c) =>
    clauses(
      'museum-grade premium art direction commercial product photography',
      `${c.productLine} presented like a sculpture in a contemporary gallery`,
      'restrained composition with generous negative space and one confident focal point',
      'soft museum spotlight with controlled long shadows and delicate gradient falloff',
      `refined low-saturation palette built around ${c.colours}`,
      c.material ? `the ${c.material} rendered with tactile, poetic precision` : 'material texture rendered with tactile, poetic precision',
      c.surface && `${c.surface} catching the light with quiet clarity`,
      `crafted for ${c.audience}`,
      `${c.price} price positioning expressed through restraint rather than decoration`,
      'calm luxurious silence, high-end brand campaign quality',
    ),
  ctr: (c) =>
    clauses(
      'high impact e-commerce hero image',
      `${c.productLine} filling the frame as a bold, instantly readable subject`,
      'strong foreground depth and a clear visual hook that stops the scroll',
      'slightly low camera angle giving the product heroic presence',
      'high-contrast hard edge lighting that carves out silhouette and volume',
      `punchy colour separation that makes ${c.colours} pop against a clean contrasting backdrop`,
      `visual keywords: ${c.keywords}`,
      'thumbnail-first composition legible at small size within one second',
      'crisp edges, zero clutter, maximum click-through appeal',
    ),
  selling_point: (c) =>
    clauses(
      'selling point focused commercial photography',
      `${c.productLine} as the anchor of an information-friendly layout`,
      `key benefits made visible at a glance: ${c.topPoints}`,
      c.surface ? `macro detail callouts revealing the ${c.surface} and functional details` : 'macro detail callouts revealing functional details',
      'clean zones reserved for callout cards, leader lines and short data labels',
      'bright even lighting that keeps every functional detail legible',
      `visual keywords: ${c.keywords}`,
      'infographic-ready clean background, precise and trustworthy commercial clarity',
    ),
  emotion: (c) =>
    clauses(
      'emotional lifestyle commercial photography',
      `${c.productLine} naturally in use within a believable everyday moment`,
      `${c.audience} enjoying it with genuine relaxed emotion while the product stays the clear visual center`,
      `${c.styles} mood`,
      'soft natural window light, shallow depth of field, gentle warm highlights',
      `true-to-life ${c.colours} harmonised with the scene`,
      'authentic storytelling that makes the viewer imagine owning it',
      'cinematic yet honest lifestyle advertising',
    ),
  minimal: (c) =>
    clauses(
      'ultra clean pure white background commercial photography',
      `${c.productLine} isolated and perfectly centered on a seamless white cyc`,
      'single large soft light source with a natural soft contact shadow',
      c.material ? `honest rendering of the ${c.material}` : 'honest material rendering',
      c.shape ? `crisp silhouette that celebrates the ${c.shape} form` : 'crisp clean silhouette',
      'symmetrical balance with generous negative space',
      'no props, no text, no distractions, catalog-grade sharpness and accurate colour',
    ),
  tech: (c) =>
    clauses(
      'futuristic technology commercial photography',
      `${c.productLine} floating in a precise geometric dark space`,
      'cool cyan and electric blue neon rim light tracing the edges',
      'volumetric light beams and subtle holographic grid lines',
      c.material ? `controlled metallic and glassy reflections across the ${c.material}` : 'controlled metallic and glassy reflections',
      `visual keywords: ${c.keywords}`,
      'accurate perspective and engineered order',
      'a sense of precision, intelligence and next-generation capability, high-end tech launch key visual',
    ),
  luxury: (c) =>
    clauses(
      'ultra-luxury high-end fashion advertising',
      `${c.productLine} in a ceremonial centered composition on deep velvet and polished dark stone`,
      'dramatic chiaroscuro with sculpted edge highlights and precious-metal gold reflections',
      c.material ? `the ${c.material} rendered with couture-level richness` : 'material rendered with couture-level richness',
      `deep layered background that lets ${c.colours} glow with rarity`,
      `aimed at ${c.audience}`,
      'exclusive limited-edition atmosphere, flagship luxury campaign quality',
    ),
  natural: (c) =>
    clauses(
      'natural organic lifestyle commercial photography',
      `${c.productLine} surrounded by light wood, linen, natural stone and fresh green plants`,
      'soft morning daylight with gentle realistic shadows and true colour temperature',
      `earthy botanical palette harmonising with ${c.colours}`,
      `${c.styles} feeling`,
      'calm, healthy and environmentally conscious mood',
      'the product sharp and clearly dominant within the organic set',
    ),
  warm: (c) =>
    clauses(
      'warm cozy home scene commercial photography',
      `${c.productLine} placed in a lived-in home interior with soft textiles and warm wood`,
      'warm diffused lamp light and comfortable soft shadows',
      `accurate ${c.colours} preserved within a warm colour grade`,
      `a reassuring family atmosphere that ${c.audience} can picture at home`,
      'product integrated into the scene yet never blocked',
      'inviting and sincere lifestyle storytelling',
    ),
  dynamic: (c) =>
    clauses(
      'dynamic energetic commercial photography',
      `${c.productLine} captured mid-motion along a strong diagonal`,
      'high-speed frozen action with motion trails, particles and energy streaks',
      'sharp edge lighting that freezes every detail',
      `vivid accent colours amplifying ${c.colours}`,
      `visual keywords: ${c.keywords}`,
      'sense of speed, power and performance',
      'sports-campaign intensity while the product stays crisp and accurate',
    ),
  vintage: (c) =>
    clauses(
      'vintage retro style commercial photography',
      `${c.productLine} staged like a classic mid-century advertisement`,
      'warm film-like light with gentle grain, soft vignette and a subtle warm colour cast',
      'nostalgic props with aged paper and worn wooden textures',
      `retro grading that never contaminates the true ${c.colours} of the product`,
      'timeless storytelling and collectible charm',
    ),
  futuristic: (c) =>
    clauses(
      'cyberpunk futuristic vision commercial photography',
      `${c.productLine} on a neon-lit stage inside a rain-slick future city and glowing digital grid`,
      'holographic projections and floating interface fragments',
      'cold metallic highlights and volumetric haze',
      c.material ? `the ${c.material} reflecting magenta and cyan light` : 'surfaces reflecting magenta and cyan light',
      `${c.colours} glowing against the cyber palette`,
      `visual keywords: ${c.keywords}`,
      'next-generation sci-fi key visual',
    ),
  artistic: (c) =>
    clauses(
      'art-led editorial product campaign',
      `${c.productLine} as the subject of an exhibition-style narrative`,
      'sculptural composition with abstract artistic materials',
      'painterly or watercolour-textured backdrop under gallery spotlighting',
      c.material ? `the ${c.material} treated as a fine-art medium` : 'the material treated as a fine-art medium',
      `an artistic colour story unfolding around ${c.colours}`,
      'magazine cover quality, a memorable concept while the product stays real and recognisable',
    ),
  fresh: (c) =>
    clauses(
      'clean fresh aesthetic commercial photography',
      `${c.productLine} in a bright airy set with soft pastel tones and light natural elements`,
      'high-key soft light with minimal shadows and translucent clarity',
      `light palette harmonising with ${c.colours}`,
      c.material ? `the ${c.material} looking clean and weightless` : 'surfaces looking clean and weightless',
      'breathing room, refreshing, youthful and pure mood',
    ),
  elegant: (c) =>
    clauses(
      'elegant sophisticated style commercial photography',
      `${c.productLine} in a quiet composition of soft curves and balanced negative space`,
      'soft gradient light with delicate tonal transitions',
      `low-saturation palette refined around ${c.colours}`,
      'fine paper, satin and soft plaster textures',
      `graceful restraint that appeals to ${c.audience}`,
      'refined high-end editorial feel',
    ),
  powerful: (c) =>
    clauses(
      'powerful impactful commercial photography',
      `${c.productLine} shot from a low heroic camera position with massive volume and presence`,
      'hard edge light and strong chiaroscuro',
      'dark atmospheric backdrop with volumetric light',
      `visual keywords: ${c.keywords}`,
      `conveys strength, reliability and top performance to ${c.audience}`,
      'bold monumental advertising impact',
    ),
  brand_poster: (c) =>
    clauses(
      'premium brand identity poster design, preserve original product appearance completely unchanged',
      'rebuild only the layout order, negative space and brand hierarchy around the product',
      'restrained brand headline zone with a refined typographic hierarchy',
      `brand colours unified with ${c.colours}`,
      'a clear brand visual order and a memorable key visual',
      `speaks to ${c.audience} with ${c.price} price positioning`,
      'high-end brand campaign poster aesthetics',
    ),
  selling_poster: (c) =>
    clauses(
      'conversion-focused selling point poster design, preserve original product realism and authenticity',
      'add a clear selling-point hierarchy and visual guidance around the product',
      `highlight the core benefits: ${c.topPoints}`,
      'short headline, short benefit tags and a clear CTA area',
      'high-legibility information colours',
      `persuasive for ${c.audience} at ${c.price} price positioning`,
      'conversion-oriented e-commerce poster layout',
    ),
};

export function strategyFragment(key: string, product: ProductState, extras?: PromptExtras): string {
  const override = extras?.strategyTemplates?.[key];
  if (typeof override === 'string' && override.trim() !== '') return override;
  const make = STRATEGY_FRAGMENTS[key];
  return make ? make(productContext(product)) : '';
}

// --- benefit visuals ----------------------------------------------------------------------

function matchMapping(point: string, mappings: BenefitMapping[]): BenefitMapping | undefined {
  const lower = point.toLowerCase();
  return mappings.find((m) => m.keywords.some((k) => k.trim() !== '' && lower.includes(k.toLowerCase())));
}

export interface BenefitVisuals {
  matched: { point: string; mapping: BenefitMapping }[];
  unmatched: string[];
  /** matched visuals, then the visuals of activated mappings, then unmatched points */
  parts: string[];
}

export function resolveBenefitVisuals(points: string[], extras?: PromptExtras): BenefitVisuals {
  const mappings = [...(extras?.userMappings ?? []), ...BENEFIT_VISUAL_CUES];
  const matched: BenefitVisuals['matched'] = [];
  const unmatched: string[] = [];
  for (const point of nonEmpty(points)) {
    const mapping = matchMapping(point, mappings);
    if (mapping) matched.push({ point, mapping });
    else unmatched.push(point);
  }
  const parts = matched.map((m) => m.mapping.visual);
  for (const label of extras?.activeVisualKeys ?? []) {
    const mapping = mappings.find((m) => m.label === label);
    if (mapping && !parts.includes(mapping.visual)) parts.push(mapping.visual);
  }
  parts.push(...unmatched);
  return { matched, unmatched, parts };
}

// --- the prompt ---------------------------------------------------------------------------

const POSTER_HEAD =
  'professional e-commerce product poster design, preserve original product appearance completely unchanged, graphic design layout, editorial typography composition, brand visual hierarchy, high-end poster aesthetics';
const PHOTO_HEAD = 'professional e-commerce main product image, commercial advertising hero shot, ultra high quality product photography';
const POSTER_PRESERVE =
  'preserve product identity completely unchanged, accurate product shape, clean edges, realistic material, no deformation, no redesign, do NOT change camera angle or perspective of the product';
const PHOTO_PRESERVE =
  'preserve product identity, accurate product shape, clean edges, realistic material, no deformation, conversion-oriented layout';

export const hasProductImage = (product: ProductState) => t(product.image?.url) !== '';

export function languageLine(language: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(MAIN_IMAGE_LANGUAGE_LINES, language) ? MAIN_IMAGE_LANGUAGE_LINES[language] : undefined;
}

export function buildMainImagePrompt(
  product: ProductState,
  strategy: StrategySettings,
  strategyKey: string,
  cardText: string,
  posterMode: boolean,
  userPrompt: string,
  fontControl: boolean,
  extras?: PromptExtras,
): string {
  const a: Partial<ImageAnalyzeResult> = product.analysis ?? {};
  const withImage = hasProductImage(product);
  const parts: string[] = [];
  const add = (p: string | undefined | false) => {
    if (p && p.trim() !== '') parts.push(p);
  };

  add(posterMode ? POSTER_HEAD : PHOTO_HEAD);
  if (withImage) add(buildTextFidelityBlock());

  const colours = normalizeList(a.colors).map((c) => c.trim()).filter((c) => c !== '');
  if (t(a.category)) add('product category: ' + t(a.category));
  if (t(a.material)) add('material: ' + t(a.material));
  if (colours.length) add('keep product main colors: ' + colours.join(', '));
  if (t(a.surfaceTechnique)) add('surface finishing: ' + t(a.surfaceTechnique));
  if (t(a.shapeLanguage)) add('product shape language: ' + t(a.shapeLanguage));
  const keywords = nonEmpty(a.visualKeywords).slice(0, 5);
  if (keywords.length) add('visual style keywords: ' + keywords.join(', '));
  const styles = nonEmpty(a.suitableStyles).slice(0, 3);
  if (styles.length) add('suitable photography style: ' + styles.join(', '));
  if (t(a.targetAudience)) add('target audience: ' + t(a.targetAudience));
  if (t(a.priceRange)) add('price positioning: ' + t(a.priceRange));

  const points = nonEmpty(product.sellingPoints);
  if (points.length) add('core selling points: ' + points.join(', '));
  const visuals = resolveBenefitVisuals(points, extras);
  if (visuals.parts.length) add('visualize benefits as: ' + visuals.parts.join(', '));

  const platformFragments = (strategy.platforms ?? [])
    .map((k) => TARGET_PLATFORMS.find((p) => p.key === k)?.fragment ?? '')
    .filter((f) => f !== '');
  if (platformFragments.length) add('platform requirements: ' + platformFragments.join(', '));

  const type = MAIN_IMAGE_TYPES.find((m) => m.key === strategy.mainImageType);
  if (type) add('main image type: ' + type.fragment);

  const brand = getBrandStyle(strategy.brandDNA);
  if (brand) {
    const brandParts = [
      brand.name && 'brand identity: ' + brand.name,
      brand.description && 'brand tone: ' + brand.description,
      brand.palette.length > 0 && 'brand color palette: ' + brand.palette.join(', '),
      brand.requiredColors.length > 0 && 'brand hex colors: ' + brand.requiredColors.join(', '),
      brand.fontStyle && 'brand font style: ' + brand.fontStyle,
      brand.mood && 'brand mood: ' + brand.mood,
      brand.layoutStyle && 'layout style: ' + brand.layoutStyle,
      brand.lockedElements.length > 0 && 'must preserve: ' + brand.lockedElements.join(', '),
    ].filter((p): p is string => !!p);
    if (brandParts.length) add('brand visual DNA: ' + brandParts.join(', '));
  }

  const director = DIRECTOR_ORDER.map((field) => directorFragment(field, strategy.director?.[field])).filter((f) => f !== '');
  if (director.length) add('director system: ' + director.join(', '));

  const L = languageLine(strategy.language);
  if (L) {
    add(
      'TEXT LANGUAGE HARD RULE: all newly generated overlay copy, titles, subtitles, tags, CTA buttons, and poster typography MUST ' +
        L +
        '. Do not output newly generated marketing text in any other language. Preserve existing on-product text from the reference image exactly; do not translate or rewrite product labels, logo, package text, or decorative text already printed on the product.',
    );
  }

  const strictness = getScaleStrictness(strategy.scaleStrictness) ?? getScaleStrictness('strict')!;
  add('physical scale strictness: ' + strictness.promptFragment);
  for (const key of strategy.scaleRefs ?? []) {
    const ref = getScaleReference(key);
    if (ref) add('scale reference: ' + ref.promptFragment);
  }

  const N = L ? L.replace(/^output text in /, '') : 'the selected output language';
  const copy = strategy.copy;
  if (copy?.enabled) {
    const copyParts = [
      (withImage ? '[NEW OVERLAY TEXT — separate from on-product text] ' : '') +
        'COPY LANGUAGE RENDERING RULE: treat the following copy fields as semantic source only, not as literal text to copy. Rewrite and render all newly generated overlay text in ' +
        N +
        '. If the source text is in another language, translate/adapt it into ' +
        N +
        ' before drawing it. Keep it short, commercial, and readable; do not draw both the source language and ' +
        N +
        '.',
    ];
    if (t(copy.mainTitle)) copyParts.push('mainTitle(source semantics): ' + t(copy.mainTitle));
    if (t(copy.subTitle)) copyParts.push('subTitle(source semantics): ' + t(copy.subTitle));
    const tags = nonEmpty(copy.sellingTags);
    if (tags.length) copyParts.push('sellingTags(source semantics): ' + tags.join(' / '));
    if (t(copy.cta)) copyParts.push('cta(source semantics): ' + t(copy.cta));
    if (t(copy.mood)) copyParts.push('mood(source semantics): ' + t(copy.mood));
    copyParts.push('copy layout position: ' + (t(copy.position) || 'auto'));
    add(copyParts.join(', '));
  } else if (fontControl) {
    add(
      'typography/font control enabled: allow necessary integrated text or typographic layout areas when required by the selected font configuration; any newly generated text must be in ' +
        N +
        '; avoid meaningless random text',
    );
  } else {
    add('no extra text overlay unless necessary');
  }

  add('AB strategy: ' + (getAbStrategy(strategyKey)?.label ?? strategyKey));
  add(strategyFragment(strategyKey, product, extras));
  if (L) add('language requirement: ' + L);
  add(cardText);
  add((posterMode ? POSTER_PRESERVE : PHOTO_PRESERVE) + (withImage ? ', ' + buildTextFidelityInline() : ''));
  if (t(userPrompt)) add('[USER OVERRIDE - HIGHEST PRIORITY] ' + t(userPrompt));
  return parts.join(', ');
}

// --- refusal check and full composition ---------------------------------------------------

/** Clauses of the set pages' analysis prompts; they must never reach a drawing prompt. */
export const ANALYSIS_LAYER_MARKERS = [
  '【方向单一性规则',
  '【经典版全局高级感与方向边界】',
  '【商品与参考图规则',
  '【高级沉浸式场景规则】',
  '【20页套图分工',
  '分析结果消费原则',
  '相邻方向的信息必须主动避让',
  '方向key必须全覆盖',
  'STRUCTURED_DATA',
];

export class MainImagePromptRefused extends Error {
  constructor(readonly marker: string) {
    super('超能主图 Prompt 包含分析层内部条款「' + marker + '」，已阻止提交');
    this.name = 'MainImagePromptRefused';
  }
}

function refusalCheck(text: string): void {
  const marker = ANALYSIS_LAYER_MARKERS.find((m) => text.includes(m));
  if (marker) throw new MainImagePromptRefused(marker);
}

export interface MainImagePromptContext {
  product: ProductState;
  strategy: StrategySettings;
  posterMode: boolean;
  userPrompt: string;
  fontConfig: FontConfig;
  advancedOptions: AdvancedOptions;
  extras?: PromptExtras;
}

/** The prompt submitted for one strategy; throws MainImagePromptRefused on analysis clauses. */
export function composeMainImagePrompt(ctx: MainImagePromptContext, strategyKey: string, cardText: string): string {
  const withImage = hasProductImage(ctx.product);
  let text = buildMainImagePrompt(
    ctx.product,
    ctx.strategy,
    strategyKey,
    cardText,
    ctx.posterMode,
    ctx.userPrompt,
    !!ctx.fontConfig?.enabled && !withImage,
    ctx.extras,
  );
  refusalCheck(text);
  if (!withImage) {
    const font = buildFontPrompt(ctx.fontConfig);
    if (font) text += '\n' + font;
  }
  const advanced = buildAdvancedOptionsPrompt(ctx.advancedOptions);
  if (advanced) text += '\n' + advanced;
  refusalCheck(text);
  return text;
}

export function buildMainImageNegative(strategy: Pick<StrategySettings, 'scaleStrictness'>, withProductImage: boolean): string {
  const parts = [
    BASE_NEGATIVE_PROMPT,
    'do not change the product color, must remain original product color',
    'color shift, hue distortion',
    'do not change the material, must remain original material',
    'material swap, wrong texture',
    'do not change the product type, must remain a original product category and structure',
    'wrong product category',
    'do not alter the brand mark or logo of original brand logo',
    'logo distortion, brand misrepresentation',
  ];
  if (withProductImage) parts.push(buildTextFidelityNegative());
  let text = parts.join(', ');
  const level = getScaleStrictness(strategy.scaleStrictness) ?? getScaleStrictness('strict')!;
  if (level.negativeFragment) text += ', ' + level.negativeFragment;
  return text;
}

// --- strategy card ------------------------------------------------------------------------

export interface StrategyCard {
  key: string;
  label: string;
  objective: string;
  composition: string;
  lighting: string;
  colour: string;
  background: string;
  typography: string;
  sellingPoints: string;
  preservation: string;
  avoid: string;
}

const firstFour = (list: unknown) => nonEmpty(list).slice(0, 4).join('、');
const joinClauses = (...c: (string | false | undefined)[]) => c.filter((x): x is string => !!x && x !== '').join('；');

const WHITE_BACKGROUND_WORDS = ['白底', '纯白', '白色背景', '干净背景', 'isolated', 'pure white', 'minimal_white', 'pure_white', 'white background'];

export function backgroundModeSentence(product: ProductState, strategy: StrategySettings): string {
  const a: Partial<ImageAnalyzeResult> = product.analysis ?? {};
  const haystack = [
    t(a.raw),
    nonEmpty(a.suitableScenes).join(' '),
    nonEmpty(a.visualKeywords).join(' '),
    strategy.mainImageType ?? '',
    strategy.director?.scene ?? '',
  ]
    .join(' ')
    .toLowerCase();
  return WHITE_BACKGROUND_WORDS.some((w) => haystack.includes(w))
    ? '原图接近白底/棚拍：允许为商品生成全新商业背景、空间层次和设计氛围，但商品主体必须保持真实一致。'
    : '原图已有明确背景/场景：只做平面设计、版式、留白、文字区和轻量视觉秩序优化；尽量不改变原图背景关系、产品角度和主体内容。';
}

export function buildStrategyCard(product: ProductState, strategy: StrategySettings, strategyKey: string, posterMode: boolean): StrategyCard {
  const a: Partial<ImageAnalyzeResult> = product.analysis ?? {};
  const defaults = STRATEGY_CARD_DEFAULTS[strategyKey] ?? STRATEGY_CARD_DEFAULTS.premium;
  const label = getAbStrategy(strategyKey)?.label ?? strategyKey;

  const colours = firstFour(a.colors) || '原商品主色';
  const points = firstFour(pagePoints(product)) || '核心卖点';
  const audience = t(a.targetAudience) || '目标用户';
  const scenes = firstFour(a.suitableScenes) || '真实可信的适用场景';
  const clicks = firstFour(a.ecommerceClickElements) || '提升点击的视觉元素';
  const advice = firstFour(a.platformSuggestions) || '平台适配建议';
  const risks = firstFour(a.riskElements) || '不要引入错误文字、无关道具或虚构信息';
  const category = t(a.category) || '商品';
  const material = t(a.material) || '材质';
  const surface = t(a.surfaceTechnique);
  const shape = t(a.shapeLanguage);

  const fill = (s: string) => s.replace(/\{colours\}/g, colours).replace(/\{points\}/g, points).replace(/\{audience\}/g, audience);
  const bgSentence = backgroundModeSentence(product, strategy);
  const baseBackground = posterMode || defaults.background === null ? bgSentence : defaults.background;

  return {
    key: strategyKey,
    label,
    objective: joinClauses(fill(defaults.objective), '面向 ' + audience, '结合分析提取的电商点击元素：' + clicks),
    composition: joinClauses(fill(defaults.composition), shape && '构图必须服务商品形态语言：' + shape, '平台适配：' + advice),
    lighting: joinClauses(
      fill(defaults.lighting),
      surface && '光影需要突出表面工艺/受光特征：' + surface,
      '全部图片光照充足明亮，避免暗调/低光照/剪影效果',
    ),
    colour: joinClauses(fill(defaults.colour), '主色必须来自分析结果：' + colours),
    background: joinClauses(fill(baseBackground), '优先选择与商品匹配的真实适用场景：' + scenes),
    typography: joinClauses(fill(defaults.typography), '文字只服务该策略目标，不覆盖商品自带文字/Logo/包装文字'),
    sellingPoints: joinClauses(fill(defaults.sellingPoints), '卖点必须来自分析结果或用户确认卖点：' + points),
    preservation:
      '商品主体必须保持一致：保留 ' +
      category +
      ' 的外形结构、' +
      material +
      ' 材质' +
      (surface ? '、' + surface + ' 工艺' : '') +
      (shape ? '、' + shape + ' 造型语言' : '') +
      '、主色与品牌标识；不改变产品类别、比例和关键细节。',
    avoid: joinClauses(
      '避免随机文字、错误文字、主体变形、材质错乱、颜色漂移、logo 错误、无关道具抢主体、过度杂乱。',
      '避开分析识别出的风险元素：' + risks,
    ),
  };
}

export function formatStrategyCard(card: StrategyCard): string {
  return [
    '【' + card.label + '】目标：' + card.objective,
    '构图：' + card.composition,
    '光影：' + card.lighting,
    '色彩：' + card.colour,
    '背景/场景：' + card.background,
    '文字与版式：' + card.typography,
    '卖点表达：' + card.sellingPoints,
    '一致性：' + card.preservation,
    '禁忌：' + card.avoid,
  ].join('\n');
}

export const ALL_STRATEGY_KEYS = AB_STRATEGIES.map((s) => s.key);
