// The product block of one direction's drawing prompt: the direction's brief when the analysis
// wrote one, else the product facts that direction needs, field by field.

import { normalizeList } from '../../../services/analysis/analysisParser';
import type { DirectionBrief, ProductFacts } from '../../../services/analysis/structuredAnalysis';
import { getScaleReference, getScaleStrictness } from '../../../presets/scaleReferences';
import { isHardGoods } from '../../../presets/poster/creativeControls';
import { formatProductText, formatSpec } from './analysisText';

export type FactField = keyof ProductFacts;

export const FACT_LABELS: Record<FactField, string> = {
  productName: '产品名称',
  category: '品类',
  targetAudience: '目标人群',
  sellingPoints: '核心卖点',
  scenes: '使用场景',
  designStyle: '设计风格',
  colorScheme: '色彩方案',
  materials: '材质',
  craftDetails: '工艺细节',
  detailFeatures: '细节特征',
  specs: '规格参数',
  comparisonPoints: '对比优势',
  brandStory: '品牌故事',
  packaging: '包装清单',
  afterSalePolicy: '售后保障',
  styleNote: '视觉风格',
  functions: '功能用途',
};

const f = (list: string) => list.split(' ') as FactField[];

/** The facts each direction consumes when it has no brief. */
export const DIRECTION_FACT_FIELDS: Record<string, FactField[]> = {
  hero_scene: f('productName category sellingPoints designStyle colorScheme'),
  selling_detail: f('productName category sellingPoints designStyle colorScheme scenes'),
  use_case: f('productName category targetAudience scenes designStyle'),
  brand_kv: f('productName craftDetails detailFeatures'),
  comparison: f('productName materials detailFeatures'),
  function: f('productName category functions scenes sellingPoints detailFeatures'),
  combo: f('productName category packaging detailFeatures specs materials'),
  hot_ctr: f('productName category targetAudience sellingPoints comparisonPoints colorScheme'),
  poster_brand: f('productName category targetAudience designStyle brandStory colorScheme sellingPoints'),
  poster_selling: f('productName category targetAudience sellingPoints functions'),
  poster_scene: f('productName category targetAudience scenes functions designStyle'),
  poster_material: f('productName category materials craftDetails detailFeatures designStyle'),
  poster_params: f('productName category specs detailFeatures'),
  poster_promo: f('productName category targetAudience sellingPoints comparisonPoints'),
  poster_social: f('productName category targetAudience scenes sellingPoints designStyle'),
  poster_creative: f('productName category targetAudience sellingPoints designStyle functions'),
  hero: f('productName category targetAudience designStyle'),
  overview: f('productName sellingPoints'),
  core: f('productName sellingPoints'),
  scene1: f('productName scenes targetAudience'),
  scene2: f('productName scenes targetAudience'),
  scene3: f('productName scenes designStyle'),
  scene4: f('productName scenes'),
  design: f('productName designStyle colorScheme'),
  material_craft: f('productName materials craftDetails'),
  value: f('productName sellingPoints specs comparisonPoints packaging'),
  detail: f('productName detailFeatures'),
  deconstruct: f('productName materials craftDetails detailFeatures'),
  compare: f('productName comparisonPoints'),
  effect1: f('productName functions scenes'),
  effect2: f('productName functions scenes'),
  trust: f('productName brandStory'),
  params: f('productName specs'),
  instructions: f('productName functions'),
  package: f('productName packaging'),
  after_sale: f('productName afterSalePolicy'),
};

export const SCENE_INDEX: Record<string, number> = {
  hero_scene: 0, use_case: 1, poster_scene: 0, scene1: 0, scene2: 1, scene3: 2, scene4: 3,
};

/** Directions that show people: their briefs may not be argued out of faces. */
export const isPersonDirection = (d: string) => d === 'use_case' || d === 'poster_scene' || /^(scene|effect)\d$/.test(d);

const has = <T>(table: Record<string, T>, key: string) => Object.prototype.hasOwnProperty.call(table, key);

const NO_FULL_FACE = /[（(【\[]?无完整人脸[）)】\]]?/g;
const PEOPLE_WORDS = ['人物', '面部', '人脸', '模特', '人影', '不要人', '无人物', '不出现人', '避开人', '不画人', '无人'];

/** Titles only: quoted sample copy goes, separators collapse, "标题使用" and "短标题" leads go. */
export function cleanTextStrategy(text: string): string {
  return text
    .replace(/「[^」]*」|『[^』]*』|“[^”]*”|"[^"]*"|‘[^’]*’|'[^']*'/g, '')
    .replace(/[\s，,、；;：:]*[，,、；;][\s，,、；;：:]*/g, '，')
    .replace(/[\s，,、；;：:。]+$/, '')
    .replace(/^\s*(?:标题使用|短标题)/, '')
    .trim();
}

export function buildDirectionInfo(brief: DirectionBrief, facts: ProductFacts | null | undefined, d: string): string {
  const person = isPersonDirection(d);
  const unface = (s: string) => (person ? s.replace(NO_FULL_FACE, '').trim() : s);
  const avoid = normalizeList(brief.avoid).filter((item) => !person || !PEOPLE_WORDS.some((w) => item.includes(w)));
  const lines: [string, string][] = [
    ['【产品名称】', facts?.productName ?? ''],
    ['【品类】', facts?.category ?? ''],
    ['【方向消费目标】', brief.consumerIntent],
    ['【本方向使用商品事实】', normalizeList(brief.productFactsToUse).join('；')],
    ['【视觉焦点】', unface(brief.visualFocus)],
    ['【风格应用】', unface(brief.styleApplication)],
    ['【构图建议】', unface(brief.compositionSuggestion)],
    ['【灯光策略】', brief.lightingStrategy],
    ['【色彩策略】', brief.colorStrategy],
    ['【背景策略】', brief.backgroundStrategy],
    ['【版式策略】', brief.layoutStrategy],
    ['【文案策略】', cleanTextStrategy(brief.textStrategy ?? '')],
    ['【商品保真】', brief.productPreservation],
    ['【商品占比】', brief.productScale],
    ['【品类策略】', brief.categoryStrategy],
    ['【营销心理】', brief.marketingPsychology],
    ['【避免】', avoid.join('；')],
  ];
  return lines
    .filter(([, v]) => typeof v === 'string' && v.trim() !== '')
    .map(([label, v]) => label + v)
    .join('\n');
}

function sceneValue(facts: ProductFacts, d: string): string {
  const scenes = facts.scenes ?? [];
  if (d === 'effect2') return scenes[1] ?? scenes[2] ?? scenes[0] ?? '';
  if (has(SCENE_INDEX, d) && scenes[SCENE_INDEX[d]] !== undefined) return scenes[SCENE_INDEX[d]];
  return scenes.join('；');
}

function factValue(facts: ProductFacts, field: FactField, d: string): string {
  if (field === 'scenes') return sceneValue(facts, d);
  if (field === 'specs') return (facts.specs ?? []).map(formatSpec).join('；');
  const value = facts[field];
  if (Array.isArray(value)) return (d === 'core' && field === 'sellingPoints' ? value.slice(0, 1) : value).join('；');
  return typeof value === 'string' ? value : '';
}

/** Field lines for a direction without a brief; unknown directions get the whole product text. */
export function buildDirectionFacts(facts: ProductFacts, d: string): string {
  if (!has(DIRECTION_FACT_FIELDS, d)) return formatProductText(facts);
  return DIRECTION_FACT_FIELDS[d]
    .map((field) => [field, factValue(facts, field, d).trim()] as const)
    .filter(([, v]) => v !== '')
    .map(([field, v]) => `【${FACT_LABELS[field]}】${v}`)
    .join('\n');
}

// ---------------------------------------------------------------------------
// Physical scale
// ---------------------------------------------------------------------------

const HARD_GOODS_REFS = ['furniture', 'architectural', 'everyday_objects'];

export function resolveScaleRefs(chosen: string[] | undefined | null, category: string | undefined | null): string[] {
  if (chosen && chosen.length > 0) return chosen;
  return isHardGoods(category) ? [...HARD_GOODS_REFS] : [];
}

export function buildScaleControlPromptFragment(refs: string[], strictness: string | undefined): string {
  const level = strictness ? getScaleStrictness(strictness) : undefined;
  return [level?.promptFragment, ...refs.map((r) => getScaleReference(r)?.promptFragment)]
    .filter((s): s is string => typeof s === 'string' && s !== '')
    .join('\n');
}
