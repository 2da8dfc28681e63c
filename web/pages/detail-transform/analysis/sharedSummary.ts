// The set-wide summary a manifest records: product, design and layout rhythm, without pages.
import { isPlainObject, type JsonObject } from '../../../services/analysis/jsonScan';
import { firstText, normalizeTransformAnalysis } from './normalize';
import { listText, withReplicaConstraint } from './textRules';

function joined(source: JsonObject, keys: string[], sep: string): string {
  return keys.map((k) => firstText(source, k)).filter(Boolean).join(sep);
}

export function buildTransformSharedSummary(record: JsonObject | null | undefined): string {
  const view = normalizeTransformAnalysis(record, Array.isArray(record?.pages) ? record.pages.length : 0);
  if (!view || !record) return '';
  const style = isPlainObject(record.style) ? record.style : {};
  const v = isPlainObject(record.visual_dna) ? record.visual_dna : {};
  const l = isPlainObject(record.layout_dna) ? record.layout_dna : {};
  const { product } = view;
  const colorSystem = v.color_system;
  const lines = [
    '商品摘要：' +
      [product.category, product.appearance, product.material, listText(product.selling_points)].filter(Boolean).join('；'),
    // the summary always carries the layout constraint, in both modes
    '设计风格：' + withReplicaConstraint(firstText(style, 'design') || firstText(v, 'design_style'), 'replica'),
    '品牌气质：' + firstText(v, 'brand_tone'),
    '参考页色彩系统（仅供设计方向，不可覆盖商品固有色）：' +
      (firstText(style, 'color') || (colorSystem !== undefined && colorSystem !== null ? JSON.stringify(colorSystem) : '')),
    '光影：' + (firstText(style, 'light') || joined(v, ['lighting_style', 'shadow_style', 'contrast_level'], '，')),
    '背景/质感：' + (firstText(style, 'bg') || joined(v, ['background_style', 'texture_style'], '，')),
    '版式节奏：' +
      [firstText(l, 'composition_style'), firstText(style, 'density') || firstText(l, 'information_density', 'hierarchy_style')]
        .filter(Boolean)
        .join('，'),
  ];
  return lines.filter((line) => !line.endsWith('：')).join('\n');
}
