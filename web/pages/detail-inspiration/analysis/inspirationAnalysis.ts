// Reading the inspiration analysis answer: product facts, the style record of the style photos
// and one brief per screen. A cut-off answer still yields the briefs that arrived complete.

import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import { extractAnalysisJson, normalizeList } from '../../../services/analysis/analysisParser';
import { findBalancedEnd, isPlainObject, tryParse, type JsonObject } from '../../../services/analysis/jsonScan';
import {
  fixDirectionKeys,
  normalizeProductFacts,
  normalizeStyleDNA,
  type ProductFacts,
  type StructureItemKeys,
  type StyleDNA,
} from '../../../services/analysis/structuredAnalysis';

export interface InspirationBrief {
  goal: string;
  consumerIntent: string;
  productFactsToUse: string[];
  visualFocus: string;
  styleApplication: string;
  compositionSuggestion: string;
  textStrategy: string;
  avoid: string[];
}

export interface InspirationAnalysis {
  product: ProductFacts;
  styleDNA: StyleDNA | null;
  directions: Record<string, InspirationBrief> | null;
  incomplete?: boolean;
  missingKeys?: string[];
}

/** Screen keys of the classic set, in the order a cut-off answer is checked against. */
export const SALVAGE_KEYS = [
  'hero', 'overview', 'scene1', 'scene2', 'scene3', 'scene4', 'core', 'design', 'material_craft', 'value',
  'detail', 'deconstruct', 'compare', 'effect1', 'effect2', 'trust', 'params', 'instructions', 'package',
  'after_sale',
] as const;

const CLASSIC_ITEMS: StructureItemKeys[] = DETAIL_STRUCTURE_PRESETS.classic.items;

const BRACKETED_MARKER = '【STRUCTURED_DATA】';
const PLAIN_MARKER = 'STRUCTURED_DATA';

/** Index just after the structured-data marker, or -1 without one. */
function markerEnd(text: string): number {
  const bracketed = text.indexOf(BRACKETED_MARKER);
  const plain = text.indexOf(PLAIN_MARKER);
  if (bracketed >= 0 && (plain < 0 || bracketed <= plain)) return bracketed + BRACKETED_MARKER.length;
  return plain >= 0 ? plain + PLAIN_MARKER.length : -1;
}

const parses = (text: string) => tryParse(text).ok;

/** JSON text of the analysis object in an answer, or undefined. */
export function locateInspirationJson(text: string | null | undefined): string | undefined {
  if (typeof text !== 'string') return undefined;
  const after = markerEnd(text);
  if (after < 0) {
    const first = text.indexOf('{');
    const last = text.lastIndexOf('}');
    if (first >= 0 && last > first) {
      const stretch = text.slice(first, last + 1);
      if (parses(stretch)) return stretch;
    }
    return extractAnalysisJson(text);
  }
  const start = text.indexOf('{', after);
  const last = text.lastIndexOf('}');
  if (start < 0 || last <= start) return extractAnalysisJson(text);
  const end = findBalancedEnd(text, start);
  // a balanced object is the answer's own, even when it will not parse
  if (end >= 0) return text.slice(start, end + 1);
  const stretch = text.slice(start, last + 1);
  const fixed = fixDirectionKeys(stretch, SALVAGE_KEYS);
  if (fixed !== stretch && parses(fixed)) return fixed;
  // The marked object never closes: the answer was cut off. A general repair would close it
  // around a half brief and pass it off as whole, so the cut answer goes to the salvage instead.
  return undefined;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');
const firstText = (...values: unknown[]) => values.map(text).find((v) => v !== '') ?? '';

const listOr = (value: unknown, fallback: unknown) => {
  const list = normalizeList(value);
  return list.length > 0 ? list : normalizeList(fallback);
};

/** A brief from the answer's entry; the analysis key stands in for a missing goal. */
export function normalizeInspirationBrief(raw: unknown, analysisKey: string): InspirationBrief {
  const src = isPlainObject(raw) ? raw : {};
  const consumerIntent = firstText(src.consumerIntent, src.facts);
  return {
    goal: firstText(src.goal) || analysisKey,
    consumerIntent,
    productFactsToUse: listOr(src.productFactsToUse, src.facts),
    visualFocus: firstText(src.visualFocus, src.focus) || consumerIntent,
    styleApplication: firstText(src.styleApplication, src.transfer),
    compositionSuggestion: text(src.compositionSuggestion),
    textStrategy: text(src.textStrategy),
    avoid: normalizeList(src.avoid),
  };
}

function normalizeStyle(raw: unknown): StyleDNA | null {
  // one person written as a record, not a list, is still that person
  if (isPlainObject(raw) && isPlainObject(raw.people)) return normalizeStyleDNA({ ...raw, people: [raw.people] });
  return normalizeStyleDNA(raw);
}

const own = (map: JsonObject, key: string) => (Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined);

function normalizeBriefs(map: JsonObject, items: StructureItemKeys[]): Record<string, InspirationBrief> {
  const out: Record<string, InspirationBrief> = {};
  for (const item of items) out[item.key] = normalizeInspirationBrief(own(map, item.key), item.analysisKey);
  return out;
}

function emptyFacts(): ProductFacts {
  return normalizeProductFacts({});
}

/** The regular reading of a parsed object, or undefined when it holds nothing of an analysis. */
function readObject(root: JsonObject, items: StructureItemKeys[]): InspirationAnalysis | undefined {
  const keys = Object.keys(root);
  const itemKeys = new Set(items.map((i) => i.key));
  const hasAnalysis = ['product', 'styleDNA', 'directions'].some((k) => k in root) || keys.some((k) => itemKeys.has(k));
  // a lone brief picked out of a cut-off answer is not the analysis; the salvage reads more
  if (!hasAnalysis) return undefined;
  if (!isPlainObject(root.directions) && keys.length > 0 && keys.every((k) => itemKeys.has(k))) {
    return { product: emptyFacts(), styleDNA: null, directions: normalizeBriefs(root, items) };
  }
  return {
    product: normalizeProductFacts(isPlainObject(root.product) ? root.product : root),
    styleDNA: normalizeStyle(root.styleDNA),
    directions: isPlainObject(root.directions) ? normalizeBriefs(root.directions, items) : null,
  };
}

/** The end of a quoted string starting at `at` (index after the closing quote), or -1. */
function quotedEnd(s: string, at: number): number {
  for (let i = at + 1; i < s.length; i++) {
    if (s[i] === '\\') i++;
    else if (s[i] === '"') return i + 1;
  }
  return -1;
}

/** Complete entries after `"directions"` of a cut-off answer, in the order they stand. */
function readSalvageEntries(answer: string): [string, unknown][] {
  const after = markerEnd(answer);
  if (after < 0) return [];
  const at = answer.indexOf('"directions"', after);
  if (at < 0) return [];
  const open = answer.indexOf('{', at);
  if (open < 0) return [];
  const entries: [string, unknown][] = [];
  const skipSpace = (i: number) => {
    while (i < answer.length && /\s/.test(answer[i])) i++;
    return i;
  };
  let i = open + 1;
  for (;;) {
    i = skipSpace(i);
    if (answer[i] !== '"') break;
    const keyEnd = quotedEnd(answer, i);
    if (keyEnd < 0) break;
    const key = tryParse(answer.slice(i, keyEnd));
    i = skipSpace(keyEnd);
    if (answer[i] !== ':') break;
    i = skipSpace(i + 1);
    if (answer[i] !== '{') break;
    const end = findBalancedEnd(answer, i);
    if (end < 0) break;
    const value = tryParse(answer.slice(i, end + 1));
    if (key.ok && typeof key.value === 'string' && value.ok) entries.push([key.value, value.value]);
    i = skipSpace(end + 1);
    if (answer[i] === ',') i++;
  }
  return entries;
}

function salvage(answer: string, items: StructureItemKeys[]): InspirationAnalysis | null {
  const entries = readSalvageEntries(answer);
  if (entries.length === 0) return null;
  const directions: Record<string, InspirationBrief> = {};
  for (const [key, value] of entries) {
    const item = items.find((i) => i.key === key);
    directions[key] = normalizeInspirationBrief(value, item?.analysisKey ?? key);
  }
  return {
    product: emptyFacts(),
    styleDNA: null,
    directions,
    incomplete: true,
    missingKeys: SALVAGE_KEYS.filter((k) => !(k in directions)),
  };
}

/** The analysis of an answer; a cut-off answer gives the briefs it completed, marked incomplete. */
export function parseInspirationAnalysis(
  answer: string | null | undefined,
  items: StructureItemKeys[] = CLASSIC_ITEMS,
): InspirationAnalysis | null {
  if (typeof answer !== 'string' || answer.trim() === '') return null;
  const json = locateInspirationJson(answer);
  const parsed = json === undefined ? undefined : tryParse(json);
  const read = parsed?.ok && isPlainObject(parsed.value) ? readObject(parsed.value, items) : undefined;
  return read ?? salvage(answer, items);
}

/** Product facts alone, for an answer whose full reading gave none. */
export function parseInspirationProduct(answer: string | null | undefined): ProductFacts | null {
  return parseInspirationAnalysis(answer, CLASSIC_ITEMS)?.product ?? null;
}
