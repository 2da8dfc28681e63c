// Analyses often tell the new product to stay inside, or stretch to, the old product's
// outline. Drawn literally that deforms the product, so such a boundary is rewritten to
// free the product's own proportions, keeping only what must stay uncovered.

const ANY = (k: number) => `[^\\n]{0,${k}}`;
const FREE = (k: number) => `[^。；]{0,${k}}`;
const OLD_ITEM = '(?:旧商品|原商品|原区域|旧区域)';
const FIT = '(?:匹配|适应|适配|贴合)';
const OUTLINE = '(?:外轮廓|投影范围|边界|轮廓|范围)';
const OLD_OBJECT = '[旧原](?:商品|柜体|物品|家具)';

/** Phrases that make the product adapt its size to the old region. */
const ADAPTING_PATTERNS = [
  '在该区域内适度加宽和增高以匹配自身比例',
  '可(?:在|于)?(?:该区域|此区域)?内适度加宽[和、及]增高',
  `适度(?:加宽|增高|放大|缩小)${ANY(8)}${FIT}`,
  `(?:加宽|增高|拉伸|压扁|缩放)${ANY(12)}${OLD_ITEM}`,
  `${FIT}${OLD_ITEM}${ANY(12)}(?:尺寸|大小|比例)`,
  '受(?:旧商品|原商品|旧区域)尺寸(?:影响|限制|约束)',
  `[旧原]商品区域[内中]${ANY(6)}(?:加宽|增高|缩放)`,
];

/** Phrases that confine the product to the old outline. */
const CONFINING_PATTERNS = [
  `严格限定在[^。；]*${OUTLINE}内`,
  `限定在${FREE(20)}(?:旧商品|原商品|旧柜体|原柜体)${FREE(12)}${OUTLINE}内`,
  `${OLD_OBJECT}${FREE(8)}(?:外轮廓|投影范围|边界|轮廓)${FREE(6)}内`,
  `不[得可要](?:超出|越过|超过)${FREE(12)}${OLD_OBJECT}${FREE(6)}(?:边界|轮廓|范围)`,
  `[新本]商品(?:仅|只能|须|必须)被?限定在${FREE(20)}内`,
  `以[旧原](?:商品|柜体|物品)${FREE(6)}(?:轮廓|边界|范围)为[准界]`,
];

const BOUNDARY_REGEXES = [...ADAPTING_PATTERNS, ...CONFINING_PATTERNS].map((p) => new RegExp(p));
const KEPT_CLAUSE = /(?:不得覆盖|不可覆盖|保留)[^。；]*/;

const RELEASED_OPENING = '新商品按商品图自身真实比例与尺寸摆放，不受旧商品边界、外轮廓或投影范围限制';
const RELEASED_CLOSING = '；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。';

export function releaseReplaceBoundary(boundary: string): string {
  const b = boundary.trim();
  if (!b || !BOUNDARY_REGEXES.some((re) => re.test(b))) return b;
  const kept = KEPT_CLAUSE.exec(b)?.[0];
  return RELEASED_OPENING + (kept ? `，${kept}` : '') + RELEASED_CLOSING;
}
