// The main-image page's own vocabulary: strategy directions, main image types, platforms,
// output languages, director settings, brand styles and benefit visual cues.

export interface AbStrategy {
  key: string;
  label: string;
  emoji: string;
  description: string;
}

export const AB_STRATEGIES: AbStrategy[] = [
  { key: 'premium', label: '高级艺术', emoji: '✨', description: '博物馆光影 / 克制留白 / 材质诗意' },
  { key: 'ctr', label: '强 CTR', emoji: '🎯', description: '强对比 / 钩子 / 仰视' },
  { key: 'selling_point', label: '强卖点', emoji: '💎', description: '细节特写 / 数据可视化' },
  { key: 'emotion', label: '情绪感', emoji: '💗', description: '生活场景 / 人物使用' },
  { key: 'minimal', label: '极简', emoji: '⚪', description: '纯白底 / 单光源 / 几何' },
  { key: 'tech', label: '科技感', emoji: '🔮', description: '霓虹光 / 几何 / 未来感' },
  { key: 'luxury', label: '奢华', emoji: '👑', description: '金箔质感 / 丝绒背景 / 贵金属光' },
  { key: 'natural', label: '自然', emoji: '🌿', description: '自然光 / 木质 / 绿色植栽' },
  { key: 'warm', label: '温馨', emoji: '🏠', description: '暖色调 / 家庭场景 / 生活气息' },
  { key: 'dynamic', label: '动感', emoji: '⚡', description: '高速动态 / 粒子特效 / 能量感' },
  { key: 'vintage', label: '复古', emoji: '📻', description: '胶片质感 / 暖色偏色 / 怀旧元素' },
  { key: 'futuristic', label: '未来', emoji: '🚀', description: '赛博朋克 / 全息投影 / 金属冷光' },
  { key: 'artistic', label: '艺术大片', emoji: '🎨', description: '展陈叙事 / 雕塑构图 / 杂志大片' },
  { key: 'fresh', label: '清新', emoji: '🌸', description: '浅色调 / 柔和光 / 干净轻盈' },
  { key: 'elegant', label: '优雅', emoji: '🦢', description: '低饱和 / 柔和渐变 / 细腻过渡' },
  { key: 'powerful', label: '力量感', emoji: '🔥', description: '强光影 / 低角度 / 体积感夸张' },
  { key: 'brand_poster', label: '海报·品牌', emoji: '🖼️', description: '保持产品不变 / 版式设计 / 品牌视觉秩序' },
  { key: 'selling_poster', label: '海报·卖点', emoji: '📊', description: '保持产品不变 / 卖点可视化 / 转化排版' },
];

export const DEFAULT_AB_KEYS = ['premium', 'ctr', 'selling_point', 'emotion'];

export function getAbStrategy(key: string): AbStrategy | undefined {
  return AB_STRATEGIES.find((s) => s.key === key);
}

export interface MainImageType {
  key: string;
  label: string;
  fragment: string;
  recommendedFor: string[];
}

export const MAIN_IMAGE_TYPES: MainImageType[] = [
  {
    key: 'minimal_white',
    label: '极简白底',
    fragment: 'minimalist pure white background, isolated product, clean studio shot, sharp focus, professional catalog photography',
    recommendedFor: ['3C', '数码', '电子产品', '配件', '通用', 'electronics', 'accessory'],
  },
  {
    key: 'premium_texture',
    label: '质感高级',
    fragment:
      'premium texture showcase, refined material details, soft directional light, luxury editorial product photography, high-end magazine aesthetic',
    recommendedFor: ['美妆', '护肤', '腕表', '珠宝', '皮具', '奢侈品', 'beauty', 'watch', 'jewelry'],
  },
  {
    key: 'feature_showcase',
    label: '功能展示',
    fragment:
      'product feature demonstration, exploded technical view, callout-friendly clean composition, infographic-ready negative space',
    recommendedFor: ['家电', '工具', '厨电', '智能硬件', '健身器材', 'appliance', 'tool'],
  },
  {
    key: 'visual_impact',
    label: '冲击视觉',
    fragment: 'high impact composition, dramatic perspective, bold color contrast, dynamic motion energy, eye-catching thumbnail',
    recommendedFor: ['运动', '潮流', '玩具', '游戏', '快消', 'sports', 'trendy'],
  },
  {
    key: 'lifestyle_scene',
    label: '氛围场景',
    fragment:
      'lifestyle scene context, ambient natural light, real-world usage moment, soft cinematic atmosphere, warm storytelling vibe',
    recommendedFor: ['家居', '服饰', '食品', '母婴', '宠物', 'home', 'apparel', 'food'],
  },
  {
    key: 'tech_future',
    label: '科技未来',
    fragment: 'futuristic tech aesthetic, dark background with neon rim light, holographic UI accents, cinematic sci-fi product reveal',
    recommendedFor: ['3C', '智能硬件', 'AI', '数码', '汽车', 'electronics', 'smart device'],
  },
  {
    key: 'selling_point_burst',
    label: '爆炸卖点',
    fragment:
      'exploding selling-point visualization, particles and energy bursts around the product, hyper-stylized advertising key visual',
    recommendedFor: ['快消', '食品', '日化', '小家电', 'fmcg', 'snacks'],
  },
  {
    key: 'emotion_life',
    label: '情绪生活',
    fragment: 'emotional lifestyle storytelling, human-centered moment, soft golden hour light, editorial documentary feel',
    recommendedFor: ['母婴', '宠物', '家居', '服饰', '美妆', 'mother & baby', 'pet', 'lifestyle'],
  },
  {
    key: 'surreal_visual',
    label: '超现实视觉',
    fragment:
      'surreal hyper-real composition, impossible scale, dreamlike floating elements, fashion-editorial conceptual art direction',
    recommendedFor: ['美妆', '香水', '潮流', '设计师品牌', 'fashion', 'concept'],
  },
];

export const DEFAULT_MAIN_IMAGE_TYPE = 'minimal_white';

export interface TargetPlatform {
  key: string;
  label: string;
  fragment: string;
}

export const TARGET_PLATFORMS: TargetPlatform[] = [
  { key: 'generic', label: '通用', fragment: '' },
  {
    key: 'taobao',
    label: '淘宝',
    fragment: 'Chinese e-commerce hero image style, Taobao main image aesthetic, balanced informative layout, vibrant clean composition',
  },
  {
    key: 'jd',
    label: '京东',
    fragment:
      'JD.com flagship store main image style, trustworthy clean look, precise product centered, neutral high-end backdrop',
  },
  {
    key: 'pdd',
    label: '拼多多',
    fragment:
      'Pinduoduo style high-contrast eye-catching layout, bold saturated colors, strong visual hierarchy for thumbnail readability',
  },
  {
    key: 'douyin',
    label: '抖音',
    fragment: 'Douyin e-commerce vertical-friendly look, lifestyle context, short-video thumbnail energy, trendy cinematic feel',
  },
  {
    key: 'tiktok',
    label: 'TikTok',
    fragment: 'TikTok Shop global style, lifestyle context, youthful trendy aesthetic, soft cinematic color grading',
  },
  {
    key: 'amazon',
    label: 'Amazon',
    fragment: 'Amazon listing style, pure white background, product centered, sharp focus, professional catalog photography',
  },
  {
    key: 'xiaohongshu',
    label: '小红书',
    fragment:
      'Xiaohongshu lifestyle aesthetic, soft natural light, warm tones, editorial flat-lay feeling, instagram-like color',
  },
  {
    key: 'shopify',
    label: 'Shopify',
    fragment: 'Shopify DTC brand style, premium minimal, editorial product photography, refined western brand aesthetic',
  },
];

/** The language line written into the prompt for each output language. */
export const MAIN_IMAGE_LANGUAGE_LINES: Record<string, string> = {
  'zh-CN': 'output text in Chinese (Simplified)',
  'en-US': 'output text in English (American)',
  'en-GB': 'output text in English (British)',
  'ja-JP': 'output text in Japanese',
  'ko-KR': 'output text in Korean',
  'fr-FR': 'output text in French',
  'de-DE': 'output text in German',
  'es-ES': 'output text in Spanish',
  'it-IT': 'output text in Italian',
  'pt-BR': 'output text in Portuguese (Brazilian)',
  'ar-ME': 'output text in Arabic',
  'ru-RU': 'output text in Russian',
  'en-SEA': 'output text in English (Southeast Asian)',
  'id-ID': 'output text in Indonesian',
  'th-TH': 'output text in Thai',
  'vi-VN': 'output text in Vietnamese',
};

export const DEFAULT_MAIN_IMAGE_LANGUAGE = 'zh-CN';

// --- director settings --------------------------------------------------------------------

export interface DirectorOption {
  key: string;
  label: string;
  fragment: string;
}

export interface DirectorSettings {
  composition: string;
  cameraAngle: string;
  focalLength: string;
  lighting: string;
  scene: string;
  emotion: string;
}

export const DEFAULT_DIRECTOR: DirectorSettings = {
  composition: 'center_hero',
  cameraAngle: 'eye_level',
  focalLength: 'std_50',
  lighting: 'soft_studio',
  scene: 'pure_white',
  emotion: 'premium',
};

export const DIRECTOR_OPTIONS: Record<keyof DirectorSettings, DirectorOption[]> = {
  composition: [
    { key: 'center_hero', label: '中心英雄', fragment: 'center hero composition, product perfectly centered, symmetric balanced framing, strong focal anchor' },
    { key: 'triangle', label: '三角', fragment: 'triangular composition, stable visual pyramid arrangement, layered depth, balanced foreground anchor' },
    { key: 'diagonal', label: '对角线', fragment: 'diagonal composition, dynamic leading lines, energetic asymmetry, motion-suggesting angle' },
    {
      key: 'macro_closeup',
      label: '超近景',
      fragment: 'extreme close-up macro composition, material and texture detail emphasis, shallow depth of field, intimate scale',
    },
    {
      key: 'fore_back',
      label: '前后景',
      fragment:
        'layered foreground and background composition, depth separation, environmental context behind product, three-dimensional staging',
    },
    {
      key: 'negative_space',
      label: '留白',
      fragment: 'generous negative space composition, minimalist breathing room, off-center product placement, gallery-style restraint',
    },
    {
      key: 'giant_object',
      label: '巨物',
      fragment: 'giant object exaggerated scale composition, hyperbolic monumental product presence, low angle epic feel',
    },
  ],
  cameraAngle: [
    { key: 'eye_level', label: '平视', fragment: 'eye-level camera angle, neutral honest perspective, product at viewer height' },
    { key: 'slight_low', label: '微仰', fragment: 'slight low camera angle, subtly heroic perspective, mild upward tilt enhancing presence' },
    { key: 'hero_low', label: '仰视英雄', fragment: 'strong low hero angle, dramatic upward perspective, monumental towering product feel' },
    { key: 'slight_high', label: '微俯', fragment: 'slight high camera angle, gentle top-down tilt, contextual overview of the product' },
    { key: 'top_down', label: '俯视', fragment: 'full top-down flat-lay angle, knolling style overhead shot, graphic geometric arrangement' },
  ],
  focalLength: [
    { key: 'std_50', label: '50mm 标准', fragment: '50mm standard prime lens, natural human-eye perspective, undistorted proportions' },
    { key: 'wide_35', label: '35mm 广角', fragment: '35mm wide angle lens, broader scene context, slight environmental spaciousness' },
    {
      key: 'commercial_85',
      label: '85mm 商业',
      fragment: '85mm portrait lens, classic commercial product photography compression, flattering background blur',
    },
    {
      key: 'macro_100',
      label: '100mm 微距',
      fragment: '100mm macro lens, extreme detail rendering, ultra-shallow depth of field, texture-revealing close focus',
    },
  ],
  lighting: [
    { key: 'soft_studio', label: '柔和工作室光', fragment: 'soft studio lighting, large diffused softbox, even gentle shadows, smooth gradient highlights' },
    {
      key: 'dramatic_rim',
      label: '戏剧轮廓光',
      fragment: 'dramatic rim lighting, strong edge highlight separation, dark moody background, cinematic chiaroscuro',
    },
    {
      key: 'volumetric_fog',
      label: '体积光雾',
      fragment: 'volumetric god rays through atmospheric fog, dusty light beams, hazy depth, atmospheric cinematic mood',
    },
    {
      key: 'hard_high_contrast',
      label: '硬光高反差',
      fragment: 'hard direct lighting, sharp defined shadows, high contrast, editorial fashion photography light',
    },
    {
      key: 'natural_diffuse',
      label: '自然漫射',
      fragment: 'natural diffused daylight, overcast window light, soft realistic shadows, organic ambient feel',
    },
  ],
  scene: [
    { key: 'pure_white', label: '纯白背景', fragment: 'pure white seamless background, infinity cyc, no environmental elements' },
    { key: 'gradient', label: '渐变背景', fragment: 'smooth color gradient background, subtle vignette, simple modern studio look' },
    {
      key: 'minimal_studio',
      label: '极简工作室',
      fragment: 'minimalist studio set with neutral props, soft platform stage, refined geometric backdrop',
    },
    {
      key: 'real_usage',
      label: '真实使用场景',
      fragment: 'real-world usage environment, contextual lifestyle setting, believable in-the-moment scene',
    },
    { key: 'surreal_scene', label: '超现实场景', fragment: 'surreal conceptual scene, impossible dreamlike environment, fashion editorial set design' },
    {
      key: 'dark_texture',
      label: '暗色质感',
      fragment: 'dark moody backdrop, rich textured material surface, premium black or charcoal environment',
    },
  ],
  emotion: [
    { key: 'premium', label: '高级', fragment: 'premium high-end mood, refined sophisticated aesthetic, calm confident tone' },
    { key: 'powerful', label: '强力', fragment: 'powerful confident mood, bold assertive energy, strong masculine impact' },
    { key: 'warm', label: '温暖', fragment: 'warm intimate mood, cozy welcoming feeling, soft golden emotional tone' },
    { key: 'playful', label: '趣味', fragment: 'playful joyful mood, lively colorful energy, fun lighthearted vibe' },
    { key: 'cool', label: '冷酷', fragment: 'cool detached mood, calm restrained tone, minimal modern coolness' },
    { key: 'luxury', label: '奢华', fragment: 'luxurious opulent mood, golden refined glamour, couture-level richness' },
  ],
};

export const DIRECTOR_ORDER: (keyof DirectorSettings)[] = ['composition', 'cameraAngle', 'focalLength', 'lighting', 'scene', 'emotion'];

export function directorFragment(field: keyof DirectorSettings, key: string | undefined): string {
  return DIRECTOR_OPTIONS[field].find((o) => o.key === key)?.fragment ?? '';
}

// --- brand styles -------------------------------------------------------------------------

export interface BrandStyle {
  key: string;
  name: string;
  description: string;
  categories: string[];
  palette: string[];
  requiredColors: string[];
  fontStyle: string;
  mood: string;
  layoutStyle: string;
  lockedElements: string[];
}

const split = (s: string) => s.split('、');

function brand(
  key: string,
  name: string,
  description: string,
  categories: string,
  palette: string,
  requiredColors: string[],
  fontStyle: string,
  mood: string,
  layoutStyle: string,
  lockedElements: string,
): BrandStyle {
  return {
    key,
    name,
    description,
    categories: split(categories),
    palette: split(palette),
    requiredColors,
    fontStyle,
    mood,
    layoutStyle,
    lockedElements: split(lockedElements),
  };
}

export const BRAND_STYLES: BrandStyle[] = [
  brand('warm_home', '温馨家居', '暖光氛围、生活场景感、自然材质表现', '家具、家居、家装、灯具、床上用品、沙发、实木', '原木色、暖白、亚麻灰', ['#E8DCCA', '#FAF7F2'], '圆体/手写感字', '治愈、温暖、放松', '生活场景融入、柔光、自然阴影', '暖调氛围、生活场景、材质细节'),
  brand('premium_furniture', '高端家具', '材质精修、高级光影、轻奢调性', '家具、家居、实木、灯饰', '胡桃木棕、米白、金属铜', ['#5C3A21', '#F5F0EB'], '现代无衬线/细字重', '高级、精致、品质感', '简约背景、局部光影、质感特写', '材质纹理、产品轮廓、品牌色'),
  brand('minimal_tech', '极简科技', '干净留白、科技感、冷色调', '数码、电子产品、手机、电脑、耳机、智能', '纯白、深空灰、磨砂银', ['#FFFFFF', '#F5F5F7'], '现代无衬线/极细字重', '冷静、理性、前沿', '大面积留白、居中对称、呼吸感', '产品轮廓、品牌色'),
  brand('tech_lifestyle', '科技生活', '场景化数码、生活方式感、有温度', '数码、智能、耳机、可穿戴、小家电', '冰川白、薄荷绿、浅灰', ['#F0F4F8', '#A8D8D9'], '无衬线/中等字重', '清新、活力、现代', '场景融入、自然光、生活化摆拍', '产品功能展示、使用场景'),
  brand('beauty_luxury', '奢美质感', '高光、柔和渐变、肤质优化', '美妆、护肤、香水、化妆品、彩妆、美容', '玫瑰金、珍珠白、哑光黑', ['#F7E8ED', '#1A1A1A'], '衬线体/优雅字重', '优雅、奢华、精致', '渐变背景、柔光照射、镜面反射', '色彩准确、肤质表现、高光质感'),
  brand('natural_skincare', '天然护肤', '纯净自然、植物感、温和调性', '护肤、美妆、精油、母婴', '薄荷绿、米白、大地棕', ['#E8F0E0', '#FFFFFF'], '有机曲线字/圆体', '纯净、温和、天然', '自然光、植物元素、柔和阴影', '天然质感、清新色调、环保感'),
  brand('food_appetite', '食欲诱人', '暖调增食欲、色泽强化、饱满高饱和', '食品、饮料、零食、生鲜、茶叶、酒类', '暖橙红、焦糖棕、象牙白', ['#E8572A', '#FFF8F0'], '粗体/圆润字重', '温暖、食欲、幸福感', '俯拍/近距特写、自然光、食材搭配', '食物色泽、新鲜感、摆盘美感'),
  brand('premium_food', '高端食品', '深色背景、轻奢调性、精品感', '食品、酒类、茶叶、巧克力、礼盒', '深墨绿、金、深棕', ['#1B3B2B', '#C9A84C'], '衬线体/高对比字重', '高端、稀缺、仪式感', '暗调摄影、侧光、质感背景', '品牌标识、包装质感、光影氛围'),
  brand('fashion_street', '潮酷街头', '高对比、动感、年轻化', '服装、鞋类、运动、箱包、潮牌', '霓虹紫、电光蓝、炭黑', ['#1A1A2E', '#00D4FF'], '粗体斜切/运动字族', '热血、突破、速度感', '对角线构图、动感模糊、强对比', '品牌标识、街头元素'),
  brand('fashion_clean', '极简时尚', '干净背景、廓形优先、高级中性色', '服装、鞋类、箱包、配饰', '白色、浅灰、米色', ['#FAFAFA', '#E8E8E8'], '无衬线/细字重', '简约、高级、纯粹', '纯白背景、居中构图、漫反射', '廓形准确、面料质感、白色平衡'),
  brand('baby_soft', '柔软亲肤', '柔和色调、圆润安全、温暖气氛', '母婴、儿童、玩具、童装', '粉彩、奶油白、淡蓝', ['#FFF5F5', '#E8F4FD'], '圆体/可爱字重', '温柔、安心、治愈', '柔光、浅景深、温暖家庭场景', '柔和色调、安全形象、温暖氛围'),
  brand('sport_dynamic', '活力运动', '高饱和色彩、动感、力量感', '运动、户外、健身、骑行、露营', '荧光橙、电光蓝、炭黑', ['#FF6B00', '#00D4FF'], '粗体斜切/运动字族', '热血、突破、速度感', '对角线构图、动感模糊、强对比', '品牌标识、核心配色'),
  brand('outdoor_nature', '自然户外', '大地色系、自然光、探险感', '户外、露营、骑行、徒步', '军绿、卡其、深棕', ['#4A6741', '#D4A574'], '粗体/户外字族', '自由、探索、生命力', '自然光、开阔构图、环境融合', '环境氛围、产品功能展示'),
  brand('business_pro', '专业商务', '可信赖的B2B气质、数据与效率感', '办公、商务、文具、工具', '深海蓝、石墨灰、纯白', ['#003366', '#FFFFFF'], '无衬线/等宽字/规范字重', '严谨、高效、可信赖', '网格对齐、信息层级清晰、模块化', '企业色、版式规范'),
  brand('retro_classic', '复古经典', '怀旧美学、胶片质感、年代符号', '文创、礼品、手工、家居', '焦糖棕、复古红、做旧米黄', ['#8B4513', '#C41E3A'], '复古衬线/活字印刷感', '怀旧、经典、故事感', '老海报构图、颗粒感、暗角', '复古滤镜感、经典版式'),
];

export function getBrandStyle(key: string | null | undefined): BrandStyle | undefined {
  return key ? BRAND_STYLES.find((b) => b.key === key) : undefined;
}

// --- benefit visual cues ------------------------------------------------------------------

export interface BenefitMapping {
  label: string;
  keywords: string[];
  visual: string;
}

export const BENEFIT_VISUAL_CUES: BenefitMapping[] = [
  { label: '防水', keywords: ['防水', 'waterproof', '抗水'], visual: 'dynamic water droplets splashing around the product, beaded water on surface' },
  { label: '降噪', keywords: ['降噪', '静音', 'noise cancel', 'silent'], visual: 'visualized sound wave lines being absorbed, silent halo around product' },
  {
    label: '续航',
    keywords: ['续航', '长续航', '电量', 'battery', 'long lasting'],
    visual: 'subtle battery bar and clock motif near the product, energy endurance metaphor',
  },
  {
    label: '轻量',
    keywords: ['轻量', '轻便', '超轻', 'lightweight', 'ultra light'],
    visual: 'product floating mid-air with feather-light suspension, gentle wisp underneath',
  },
  {
    label: '快速',
    keywords: ['快速', '极速', '高速', 'fast', 'rapid', 'speed'],
    visual: 'motion blur speed lines streaking behind the product, dynamic velocity feel',
  },
  { label: '磁吸', keywords: ['磁吸', '磁力', 'magnetic'], visual: 'magnetic attraction arrows snapping toward the product, subtle metallic shimmer' },
  { label: 'HiFi', keywords: ['HiFi', 'hifi', '高保真', '音质', 'audio quality'], visual: 'refined golden highlight details, audiophile grade material accents' },
  { label: '护眼', keywords: ['护眼', '柔光', 'eye care', 'eye-friendly'], visual: 'soft warm halo of gentle light around the screen or lamp, comfortable glow' },
  {
    label: '防摔',
    keywords: ['防摔', '抗摔', '耐摔', 'drop proof', 'shockproof'],
    visual: 'shockwave impact ring around the product, protective force-field hint',
  },
  { label: '智能', keywords: ['智能', 'AI 智能', 'smart', 'intelligent'], visual: 'subtle AI glowing accent lines, smart tech aura' },
  { label: '可折叠', keywords: ['折叠', '可折叠', 'foldable', 'fold'], visual: 'fold animation cue with subtle hinge highlight, transformation suggestion' },
  { label: '无线', keywords: ['无线', 'wireless', '无线连接'], visual: 'visible wireless signal arcs in the empty space, untethered freedom feel' },
  { label: '高清', keywords: ['高清', '4K', '8K', '超清', 'HD', 'ultra hd'], visual: 'crisp pixel grid highlight, ultra sharp detail emphasis' },
  { label: 'AI', keywords: ['AI', '人工智能', '神经网络', 'neural'], visual: 'glowing neural network lines weaving around the product, AI intelligence visualization' },
  { label: '节能', keywords: ['节能', '环保', '低碳', 'eco', 'energy saving', 'green'], visual: 'small green leaf motif and soft eco-green glow accent' },
  { label: '加热', keywords: ['加热', '保暖', 'heating', 'warm'], visual: 'gentle warm steam wisps and red-orange thermal glow around the product' },
  { label: '冷藏', keywords: ['制冷', '冷藏', '保鲜', 'cooling', 'fresh keeping'], visual: 'cool blue mist and frost particles drifting around the product' },
  { label: '大容量', keywords: ['大容量', '大空间', 'large capacity'], visual: 'spacious interior view emphasis, abundance of room visualization' },
];

// --- strategy card defaults ---------------------------------------------------------------

export interface StrategyCardDefaults {
  objective: string;
  composition: string;
  lighting: string;
  colour: string;
  /** null: the background-mode sentence */
  background: string | null;
  typography: string;
  sellingPoints: string;
}

/** {colours}, {points} and {audience} are filled from the analysis. */
export const STRATEGY_CARD_DEFAULTS: Record<string, StrategyCardDefaults> = {
  premium: { objective: '提升高级感与价格感', composition: '居中英雄构图，大留白，主体占比稳定', lighting: '柔和侧逆光、可控长阴影、低噪点棚拍光', colour: '低饱和高级色，围绕 {colours} 做克制协调', background: '干净高级棚拍或轻奢空间背景', typography: '少字、细字重、品牌广告式标题空间', sellingPoints: '只保留最强 1-2 个价值点：{points}' },
  ctr: { objective: '强化首屏点击和停留', composition: '大主体、强前景纵深、视觉钩子明确', lighting: '高对比硬边缘光，突出轮廓和体积', colour: '强化 {colours} 的对比和识别度', background: '高反差但不杂乱的商业背景', typography: '标题区大而清晰，1 秒可读', sellingPoints: '突出最抓眼卖点：{points}' },
  selling_point: { objective: '让卖点一眼看懂', composition: '产品锚点 + 卖点卡片/引线/局部特写区', lighting: '清晰明亮，保证功能细节可读', colour: '用 {colours} 做统一信息层级', background: '信息图友好的干净背景', typography: '短标签、数字化表达、模块化排版', sellingPoints: '卖点必须视觉化：{points}' },
  emotion: { objective: '激发 {audience} 的使用向往', composition: '生活方式场景，产品仍为视觉中心', lighting: '自然柔光、浅景深、情绪氛围', colour: '温和协调，保留 {colours} 的真实感', background: '真实可信的使用场景', typography: '文案少量，像品牌生活方式广告', sellingPoints: '卖点转为使用感受：{points}' },
  minimal: { objective: '极简突出商品本身', composition: '中心对称、边缘干净、负空间充足', lighting: '单一柔光源、自然浅阴影', colour: '背景中性，严格保留 {colours}', background: '纯白/浅灰无干扰背景', typography: '默认不加字，必要时极小标题', sellingPoints: '卖点不抢主体，只作为轻量辅助' },
  tech: { objective: '建立科技、精密、未来感', composition: '几何秩序、悬浮感、精准透视', lighting: '冷色霓虹边缘光、体积光、金属反射', colour: '冷调科技色与 {colours} 协调', background: '暗色科技空间/全息几何背景', typography: '现代无衬线、参数感、网格对齐', sellingPoints: '卖点转成科技能力表达：{points}' },
  luxury: { objective: '提升奢华与稀缺感', composition: '中心仪式感构图，背景层次深', lighting: '明暗对照、边缘高光、贵金属反射', colour: '深色/金属点缀衬托 {colours}', background: '丝绒、石材、深色高级背景', typography: '衬线或高对比字重，少字高级', sellingPoints: '卖点表达为品质背书：{points}' },
  natural: { objective: '传达自然、健康、环保可信', composition: '自然材质围绕，产品清晰突出', lighting: '自然日光、柔和阴影、真实色温', colour: '大地色/植物色协调 {colours}', background: '木质、绿植、自然环境元素', typography: '亲和、轻量、有机排版', sellingPoints: '卖点转为自然体验：{points}' },
  warm: { objective: '制造温馨、安心、家庭感', composition: '室内生活场景，产品融入但不被遮挡', lighting: '暖色漫射光、舒适阴影', colour: '暖调中保持 {colours} 准确', background: '家居生活背景、柔软材质', typography: '圆润亲和，短句式情绪文案', sellingPoints: '卖点转为安心/舒适利益：{points}' },
  dynamic: { objective: '制造速度、能量、行动感', composition: '对角线动势、粒子/轨迹辅助', lighting: '强边缘光、高速凝固感', colour: '高能点缀色强化 {colours}', background: '动感渐变或运动能量背景', typography: '斜切粗体、方向感强', sellingPoints: '卖点转为性能/效率表达：{points}' },
  vintage: { objective: '建立复古、经典、故事感', composition: '经典广告构图、胶片层次', lighting: '暖色胶片光、轻颗粒、柔和暗角', colour: '复古化处理但不污染 {colours}', background: '怀旧材质、旧海报或复古空间', typography: '复古衬线/手工感标题', sellingPoints: '卖点表达为经典价值：{points}' },
  futuristic: { objective: '强化未来、赛博、前沿感', composition: '全息层次、空间纵深、科技舞台', lighting: '冷色霓虹、金属高光、体积光', colour: '赛博冷光映衬 {colours}', background: '未来城市/数字网格/暗色空间', typography: '未来感无衬线、数字界面感', sellingPoints: '卖点转成下一代能力：{points}' },
  artistic: { objective: '创造艺术化记忆点', composition: '创意构图，商品仍真实可识别', lighting: '画廊式聚光或柔和艺术光', colour: '艺术色彩围绕 {colours} 展开', background: '抽象艺术材质/水彩/油画感背景', typography: '少量展览海报式文字', sellingPoints: '卖点只作为创意概念来源：{points}' },
  fresh: { objective: '传达清新、轻盈、干净', composition: '明亮留白、轻量道具、呼吸感', lighting: '高亮柔光、低阴影、通透感', colour: '浅色调协调 {colours}', background: '浅色清爽背景/轻自然元素', typography: '细字重、清爽短标题', sellingPoints: '卖点转为轻盈体验：{points}' },
  elegant: { objective: '表达优雅、细腻、克制', composition: '柔和曲线、平衡留白、安静秩序', lighting: '柔和渐变光、细腻过渡', colour: '低饱和协调 {colours}', background: '细腻渐变/高级纸感/柔和空间', typography: '细衬线或优雅无衬线', sellingPoints: '卖点表达为精致体验：{points}' },
  powerful: { objective: '建立力量、可靠、强性能感', composition: '低机位/英雄姿态/强体积', lighting: '强明暗对比、硬边缘光', colour: '深色基调中突出 {colours}', background: '暗调力量感背景、体积光', typography: '粗体、强层级、少字有力', sellingPoints: '卖点表达为性能和可靠性：{points}' },
  brand_poster: { objective: '品牌海报化升级', composition: '产品不变，重做版式秩序、留白和品牌层级', lighting: '尽量沿用原图产品光影，只增强整体设计质感', colour: '品牌色与 {colours} 统一', background: null, typography: '品牌广告标题区，克制高级', sellingPoints: '卖点弱化为品牌气质，不做堆字' },
  selling_poster: { objective: '卖点海报化转化', composition: '产品不变，增加卖点信息层级和视觉引导', lighting: '尽量沿用原图产品光影，增强边缘可读性', colour: '高可读信息色协调 {colours}', background: null, typography: '短标题、短标签、CTA 区域清晰', sellingPoints: '优先展示 2-4 个核心卖点：{points}' },
};

/** Pixel sizes per ratio for estimates; any other ratio uses 1024x1024. */
export const MAIN_IMAGE_RATIO_SIZES: Record<string, { width: number; height: number }> = {
  '1:1': { width: 1024, height: 1024 },
  '3:4': { width: 768, height: 1024 },
  '4:3': { width: 1024, height: 768 },
  '16:9': { width: 1024, height: 576 },
  '9:16': { width: 576, height: 1024 },
};

export function mainImageRatioSize(ratio: string | undefined): { width: number; height: number } {
  return ratio && Object.prototype.hasOwnProperty.call(MAIN_IMAGE_RATIO_SIZES, ratio)
    ? MAIN_IMAGE_RATIO_SIZES[ratio]
    : { width: 1024, height: 1024 };
}

export const BASE_NEGATIVE_PROMPT =
  'low quality, blurry, out of focus, distorted product, wrong color, watermark, signature, text artifacts, garbled text, extra limbs, deformed, ugly, oversaturated, jpeg artifacts, noise, lowres, bad anatomy, bad proportions, duplicate, cropped, worst quality, normal quality, fake looking, plastic look, cartoon, deformed product, bad proportions, duplicate product, extra objects, cropped product, floating artifacts, bad reflections, incorrect product structure, wrong logo, warped edges, cheap texture, overexposed, underexposed, messy background, text errors, compression artifacts, bad commercial composition, poor lighting, unrealistic materials';
