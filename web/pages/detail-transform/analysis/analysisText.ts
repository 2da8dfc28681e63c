// The readable analysis shown in the prompt box. A JSON-like answer that cannot be read
// yields a failure notice, so raw JSON never lands in the seller's text.
import { firstText, normalizeTransformAnalysis } from './normalize';
import { readTransformAnalysis } from './readAnalysis';
import { factsText, listText, slotLines } from './textRules';

export const ANALYSIS_PARSE_FAILURE =
  '【图片分析结果】\n结构化分析结果解析失败，请重新点击图片分析；原始 JSON 已保留在内部分析数据中，不写入提示词框。';

const JSON_LIKE_START = ['{', '```', '<think>'];
const JSON_LIKE_KEY = /"(?:product|pages|style|avoid|page_structure|product_analysis)"\s*:/;

function joinPresent(values: string[], sep: string): string {
  return values.filter(Boolean).join(sep);
}

export function formatTransformAnalysisText(answer: string | null | undefined, referenceCount: number): string {
  const record = readTransformAnalysis(answer);
  if (!record) {
    const trimmed = (answer ?? '').trim();
    const jsonLike = JSON_LIKE_START.some((start) => trimmed.startsWith(start)) || JSON_LIKE_KEY.test(trimmed);
    return jsonLike ? ANALYSIS_PARSE_FAILURE : (answer ?? '');
  }
  const { product, style, pages, avoid } = normalizeTransformAnalysis(record, referenceCount)!;
  const lines = [
    '【商品分析】',
    '品类：' + product.category,
    '名称线索：' + product.name_hint,
    '外观/材质：' + joinPresent([product.appearance, product.material], '；'),
    '可见事实：' + factsText(product.facts),
    '核心卖点：' + listText(product.selling_points),
    '使用场景：' + listText(product.usage_scenarios),
    '文案关键词：' + listText(product.copy_keywords),
    '',
    '【参考详情页结构】',
  ];
  pages.forEach((page, k) => {
    const slots = slotLines(page);
    lines.push(
      `第${firstText(page, 'i') || k + 1}页：${firstText(page, 'type') || 'Custom'}｜${firstText(page, 'goal')}`,
      '- 版式：' + firstText(page, 'layout'),
      '- 背景/构图保留：' + firstText(page, 'bg_keep', 'background_keep', 'keep'),
      '- 商品区域：' + firstText(page, 'prod_area', 'old_product_area'),
      '- 新商品放置：' + firstText(page, 'place', 'new_product_placement'),
      '- 视觉方向：' + firstText(page, 'visual'),
      '- 卖点/文案方向：' + joinPresent([firstText(page, 'selling_point'), firstText(page, 'copy')], '；'),
      '- 文案架构/槽位：' + (slots ? `\n  · ${slots}` : '无可用槽位或模板无文案'),
      '- 空项规则：' + (page.remove_empty === true ? '商品图取不到值的参数/卖点直接删除，不保留空标签，不编造' : ''),
    );
  });
  lines.push(
    '',
    '【视觉DNA】',
    '风格：' + style.design,
    '色彩：' + style.color,
    '光影/背景：' + joinPresent([style.lighting, style.background], '；'),
    '信息密度：' + style.density,
    '',
    '【侵权规避规则】',
    typeof avoid === 'string' ? avoid : JSON.stringify(avoid, null, 2),
  );
  const out: string[] = [];
  for (const line of lines.join('\n').split('\n').map((l) => l.replace(/[ \t]+$/, ''))) {
    if (line === '' && out[out.length - 1] === '') continue;
    out.push(line);
  }
  return out.join('\n').trim();
}
