// The one table of detail-page structures: which 20 screens a set has, in which order, under
// which labels, which analysis key answers for each screen, what each screen may and may not
// show, and the rules that keep neighbouring screens apart. Pure data; the texts live beside
// this file, one module per preset.
import { CLASSIC_BOUNDARY_RULES, CLASSIC_GUIDES, CLASSIC_TEMPLATES } from './detailStructure/classic';
import { CONTROL_BOUNDARY_RULES, CONTROL_GUIDES, CONTROL_TEMPLATES } from './detailStructure/control';
import { SUPER_BOUNDARY_RULES, SUPER_GUIDES } from './detailStructure/super';
import type { DirectionTemplate, StructureItem, StructurePreset } from './detailStructure/types';
import { LAYOUT_POLICIES } from './setLayoutPlan';

export type { DirectionTemplate, StructureItem, StructurePreset, StructurePresetId } from './detailStructure/types';

type Row = readonly [key: string, uiLabel: string, analysisKey: string];

function items(rows: readonly Row[], guides: Record<string, string>, managed: readonly string[] = []): StructureItem[] {
  return rows.map(([key, uiLabel, analysisKey]) => {
    const item: StructureItem = { key, uiLabel, analysisKey, guide: guides[key] ?? '' };
    // The planner's table is the one source of a policy; the item only names that it is managed.
    if (managed.includes(key) && LAYOUT_POLICIES[key]) item.layoutPolicy = { managed: true, ...LAYOUT_POLICIES[key] };
    return item;
  });
}

const CLASSIC_MANAGED = ['design', 'material_craft', 'deconstruct', 'detail', 'params', 'instructions'];
const CONTROL_MANAGED = ['design', 'material_craft', 'deconstruct'];

const SUPER_ROWS: readonly Row[] = [
  ['kv', '首屏KV', 'hero_keyvisual'],
  ['scene', '场景A', 'scene_lifestyle'],
  ['scene_b', '场景B', 'scene_persona_b'],
  ['scene_c', '场景C', 'scene_space'],
  ['scene_d', '场景D', 'scene_extended'],
  ['annotation', '标图', 'detail_annotation'],
  ['pain_point', '痛点1', 'pain_solve_1'],
  ['feature', '痛点2', 'pain_solve_2'],
  ['feature2', '热卖1', 'hot_sell_1'],
  ['feature3', '热卖2', 'hot_sell_2'],
  ['feature4', '热卖3', 'hot_sell_3'],
  ['material', '材质', 'material_proof'],
  ['craft', '细节', 'craft_detail'],
  ['function', '拆解图', 'function_deconstruct'],
  ['compare', '对比页', 'compare_abstract'],
  ['color_options', '色系', 'sku_colorways'],
  ['packaging', '包装件', 'package_unbox'],
  ['params', '参数页', 'specs_table'],
  ['brand', '品牌页', 'brand_trust'],
  ['after_sale', '售后页', 'aftersale_service'],
];

const CLASSIC_ROWS: readonly Row[] = [
  ['hero', '首屏海报', 'hero_keyvisual'],
  ['overview', '卖点总览', 'selling_overview'],
  ['scene1', '场景1', 'scene_lifestyle'],
  ['scene2', '场景2', 'scene_persona_b'],
  ['scene3', '场景3', 'scene_space'],
  ['scene4', '场景4', 'scene_extended'],
  ['core', '核心卖点', 'core_selling_point'],
  ['design', '设计外观', 'design_aesthetic'],
  ['material_craft', '材质工艺', 'material_craft_proof'],
  ['deconstruct', '材料说明', 'material_story'],
  ['value', '性价比', 'value_premium'],
  ['detail', '细节拆解', 'detail_breakdown'],
  ['compare', '产品对比', 'compare_abstract'],
  ['effect1', '用户体验1', 'app_primary_function'],
  ['effect2', '用户体验2', 'app_lifestyle_echo'],
  ['trust', '信任背书', 'trust_credibility'],
  ['params', '商品参数', 'specs_table'],
  ['instructions', '使用说明', 'usage_steps'],
  ['package', '包装清单', 'package_unbox'],
  ['after_sale', '售后说明', 'aftersale_service'],
];

// Same keys and analysis keys as classic; `deconstruct` moves behind `detail` and four labels differ.
const CONTROL_ROWS: readonly Row[] = [
  ['hero', '首屏海报', 'hero_keyvisual'],
  ['overview', '卖点总览', 'selling_overview'],
  ['scene1', '场景1', 'scene_lifestyle'],
  ['scene2', '场景2', 'scene_persona_b'],
  ['scene3', '场景3', 'scene_space'],
  ['scene4', '场景4', 'scene_extended'],
  ['core', '核心卖点', 'core_selling_point'],
  ['design', '设计外观', 'design_aesthetic'],
  ['material_craft', '材质工艺', 'material_craft_proof'],
  ['value', '功能价值', 'value_premium'],
  ['detail', '细节展示', 'detail_breakdown'],
  ['deconstruct', '材料说明', 'material_story'],
  ['compare', '产品对比', 'compare_abstract'],
  ['effect1', '功效1', 'app_primary_function'],
  ['effect2', '功效2', 'app_lifestyle_echo'],
  ['trust', '信任背书', 'trust_credibility'],
  ['params', '商品尺寸', 'specs_table'],
  ['instructions', '使用方法', 'usage_steps'],
  ['package', '包装清单', 'package_unbox'],
  ['after_sale', '售后说明', 'aftersale_service'],
];

function preset(
  id: StructurePreset['id'],
  label: string,
  rows: readonly Row[],
  guides: Record<string, string>,
  templates: Record<string, DirectionTemplate>,
  boundaryRules: string,
  managed: readonly string[] = [],
): StructurePreset {
  return { id, label, items: items(rows, guides, managed), templates, boundaryRules };
}

export const DETAIL_STRUCTURE_PRESETS: Record<'classic' | 'control' | 'super', StructurePreset> = {
  classic: preset('classic', '经典版', CLASSIC_ROWS, CLASSIC_GUIDES, CLASSIC_TEMPLATES, CLASSIC_BOUNDARY_RULES, CLASSIC_MANAGED),
  control: preset('control', '专业版', CONTROL_ROWS, CONTROL_GUIDES, CONTROL_TEMPLATES, CONTROL_BOUNDARY_RULES, CONTROL_MANAGED),
  super: preset('super', '超能详情', SUPER_ROWS, SUPER_GUIDES, {}, SUPER_BOUNDARY_RULES),
};

export const DEFAULT_STRUCTURE_PRESET_ID = 'classic';
