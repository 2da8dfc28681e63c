// The analysis request of the super detail page and the reading of its answer: product facts,
// a brand visual DNA, one brief per screen and the suggested parameters.
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import { extractAnalysisJson, normalizeList, normalizeProductFacts, readNumberedList, repairTruncatedJson, type ProductFacts } from '../../../services/analysis';
import { isPlainObject } from '../../../services/analysis/jsonScan';
import {
  AUDIENCE_OPTIONS,
  LENS_OPTIONS,
  LIGHTING_OPTIONS,
  PRODUCT_TYPE_OPTIONS,
  STYLE_OPTIONS,
  languageLabel,
  type DetailParams,
} from './options';

const SUPER = DETAIL_STRUCTURE_PRESETS.super;
export const STRUCTURED_MARKER = '【STRUCTURED_DATA】';

/** The product facts the page keeps: the shared facts without the style note, specs as answered. */
export type SuperProductFacts = Omit<ProductFacts, 'styleNote' | 'specs'> & { specs: unknown };

export interface BrandDNA {
  lighting: string;
  color: string;
  typography: string;
  composition: string;
  premiumCues: string;
  layoutMotifs: string;
  emotion: string;
  avoid: string[];
}

export interface SuperDirectionBrief {
  goal: string;
  consumerIntent: string;
  productFactsToUse: string[];
  visualFocus: string;
  brandApplication: string;
  compositionSuggestion: string;
  textStrategy: string;
  avoid: string[];
}

export interface SuperAnalysis {
  product: SuperProductFacts;
  brandDNA: BrandDNA;
  directions: Record<string, SuperDirectionBrief>;
  selectedParams: Record<string, unknown>;
}

export const SUPER_ANALYSIS_SYSTEM_PROMPT = [
  '你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。',
  '事实来源规则：商品事实只来自商品图；品牌图或品牌参考图只提供品牌视觉DNA——灯光、色彩、构图、字体与版式气质、材质表现和情绪氛围，绝不把其中的其它商品、Logo、文字或包装当作当前商品的事实；无法确认的内容一律写“无法从图片确认”。',
  '目标：围绕“全面优化和效果提升”，为超能详情套图的20个方向写出可直接进入绘图提示词的草案；每个方向只有一个目标、一个清晰的视觉焦点，只消费属于自己的字段，并与相邻方向硬性区分。',
  SUPER.boundaryRules,
  '输出规则：只输出“【STRUCTURED_DATA】”加一个能被严格JSON解析器接受的对象，不要Markdown、解释或代码块；对象必须包含 product、brandDNA、directions、selectedParams 四个键。',
  'product 包含16个字段：productName、category、targetAudience、designStyle、brandStory、packaging、afterSalePolicy、colorScheme、specs、sellingPoints、materials、craftDetails、detailFeatures、scenes、functions、comparisonPoints；materials 按颜色、纹理、光泽、重量感、细腻度、高级感六个维度描述；sellingPoints 按优先级从高到低排列；specs 的每一项都要有数值或常规值，不得留空。',
  'brandDNA 包含8个字段：lighting、color、typography、composition、premiumCues、layoutMotifs、emotion、avoid；每张图都必须明亮通透，不要暗调、低照度或剪影风格。',
  'directions 必须恰好覆盖用户给出的全部方向key，每个方向包含8个字段：goal、consumerIntent、productFactsToUse、visualFocus、brandApplication、compositionSuggestion、textStrategy、avoid；selectedParams 只能从用户给出的候选项列表中选值，不得创造新值。',
  '字段规则：goal 写这一页必须提升的效果；productFactsToUse 只列本方向需要的商品事实；visualFocus 只写一个；brandApplication 写品牌DNA如何落在这一页；compositionSuggestion 服务于这个视觉焦点；textStrategy 至少给出一个从分析中提炼的极简标题或一句核心文案，体现本页的核心卖点或价值，绝不使用方向名称本身（例如实木家具的场景页标题写“晨光木语”，而不是“场景系列”），不得编造价格、销量或认证；avoid 写需要避开的相邻方向内容。',
  '输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。',
].join('\n');

export function buildSuperAnalysisPrompt(productCount: number, brandCount: number, params: DetailParams, supplement: string): string {
  const n = productCount;
  const b = brandCount;
  const lines = [`图片顺序：1-${n}=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。`];
  lines.push(
    b > 0
      ? `${n + 1}-${n + b}=品牌图/品牌参考图，只提取品牌视觉DNA，不复制其中的其它商品、Logo、文字或包装。`
      : '无品牌参考图，请基于商品自身品类和用户参数建立原创品牌视觉策略。',
  );
  lines.push(
    '',
    `当前用户参数：平台=${params.platform}；人群=${params.audience}；商品类型=${params.productType}；风格=${params.style}；镜头=${params.lens}；灯光=${params.lighting}；主目标=${params.mainGoal}；辅助目标=${params.subGoals.join('、')}；语言=${languageLabel(params.language)}；商业化强度=${params.promotion}；细节密度=${params.density}；信息密度=${params.infoDensity}。`,
    '',
    `候选项限制：productType=${PRODUCT_TYPE_OPTIONS.join('、')}；audience=${AUDIENCE_OPTIONS.join('、')}；style=${STYLE_OPTIONS.join('、')}；lens=${LENS_OPTIONS.join('、')}；lighting=${LIGHTING_OPTIONS.join('、')}。`,
    '',
    `方向key必须全覆盖：${SUPER.items.map((i) => i.key).join(',')}`,
    '方向级目标边界：',
    ...SUPER.items.map((i) => `${i.key}(${i.analysisKey})：${i.guide}`),
    '',
    `用户/模板补充：${supplement}`,
    '',
    '请输出 STRUCTURED_DATA JSON。',
  );
  return lines.join('\n');
}

// ---------------------------------------------------------------------------------------
// reading the answer

const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' || typeof v === 'boolean' ? String(v) : '');

// Lists of the brief and the brand DNA: entries trimmed; a text split at semicolons, "、" and
// line breaks after its list numbers are removed.
export function briefList(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((x) => (typeof x === 'string' || typeof x === 'number' ? String(x).trim() : '')).filter(Boolean);
  return typeof v === 'string' ? readNumberedList(v, /、+/) : [];
}
const list = briefList;

function parseObject(part: string): Record<string, unknown> | null {
  const attempts: Array<() => string | undefined> = [
    () => {
      const start = part.indexOf('{');
      const end = part.lastIndexOf('}');
      return start >= 0 && end > start ? part.slice(start, end + 1) : undefined;
    },
    () => extractAnalysisJson(part),
    // a cut-off answer: close what the model left open
    () => repairTruncatedJson(part),
  ];
  for (const attempt of attempts) {
    const json = attempt();
    if (!json) continue;
    try {
      const value = JSON.parse(json) as unknown;
      if (isPlainObject(value)) return value;
    } catch {
      /* next reading */
    }
  }
  return null;
}

function productOf(raw: unknown): SuperProductFacts {
  const facts = normalizeProductFacts(raw) as Partial<ProductFacts>;
  delete facts.styleNote;
  const src = isPlainObject(raw) ? raw : {};
  return { ...(facts as Omit<ProductFacts, 'styleNote' | 'specs'>), specs: src.specs ?? '' };
}

function brandDnaOf(raw: unknown): BrandDNA {
  const src = isPlainObject(raw) ? raw : {};
  return {
    lighting: text(src.lighting),
    color: text(src.color),
    typography: text(src.typography),
    composition: text(src.composition),
    premiumCues: text(src.premiumCues),
    layoutMotifs: text(src.layoutMotifs),
    emotion: text(src.emotion),
    avoid: list(src.avoid),
  };
}

export function emptyBrief(goal = ''): SuperDirectionBrief {
  return { goal, consumerIntent: '', productFactsToUse: [], visualFocus: '', brandApplication: '', compositionSuggestion: '', textStrategy: '', avoid: [] };
}

function briefOf(raw: unknown, analysisKey: string): SuperDirectionBrief {
  const src = isPlainObject(raw) ? raw : {};
  return {
    goal: text(src.goal) || analysisKey,
    consumerIntent: text(src.consumerIntent),
    productFactsToUse: list(src.productFactsToUse),
    visualFocus: text(src.visualFocus),
    brandApplication: text(src.brandApplication) || text(src.styleApplication),
    compositionSuggestion: text(src.compositionSuggestion),
    textStrategy: text(src.textStrategy),
    avoid: list(src.avoid),
  };
}

export function parseSuperAnalysis(answer: string | null | undefined): SuperAnalysis | null {
  if (typeof answer !== 'string' || answer.trim() === '') return null;
  const at = answer.indexOf(STRUCTURED_MARKER);
  const part = at >= 0 ? answer.slice(at + STRUCTURED_MARKER.length) : answer;
  const root = parseObject(part);
  if (!root) return null;
  const directionsRaw = isPlainObject(root.directions) ? root.directions : {};
  const directions: Record<string, SuperDirectionBrief> = {};
  for (const item of SUPER.items) {
    const own = Object.prototype.hasOwnProperty.call(directionsRaw, item.key) ? directionsRaw[item.key] : undefined;
    directions[item.key] = briefOf(own, item.analysisKey);
  }
  return {
    product: productOf(isPlainObject(root.product) ? root.product : root),
    brandDNA: brandDnaOf(isPlainObject(root.brandDNA) ? root.brandDNA : root.styleDNA),
    directions,
    selectedParams: isPlainObject(root.selectedParams) ? root.selectedParams : {},
  };
}

// ---------------------------------------------------------------------------------------
// parameters from the answer

/** First candidate, in list order, equal to the value, containing it or contained in it. */
export function matchCandidate(value: unknown, candidates: readonly string[]): string | undefined {
  const v = text(value).trim();
  if (!v) return undefined;
  return candidates.find((c) => c === v || c.includes(v) || v.includes(c));
}

export type DerivedParams = Partial<Pick<DetailParams, 'productType' | 'audience' | 'style' | 'lens' | 'lighting' | 'productTitle' | 'sellingPoints'>> & {
  brandDNA: string;
};

export function brandDnaText(dna: BrandDNA): string {
  const lines: Array<[string, string]> = [
    ['灯光：', dna.lighting],
    ['色彩：', dna.color],
    ['字体/版式：', dna.typography],
    ['构图：', dna.composition],
    ['高级感：', dna.premiumCues],
    ['版式母题：', dna.layoutMotifs],
    ['情绪：', dna.emotion],
  ];
  return lines
    .filter(([, v]) => v.trim() !== '')
    .map(([label, v]) => label + v)
    .join('\n');
}

export function deriveParamsFromAnalysis(a: SuperAnalysis): DerivedParams {
  const sp = a.selectedParams;
  const out: DerivedParams = { brandDNA: brandDnaText(a.brandDNA) };
  const pick = (first: unknown, second: unknown, candidates: readonly string[]) => matchCandidate(first, candidates) ?? matchCandidate(second, candidates);
  const productType = pick(sp.productType, a.product.category, PRODUCT_TYPE_OPTIONS);
  const audience = pick(sp.audience, a.product.targetAudience, AUDIENCE_OPTIONS);
  const style = pick(sp.style, a.product.designStyle, STYLE_OPTIONS);
  const lens = matchCandidate(sp.lens, LENS_OPTIONS);
  const lighting = pick(sp.lighting, a.brandDNA.lighting, LIGHTING_OPTIONS);
  if (productType) out.productType = productType;
  if (audience) out.audience = audience;
  if (style) out.style = style;
  if (lens) out.lens = lens;
  if (lighting) out.lighting = lighting;
  if (a.product.productName.trim()) out.productTitle = a.product.productName.trim();
  const points = normalizeList(a.product.sellingPoints).slice(0, 8);
  if (points.length > 0) out.sellingPoints = points;
  return out;
}

/** Names of the derived fields for the "已应用" message, in the message's order. */
export function appliedFieldNames(d: DerivedParams): string[] {
  const names: Array<[keyof DerivedParams, string]> = [
    ['productTitle', '商品标题'],
    ['sellingPoints', '卖点'],
    ['productType', '商品类型'],
    ['audience', '目标人群'],
    ['style', '风格'],
    ['lens', '镜头'],
    ['lighting', '灯光'],
  ];
  const out = names.filter(([k]) => d[k] !== undefined).map(([, n]) => n);
  // Brand DNA is named only when the answer gave one.
  if (d.brandDNA.trim()) out.push('品牌DNA');
  return out;
}
