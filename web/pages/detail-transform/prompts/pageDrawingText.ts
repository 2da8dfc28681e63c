// The drawing instruction of one replica/replace page, built from the analysis record.
// Every value has a fallback chain over the answer shapes; empty lines are left out.
import { isPlainObject, type JsonObject } from '../../../services/analysis/jsonScan';
import { firstText, normalizeTransformAnalysis, type PersonStyleDna } from '../analysis/normalize';
import { factsText, listText, slotLayout, slotLines, withReplicaConstraint, type TransformMode } from '../analysis/textRules';
import { optimizationSentence } from './optimizationSentence';
import { pageEditOverride } from './pageEdit';
import { releaseReplaceBoundary } from './replaceBoundary';

const STRUCTURE_KEYS = ['结构特征', 'structure_feature'];
const NO_NEW_COPY = '可见文案：无新增文字（参考模板本页无文案槽位，禁止添加标题/卖点/标签/说明/参数/装饰字）';

/** Person detail fields with their labels, in the order the drawing reads them. */
const PERSON_DETAILS: [keyof PersonStyleDna, string][] = [
  ['posture', '姿态'],
  ['body_orientation', '朝向'],
  ['expression', '表情'],
  ['outfit', '穿搭'],
  ['hairstyle', '发型'],
  ['conflict_with_product', '冲突'],
  ['adjustment_reason', '调整'],
];

function at(list: unknown, index: number): JsonObject {
  const item = Array.isArray(list) ? list[index] : undefined;
  return isPlainObject(item) ? item : {};
}

function factsBlock(product: NonNullable<ReturnType<typeof normalizeTransformAnalysis>>['product'], imageCount: number): string[] {
  const facts = isPlainObject(product.facts) ? product.facts : {};
  const structure = firstText(facts, ...STRUCTURE_KEYS);
  const others = Object.fromEntries(Object.entries(facts).filter(([key]) => !STRUCTURE_KEYS.includes(key)));
  const parts = [
    product.category && `品类=${product.category}`,
    (product.appearance || product.name_hint) && `外观特征:${product.appearance || product.name_hint}`,
    product.material && `材质/纹理特征:${product.material}`,
    factsText(others) && `其它特征:${factsText(others)}`,
  ].filter(Boolean);
  const lines: string[] = [];
  if (parts.length > 0) {
    lines.push(
      '【商品事实真源 — 最高优先级】',
      `第 1 张至商品图末张（共 ${imageCount} 张商品图）是新商品的唯一商品事实真源，以商品图为准。以下仅记录从商品图核对出的事实；模板、场景、版式、用户补充和模型推断等其它信息均是对商品图的补充性描述，可补充但不能覆盖商品事实，如与商品图冲突，一律以商品图为准。`,
      parts.join('；'),
    );
  }
  if (structure) lines.push(`结构特征:${structure}`);
  return lines;
}

function personText(person: PersonStyleDna, k: number): string {
  const basics = [person.gender, person.skin, person.ethnicity, person.age].filter(Boolean).join('/');
  const details = PERSON_DETAILS.filter(([field]) => person[field]).map(([field, label]) => `${label}=${person[field]}`);
  const body = [basics, ...details].filter(Boolean).join('；');
  return `人物[${k}]（${person.role || `人物${k}`}）：${body}`;
}

function peopleLine(people: unknown): string {
  const persons = Array.isArray(people) ? (people as PersonStyleDna[]) : [];
  if (persons.length === 0) return '';
  return `人物（共 ${persons.length} 人，全部复刻，仅分析结果标记冲突/需调整的才调整）：${persons.map((p, k) => personText(p, k + 1)).join(' / ')}`;
}

function avoidText(value: unknown): string {
  return typeof value === 'string' ? value : listText(value);
}

export function buildPageDrawingText(
  record: JsonObject | null | undefined,
  pageNumber: number,
  pageCount: number,
  productImageCount: number,
  mode: TransformMode,
): string {
  const view = normalizeTransformAnalysis(record, pageCount);
  const page: JsonObject = view?.pages[pageNumber - 1] ?? {};
  const edit = pageEditOverride(page);
  if (edit !== undefined) return edit;

  const raw: JsonObject = record ?? {};
  const p = at(raw.page_mapping, pageNumber - 1);
  const s = at(raw.page_structure, pageNumber - 1);
  const v = isPlainObject(raw.visual_dna) ? raw.visual_dna : {};
  const l = isPlainObject(raw.layout_dna) ? raw.layout_dna : {};
  const style = view?.style ?? { design: '', color: '', lighting: '', background: '', density: '' };
  const product = view?.product ?? normalizeTransformAnalysis({})!.product;
  const pick = (...keys: string[]) => firstText(page, ...keys);
  const slots = slotLines(page);
  const colorSystem = v.color_system;

  const lines = [
    ...factsBlock(product, productImageCount),
    '页面类型：' + (pick('type') || firstText(p, 'reference_page_type') || firstText(s, 'page_type')),
    '新页主题：' + (pick('goal') || firstText(p, 'new_page_theme') || firstText(s, 'page_goal')),
    '优化目标：' +
      optimizationSentence(
        product.category,
        pick('target_object', 'targetObject'),
        pick('optimization_goal', 'effect_upgrade', 'upgrade_goal'),
      ),
    '版式策略：' + (pick('original_layout_strategy', 'layout_strategy', 'layout') || firstText(l, 'composition_style')),
    '视觉方向：' +
      (pick('improved_visual_direction', 'visual') || firstText(p, 'recommended_visual_direction') || firstText(s, 'visual_focus')),
    '光影策略：' + (pick('lighting_strategy', 'light_strategy', 'lighting_application', 'lighting', 'light') || style.lighting),
    '文字主题方向：' + (pick('original_copy_direction', 'new_copy', 'copy') || firstText(p, 'recommended_copy_direction')),
    '文案信息密度：' + (style.density || firstText(l, 'information_density', 'hierarchy_style')),
    '文案分布：' + slotLayout(page),
    '模板需保留背景/场景/版式：' + pick('bg_keep', 'background_keep', 'keep'),
    '模板旧商品区域：' + pick('old_product_region', 'prod_area', 'old_product_area'),
    '新商品放置方式：' + pick('new_product_pose', 'place', 'new_product_placement'),
    '替换边界：' + releaseReplaceBoundary(pick('replace_boundary')),
    '规避复刻：' + (pick('avoid_copying') || avoidText(view?.avoid)),
    peopleLine(page.people),
    slots ? `可见文案/槽位：${slots}` : page.remove_empty === false ? '' : NO_NEW_COPY,
    '背景/质感：' +
      (style.background || [firstText(v, 'background_style'), firstText(v, 'texture_style')].filter(Boolean).join('；')),
    '设计风格：' + withReplicaConstraint(style.design || firstText(v, 'design_style'), mode),
    '参考页色彩（仅供设计方向参考，不可覆盖商品固有色）：' +
      (style.color || (colorSystem !== undefined && colorSystem !== null ? JSON.stringify(colorSystem) : '')),
    '核心卖点：' + (pick('selling_point') || listText(page.new_selling_points) || firstText(p, 'new_core_selling_point')),
    '空项规则：' + (page.remove_empty === true ? '商品图取不到值的参数/卖点直接删除，不保留空标签' : ''),
    '营销目标：' + (pick('marketing') || firstText(s, 'marketing_goal')),
  ];
  return lines.filter((line) => line.trim() !== '' && !line.endsWith('：')).join('\n');
}
