// Choices the main-image page makes by itself from an analysis: director settings, the
// brand style and the font preset.

import type { ImageAnalyzeResult } from '../../../services/analysis/imageAnalyzeResult';
import { FONT_CATEGORY_PRESETS, type FontPreset } from '../../../presets/fontConfig';
import { BRAND_STYLES, DEFAULT_DIRECTOR, type BrandStyle, type DirectorSettings } from './vocabulary';

type WordMap = [string[], string][];

/** First entry (in map order) one of whose words is contained in the lower-cased text. */
function lookup(text: string | undefined, map: WordMap): string | undefined {
  if (!text) return undefined;
  const lower = text.toLowerCase();
  for (const [words, value] of map) {
    if (words.some((w) => lower.includes(w.toLowerCase()))) return value;
  }
  return undefined;
}

function listLookup(items: string[] | undefined, map: WordMap): string | undefined {
  for (const item of items ?? []) {
    const hit = lookup(item, map);
    if (hit) return hit;
  }
  return undefined;
}

const SCENE_WORDS: WordMap = [
  [['白底', '纯色', '纯白'], 'pure_white'],
  [['室内', '生活', '使用', '家居', '户外', '自然', '室外'], 'real_usage'],
  [['渐变', '抽象'], 'gradient'],
  [['暗', '暗色', '深色', '黑'], 'dark_texture'],
  [['超现实', '创意'], 'surreal_scene'],
  [['极简', '工作室'], 'minimal_studio'],
];

const SCENE_BY_CATEGORY: WordMap = [
  [['食品', '饮料', '零食'], 'pure_white'],
  [['家具', '家居', '沙发', '灯饰'], 'real_usage'],
  [['美妆', '护肤', '香水', '彩妆'], 'gradient'],
  [['数码', '手机', '耳机', '电脑', '智能', '可穿戴'], 'dark_texture'],
  [['服装', '鞋', '箱包'], 'minimal_studio'],
  [['母婴', '儿童', '玩具'], 'real_usage'],
  [['运动'], 'gradient'],
  [['户外'], 'real_usage'],
  [['健身'], 'gradient'],
  [['珠宝', '腕表', '皮具'], 'dark_texture'],
  [['家电', '工具', '小家电'], 'minimal_studio'],
];

const EMOTION_BY_STYLE: WordMap = [
  [['冷酷', '极简', '科技'], 'cool'],
  [['温馨', '温暖', '治愈'], 'warm'],
  [['趣味', '清新'], 'playful'],
  [['奢华'], 'luxury'],
  [['高级', '优雅'], 'premium'],
  [['强力', '力量', '动感'], 'powerful'],
];

const EMOTION_BY_CATEGORY: WordMap = [
  [['食品', '饮料', '零食', '家具', '家居', '床上用品'], 'warm'],
  [['美妆'], 'luxury'],
  [['护肤'], 'premium'],
  [['香水'], 'luxury'],
  [['彩妆'], 'playful'],
  [['数码', '手机', '耳机', '电脑', '智能', '可穿戴'], 'cool'],
  [['服装'], 'premium'],
  [['鞋', '运动'], 'powerful'],
  [['母婴'], 'warm'],
  [['儿童', '玩具'], 'playful'],
  [['办公', '商务', '文具'], 'premium'],
  [['珠宝', '腕表', '皮具'], 'luxury'],
  [['家电'], 'premium'],
];

const LIGHTING_BY_MATERIAL: WordMap = [
  [['金属', '合金', '不锈钢', '玻璃', '镜'], 'dramatic_rim'],
  [['皮革', '皮', '布料', '布艺', '毛绒', '棉'], 'soft_studio'],
  [['麻', '木', '竹', '藤'], 'natural_diffuse'],
  [['塑料', '硅胶', '橡胶', '陶瓷'], 'soft_studio'],
  [['石材', '水泥'], 'hard_high_contrast'],
];

const COMPOSITION_BY_SHAPE: WordMap = [
  [['圆润', '圆形', '球'], 'center_hero'],
  [['流线', '曲线', '细长', '长条'], 'diagonal'],
  [['方正', '方形', '矩形', '几何'], 'negative_space'],
  [['不规则', '异形'], 'center_hero'],
];

const COMPOSITION_BY_MATERIAL: WordMap = [
  [['金属', '不锈钢'], 'negative_space'],
  [['玻璃', '皮革', '布料'], 'center_hero'],
  [['木'], 'fore_back'],
  [['塑料'], 'center_hero'],
  [['陶瓷', '石材'], 'macro_closeup'],
];

const ANGLE_BY_CATEGORY: WordMap = [
  [['食品', '饮料', '零食'], 'top_down'],
  [['珠宝'], 'macro_closeup'],
  [['腕表'], 'slight_high'],
  [['家具', '家居', '沙发'], 'eye_level'],
  [['美妆', '护肤'], 'slight_high'],
  [['数码', '手机', '耳机'], 'slight_low'],
  [['运动', '健身'], 'hero_low'],
  [['母婴', '儿童', '服装'], 'eye_level'],
  [['鞋'], 'slight_low'],
];

const ANGLE_BY_STYLE: WordMap = [
  [['俯拍', '俯视'], 'top_down'],
  [['仰拍', '仰视'], 'hero_low'],
  [['平视'], 'eye_level'],
];

const ANGLE_BY_SCENE: WordMap = [
  [['俯拍', '俯视'], 'top_down'],
  [['仰拍'], 'hero_low'],
];

const FOCAL_BY_CATEGORY: WordMap = [
  [['珠宝', '腕表', '美妆', '护肤'], 'macro_100'],
  [['香水', '食品', '饮料', '零食', '数码', '耳机', '手机', '电脑'], 'commercial_85'],
  [['家具', '家居', '沙发', '灯饰'], 'wide_35'],
  [['服装', '鞋', '箱包'], 'std_50'],
  [['运动', '户外'], 'wide_35'],
  [['办公', '文具', '家电', '工具'], 'std_50'],
];

const includesAny = (text: string, words: string[]) => words.some((w) => text.includes(w));

export function deriveDirector(analysis: Partial<ImageAnalyzeResult> | null | undefined): DirectorSettings {
  if (!analysis) return { ...DEFAULT_DIRECTOR };
  const category = (analysis.category ?? '').trim();
  const material = (analysis.material ?? '').trim();
  const surface = (analysis.surfaceTechnique ?? '').trim();
  const shape = (analysis.shapeLanguage ?? '').trim();
  const price = (analysis.priceRange ?? '').trim().toLowerCase();
  const styles = analysis.suitableStyles ?? [];
  const scenes = analysis.suitableScenes ?? [];

  const scene = listLookup(scenes, SCENE_WORDS) ?? lookup(category, SCENE_BY_CATEGORY) ?? 'minimal_studio';

  let emotion = 'premium';
  if (price) {
    if (includesAny(price, ['高', '奢', 'top', 'luxury'])) {
      emotion =
        listLookup(styles, [[['奢华'], 'luxury'], [['高级', '优雅'], 'premium']]) ??
        lookup(category, [[['美妆', '香水', '珠宝', '腕表'], 'luxury']]) ??
        'luxury';
    } else if (includesAny(price, ['低', '平价', 'budget', '低价'])) {
      emotion = listLookup(styles, [[['温馨', '温暖'], 'warm'], [['趣味', '清新'], 'playful']]) ?? 'warm';
    }
  }
  if (emotion === 'premium') {
    emotion = listLookup(styles, EMOTION_BY_STYLE) ?? lookup(category, EMOTION_BY_CATEGORY) ?? 'premium';
  }

  let lighting = lookup(material, LIGHTING_BY_MATERIAL);
  if (!lighting) {
    if (includesAny(surface, ['磨砂', '哑光', '雾面'])) lighting = 'soft_studio';
    else if (includesAny(surface, ['抛光', '亮面', '镜面', '高光'])) lighting = 'dramatic_rim';
    else if (price) lighting = price.includes('高') ? 'dramatic_rim' : 'soft_studio';
    else lighting = 'soft_studio';
  }

  let composition = lookup(shape, COMPOSITION_BY_SHAPE) ?? 'center_hero';
  composition = lookup(material, COMPOSITION_BY_MATERIAL) ?? composition;

  const cameraAngle =
    lookup(category, ANGLE_BY_CATEGORY) ?? listLookup(styles, ANGLE_BY_STYLE) ?? listLookup(scenes, ANGLE_BY_SCENE) ?? 'eye_level';

  const focalLength =
    lookup(category, FOCAL_BY_CATEGORY) ??
    (composition === 'macro_closeup' || cameraAngle === 'macro_closeup' ? 'macro_100' : 'std_50');

  return { composition, cameraAngle, focalLength, lighting, scene, emotion };
}

// --- brand style ----------------------------------------------------------------------------

const CATEGORY_TAGS: WordMap = [
  [['家具', '家居', '实木', '沙发', '床'], 'furniture'],
  [['数码', '电子', '手机', '电脑', '耳机', '智能'], 'digital'],
  [['美妆', '护肤', '化妆品', '彩妆', '美容', '香水'], 'beauty'],
  [['食品', '饮料', '零食', '生鲜', '茶叶', '酒'], 'food'],
  [['服装', '鞋', '箱包', '配饰', '潮牌'], 'fashion'],
  [['母婴', '儿童', '玩具', '童装'], 'baby'],
  [['运动', '户外', '健身', '露营'], 'sport'],
];

/** The category's tag; 'generic' when no word matches. */
export function categoryTag(category: string | undefined): string {
  return lookup(category, CATEGORY_TAGS) ?? 'generic';
}

/** A style fits a category by one of its words, or by a shared tag (never 'generic'). */
export function brandStyleFits(style: BrandStyle, category: string | undefined): boolean {
  const c = (category ?? '').trim();
  if (!c) return false;
  if (style.categories.some((w) => w !== '' && c.includes(w))) return true;
  const tag = categoryTag(c);
  return tag !== 'generic' && style.categories.some((w) => lookup(w, CATEGORY_TAGS) === tag);
}

export function scoreBrandStyle(style: BrandStyle, analysis: Partial<ImageAnalyzeResult>): number {
  let score = 0;
  for (const raw of analysis.suitableStyles ?? []) {
    const s = raw.trim().toLowerCase();
    if (!s) continue;
    if (style.name.toLowerCase().includes(s)) score += 10;
    if (style.description.toLowerCase().includes(s)) score += 5;
    if (style.mood.toLowerCase().includes(s)) score += 3;
    if (style.categories.some((c) => c.toLowerCase().includes(s))) score += 2;
  }
  for (const raw of analysis.visualKeywords ?? []) {
    const k = raw.trim().toLowerCase();
    if (!k) continue;
    if (style.description.toLowerCase().includes(k)) score += 4;
    if (style.mood.toLowerCase().includes(k)) score += 2;
  }
  for (const colour of analysis.colors ?? []) {
    if (style.requiredColors.some((rc) => rc.toLowerCase() === colour.trim().toLowerCase())) score += 3;
  }
  if (brandStyleFits(style, analysis.category)) score += 5;
  return score;
}

export function pickBrandStyle(analysis: Partial<ImageAnalyzeResult> | null | undefined): BrandStyle | undefined {
  if (!analysis) return undefined;
  let best: BrandStyle | undefined;
  let bestScore = 0;
  for (const style of BRAND_STYLES) {
    const score = scoreBrandStyle(style, analysis);
    if (score > bestScore) {
      best = style;
      bestScore = score;
    }
  }
  return best;
}

/** Brand styles with the fitting ones first (stable order otherwise), for the picker. */
export function sortBrandStylesForCategory(category: string | undefined): { style: BrandStyle; recommended: boolean }[] {
  const rows = BRAND_STYLES.map((style) => ({ style, recommended: brandStyleFits(style, category) }));
  return [...rows.filter((r) => r.recommended), ...rows.filter((r) => !r.recommended)];
}

// --- font preset ----------------------------------------------------------------------------

export function pickFontPreset(category: string | undefined | null): FontPreset | undefined {
  const c = (category ?? '').toLowerCase();
  if (!c) return undefined;
  let label: string | undefined;
  if (c.includes('家具')) label = '高端家具';
  if (includesAny(c, ['实木', '原木'])) label = '实木家具';
  if (includesAny(c, ['数码', '电子', '家电', '手机', '电脑', '科技'])) label = '家电数码';
  if (includesAny(c, ['化妆', '护肤', '美妆', '美容', '香水', '彩妆'])) label = '美妆护肤';
  if (includesAny(c, ['食品', '零食', '饮料', '美食', '茶叶', '酒'])) label = '食品零食';
  return label ? FONT_CATEGORY_PRESETS.find((p) => p.label === label) : undefined;
}
