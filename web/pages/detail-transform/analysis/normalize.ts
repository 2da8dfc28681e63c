// Normalised view of a replica/replace analysis record. The model answers in several
// shapes of the same content; every reader downstream works on this one view.
import { isPlainObject, type JsonObject } from '../../../services/analysis/jsonScan';
import { listText, scalarText } from './textRules';

export const PERSON_FIELDS = [
  'role', 'gender', 'skin', 'ethnicity', 'age', 'posture', 'body_orientation',
  'expression', 'outfit', 'hairstyle', 'conflict_with_product', 'adjustment_reason',
] as const;

export type PersonStyleDna = Record<(typeof PERSON_FIELDS)[number], string>;

export interface NormalizedTransformAnalysis {
  product: {
    category: string;
    name_hint: string;
    appearance: string;
    material: string;
    facts: unknown;
    selling_points: unknown;
    usage_scenarios: unknown;
    copy_keywords: unknown;
  };
  style: { design: string; color: string; lighting: string; background: string; density: string };
  pages: JsonObject[];
  avoid: unknown;
  raw: JsonObject;
}

export const DEFAULT_AVOID =
  '不复制原文案（逐字）、Logo、品牌符号、原商品图、原文逐字句式、特定人物面部/身份；参考页的模特姿态、动作风格、场景元素、构图、光影、版式、摄影风格属于设计策略，可参考并按当前商品适配改编';

function obj(value: unknown): JsonObject {
  return isPlainObject(value) ? value : {};
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** First non-empty text among the fields of `source`. */
export function firstText(source: unknown, ...keys: string[]): string {
  const o = obj(source);
  for (const key of keys) {
    const text = scalarText(o[key]);
    if (text.trim() !== '') return text;
  }
  return '';
}

/** First value that is present (not undefined, null or an empty text). */
function firstValue(source: JsonObject, ...keys: string[]): unknown {
  for (const key of keys) {
    const v = source[key];
    if (v !== undefined && v !== null && v !== '') return v;
  }
  return undefined;
}

function joinPresent(source: JsonObject, keys: string[], sep: string): string {
  return keys.map((k) => scalarText(source[k])).filter((t) => t.trim() !== '').join(sep);
}

function normalizePerson(person: unknown): PersonStyleDna {
  const o = obj(person);
  return Object.fromEntries(PERSON_FIELDS.map((f) => [f, scalarText(o[f])])) as PersonStyleDna;
}

function normalizePeople(people: unknown): PersonStyleDna[] {
  if (Array.isArray(people)) return people.map(normalizePerson);
  if (isPlainObject(people)) return [normalizePerson(people)];
  return [];
}

function pagesFromLists(record: JsonObject, layout: JsonObject, minimum: number): JsonObject[] {
  const structure = list(record.page_structure);
  const mapping = list(record.page_mapping);
  const count = Math.max(minimum, structure.length, mapping.length);
  return Array.from({ length: count }, (_, k) => {
    const s = structure[k];
    const p = mapping[k];
    return {
      i: k + 1,
      type: firstText(p, 'reference_page_type') || firstText(s, 'page_type') || 'Custom',
      goal: firstText(s, 'page_goal') || firstText(p, 'new_page_theme'),
      layout: firstText(s, 'layout_type') || firstText(layout, 'composition_style'),
      visual: firstText(s, 'visual_focus') || firstText(p, 'recommended_visual_direction'),
      selling_point: firstText(p, 'new_core_selling_point'),
      copy: firstText(p, 'recommended_copy_direction'),
      marketing: firstText(s, 'marketing_goal'),
    };
  });
}

function normalizeStyle(style: JsonObject, layout: JsonObject): NormalizedTransformAnalysis['style'] {
  const colorSystem = style.color_system;
  const color =
    firstText(style, 'color') ||
    (colorSystem !== undefined && colorSystem !== null ? JSON.stringify(colorSystem) : '') ||
    joinPresent(style, ['main_color', 'secondary_color', 'accent_color'], '、');
  return {
    design: firstText(style, 'design', 'design_style'),
    color,
    lighting:
      firstText(style, 'lighting', 'light') || joinPresent(style, ['lighting_style', 'shadow_style', 'contrast_level'], '、'),
    background: firstText(style, 'background', 'bg', 'background_style', 'texture_style'),
    density: firstText(style, 'density') || firstText(layout, 'information_density', 'hierarchy_style'),
  };
}

function normalizeProduct(product: JsonObject): NormalizedTransformAnalysis['product'] {
  const materials = [listText(product.materials), listText(product.craftsmanship)].filter((t) => t !== '').join('、');
  return {
    category: firstText(product, 'category', 'cat', 'subcategory'),
    name_hint: firstText(product, 'name_hint', 'name'),
    appearance: firstText(product, 'appearance', 'look') || listText(product.appearance_features),
    material: firstText(product, 'material', 'mat') || materials,
    facts: firstValue(product, 'facts') ?? {},
    selling_points: firstValue(product, 'selling_points', 'points', 'core_selling_points', 'core_function') ?? '',
    usage_scenarios: firstValue(product, 'usage_scenarios', 'scenes') ?? '',
    copy_keywords: firstValue(product, 'copy_keywords', 'words') ?? '',
  };
}

export function normalizeTransformAnalysis(
  record: JsonObject | null | undefined,
  minimumPages = 0,
): NormalizedTransformAnalysis | undefined {
  if (!isPlainObject(record)) return undefined;
  const product = obj(record.product ?? record.product_analysis);
  const style = obj(record.style ?? record.visual_dna);
  const layout = obj(record.layout_dna);
  const pages = Array.isArray(record.pages)
    ? record.pages.map((page) => ({ ...obj(page) }))
    : pagesFromLists(record, layout, minimumPages);
  for (const page of pages) page.people = normalizePeople(page.people);
  const avoid = record.avoid;
  return {
    product: normalizeProduct(product),
    style: normalizeStyle(style, layout),
    pages,
    avoid: avoid !== undefined && avoid !== null && avoid !== '' ? avoid : DEFAULT_AVOID,
    raw: record,
  };
}
