// The two editable forms of the inspiration analysis in the prompt box: the whole analysis and
// the brief of one screen, with readers that take an edited box back and the checks that keep a
// careless edit from wiping a brief.

import {
  formatProductText,
  itemBodies,
  labelled,
  overlayStyleLines,
  readBasicFacts,
  sectionBody,
  splitItems,
  STYLE_LINES,
  emptyStyleDNA,
} from '../../../kits/prompts/poster/analysisText';
import {
  normalizeProductFacts,
  type ProductFacts,
  type StructureItemKeys,
  type StyleDNA,
} from '../../../services/analysis/structuredAnalysis';
import type { InspirationAnalysis, InspirationBrief } from './inspirationAnalysis';

const BRIEFS_TITLE = '【20方向消费信息】';
const BASIC_TITLE = '【商品基础信息】';

type ListField = 'productFactsToUse' | 'avoid';
type TextField = 'consumerIntent' | 'visualFocus' | 'styleApplication' | 'compositionSuggestion' | 'textStrategy';

const BRIEF_LINES: readonly [label: string, field: TextField | ListField][] = [
  ['消费目标', 'consumerIntent'],
  ['使用商品事实', 'productFactsToUse'],
  ['视觉焦点', 'visualFocus'],
  ['风格应用', 'styleApplication'],
  ['构图建议', 'compositionSuggestion'],
  ['文案策略', 'textStrategy'],
  ['避免', 'avoid'],
];

const isList = (f: TextField | ListField): f is ListField => f === 'productFactsToUse' || f === 'avoid';

const PERSON_KEYS = [
  'gender', 'age', 'ethnicityOrRegion', 'faceImpression', 'hairstyle', 'bodyPosture', 'outfit', 'accessories',
  'temperament', 'action', 'relationshipToProduct',
] as const;

function personText(person: Record<string, unknown>): string {
  return PERSON_KEYS.map((k) => {
    const v = k === 'temperament' ? person.temperament || person.style : person[k];
    return typeof v === 'string' ? v.trim() : '';
  })
    .filter((v) => v !== '')
    .join(' ');
}

function formatStyle(style: StyleDNA): string {
  const lines = ['【风格参考】', ...STYLE_LINES.map(([label, key]) => `${label}：${style[key] ?? ''}`)];
  const people = (style.people ?? []).map(personText).filter((t) => t !== '');
  if (people.length > 0) lines.push('模特特征：' + people.join('、'));
  return lines.join('\n');
}

/** The seven editable lines of one screen's brief; no brief gives "". */
export function formatInspirationBrief(brief: InspirationBrief | null | undefined): string {
  if (!brief) return '';
  return BRIEF_LINES.map(([label, field]) => {
    if (isList(field)) return `${label}：${(brief[field] ?? []).join('；')}`;
    const value = field === 'consumerIntent' ? brief.consumerIntent || brief.goal : brief[field];
    return `${label}：${value ?? ''}`;
  }).join('\n');
}

/** The whole analysis as the prompt box shows it. */
export function formatInspirationAnalysisText(
  facts: ProductFacts,
  style: StyleDNA | null | undefined,
  briefs: Record<string, InspirationBrief> | null | undefined,
  items: StructureItemKeys[],
): string {
  const parts = [formatProductText(facts)];
  if (style) parts.push(formatStyle(style));
  const blocks = items
    .filter((item) => briefs?.[item.key])
    .map((item) => `【${item.key}(${item.analysisKey})】\n${formatInspirationBrief(briefs![item.key])}`);
  if (blocks.length > 0) parts.push(`${BRIEFS_TITLE}\n${blocks.join('\n\n')}`);
  return parts.filter((p) => p.trim() !== '').join('\n\n');
}

function readBrief(body: string, base: InspirationBrief, keepEmpty: boolean): InspirationBrief {
  const brief: InspirationBrief = { ...base };
  for (const [label, field] of BRIEF_LINES) {
    const value = labelled(body, label);
    if (isList(field)) {
      const list = splitItems(value ?? '');
      if (keepEmpty || list.length > 0) brief[field] = list;
    } else if (keepEmpty || (value !== undefined && value !== '')) {
      brief[field] = value ?? '';
    }
  }
  return brief;
}

const emptyBrief = (goal: string): InspirationBrief => ({
  goal,
  consumerIntent: '',
  productFactsToUse: [],
  visualFocus: '',
  styleApplication: '',
  compositionSuggestion: '',
  textStrategy: '',
  avoid: [],
});

/** A brief edited in the prompt box; a line left empty or missing keeps the old value. */
export function parseInspirationBrief(text: string, old: InspirationBrief): InspirationBrief {
  return { ...readBrief(text ?? '', old, false), goal: old.goal };
}

/** An edited whole analysis read back onto the facts and style it was made from, or null. */
export function parseInspirationAnalysisText(
  text: string,
  facts: ProductFacts | null | undefined,
  style: StyleDNA | null | undefined,
  items: StructureItemKeys[],
): InspirationAnalysis | null {
  if (typeof text !== 'string' || (!text.includes(BRIEFS_TITLE) && !text.includes(BASIC_TITLE))) return null;

  const product = normalizeProductFacts(facts ?? {});
  const basic = sectionBody(text, '商品基础信息');
  if (basic !== undefined) readBasicFacts(basic, product);
  const points = sectionBody(text, '商品核心卖点');
  if (points !== undefined && points.trim() !== '') product.sellingPoints = splitItems(points);
  const afterSale = sectionBody(text, '售后保障');
  if (afterSale !== undefined && afterSale.trim() !== '') product.afterSalePolicy = afterSale.trim();
  const specsBody = sectionBody(text, '规格参数');
  if (specsBody !== undefined) {
    const specs = normalizeProductFacts({ specs: specsBody }).specs;
    if (specs.length > 0) product.specs = specs;
  }

  let styleOut: StyleDNA | null = style ?? null;
  const styleBody = sectionBody(text, '风格参考', BRIEFS_TITLE);
  if (styleBody !== undefined) styleOut = overlayStyleLines(styleBody, style ?? emptyStyleDNA());

  const bodies = itemBodies(text, items, 0);
  let directions: Record<string, InspirationBrief> | null = null;
  items.forEach((item, i) => {
    const body = bodies[i];
    if (body === undefined) return;
    directions = { ...(directions ?? {}), [item.key]: readBrief(body, emptyBrief(item.analysisKey), true) };
  });

  if (!directions && basic === undefined) return null;
  return { product, styleDNA: styleOut, directions };
}

const FILL_TEXTS = [
  'consumerIntent', 'visualFocus', 'styleApplication', 'compositionSuggestion', 'lightingStrategy',
  'colorStrategy', 'backgroundStrategy', 'layoutStrategy', 'textStrategy', 'productPreservation',
  'productScale', 'categoryStrategy', 'marketingPsychology',
] as const;

type AnyBrief = Partial<Record<(typeof FILL_TEXTS)[number], unknown>> & {
  productFactsToUse?: unknown;
  avoid?: unknown;
};

const fillTexts = (brief: AnyBrief) => FILL_TEXTS.map((k) => (typeof brief[k] === 'string' ? (brief[k] as string) : ''));
const listOf = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);

/** Filled fields of a brief: thirteen texts and the two lists; fields a brief lacks count as empty. */
export function briefFillCount(brief: AnyBrief | null | undefined): number {
  if (!brief) return 0;
  const texts = fillTexts(brief).filter((t) => t.trim() !== '').length;
  return texts + (listOf(brief.productFactsToUse).length > 0 ? 1 : 0) + (listOf(brief.avoid).length > 0 ? 1 : 0);
}

// A label that slid into a value: "构图建议：" with nothing after it.
const BARE_LABEL = /^[\p{Script=Han}A-Za-z0-9_，、]{1,12}[：:]$/u;

/** True when any text of a brief is only a label, the sign of lines shifted into the wrong fields. */
export function briefHasBareLabel(brief: AnyBrief | null | undefined): boolean {
  if (!brief) return false;
  const values = [...fillTexts(brief), ...listOf(brief.productFactsToUse), ...listOf(brief.avoid)];
  return values.some((v) => BARE_LABEL.test(v.trim()));
}


/** True when no brief carries any content, the sign of an answer that gave no usable briefs. */
export function everyBriefEmpty(briefs: Record<string, AnyBrief> | null | undefined): boolean {
  return Object.values(briefs ?? {}).every((b) => briefFillCount(b) === 0);
}

export type BriefEdit = { ok: true; brief: InspirationBrief } | { ok: false; debug: string };

/**
 * Reads an edited brief and refuses an edit that lost fields or shifted labels into values.
 * Lost fields are counted on the lines the text itself holds: the merged brief keeps old values
 * for missing lines, so it could never show the loss.
 */
export function applyBriefEdit(text: string, old: InspirationBrief): BriefEdit {
  const written = readBrief(text ?? '', emptyBrief(old.goal), true);
  if (briefFillCount(written) < briefFillCount(old)) return { ok: false, debug: '[detail-inspiration] 方向字段丢失被拦截' };
  const brief = parseInspirationBrief(text, old);
  if (briefHasBareLabel(brief)) return { ok: false, debug: '[detail-inspiration] 方向标签错位填充被拦截' };
  return { ok: true, brief };
}
