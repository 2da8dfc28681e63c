// The tables of a set's plan: the regions (with the languages and markets that default to
// them), the layout policy of each managed position and the layout variants drawn from.

// ---------------------------------------------------------------------------
// Regions
// ---------------------------------------------------------------------------

export const REGION_KEYS = [
  'east_asian',
  'south_asian',
  'middle_eastern',
  'black_african_diaspora',
  'european_white',
  'latino_hispanic',
  'southeast_asian',
  'mixed_unspecified',
  'no_preference',
] as const;
export type RegionKey = (typeof REGION_KEYS)[number];

export const REGION_LABELS: Record<RegionKey, string> = {
  east_asian: '东亚人',
  south_asian: '南亚人',
  middle_eastern: '中东人',
  black_african_diaspora: '黑人/非裔',
  european_white: '欧美白人',
  latino_hispanic: '拉丁/西语裔',
  southeast_asian: '东南亚人',
  mixed_unspecified: '混血',
  no_preference: '无偏好',
};

const byKeys = (groups: [RegionKey, string[]][]): Record<string, RegionKey> =>
  Object.fromEntries(groups.flatMap(([region, keys]) => keys.map((k) => [k, region])));

export const REGION_BY_LANGUAGE: Record<string, RegionKey> = byKeys([
  ['east_asian', ['zh-CN', 'zh-TW', 'zh', 'ja', 'ja-JP', 'ko', 'ko-KR']],
  ['south_asian', ['hi', 'bn']],
  ['middle_eastern', ['ar', 'ar-SA', 'ar-AE', 'fa', 'fa-IR']],
  ['european_white', ['ru-RU', 'en-US', 'en-GB', 'fr-FR', 'de-DE', 'es-ES', 'it-IT']],
  ['southeast_asian', ['en-SEA', 'id-ID', 'th-TH', 'vi-VN']],
  ['latino_hispanic', ['pt-BR']],
]);

export const REGION_BY_MARKET: Record<string, RegionKey> = byKeys([
  ['east_asian', ['cn', 'japan', 'korea']],
  ['southeast_asian', ['sea']],
  ['middle_eastern', ['middle-east']],
  ['european_white', ['north-america', 'europe']],
  ['latino_hispanic', ['latin-america']],
]);

// ---------------------------------------------------------------------------
// Layouts
// ---------------------------------------------------------------------------

export type LayoutFamily =
  | 'hero-inset'
  | 'circle-cluster'
  | 'split-evidence'
  | 'grid-evidence'
  | 'exploded'
  | 'magnifier'
  | 'sequence'
  | 'axis-info'
  | 'catalog-flatlay'
  | 'modular-evidence'
  | 'value-ladder';

export interface LayoutPolicy {
  families: LayoutFamily[];
  defaultFamily: LayoutFamily;
  maxInsetCount: number;
  allowFullProduct: boolean;
  forbiddenFamilies: LayoutFamily[];
}

const policy = (
  families: LayoutFamily[],
  maxInsetCount: number,
  allowFullProduct: boolean,
  forbiddenFamilies: LayoutFamily[] = [],
): LayoutPolicy => ({ families, defaultFamily: families[0], maxInsetCount, allowFullProduct, forbiddenFamilies });

/** Managed set positions; every other key is unmanaged. */
export const LAYOUT_POLICIES: Record<string, LayoutPolicy> = {
  overview: policy(['modular-evidence'], 5, true),
  core: policy(['hero-inset', 'split-evidence'], 2, true),
  design: policy(['hero-inset', 'circle-cluster', 'split-evidence', 'magnifier'], 4, true),
  material_craft: policy(['split-evidence', 'hero-inset', 'circle-cluster', 'grid-evidence'], 4, true),
  deconstruct: policy(['split-evidence', 'grid-evidence', 'circle-cluster'], 4, false, ['exploded']),
  detail: policy(['exploded', 'grid-evidence', 'magnifier', 'circle-cluster'], 5, false),
  value: policy(['value-ladder', 'modular-evidence', 'split-evidence'], 4, true),
  compare: policy(['split-evidence', 'modular-evidence'], 2, true),
  trust: policy(['modular-evidence', 'split-evidence'], 5, false),
  params: policy(['axis-info'], 0, true),
  instructions: policy(['sequence'], 0, false),
  package: policy(['catalog-flatlay'], 0, true),
  after_sale: policy(['modular-evidence'], 5, false),
  brand_kv: policy(['hero-inset', 'split-evidence'], 2, true),
  comparison: policy(['split-evidence', 'grid-evidence'], 2, false),
  function: policy(['exploded', 'sequence', 'magnifier'], 4, false),
  combo: policy(['catalog-flatlay', 'exploded', 'split-evidence'], 3, true),
  hot_ctr: policy(['hero-inset', 'split-evidence'], 1, true),
  poster_material: policy(['hero-inset', 'split-evidence'], 1, false),
  poster_params: policy(['axis-info'], 0, true),
  poster_promo: policy(['hero-inset', 'split-evidence'], 1, true),
};

export interface LayoutVariant {
  id: string;
  family: LayoutFamily;
  mainRegion: string;
  readingDirection: string;
  productScale: string;
  insetShape: string;
  insetCount: number;
  hierarchy: string;
  annotation: string;
  productFacing: string;
}

type VariantRow = [string, LayoutFamily, string, string, string, string, number, string, string, string];

const VARIANT_ROWS: VariantRow[] = [
  ['hero-left-right-insets', 'hero-inset', 'left', 'ltr', 'large', 'magnifier', 2, 'one-main', 'numbered-lines', 'right'],
  ['hero-right-left-insets', 'hero-inset', 'right', 'rtl', 'large', 'rounded-card', 1, 'two-level', 'labels', 'left'],
  ['hero-top-bottom-strip', 'hero-inset', 'top', 'top-down', 'full', 'square', 3, 'one-main', 'bottom-strip', 'front'],
  ['circle-left-main-right-stack', 'circle-cluster', 'left', 'ltr', 'large', 'circle', 3, 'two-level', 'labels', 'right'],
  ['circle-right-main-left-stack', 'circle-cluster', 'right', 'rtl', 'medium', 'circle', 2, 'one-main', 'numbered-lines', 'left'],
  ['circle-diagonal-two-large', 'circle-cluster', 'center', 'diagonal', 'partial', 'circle', 2, 'two-level', 'labels', 'three-quarter'],
  ['circle-top-main-bottom-strip', 'circle-cluster', 'top', 'top-down', 'large', 'circle', 4, 'equal', 'bottom-strip', 'front'],
  ['split-left-main-right-proof', 'split-evidence', 'left', 'ltr', 'medium', 'square', 2, 'two-level', 'numbered-lines', 'right'],
  ['split-right-main-left-proof', 'split-evidence', 'right', 'rtl', 'large', 'rounded-card', 2, 'one-main', 'labels', 'left'],
  ['split-top-main-bottom-proof', 'split-evidence', 'top', 'top-down', 'large', 'freeform', 1, 'one-main', 'bottom-strip', 'front'],
  ['grid-unequal-left-heavy', 'grid-evidence', 'left', 'ltr', 'partial', 'square', 4, 'two-level', 'numbered-lines', 'detail'],
  ['grid-top-heavy', 'grid-evidence', 'top', 'top-down', 'detail-only', 'rounded-card', 3, 'equal', 'labels', 'detail'],
  ['exploded-horizontal', 'exploded', 'center', 'ltr', 'partial', 'none', 0, 'equal', 'numbered-lines', 'three-quarter'],
  ['exploded-vertical', 'exploded', 'center', 'top-down', 'partial', 'none', 0, 'equal', 'labels', 'front'],
  ['magnifier-left', 'magnifier', 'left', 'ltr', 'medium', 'magnifier', 2, 'one-main', 'numbered-lines', 'right'],
  ['magnifier-right', 'magnifier', 'right', 'rtl', 'medium', 'magnifier', 1, 'one-main', 'labels', 'left'],
  ['sequence-horizontal', 'sequence', 'center', 'ltr', 'partial', 'rounded-card', 0, 'equal', 'step-cards', 'front'],
  ['sequence-vertical', 'sequence', 'center', 'top-down', 'partial', 'square', 0, 'equal', 'step-cards', 'front'],
  ['axis-left-product-right', 'axis-info', 'left', 'ltr', 'large', 'none', 0, 'one-main', 'labels', 'front'],
  ['axis-top-product-bottom', 'axis-info', 'top', 'top-down', 'large', 'none', 0, 'one-main', 'labels', 'three-quarter'],
  ['catalog-horizontal', 'catalog-flatlay', 'left', 'ltr', 'medium', 'rounded-card', 0, 'one-main', 'labels', 'top-down'],
  ['catalog-grouped-top-bottom', 'catalog-flatlay', 'top', 'top-down', 'medium', 'square', 0, 'two-level', 'labels', 'top-down'],
  ['modules-asymmetric', 'modular-evidence', 'left', 'ltr', 'medium', 'rounded-card', 3, 'two-level', 'labels', 'front'],
  ['modules-stacked', 'modular-evidence', 'right', 'rtl', 'partial', 'square', 4, 'equal', 'labels', 'three-quarter'],
  ['value-vertical-ladder', 'value-ladder', 'left', 'top-down', 'medium', 'none', 0, 'two-level', 'labels', 'front'],
  ['value-horizontal-steps', 'value-ladder', 'top', 'ltr', 'partial', 'rounded-card', 0, 'equal', 'step-cards', 'three-quarter'],
];

export const LAYOUT_VARIANTS: LayoutVariant[] = VARIANT_ROWS.map(
  ([id, family, mainRegion, readingDirection, productScale, insetShape, insetCount, hierarchy, annotation, productFacing]) => ({
    id, family, mainRegion, readingDirection, productScale, insetShape, insetCount, hierarchy, annotation, productFacing,
  }),
);
