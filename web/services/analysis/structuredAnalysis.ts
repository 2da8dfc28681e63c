// The structured analysis of the set pages: product facts, style DNA and one brief per
// direction, read from a model answer that may be truncated or malformed.

import { CLASSIC_STRUCTURE_ITEMS } from '../../presets/poster/structures';
import { extractAnalysisJson } from './analysisParser';
import { readNumberedList } from './numberedList';
import {
  StringTracker,
  balancedObjectFrom,
  closersFor,
  isPlainObject,
  scanOpenState,
  tryParse,
  type JsonObject,
} from './jsonScan';

export interface SpecEntry {
  name: string;
  value: string;
  unit: string;
}

export interface ProductFacts {
  productName: string;
  category: string;
  targetAudience: string;
  designStyle: string;
  brandStory: string;
  packaging: string;
  afterSalePolicy: string;
  styleNote: string;
  colorScheme: string;
  sellingPoints: string[];
  materials: string[];
  craftDetails: string[];
  detailFeatures: string[];
  scenes: string[];
  functions: string[];
  comparisonPoints: string[];
  specs: SpecEntry[];
}

export interface StyleDNA {
  scene: string;
  space: string;
  lighting: string;
  composition: string;
  color: string;
  emotion: string;
  photography: string;
  props: string;
  layoutMotifs: string;
  cinematicScenario: string;
  premiumCues: string;
  productIntegrationMethod: string;
  /** Person records as the model wrote them. */
  people: JsonObject[];
}

export interface DirectionBrief {
  goal: string;
  consumerIntent: string;
  visualFocus: string;
  styleApplication: string;
  compositionSuggestion: string;
  lightingStrategy: string;
  colorStrategy: string;
  backgroundStrategy: string;
  layoutStrategy: string;
  textStrategy: string;
  productPreservation: string;
  productScale: string;
  categoryStrategy: string;
  marketingPsychology: string;
  productFactsToUse: string[];
  avoid: string[];
}

export interface StructuredAnalysis {
  product: ProductFacts;
  styleDNA: StyleDNA | null;
  directions: Record<string, DirectionBrief> | null;
}

/** The part of a structure item the reader needs: where its brief is found. */
export interface StructureItemKeys {
  key: string;
  analysisKey: string;
  label?: string;
}

// The classic poster set, the default structure, is defined with its presets.
export { CLASSIC_STRUCTURE_ITEMS };

export const KNOWN_DIRECTION_KEYS = [
  'hero_scene', 'selling_detail', 'use_case', 'brand_kv', 'comparison', 'function', 'combo', 'hot_ctr',
  'poster_brand', 'poster_selling', 'poster_scene', 'poster_material', 'poster_params', 'poster_promo',
  'poster_social', 'poster_creative', 'hero', 'overview', 'scene1', 'scene2', 'scene3', 'scene4', 'core',
  'design', 'material_craft', 'value', 'detail', 'deconstruct', 'compare', 'effect1', 'effect2', 'trust',
  'params', 'instructions', 'package', 'after_sale',
];

// --- repairTruncatedJson ------------------------------------------------------------------

function closeText(text: string): string {
  const state = scanOpenState(text);
  let body = text;
  // a cut right after a backslash would escape the closing quote we add
  if (state.inString && state.escaped) body = body.slice(0, -1);
  return body + (state.inString ? '"' : '') + closersFor(state.stack);
}

const parses = (text: string) => tryParse(text).ok;

/** Parseable JSON text for an answer that was cut short, or undefined. */
export function repairTruncatedJson(text: string | null | undefined): string | undefined {
  if (typeof text !== 'string' || text.trim() === '') return undefined;
  if (parses(text)) return text;
  const start = text.indexOf('{');
  if (start < 0) return undefined;
  const body = text.slice(start);

  // a complete object followed by noise
  let depth = 0;
  const strings = new StringTracker();
  for (let i = 0; i < body.length; i++) {
    const c = body[i];
    if (strings.step(c)) continue;
    if (c === '{' || c === '[') depth++;
    else if (c === '}' || c === ']') {
      depth--;
      if (depth === 0) {
        const slice = body.slice(0, i + 1);
        if (parses(slice)) return slice;
      }
    }
  }

  const trimTail = (t: string) => t.replace(/[,:\s]+$/, '');
  const candidates: (() => string | undefined)[] = [
    () => closeText(body),
    () => closeText(trimTail(body)),
    () => {
      // a dangling key: `, "key":`
      const cut = body.replace(/,\s*"[^"]*"\s*:\s*$/, '');
      return cut === body ? undefined : closeText(trimTail(cut));
    },
    () => {
      // a dangling quoted text, possibly unterminated: `, "te`
      const cut = body.replace(/,\s*"[^"]*"?\s*$/, '');
      return cut === body ? undefined : closeText(trimTail(cut));
    },
    () => {
      const cut = body.replace(/:\s*$/, ':null').replace(/,\s*$/, '');
      return cut === body ? undefined : closeText(cut);
    },
  ];
  for (const make of candidates) {
    const candidate = make();
    if (candidate !== undefined && parses(candidate)) return candidate;
  }
  return undefined;
}

// --- parseStructuredAnalysis ----------------------------------------------------------------

/** Drops a stray "{" opened before a direction key: `, { "scene2":` becomes `,"scene2":`. */
export function fixDirectionKeys(text: string, directionKeys: readonly string[] = KNOWN_DIRECTION_KEYS): string {
  const keys = directionKeys.join('|');
  return text.replace(new RegExp(`,\\s*\\{\\s*"(${keys})"\\s*:`, 'g'), ',"$1":');
}

function locateJson(text: string): string | undefined {
  const plain = text.indexOf('STRUCTURED_DATA');
  const bracketed = text.indexOf('【STRUCTURED_DATA】');
  let markerEnd = -1;
  if (bracketed >= 0 && (plain < 0 || bracketed <= plain)) markerEnd = bracketed + '【STRUCTURED_DATA】'.length;
  else if (plain >= 0) markerEnd = plain + 'STRUCTURED_DATA'.length;

  const from = markerEnd < 0 ? 0 : markerEnd;
  const start = text.indexOf('{', from);
  if (start < 0) return markerEnd < 0 ? extractAnalysisJson(text) : undefined;

  const balanced = balancedObjectFrom(text, start);
  // a balanced object that does not parse still deserves the repairs below
  if (balanced !== undefined && parses(balanced)) return balanced;

  if (markerEnd >= 0) {
    const last = text.lastIndexOf('}');
    if (last > start) {
      const stretch = text.slice(start, last + 1);
      const fixed = fixDirectionKeys(stretch);
      if (fixed !== stretch && parses(fixed)) return fixed;
    }
  }
  return repairTruncatedJson(text.slice(start)) ?? extractAnalysisJson(text) ?? balanced;
}

const asText = (value: unknown): string => {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) return value.filter((v) => typeof v === 'string' || typeof v === 'number').join('、');
  return '';
};

const NUMBERING = /^\s*\d+(?:\.(?!\d)|、)\s*/;
const stripNumbering = (s: string) => s.replace(NUMBERING, '').trim();

function asList(value: unknown): string[] {
  if (Array.isArray(value)) {
    return value
      .map((v) => (typeof v === 'string' || typeof v === 'number' ? String(v).trim() : ''))
      .filter((v) => v !== '');
  }
  if (typeof value === 'string') return readNumberedList(value, /、+/);
  return [];
}

function specFromLine(line: string): SpecEntry {
  const cleaned = stripNumbering(line.replace(/^\s*[-•·]\s*/, ''));
  const m = /^(.*?)\s*[=:：]\s*(.*)$/.exec(cleaned) ?? /^(\S+)\s+(.*)$/.exec(cleaned);
  if (!m) return { name: cleaned, value: '', unit: '' };
  const rest = m[2].trim();
  const unitMatch = /^(.*\S)\s+(\S+)$/.exec(rest);
  return unitMatch
    ? { name: m[1].trim(), value: unitMatch[1], unit: unitMatch[2] }
    : { name: m[1].trim(), value: rest, unit: '' };
}

function asSpecs(value: unknown): SpecEntry[] {
  const entries: SpecEntry[] = [];
  if (Array.isArray(value)) {
    for (const item of value) {
      if (typeof item === 'string') entries.push({ name: item, value: '', unit: '' });
      else if (isPlainObject(item)) entries.push({ name: asText(item.name), value: asText(item.value), unit: asText(item.unit) });
    }
  } else if (typeof value === 'string') {
    for (const line of value.split(/[\r\n；;]+/)) {
      if (line.trim() !== '') entries.push(specFromLine(line));
    }
  }
  return entries.filter((e) => e.name !== '' || e.value !== '' || e.unit !== '');
}

const PRODUCT_TEXTS = [
  'productName', 'category', 'targetAudience', 'designStyle', 'brandStory', 'packaging',
  'afterSalePolicy', 'styleNote', 'colorScheme',
] as const;
const PRODUCT_LISTS = [
  'sellingPoints', 'materials', 'craftDetails', 'detailFeatures', 'scenes', 'functions', 'comparisonPoints',
] as const;
const STYLE_TEXTS = [
  'scene', 'space', 'lighting', 'composition', 'color', 'emotion', 'photography', 'props', 'layoutMotifs',
  'cinematicScenario', 'premiumCues', 'productIntegrationMethod',
] as const;
const BRIEF_TEXTS = [
  'consumerIntent', 'visualFocus', 'styleApplication', 'compositionSuggestion', 'lightingStrategy',
  'colorStrategy', 'backgroundStrategy', 'layoutStrategy', 'textStrategy', 'productPreservation',
  'productScale', 'categoryStrategy', 'marketingPsychology',
] as const;

export function normalizeProductFacts(raw: unknown): ProductFacts {
  const src = isPlainObject(raw) ? raw : {};
  const facts = {} as ProductFacts;
  for (const k of PRODUCT_TEXTS) facts[k] = asText(src[k]);
  for (const k of PRODUCT_LISTS) facts[k] = asList(src[k]);
  facts.specs = asSpecs(src.specs);
  return facts;
}

export function normalizeStyleDNA(raw: unknown): StyleDNA | null {
  if (!isPlainObject(raw)) return null;
  const style = {} as StyleDNA;
  for (const k of STYLE_TEXTS) style[k] = asText(raw[k]);
  style.people = Array.isArray(raw.people) ? raw.people.filter(isPlainObject) : [];
  return style;
}

export function normalizeDirectionBrief(raw: unknown, analysisKey: string): DirectionBrief {
  const src = isPlainObject(raw) ? raw : {};
  const brief = { goal: asText(src.goal) || analysisKey } as DirectionBrief;
  for (const k of BRIEF_TEXTS) brief[k] = asText(src[k]);
  brief.productFactsToUse = asList(src.productFactsToUse);
  brief.avoid = asList(src.avoid);
  return brief;
}

function normalizeDirections(raw: unknown, items: StructureItemKeys[]): Record<string, DirectionBrief> | null {
  let map: JsonObject;
  if (Array.isArray(raw)) {
    map = {};
    for (const entry of raw) {
      if (!isPlainObject(entry)) continue;
      const id = asText(entry.direction_id) || asText(entry.key) || asText(entry.id);
      if (id) map[id] = entry;
    }
  } else if (isPlainObject(raw)) {
    map = raw;
  } else {
    return null;
  }
  const out: Record<string, DirectionBrief> = {};
  const own = (k: string) => (Object.prototype.hasOwnProperty.call(map, k) ? map[k] : undefined);
  for (const item of items) {
    out[item.key] = normalizeDirectionBrief(own(item.key) ?? own(item.analysisKey), item.analysisKey);
  }
  return out;
}

/** Structured analysis of an answer, or null when no JSON object can be recovered. */
export function parseStructuredAnalysis(
  text: string | null | undefined,
  items: StructureItemKeys[] = CLASSIC_STRUCTURE_ITEMS,
): StructuredAnalysis | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  const json = locateJson(text);
  if (json === undefined) return null;
  const parsed = tryParse(json);
  if (!parsed.ok || !isPlainObject(parsed.value)) {
    console.warn('[main-poster] structured analysis parse failed', json.length, parsed.ok ? 'not an object' : parsed.error);
    return null;
  }
  const root = parsed.value;
  return {
    product: normalizeProductFacts(isPlainObject(root.product) ? root.product : root),
    styleDNA: normalizeStyleDNA(root.styleDNA),
    directions: normalizeDirections(root.directions, items),
  };
}
