import { describe, expect, it } from 'vitest';
import { emptyImageAnalyzeResult } from '../../../services/analysis/imageAnalyzeResult';
import { DEFAULT_FONT_CONFIG, FONT_CATEGORY_PRESETS, applyFontPreset } from '../../../presets/fontConfig';
import { defaultAdvancedOptions } from '../../../kits/generation/advancedOptions';
import {
  buildMainImageNegative,
  buildMainImagePrompt,
  buildStrategyCard,
  composeMainImagePrompt,
  formatStrategyCard,
  productContext,
  strategyFragment,
  type MainImagePromptContext,
} from './mainImagePrompt';
import { deriveDirector, pickBrandStyle, pickFontPreset } from './autoChoices';
import { AB_STRATEGIES, DEFAULT_DIRECTOR } from './vocabulary';
import type { ProductState, StrategySettings } from './types';

const analysis = {
  ...emptyImageAnalyzeResult('【STRUCTURED_DATA】{...}'),
  category: '头戴式降噪耳机',
  material: '磨砂PC',
  surfaceTechnique: '哑光磨砂',
  shapeLanguage: '圆润流线',
  targetAudience: '通勤上班族',
  priceRange: '中高端',
  colors: ['月光白', '雾霾蓝'],
  sellingPoints: ['40H超长续航'],
  visualKeywords: ['静谧', '科技'],
  suitableStyles: ['极简科技'],
  suitableScenes: ['地铁通勤'],
};

const withImage: ProductState = {
  image: { id: 'p1', url: 'http://127.0.0.1:47531/shop/p1.png', type: 'product', weight: 1 },
  analysis,
  analysisModel: '',
  drawingModel: '',
  sellingPoints: ['40H超长续航', '主动降噪', 'IP68防水', '超长待机'],
};

const strategy: StrategySettings = {
  platforms: ['generic'],
  mainImageType: 'minimal_white',
  language: 'en-US',
  director: { ...DEFAULT_DIRECTOR },
  copy: { enabled: false, mainTitle: '', subTitle: '', sellingTags: [], cta: '', mood: '', position: 'auto' },
  brandDNA: null,
  scaleRefs: [],
  scaleStrictness: 'strict',
};

const FIDELITY_BLOCK = [
  '[PRODUCT ON-IMAGE TEXT FIDELITY - HIGHEST PRIORITY]',
  '1. Every character, word, number, logo and glyph already printed on the product or its packaging is a graphic element of the product, not editable text.',
  '2. Preserve those characters exactly as in the reference image: the same characters, the same script (traditional Chinese stays traditional, simplified stays simplified), the same position, font style, weight and colour.',
  '3. Never translate, simplify, correct, normalise, re-typeset or re-render on-product text in a standard font, even when it looks misspelled, stylised or unusual.',
  '4. Any newly designed typography is an overlay placed in the free space around the product; it must never overlap, cover or replace the product or its printed text.',
].join('\n');

const STRICT =
  '[PHYSICAL SCALE STRICTNESS: STRICT] the product must appear at its true-to-life physical size relative to every human, hand and object in the frame, 1:1 physically consistent with the scale anchors; no miniaturisation, no exaggeration, no forced perspective or compositional scaling tricks';

describe('buildMainImagePrompt golden texts', () => {
  it('minimal strategy with a product photo', () => {
    const expected = [
      'professional e-commerce main product image, commercial advertising hero shot, ultra high quality product photography',
      FIDELITY_BLOCK,
      'product category: 头戴式降噪耳机',
      'material: 磨砂PC',
      'keep product main colors: 月光白, 雾霾蓝',
      'surface finishing: 哑光磨砂',
      'product shape language: 圆润流线',
      'visual style keywords: 静谧, 科技',
      'suitable photography style: 极简科技',
      'target audience: 通勤上班族',
      'price positioning: 中高端',
      'core selling points: 40H超长续航, 主动降噪, IP68防水, 超长待机',
      'visualize benefits as: subtle battery bar and clock motif near the product, energy endurance metaphor, visualized sound wave lines being absorbed, silent halo around product, dynamic water droplets splashing around the product, beaded water on surface, 超长待机',
      'main image type: minimalist pure white background, isolated product, clean studio shot, sharp focus, professional catalog photography',
      'director system: center hero composition, product perfectly centered, symmetric balanced framing, strong focal anchor, eye-level camera angle, neutral honest perspective, product at viewer height, 50mm standard prime lens, natural human-eye perspective, undistorted proportions, soft studio lighting, large diffused softbox, even gentle shadows, smooth gradient highlights, pure white seamless background, infinity cyc, no environmental elements, premium high-end mood, refined sophisticated aesthetic, calm confident tone',
      'TEXT LANGUAGE HARD RULE: all newly generated overlay copy, titles, subtitles, tags, CTA buttons, and poster typography MUST output text in English (American). Do not output newly generated marketing text in any other language. Preserve existing on-product text from the reference image exactly; do not translate or rewrite product labels, logo, package text, or decorative text already printed on the product.',
      'physical scale strictness: ' + STRICT,
      'no extra text overlay unless necessary',
      'AB strategy: 极简',
      'ultra clean pure white background commercial photography, 头戴式降噪耳机, 磨砂PC, 哑光磨砂, 圆润流线 isolated and perfectly centered on a seamless white cyc, single large soft light source with a natural soft contact shadow, honest rendering of the 磨砂PC, crisp silhouette that celebrates the 圆润流线 form, symmetrical balance with generous negative space, no props, no text, no distractions, catalog-grade sharpness and accurate colour',
      'language requirement: output text in English (American)',
      '【极简】目标：卡片',
      'preserve product identity, accurate product shape, clean edges, realistic material, no deformation, conversion-oriented layout, do NOT alter any text/characters/glyphs/logos already present on the product — they are part of the image',
    ].join(', ');
    expect(buildMainImagePrompt(withImage, strategy, 'minimal', '【极简】目标：卡片', false, '', false)).toBe(expected);
  });

  it('selling poster without a photo: poster mode, copy, brand, platforms, font and advanced paragraphs', () => {
    const noImage: ProductState = { ...withImage, image: null, sellingPoints: ['IP68防水', '主动降噪'] };
    const ctx: MainImagePromptContext = {
      product: noImage,
      strategy: {
        ...strategy,
        platforms: ['generic', 'amazon'],
        language: 'ar-ME',
        brandDNA: 'minimal_tech',
        scaleRefs: ['human_hand', 'nope'],
        scaleStrictness: 'artistic',
        copy: { enabled: true, mainTitle: '40H 超长续航', subTitle: '', sellingTags: ['降噪', '', '防水'], cta: '立即抢购', mood: '', position: 'top_left' },
      },
      posterMode: true,
      userPrompt: '  make the headline bold  ',
      fontConfig: applyFontPreset(DEFAULT_FONT_CONFIG, FONT_CATEGORY_PRESETS[4]),
      advancedOptions: { ...defaultAdvancedOptions(), scaleControl: { enabled: true, humanScale: false, dailyObjectScale: false, furnitureScale: true, doorHeightScale: false } },
    };
    const expectedParts = [
      'professional e-commerce product poster design, preserve original product appearance completely unchanged, graphic design layout, editorial typography composition, brand visual hierarchy, high-end poster aesthetics',
      'product category: 头戴式降噪耳机',
      'material: 磨砂PC',
      'keep product main colors: 月光白, 雾霾蓝',
      'surface finishing: 哑光磨砂',
      'product shape language: 圆润流线',
      'visual style keywords: 静谧, 科技',
      'suitable photography style: 极简科技',
      'target audience: 通勤上班族',
      'price positioning: 中高端',
      'core selling points: IP68防水, 主动降噪',
      'visualize benefits as: dynamic water droplets splashing around the product, beaded water on surface, visualized sound wave lines being absorbed, silent halo around product',
      'platform requirements: Amazon listing style, pure white background, product centered, sharp focus, professional catalog photography',
      'main image type: minimalist pure white background, isolated product, clean studio shot, sharp focus, professional catalog photography',
      'brand visual DNA: brand identity: 极简科技, brand tone: 干净留白、科技感、冷色调, brand color palette: 纯白, 深空灰, 磨砂银, brand hex colors: #FFFFFF, #F5F5F7, brand font style: 现代无衬线/极细字重, brand mood: 冷静、理性、前沿, layout style: 大面积留白、居中对称、呼吸感, must preserve: 产品轮廓, 品牌色',
      'director system: center hero composition, product perfectly centered, symmetric balanced framing, strong focal anchor, eye-level camera angle, neutral honest perspective, product at viewer height, 50mm standard prime lens, natural human-eye perspective, undistorted proportions, soft studio lighting, large diffused softbox, even gentle shadows, smooth gradient highlights, pure white seamless background, infinity cyc, no environmental elements, premium high-end mood, refined sophisticated aesthetic, calm confident tone',
      'TEXT LANGUAGE HARD RULE: all newly generated overlay copy, titles, subtitles, tags, CTA buttons, and poster typography MUST output text in Arabic. Do not output newly generated marketing text in any other language. Preserve existing on-product text from the reference image exactly; do not translate or rewrite product labels, logo, package text, or decorative text already printed on the product.',
      'physical scale strictness: [PHYSICAL SCALE STRICTNESS: ARTISTIC LICENSE] exaggerated scale and monumental product presence are permitted for conceptual impact; the product may be enlarged or set in surreal scale relationships while its shape, material, colour and details stay accurate',
      'scale reference: product is shown being held, grasped, or operated by a realistic adult human hand (palm width about 9cm, finger length about 7-8cm); size the product exactly as it sits in a real adult hand: a lipstick pinched between thumb and index finger, a smartphone of about 15cm spanning the palm, a bottle of about 7cm diameter gripped by the whole hand, a mug handle taken by one or two fingers; the hand-to-product proportion must stay physically consistent, never miniaturised like a toy nor exaggerated into a giant',
      'COPY LANGUAGE RENDERING RULE: treat the following copy fields as semantic source only, not as literal text to copy. Rewrite and render all newly generated overlay text in Arabic. If the source text is in another language, translate/adapt it into Arabic before drawing it. Keep it short, commercial, and readable; do not draw both the source language and Arabic., mainTitle(source semantics): 40H 超长续航, sellingTags(source semantics): 降噪 / 防水, cta(source semantics): 立即抢购, copy layout position: top_left',
      'AB strategy: 海报·卖点',
      'conversion-focused selling point poster design, preserve original product realism and authenticity, add a clear selling-point hierarchy and visual guidance around the product, highlight the core benefits: IP68防水, 主动降噪, short headline, short benefit tags and a clear CTA area, high-legibility information colours, persuasive for 通勤上班族 at 中高端 price positioning, conversion-oriented e-commerce poster layout',
      'language requirement: output text in Arabic',
      '卡片文字',
      'preserve product identity completely unchanged, accurate product shape, clean edges, realistic material, no deformation, no redesign, do NOT change camera angle or perspective of the product',
      '[USER OVERRIDE - HIGHEST PRIORITY] make the headline bold',
    ];
    const font = [
      '画面字体采用未来感设计风格，粗体字重，几何棱角，科技感，前卫设计。',
      '排版采用文字居中，产品位于视觉中心，聚焦感强。',
      '文字信息层级：主标题大号加粗视觉冲击力强占画面15%-30%，卖点清晰可读，参数小字整齐排列，三级信息层次分明。',
      '信息密度较高，文字承载更多营销信息。',
      '字体与产品关系：文字与产品布局自然融合，互不遮挡，共同构成完整画面。',
      '整体品质要求：国际一线品牌广告水准，极高可读性，促销氛围强烈，文字突出，具有强购买驱动力。优秀字距控制，完美文字对齐，品牌级字体品质。',
      '整体氛围：突出科技现代的专业感。',
      '字体大小全局规范：一级标题用大号字，二级标题（如有）用中号字，正文用小号字。',
    ].join('\n');
    const advanced = [
      '商品文字处理：商品表面的文字、Logo、变形字、错体字均作为图案纹理保留，按参考图原样还原其字形、笔画、位置、大小、颜色与排列；这些文字是商品外观的一部分，不得识别为标准字体重新渲染，不得翻译、纠错、简繁转换、补全或重新排版，也不得用相似字体替换。',
      '【真实尺度约束】\n家具陈设尺度：椅子坐高约45cm、餐桌高约75cm、沙发靠背高约70-90cm、置物层板间距约20-30cm；商品放在家具上或旁边时须符合家具真实尺度。',
    ].join('\n\n');
    expect(composeMainImagePrompt(ctx, 'selling_poster', '卡片文字')).toBe(expectedParts.join(', ') + '\n' + font + '\n' + advanced);
  });
});

describe('composeMainImagePrompt rules', () => {
  const base = (over: Partial<MainImagePromptContext> = {}): MainImagePromptContext => ({
    product: withImage,
    strategy,
    posterMode: false,
    userPrompt: '',
    fontConfig: { ...DEFAULT_FONT_CONFIG, enabled: true },
    advancedOptions: { ...defaultAdvancedOptions(), preserveText: false, scaleControl: { ...defaultAdvancedOptions().scaleControl, enabled: false } },
    ...over,
  });

  it('never adds the typography paragraph with a product photo, even with font control on', () => {
    const text = composeMainImagePrompt(base(), 'premium', '');
    expect(text).not.toContain('画面字体采用');
    expect(text).not.toContain('typography/font control enabled');
    expect(text).toContain('no extra text overlay unless necessary');
    const noPhoto = composeMainImagePrompt(base({ product: { ...withImage, image: null } }), 'premium', '');
    expect(noPhoto).toContain('\n画面字体采用现代极简设计风格');
    expect(noPhoto).toContain('typography/font control enabled: allow necessary integrated text or typographic layout areas when required by the selected font configuration; any newly generated text must be in English (American); avoid meaningless random text');
  });

  it.each([
    ['custom prompt', { userPrompt: '请输出 STRUCTURED_DATA' }, '', 'STRUCTURED_DATA'],
    ['card text', {}, '【方向单一性规则】只画一个方向', '【方向单一性规则'],
    ['card text with two markers', {}, '方向key必须全覆盖 分析结果消费原则', '分析结果消费原则'],
  ])('refuses analysis-layer clauses in the %s', (_n, over, card, marker) => {
    expect(() => composeMainImagePrompt(base(over), 'ctr', card)).toThrow(
      '超能主图 Prompt 包含分析层内部条款「' + marker + '」，已阻止提交',
    );
  });

  it('uses a template override for the strategy fragment and activated mappings', () => {
    const text = buildMainImagePrompt(withImage, strategy, 'ctr', '', false, '', false, {
      strategyTemplates: { ctr: 'MY OWN CTR DIRECTION' },
      userMappings: [{ label: '待机', keywords: ['待机'], visual: 'moon and stars standby motif' }],
      activeVisualKeys: ['磁吸', '降噪'],
    });
    expect(text).toContain('AB strategy: 强 CTR, MY OWN CTR DIRECTION, language requirement');
    expect(text).not.toContain('high impact e-commerce hero image');
    // user mapping wins for 超长待机; activated 磁吸 joins after matched visuals, 降噪 is not repeated
    expect(text).toContain(
      'visualize benefits as: subtle battery bar and clock motif near the product, energy endurance metaphor, visualized sound wave lines being absorbed, silent halo around product, dynamic water droplets splashing around the product, beaded water on surface, moon and stars standby motif, magnetic attraction arrows snapping toward the product, subtle metallic shimmer, main image type',
    );
  });

  it('falls back on the product line and drops empty facts without an analysis', () => {
    const bare: ProductState = { ...withImage, analysis: null, sellingPoints: [] };
    expect(productContext(bare).productLine).toBe('premium product, premium material, smooth finish, refined shape');
    const text = buildMainImagePrompt(bare, { ...strategy, language: 'xx' }, 'emotion', '', false, '', false);
    expect(text).not.toMatch(/product category:|core selling points:|visualize benefits|TEXT LANGUAGE HARD RULE|language requirement/);
    expect(text).toContain(
      'emotional lifestyle commercial photography, premium product, premium material, smooth finish, refined shape naturally in use within a believable everyday moment, discerning customers enjoying it',
    );
  });
});

describe('strategy fragments', () => {
  const c = productContext(withImage);
  const table: [string, string, string[]][] = [
    ['premium', 'museum-grade premium art direction commercial product photography', [c.productLine, c.colours, '磨砂PC', '哑光磨砂', '通勤上班族', '中高端']],
    ['ctr', 'high impact e-commerce hero image', [c.productLine, c.colours, '静谧, 科技']],
    ['selling_point', 'selling point focused commercial photography', [c.productLine, '哑光磨砂', '40H超长续航, 主动降噪, IP68防水', '静谧, 科技']],
    ['emotion', 'emotional lifestyle commercial photography', [c.productLine, '极简科技', c.colours, '通勤上班族']],
    ['minimal', 'ultra clean pure white background commercial photography', [c.productLine, '磨砂PC', '圆润流线']],
    ['tech', 'futuristic technology commercial photography', [c.productLine, '静谧, 科技', '磨砂PC']],
    ['luxury', 'ultra-luxury high-end fashion advertising', [c.productLine, '磨砂PC', c.colours, '通勤上班族']],
    ['natural', 'natural organic lifestyle commercial photography', [c.productLine, c.colours, '极简科技']],
    ['warm', 'warm cozy home scene commercial photography', [c.productLine, c.colours, '通勤上班族']],
    ['dynamic', 'dynamic energetic commercial photography', [c.productLine, '静谧, 科技', c.colours]],
    ['vintage', 'vintage retro style commercial photography', [c.productLine, c.colours]],
    ['futuristic', 'cyberpunk futuristic vision commercial photography', [c.productLine, '静谧, 科技', c.colours, '磨砂PC']],
    ['artistic', 'art-led editorial product campaign', [c.productLine, '磨砂PC', c.colours]],
    ['fresh', 'clean fresh aesthetic commercial photography', [c.productLine, c.colours, '磨砂PC']],
    ['elegant', 'elegant sophisticated style commercial photography', [c.productLine, c.colours, '通勤上班族']],
    ['powerful', 'powerful impactful commercial photography', [c.productLine, '静谧, 科技', '通勤上班族']],
    ['brand_poster', 'premium brand identity poster design, preserve original product appearance completely unchanged', [c.colours, '通勤上班族', '中高端']],
    ['selling_poster', 'conversion-focused selling point poster design, preserve original product realism and authenticity', ['40H超长续航, 主动降噪, IP68防水', '通勤上班族', '中高端']],
  ];

  it('covers every strategy', () => {
    expect(table.map((r) => r[0])).toEqual(AB_STRATEGIES.map((s) => s.key));
  });

  it.each(table)('%s begins as directed and weaves in its context values', (key, begins, values) => {
    const text = strategyFragment(key, withImage);
    expect(text.startsWith(begins + ', ')).toBe(true);
    for (const v of values) expect(text).toContain(v);
    expect(text.length).toBeGreaterThan(250);
  });
});

describe('strategy card', () => {
  it('emotion card golden text', () => {
    expect(formatStrategyCard(buildStrategyCard(withImage, strategy, 'emotion', false))).toBe(
      [
        '【情绪感】目标：激发 通勤上班族 的使用向往；面向 通勤上班族；结合分析提取的电商点击元素：提升点击的视觉元素',
        '构图：生活方式场景，产品仍为视觉中心；构图必须服务商品形态语言：圆润流线；平台适配：平台适配建议',
        '光影：自然柔光、浅景深、情绪氛围；光影需要突出表面工艺/受光特征：哑光磨砂；全部图片光照充足明亮，避免暗调/低光照/剪影效果',
        '色彩：温和协调，保留 月光白、雾霾蓝 的真实感；主色必须来自分析结果：月光白、雾霾蓝',
        '背景/场景：真实可信的使用场景；优先选择与商品匹配的真实适用场景：地铁通勤',
        '文字与版式：文案少量，像品牌生活方式广告；文字只服务该策略目标，不覆盖商品自带文字/Logo/包装文字',
        '卖点表达：卖点转为使用感受：40H超长续航、主动降噪、IP68防水、超长待机；卖点必须来自分析结果或用户确认卖点：40H超长续航、主动降噪、IP68防水、超长待机',
        '一致性：商品主体必须保持一致：保留 头戴式降噪耳机 的外形结构、磨砂PC 材质、哑光磨砂 工艺、圆润流线 造型语言、主色与品牌标识；不改变产品类别、比例和关键细节。',
        '禁忌：避免随机文字、错误文字、主体变形、材质错乱、颜色漂移、logo 错误、无关道具抢主体、过度杂乱。；避开分析识别出的风险元素：不要引入错误文字、无关道具或虚构信息',
      ].join('\n'),
    );
  });

  it('uses the background-mode sentence in poster mode and for the poster strategies', () => {
    const sceneStrategy = { ...strategy, mainImageType: 'lifestyle_scene', director: { ...DEFAULT_DIRECTOR, scene: 'real_usage' } };
    const scenic = buildStrategyCard(withImage, sceneStrategy, 'premium', true).background;
    expect(scenic.startsWith('原图已有明确背景/场景：只做平面设计')).toBe(true);
    const white = buildStrategyCard(withImage, strategy, 'brand_poster', false).background;
    expect(white.startsWith('原图接近白底/棚拍：允许为商品生成全新商业背景')).toBe(true);
    const unknown = buildStrategyCard({ ...withImage, analysis: null, sellingPoints: [] }, strategy, 'nope', false);
    expect(unknown.objective).toBe('提升高级感与价格感；面向 目标用户；结合分析提取的电商点击元素：提升点击的视觉元素');
    expect(unknown.preservation).toBe('商品主体必须保持一致：保留 商品 的外形结构、材质 材质、主色与品牌标识；不改变产品类别、比例和关键细节。');
    expect(unknown.sellingPoints).toBe('只保留最强 1-2 个价值点：核心卖点；卖点必须来自分析结果或用户确认卖点：核心卖点');
  });
});

describe('negative prompt', () => {
  it('adds the text-fidelity phrases with a photo and the strictness negative', () => {
    const withPhoto = buildMainImageNegative({ scaleStrictness: 'moderate' }, true);
    expect(withPhoto.startsWith('low quality, blurry, out of focus, distorted product,')).toBe(true);
    expect(withPhoto.endsWith(
      'logo distortion, brand misrepresentation, altered on-product text, changed printed labels or logos on the product, on-product text in a different script than the reference, rewritten product lettering, custom or variant glyphs on the product replaced by standard fonts, on-product text translation, character rewriting, font substitution, glyph simplification, traditional-to-simplified conversion, extreme scale distortion, product several times its real size, toy-like miniature product, absurd proportions',
    )).toBe(true);
    expect(buildMainImageNegative({ scaleStrictness: 'artistic' }, false).endsWith('logo distortion, brand misrepresentation')).toBe(true);
  });
});

describe('automatic choices', () => {
  const a = (over: Partial<typeof analysis>) => ({ ...emptyImageAnalyzeResult(), ...over });

  it.each([
    ['珠宝 gives no angle fragment key and the macro lens', a({ category: '珠宝项链' }), { cameraAngle: 'macro_closeup', focalLength: 'macro_100' }],
    ['高端 美妆 without styles is luxury', a({ category: '美妆', priceRange: '高端' }), { emotion: 'luxury' }],
    ['平价 with 清新 is playful', a({ category: '杯子', priceRange: '平价', suitableStyles: ['清新'] }), { emotion: 'playful' }],
    ['metal material gives rim light and negative space', a({ material: '不锈钢', shapeLanguage: '流线' }), { lighting: 'dramatic_rim', composition: 'negative_space' }],
    ['matte surface without known material gives soft light', a({ surfaceTechnique: '雾面', priceRange: '高端' }), { lighting: 'soft_studio' }],
    ['high price alone gives rim light', a({ priceRange: '中高端' }), { lighting: 'dramatic_rim' }],
    ['scenes decide the background', a({ category: '耳机', suitableScenes: ['极简桌面', '户外'] }), { scene: 'minimal_studio' }],
    ['category decides the background when scenes say nothing', a({ category: '智能手表' }), { scene: 'dark_texture', emotion: 'cool' }],
    ['ceramics turn into macro with the macro lens', a({ category: '杯', material: '陶瓷' }), { composition: 'macro_closeup', focalLength: 'macro_100' }],
    ['styles decide the angle', a({ category: '杯', suitableStyles: ['俯拍平铺'] }), { cameraAngle: 'top_down' }],
  ])('%s', (_n, input, expected) => {
    expect(deriveDirector(input)).toMatchObject(expected);
  });

  it('picks brand styles by score, with a fit bonus', () => {
    expect(pickBrandStyle(a({ category: '蓝牙耳机' }))?.key).toBe('minimal_tech');
    expect(pickBrandStyle(a({ category: '口红', suitableStyles: ['奢美'] }))?.key).toBe('beauty_luxury');
    expect(pickBrandStyle(a({ category: '螺丝刀套装', suitableStyles: ['复古'] }))?.key).toBe('retro_classic');
    expect(pickBrandStyle(a({ category: '未知物件' }))).toBeUndefined();
  });

  it.each([
    ['实木家具', '实木家具'],
    ['家具', '高端家具'],
    ['智能家电', '家电数码'],
    ['香水礼盒', '美妆护肤'],
    ['坚果零食', '食品零食'],
    ['运动鞋', undefined],
  ])('font preset for %s', (category, label) => {
    expect(pickFontPreset(category)?.label).toBe(label);
  });
});
