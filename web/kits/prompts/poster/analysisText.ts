// The editable text forms of a set analysis: what the page puts in its prompt box after an
// analysis, and how an edited box is read back into facts, style record and briefs.

import { findBalancedEnd } from '../../../services/analysis/jsonScan';
import {
  normalizeProductFacts,
  type DirectionBrief,
  type ProductFacts,
  type SpecEntry,
  type StructureItemKeys,
  type StyleDNA,
} from '../../../services/analysis/structuredAnalysis';

export const formatSpec = (s: SpecEntry) => `${s.name} = ${s.value} ${s.unit}`.trim();

const numbered = (items: string[]) => items.map((item, i) => `${i + 1}. ${item}`).join('\n');
const section = (title: string, body: string) => (body.trim() === '' ? '' : `【${title}】\n${body}`);

/** The product part of the editable analysis. */
export function formatProductText(facts: ProductFacts): string {
  const basic = ['【商品基础信息】', '产品名称：' + (facts.productName ?? ''), '产品品类：' + (facts.category ?? ''), '目标人群：' + (facts.targetAudience ?? '')].join('\n');
  return [
    basic,
    section('商品核心卖点', numbered(facts.sellingPoints ?? [])),
    section('材质', numbered(facts.materials ?? [])),
    section('工艺细节', numbered(facts.craftDetails ?? [])),
    section('细节特征', numbered(facts.detailFeatures ?? [])),
    section('设计风格', facts.designStyle ?? ''),
    section('使用场景', numbered(facts.scenes ?? [])),
    section('功能用途', numbered(facts.functions ?? [])),
    section('规格参数', (facts.specs ?? []).map(formatSpec).join('\n')),
    section('对比优势', numbered(facts.comparisonPoints ?? [])),
    section('品牌故事', facts.brandStory ?? ''),
    section('包装配件', facts.packaging ?? ''),
    section('售后保障', facts.afterSalePolicy ?? ''),
    section('色彩方案', facts.colorScheme ?? ''),
    section('视觉风格建议', facts.styleNote ?? ''),
  ]
    .filter((s) => s !== '')
    .join('\n\n');
}

// ---------------------------------------------------------------------------
// Style record
// ---------------------------------------------------------------------------

type StyleText = Exclude<keyof StyleDNA, 'people'>;

export const STYLE_LINES: [string, StyleText][] = [
  ['场景', 'scene'],
  ['空间', 'space'],
  ['光线', 'lighting'],
  ['构图', 'composition'],
  ['色彩', 'color'],
  ['情绪', 'emotion'],
  ['摄影风格', 'photography'],
  ['可复用道具/模特/材质元素', 'props'],
  ['版式母题', 'layoutMotifs'],
  ['沉浸式情景', 'cinematicScenario'],
  ['高级感来源', 'premiumCues'],
  ['商品融入方式', 'productIntegrationMethod'],
];

const PERSON_KEYS = [
  'gender', 'age', 'ethnicityOrRegion', 'faceImpression', 'hairstyle', 'bodyPosture', 'outfit', 'temperament',
  'action', 'relationshipToProduct',
];

const personText = (p: Record<string, unknown>) =>
  PERSON_KEYS.map((k) => {
    const v = k === 'temperament' ? p.temperament || p.style : p[k];
    return typeof v === 'string' ? v.trim() : '';
  })
    .filter((v) => v !== '')
    .join(' ');

/** "模特特征：" line of a style record, or "" without people. */
export function formatPeopleLine(style: StyleDNA | null | undefined): string {
  const people = (style?.people ?? []).map(personText).filter((t) => t !== '');
  return people.length > 0 ? '模特特征：' + people.join('、') : '';
}

export function formatStyleLines(style: StyleDNA): string[] {
  const lines = STYLE_LINES.map(([label, key]) => `${label}：${style[key] ?? ''}`);
  const people = formatPeopleLine(style);
  return people ? [...lines, people] : lines;
}

export function emptyStyleDNA(): StyleDNA {
  const style = { people: [] } as unknown as StyleDNA;
  for (const [, key] of STYLE_LINES) style[key] = '';
  return style;
}

// ---------------------------------------------------------------------------
// Direction briefs
// ---------------------------------------------------------------------------

type BriefText = Exclude<keyof DirectionBrief, 'productFactsToUse' | 'avoid' | 'goal'>;
type BriefLine = [label: string, field: BriefText | 'productFactsToUse' | 'avoid'];

export const BRIEF_LINES: BriefLine[] = [
  ['消费目标', 'consumerIntent'],
  ['使用商品事实', 'productFactsToUse'],
  ['视觉焦点', 'visualFocus'],
  ['风格应用', 'styleApplication'],
  ['构图建议', 'compositionSuggestion'],
  ['灯光策略', 'lightingStrategy'],
  ['色彩策略', 'colorStrategy'],
  ['背景策略', 'backgroundStrategy'],
  ['版式策略', 'layoutStrategy'],
  ['文案策略', 'textStrategy'],
  ['商品保真', 'productPreservation'],
  ['商品占比', 'productScale'],
  ['品类策略', 'categoryStrategy'],
  ['营销心理', 'marketingPsychology'],
  ['避免', 'avoid'],
];

const isListField = (f: BriefLine[1]): f is 'productFactsToUse' | 'avoid' => f === 'productFactsToUse' || f === 'avoid';

export function formatDirectionBrief(brief: DirectionBrief): string {
  return BRIEF_LINES.map(([label, field]) => {
    if (isListField(field)) return `${label}：${(brief[field] ?? []).join('；')}`;
    const value = field === 'consumerIntent' ? brief.consumerIntent || brief.goal : brief[field];
    return `${label}：${value ?? ''}`;
  }).join('\n');
}

const NUMBER_LEAD = /^\s*(?:[-•·*]\s*)?\d+(?:\.(?!\d)|、|\)|）)\s*/;
export const splitItems = (text: string) =>
  text
    .split(/[\r\n；;]+/)
    .map((s) => s.replace(NUMBER_LEAD, '').trim())
    .filter((s) => s !== '');

export const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The rest of the line after "label:" / "label：", or undefined when no such line exists. */
export function labelled(text: string, label: string): string | undefined {
  const m = new RegExp(`(?:^|\\n)\\s*${escapeRe(label)}\\s*[:：][ \\t]*([^\\r\\n]*)`).exec(text);
  return m ? m[1].trim() : undefined;
}

function readBrief(text: string, base: DirectionBrief): DirectionBrief {
  const brief: DirectionBrief = { ...base };
  for (const [label, field] of BRIEF_LINES) {
    const value = labelled(text, label) ?? '';
    if (isListField(field)) brief[field] = splitItems(value);
    else brief[field] = value;
  }
  return brief;
}

export function parseDirectionBrief(text: string, old: DirectionBrief): DirectionBrief {
  return readBrief(text, old);
}

/** Filled fields of a brief: thirteen texts and two lists (the goal does not count). */
export function countFilledFields(brief: DirectionBrief): number {
  return BRIEF_LINES.filter(([, field]) =>
    isListField(field) ? (brief[field] ?? []).length > 0 : (brief[field] ?? '').trim() !== '',
  ).length;
}

// ---------------------------------------------------------------------------
// Whole analysis
// ---------------------------------------------------------------------------

export interface AnalysisTextItem extends StructureItemKeys {}

export function formatAnalysisText(
  facts: ProductFacts,
  style: StyleDNA | null | undefined,
  briefs: Record<string, DirectionBrief> | null | undefined,
  items: AnalysisTextItem[],
): string {
  const parts = [formatProductText(facts)];
  if (style) parts.push(['【风格参考】', ...formatStyleLines(style)].join('\n'));
  const blocks = items
    .filter((item) => briefs?.[item.key])
    .map((item) => `【${item.key}(${item.analysisKey})】\n${formatDirectionBrief(briefs![item.key])}`);
  if (blocks.length > 0) parts.push('【方向消费信息】\n' + blocks.join('\n\n'));
  return parts.join('\n\n');
}

/** The text after "【title】" up to the next line that starts a title, or undefined. */
export function sectionBody(text: string, title: string, stopAt?: string): string | undefined {
  const at = text.indexOf(`【${title}】`);
  if (at < 0) return undefined;
  let body = text.slice(at + title.length + 2);
  const next = body.search(/\n\s*【/);
  if (next >= 0) body = body.slice(0, next);
  if (stopAt) {
    const stop = body.indexOf(stopAt);
    if (stop >= 0) body = body.slice(0, stop);
  }
  return body;
}

export function headerAt(text: string, item: StructureItemKeys, from: number): { at: number; end: number } | undefined {
  const patterns = [
    new RegExp(`【${escapeRe(item.key)}\\s*[(（]\\s*${escapeRe(item.analysisKey)}\\s*[)）]】`),
    new RegExp(`【${escapeRe(item.key)}】`),
    new RegExp(`【${escapeRe(item.analysisKey)}】`),
  ];
  let best: { at: number; end: number } | undefined;
  for (const re of patterns) {
    const m = re.exec(text.slice(from));
    if (m && (best === undefined || from + m.index < best.at)) best = { at: from + m.index, end: from + m.index + m[0].length };
  }
  return best;
}

/** Product name, category and audience of a "【商品基础信息】" body, laid onto the facts. */
export function readBasicFacts(basic: string, product: ProductFacts): void {
  const name = labelled(basic, '产品名称');
  const category = labelled(basic, '产品品类') ?? labelled(basic, '品类');
  const audience = labelled(basic, '目标人群');
  if (name !== undefined) product.productName = name;
  if (category !== undefined) product.category = category;
  if (audience !== undefined) product.targetAudience = audience;
}

/** The style record with every labelled line of a "【风格参考】" body laid over it. */
export function overlayStyleLines(body: string, style: StyleDNA): StyleDNA {
  const out: StyleDNA = { ...style };
  for (const [label, key] of STYLE_LINES) {
    const value = labelled(body, label);
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/** Each item's block of an edited analysis (from its header to the header of a later item that
 *  follows it), or undefined where the text has no header for it. */
export function itemBodies(text: string, items: StructureItemKeys[], from: number): (string | undefined)[] {
  const headers = items.map((item) => headerAt(text, item, from));
  return headers.map((h, i) => {
    if (!h) return undefined;
    const later = headers
      .slice(i + 1)
      .filter((x): x is { at: number; end: number } => !!x && x.at > h.at)
      .map((x) => x.at);
    return text.slice(h.end, later.length > 0 ? Math.min(...later) : undefined);
  });
}

export interface ParsedAnalysisText {
  product: ProductFacts;
  style: StyleDNA | null;
  directions: Record<string, DirectionBrief> | null;
}

export function parseAnalysisText(
  text: string,
  facts: ProductFacts | null | undefined,
  style: StyleDNA | null | undefined,
  items: StructureItemKeys[],
): ParsedAnalysisText | null {
  if (typeof text !== 'string' || (!text.includes('【方向消费信息】') && !text.includes('【商品基础信息】'))) return null;

  const product: ProductFacts = { ...normalizeProductFacts(facts ?? {}) };
  const basic = sectionBody(text, '商品基础信息');
  if (basic !== undefined) readBasicFacts(basic, product);
  const points = sectionBody(text, '商品核心卖点');
  if (points !== undefined) product.sellingPoints = splitItems(points);
  const afterSale = sectionBody(text, '售后保障');
  if (afterSale !== undefined) product.afterSalePolicy = afterSale.trim();
  const specs = sectionBody(text, '规格参数');
  if (specs !== undefined) product.specs = normalizeProductFacts({ specs }).specs;

  let styleOut: StyleDNA | null = style ? { ...style } : null;
  const styleBody = sectionBody(text, '风格参考', '【方向消费信息】');
  if (styleBody !== undefined) styleOut = overlayStyleLines(styleBody, styleOut ?? emptyStyleDNA());

  const marker = text.indexOf('【方向消费信息】');
  const from = marker >= 0 ? marker : 0;
  const bodies = itemBodies(text, items, from);
  let directions: Record<string, DirectionBrief> | null = null;
  items.forEach((item, i) => {
    const body = bodies[i];
    if (body === undefined) return;
    const empty = { goal: item.analysisKey } as DirectionBrief;
    directions = { ...(directions ?? {}), [item.key]: { ...readBrief(body, empty), goal: item.analysisKey } };
  });

  if (!directions && basic === undefined) return null;
  return { product, style: styleOut, directions };
}

// ---------------------------------------------------------------------------
// Marker and StyleDNA text
// ---------------------------------------------------------------------------

function markerSpan(text: string): { start: number; end: number } | undefined {
  const bracketed = text.indexOf('【STRUCTURED_DATA】');
  const plain = text.indexOf('STRUCTURED_DATA');
  if (bracketed >= 0 && (plain < 0 || bracketed <= plain)) return { start: bracketed, end: bracketed + '【STRUCTURED_DATA】'.length };
  if (plain >= 0) return { start: plain, end: plain + 'STRUCTURED_DATA'.length };
  return undefined;
}

/** The answer without its structured block (marker plus its JSON object). */
export function stripStructuredBlock(text: string | null | undefined): string {
  const t = text ?? '';
  const span = markerSpan(t);
  if (!span) return t.trim();
  const before = t.slice(0, span.start);
  const open = t.indexOf('{', span.end);
  const close = open >= 0 ? findBalancedEnd(t, open) : -1;
  if (close < 0) return before.trim();
  return (before + t.slice(close + 1)).trim();
}

/** A style record from a "【StyleDNA】" text section, or null without one. */
export function parseStyleDnaText(text: string | null | undefined): StyleDNA | null {
  const t = text ?? '';
  const at = t.indexOf('【StyleDNA】');
  if (at < 0) return null;
  const style = emptyStyleDNA();
  for (const line of t.slice(at + '【StyleDNA】'.length).split(/\r?\n/)) {
    const m = /^\s*([^:：]+?)\s*[:：]\s*(.*)$/.exec(line);
    if (!m) continue;
    const [, label, value] = m;
    if (label.includes('场景') && !label.includes('空间')) style.scene = value.trim();
    else if (label.includes('空间')) style.space = value.trim();
    else if (label.includes('光线')) style.lighting = value.trim();
    else if (label.includes('构图')) style.composition = value.trim();
    else if (label.includes('色彩')) style.color = value.trim();
    else if (label.includes('情绪')) style.emotion = value.trim();
    else if (label.includes('摄影')) style.photography = value.trim();
    else if (label.includes('模特')) {
      const parts = value.split(/[，,、\s]+/).filter((p) => p !== '');
      style.people = [{ gender: parts[0] ?? '', age: parts[1] ?? '', style: parts.slice(2).join(' ') }];
    }
  }
  return style;
}
