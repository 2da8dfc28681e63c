// The poster page's creative control groups: each option's label and the prompt phrase it adds.

import type { ScaleStrictnessKey } from '../scaleReferences';

export interface CreativeOption {
  value: string;
  label: string;
  prompt: string;
}

export const CREATIVE_GROUP_KEYS = [
  'visualStyle', 'composition', 'lighting', 'colorPalette', 'backgroundStyle', 'productPreservation',
  'productScale', 'commercialLevel', 'targetRegion',
] as const;
export type CreativeGroupKey = (typeof CREATIVE_GROUP_KEYS)[number];

export type CreativeControls = Record<CreativeGroupKey, string> & {
  scaleRefs: string[];
  scaleStrictness: ScaleStrictnessKey;
};

type Row = [value: string, label: string, prompt: string];
const rows = (list: Row[]): CreativeOption[] => list.map(([value, label, prompt]) => ({ value, label, prompt }));

export const CREATIVE_CONTROL_OPTIONS: Record<CreativeGroupKey, CreativeOption[]> = {
  visualStyle: rows([
    ['auto', '自动', '根据商品品类、方向目标、风格图和平台自动选择视觉风格'],
    ['minimal-luxury', '极简高级', '极简高级视觉，干净构图、大量留白、低干扰、高级品牌感'],
    ['apple-tech', '苹果科技', 'Apple advertising style，干净背景、精准光影、科技美学、克制信息'],
    ['luxury', '奢侈品', '奢侈品广告视觉，高级材质、高光泽、强质感、品牌大片感'],
    ['editorial', '杂志风', 'editorial magazine layout，封面级版式、标题区清晰、时尚商业摄影'],
    ['futuristic', '科技未来', '科技未来感，冷色/发光元素/高级CG空间，但商品真实不变'],
    ['modern-chinese', '国潮', '现代国潮美学，东方设计元素、现代商业版式、克制高级'],
    ['commercial-photo', '商业摄影', '专业商业摄影风，真实影棚光、产品质感、可信电商画质'],
  ]),
  composition: rows([
    ['auto', '自动', '根据方向自动选择构图'],
    ['centered', '产品居中', 'hero centered composition，产品主体居中突出'],
    ['golden-ratio', '黄金比例', 'golden ratio composition，主次层级稳定高级'],
    ['diagonal', '对角线动势', 'dynamic diagonal composition，增强速度感、冲击力和点击率'],
    ['editorial-layout', '杂志版式', 'editorial layout，标题/副标题/商品/留白形成杂志级版式'],
    ['negative-space', '大留白', 'minimal negative space，留出清晰文案区，画面克制高级'],
  ]),
  lighting: rows([
    ['auto', '自动', '根据商品材质和方向自动选择灯光'],
    ['soft-light', '柔光', 'soft light，柔和均匀，适合多数电商品类'],
    ['premium-studio', '高级影棚', 'premium studio lighting，真实阴影、高级反射、商业摄影质感'],
    ['cinematic', '电影光', 'cinematic lighting，方向性光影、空间层次和情绪氛围'],
    ['luxury-spotlight', '奢侈品光影', 'luxury spotlight，高光、轮廓光、暗部层次，突出高端材质'],
    ['futuristic-glow', '科技光效', 'futuristic glow，冷色光效、边缘光、科技产品氛围'],
  ]),
  colorPalette: rows([
    ['auto', '自动', '根据商品颜色、品牌色、平台和风格图自动配色'],
    ['brand-color', '品牌色优先', 'follow brand colors，围绕商品/品牌主色做协调延展'],
    ['premium-gray', '高级灰', 'premium gray palette，低饱和高级灰与中性色'],
    ['black-gold', '黑金', 'luxury black gold，高端、强质感、奢华氛围'],
    ['white-blue', '清爽白蓝', 'clean white and blue palette，干净可信、科技/京东/理性风格'],
    ['warm-food', '暖色食欲', 'warm appetizing palette，适合食品饮料，增强新鲜和食欲感'],
  ]),
  backgroundStyle: rows([
    ['auto', '自动', '根据方向自动选择背景策略'],
    ['clean', '纯色/白底', 'clean background，背景极简，突出商品主体'],
    ['brand-env', '品牌背景', 'brand environment，品牌化空间、色彩和道具，但不出现虚构Logo'],
    ['lifestyle', '真实场景', 'realistic lifestyle scene，真实使用环境，背景服务商品'],
    ['premium-cg', '高级CG', 'premium CG environment，高级材质空间和商业广告氛围'],
    ['surreal', '超现实创意', 'surreal advertising environment，视觉隐喻和创意空间，商品本体真实'],
  ]),
  productPreservation: rows([
    ['strict', '严格保持', '严格保持商品外观、颜色、材质、结构、比例、Logo、包装/标签文字；不得重设计商品'],
    ['high', '高保持', '高度保持商品真实，仅允许光影、角度和环境适配'],
    ['balanced', '平衡', '商品保持真实，允许适度商业摄影增强材质和反射'],
    ['creative', '适度创意', '允许更强广告创意和环境重构，但商品本体不可变形、不可换材质、不可改Logo文字'],
  ]),
  productScale: rows([
    ['auto', '自动', '根据方向自动决定商品占比'],
    ['30', '30%', '商品占画面约30%，适合场景/社媒/创意海报，仍需清晰识别'],
    ['50', '50%', '商品占画面约50%，平衡商品和场景/文案'],
    ['70', '70%', '商品占画面约70%，适合主图、卖点图和品牌KV'],
    ['85', '85%', '商品占画面约85%，强主体，适合白底/平台主图'],
    ['95', '95%', '商品占画面约95%，极强商品展示，背景和文案极少'],
  ]),
  commercialLevel: rows([
    ['auto', '自动', '根据方向和品类自动决定商业等级'],
    ['standard', '普通电商', '清晰可信的标准电商视觉，避免过度设计'],
    ['boutique', '精品', '精品电商质感，画面更精致、光影更讲究'],
    ['premium', '高端', '高端商业广告标准，材质、光影、构图和后期质感更强'],
    ['global-brand', '国际品牌', '国际品牌级视觉标准，克制、统一、高识别度和高级感'],
  ]),
  targetRegion: rows([
    ['auto', '自动', '根据输出语言和平台自动适配目标市场审美'],
    ['cn', '中国大陆', '符合中国主流电商审美，高转化率、信息清晰、卖点表达明确'],
    ['north-america', '北美', '符合北美消费者审美，简洁高级、真实自然、Amazon/独立站友好'],
    ['europe', '欧洲', '符合欧洲审美，克制、品质感、留白、可信，不夸张硬销'],
    ['japan', '日本', '日式商业设计，细腻、克制、高级留白、强调品质感'],
    ['korea', '韩国', '韩式潮流商业视觉，干净柔和、生活方式、高级浅色系'],
    ['sea', '东南亚', '东南亚电商审美，明快、亲和、移动端高识别'],
    ['middle-east', '中东', '中东市场审美，高级、稳重、适当奢华，注意文化禁忌'],
  ]),
};

export const CREATIVE_GROUP_LABELS: Record<CreativeGroupKey, string> = {
  visualStyle: '视觉风格',
  composition: '构图',
  lighting: '灯光',
  colorPalette: '色彩',
  backgroundStyle: '背景',
  productPreservation: '保真',
  productScale: '占比',
  commercialLevel: '等级',
  targetRegion: '地区',
};

export function defaultCreativeControls(): CreativeControls {
  const groups = Object.fromEntries(CREATIVE_GROUP_KEYS.map((k) => [k, 'auto'])) as Record<CreativeGroupKey, string>;
  return { ...groups, productPreservation: 'strict', commercialLevel: 'premium', scaleRefs: [], scaleStrictness: 'strict' };
}

/** Stored controls over the defaults; unknown values fall back per group. */
export function mergeCreativeControls(stored: unknown): CreativeControls {
  const out = defaultCreativeControls();
  if (!stored || typeof stored !== 'object') return out;
  const src = stored as Record<string, unknown>;
  for (const k of CREATIVE_GROUP_KEYS) {
    if (typeof src[k] === 'string' && CREATIVE_CONTROL_OPTIONS[k].some((o) => o.value === src[k])) out[k] = src[k] as string;
  }
  if (Array.isArray(src.scaleRefs)) out.scaleRefs = src.scaleRefs.filter((r): r is string => typeof r === 'string');
  if (src.scaleStrictness === 'strict' || src.scaleStrictness === 'moderate' || src.scaleStrictness === 'artistic') {
    out.scaleStrictness = src.scaleStrictness;
  }
  return out;
}

export function creativeOptionPrompt(group: CreativeGroupKey, value: string | undefined): string {
  return CREATIVE_CONTROL_OPTIONS[group].find((o) => o.value === value)?.prompt ?? '';
}

export const HARD_GOODS_WORDS = [
  '家具', '家电', '3C', '数码', '箱包', '工具', '灯具', '厨电', '电器', '建材', '卫浴', '五金', '办公', '收纳',
  'appliance', 'furniture', 'tool', 'hardware', 'kitchen',
];

export function isHardGoods(category: string | undefined | null): boolean {
  const c = (category ?? '').toLowerCase();
  return c !== '' && HARD_GOODS_WORDS.some((w) => c.includes(w.toLowerCase()));
}
