// Reading a product analysis answer into the flat record the main-image and buyer-show
// pages work with. The answer is either JSON after "【STRUCTURED_DATA】" or the older form of
// one bracketed field per line; whatever it is, the reader returns a record and never throws.

import { extractAnalysisJson } from './analysisParser';
import { balancedObjectFrom, isPlainObject, tryParse, type JsonObject } from './jsonScan';
import { repairTruncatedJson } from './structuredAnalysis';

export interface ImageAnalyzeResult {
  category: string;
  material: string;
  surfaceTechnique: string;
  shapeLanguage: string;
  targetAudience: string;
  priceRange: string;
  colors: string[];
  sellingPoints: string[];
  visualKeywords: string[];
  suitableStyles: string[];
  suitableScenes: string[];
  ecommerceClickElements: string[];
  platformSuggestions: string[];
  riskElements: string[];
  raw: string;
}

export function emptyImageAnalyzeResult(raw = ''): ImageAnalyzeResult {
  return {
    category: '',
    material: '',
    surfaceTechnique: '',
    shapeLanguage: '',
    targetAudience: '',
    priceRange: '',
    colors: [],
    sellingPoints: [],
    visualKeywords: [],
    suitableStyles: [],
    suitableScenes: [],
    ecommerceClickElements: [],
    platformSuggestions: [],
    riskElements: [],
    raw,
  };
}

// --- list cleaning ------------------------------------------------------------------------

/**
 * Strips bullet marks and a list number ("1.", "2、", "3)", "4）") from the front of an item.
 * Other leading digits belong to the text: "24H水润", "3C数码", "0添加", "3.5mm接口" stay whole.
 */
export function cleanListItem(item: string): string {
  return item.replace(/^(?:[\s\-•*·]+|\d+(?:\.(?!\d)|[、)）]))+/, '').trim();
}

export function cleanList(items: string[], cap: number): string[] {
  const out: string[] = [];
  for (const item of items) {
    const cleaned = cleanListItem(item);
    if (cleaned === '' || out.includes(cleaned)) continue;
    out.push(cleaned);
    if (out.length >= cap) break;
  }
  return out;
}

const LIST_SEPARATORS = /[;,；、，]/;

function itemsOf(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value
      .map((v) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : ''))
      .filter((v) => v !== '');
  }
  if (typeof value === 'string') return value.split(LIST_SEPARATORS).map((s) => s.trim());
  if (typeof value === 'number') return [String(value)];
  return [];
}

// --- JSON form ----------------------------------------------------------------------------

const own = (o: JsonObject, k: string) => (Object.prototype.hasOwnProperty.call(o, k) ? o[k] : undefined);

function firstText(src: JsonObject, keys: string[]): string {
  for (const k of keys) {
    const v = own(src, k);
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
    if (typeof v === 'number') return String(v);
    if (Array.isArray(v)) {
      const joined = itemsOf(v).join('、');
      if (joined !== '') return joined;
    }
  }
  return '';
}

interface ListSource {
  from: JsonObject;
  keys: string[];
  cap?: number;
}

function gatherList(sources: ListSource[], cap: number): string[] {
  const all: string[] = [];
  for (const source of sources) {
    let items: string[] = [];
    for (const k of source.keys) items = items.concat(itemsOf(own(source.from, k)));
    if (source.cap !== undefined) items = cleanList(items, source.cap);
    all.push(...items);
  }
  return cleanList(all, cap);
}

function firstDirection(directions: unknown): JsonObject {
  if (Array.isArray(directions)) return isPlainObject(directions[0]) ? directions[0] : {};
  if (isPlainObject(directions)) {
    const first = Object.keys(directions)[0];
    const value = first === undefined ? undefined : directions[first];
    return isPlainObject(value) ? value : {};
  }
  return {};
}

function fromJsonObject(root: JsonObject, raw: string): ImageAnalyzeResult {
  const product = isPlainObject(root.product) ? root.product : isPlainObject(root.analysis) ? root.analysis : root;
  const style = isPlainObject(root.styleDNA)
    ? root.styleDNA
    : isPlainObject(root.style)
      ? root.style
      : isPlainObject(root.visualStrategy)
        ? root.visualStrategy
        : {};
  const direction = firstDirection(root.directions);
  const result = emptyImageAnalyzeResult(raw);
  result.category = firstText(product, ['category', 'productCategory', '品类', '商品品类']);
  result.material = firstText(product, ['material', 'materials', '材质', '材质工艺']);
  result.surfaceTechnique = firstText(product, ['surfaceTechnique', 'surfaceFinish', 'surface', 'craft', '表面工艺', '工艺']);
  result.shapeLanguage = firstText(product, ['shapeLanguage', 'shape', 'form', '形状语言', '造型']);
  result.targetAudience = firstText(product, ['targetAudience', 'audience', '目标人群', '受众']);
  result.priceRange = firstText(product, ['priceRange', 'price', '价格区间', '价位']);
  result.sellingPoints = gatherList([{ from: product, keys: ['sellingPoints', 'selling_points', '卖点', '核心卖点'] }], 8);
  result.colors = gatherList([{ from: product, keys: ['colors', 'mainColors', '主色', '主要颜色'] }], 6);
  result.visualKeywords = gatherList(
    [
      { from: product, keys: ['visualKeywords', 'keywords', '视觉联想词'], cap: 8 },
      { from: style, keys: ['keywords', 'visualKeywords', '视觉关键词'], cap: 8 },
    ],
    10,
  );
  result.suitableStyles = gatherList(
    [
      { from: product, keys: ['suitableStyles', 'styles', '适合视觉风格'], cap: 8 },
      { from: style, keys: ['suitableStyles', 'styles', 'styleTags'], cap: 8 },
    ],
    10,
  );
  result.suitableScenes = gatherList(
    [
      { from: product, keys: ['suitableScenes', 'scenes', '适合场景'], cap: 8 },
      { from: style, keys: ['suitableScenes', 'scenes'], cap: 8 },
      { from: direction, keys: ['scene', 'scenes', 'background'], cap: 4 },
    ],
    10,
  );
  result.ecommerceClickElements = gatherList([{ from: product, keys: ['ecommerceClickElements', 'clickElements', '电商点击元素'] }], 8);
  result.platformSuggestions = gatherList([{ from: product, keys: ['platformSuggestions', 'platform', '平台适配建议'] }], 8);
  result.riskElements = gatherList([{ from: product, keys: ['riskElements', 'risks', '风险元素'] }], 8);
  return result;
}

const MARKER = /【?\s*STRUCTURED_DATA\s*】?/i;

function readJsonForm(text: string): JsonObject | undefined {
  const marker = MARKER.exec(text);
  const from = marker ? marker.index + marker[0].length : 0;
  const start = text.indexOf('{', from);
  if (start >= 0) {
    const balanced = balancedObjectFrom(text, start);
    if (balanced !== undefined) {
      const parsed = tryParse(balanced);
      if (parsed.ok && isPlainObject(parsed.value)) return parsed.value;
    }
    const repaired = repairTruncatedJson(text.slice(start));
    if (repaired !== undefined) {
      const parsed = tryParse(repaired);
      if (parsed.ok && isPlainObject(parsed.value)) return parsed.value;
    }
  }
  const extracted = extractAnalysisJson(text);
  if (extracted !== undefined) {
    const parsed = tryParse(extracted);
    if (parsed.ok && isPlainObject(parsed.value)) return parsed.value;
  }
  return undefined;
}

// --- bracketed form -----------------------------------------------------------------------

const escapeRegex = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function bracketValue(text: string, name: string): string | undefined {
  const n = escapeRegex(name);
  const patterns = [
    new RegExp(`\\[${n}\\][ \\t]*[:：]?[ \\t]*([^\\r\\n]*)`, 'i'),
    new RegExp(`【${n}】[ \\t]*[:：]?[ \\t]*([^\\r\\n]*)`, 'i'),
    new RegExp(`^[ \\t]*${n}[ \\t]*[:：][ \\t]*([^\\r\\n]*)`, 'im'),
    new RegExp(`^[ \\t]*\\*\\*${n}[:：]?\\*\\*[ \\t]*[:：]?[ \\t]*([^\\r\\n]*)`, 'im'),
  ];
  for (const pattern of patterns) {
    const m = pattern.exec(text);
    if (m) return m[1].trim().replace(/[，。.]+$/, '').trim();
  }
  return undefined;
}

function bracketField(text: string, names: string[]): string {
  for (const name of names) {
    const v = bracketValue(text, name);
    if (v !== undefined && v !== '') return v;
  }
  return '';
}

function bracketList(text: string, names: string[]): string[] {
  return cleanList(bracketField(text, names).split(LIST_SEPARATORS), 16);
}

const NUMBERED_LINE = /^\s*(?:\d+[.、)）]|[-•*])\s*\S/;

function readBracketForm(text: string): ImageAnalyzeResult {
  const result = emptyImageAnalyzeResult(text);
  result.category = bracketField(text, ['品类', '商品品类']);
  result.material = bracketField(text, ['材质']);
  result.surfaceTechnique = bracketField(text, ['表面工艺']);
  result.shapeLanguage = bracketField(text, ['形状语言']);
  result.colors = bracketList(text, ['主色', '主要颜色']);
  result.targetAudience = bracketField(text, ['目标人群', '受众']);
  result.priceRange = bracketField(text, ['价格区间', '价位']);
  result.sellingPoints = bracketList(text, ['卖点', '核心卖点']);
  result.visualKeywords = bracketList(text, ['视觉联想词']);
  result.suitableStyles = bracketList(text, ['适合视觉风格']);
  result.suitableScenes = bracketList(text, ['适合场景']);
  result.ecommerceClickElements = bracketList(text, ['电商点击元素']);
  result.platformSuggestions = bracketList(text, ['平台适配建议']);
  result.riskElements = bracketList(text, ['风险元素']);
  if (result.sellingPoints.length === 0) {
    const lines = text.split(/\r?\n/).filter((line) => NUMBERED_LINE.test(line));
    result.sellingPoints = cleanList(lines, 8);
  }
  return result;
}

/** The analysis record of an answer; the empty record (with `raw`) when nothing is found. */
export function parseImageAnalyzeAnswer(answer: string | null | undefined): ImageAnalyzeResult {
  const raw = typeof answer === 'string' ? answer : '';
  const text = raw.trim();
  if (text === '') return emptyImageAnalyzeResult(raw);
  const json = readJsonForm(text);
  if (json) return { ...fromJsonObject(json, raw) };
  const bracketed = readBracketForm(text);
  if (bracketed.sellingPoints.length > 0 || bracketed.category !== '' || bracketed.material !== '') {
    return { ...bracketed, raw };
  }
  return emptyImageAnalyzeResult(raw);
}
