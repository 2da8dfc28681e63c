// The fusion analysis request: the picture-order text sent with the photos and the system
// prompt that fixes the structured answer the fusion page reads back.

import { fusionControls } from '../../../presets/fusion/vocabulary';

/** Tells the model which of the attached pictures are products and which are backgrounds. */
export function buildImageOrderProtocol(productCount: number, backgroundCount: number, supplement?: string): string {
  const n = productCount;
  const m = backgroundCount;
  const lines = [
    '图片数组协议:模型不会自动理解图片业务功能,必须严格按以下顺序解释输入图片。',
    `图片顺序:1-${n}=商品图,只识别当前商品真实外观/材质/结构/功能/卖点。`,
    m > 0
      ? `${n + 1}-${n + m}=背景图,只提取场景/空间/光影/构图/色彩/环境氛围,不复制背景图商品/品牌/文字。`
      : '无背景图;建议 fusionPlan.recommendMode = pure_ai。',
    '',
  ];
  const extra = supplement?.trim();
  if (extra) lines.push(`补充:${extra}`);
  lines.push('请输出 JSON。');
  return lines.join('\n');
}

/** "key=v1/v2；key=…" over every parameter, in table order. */
export function fusionControlEnumeration(): string {
  return fusionControls.map((c) => `${c.key}=${c.options.map((o) => o.value).join('/')}`).join('；');
}

export const FUSION_ANALYSIS_SYSTEM_PROMPT = [
  '你是电商商品图片分析专家。商品事实只能来自商品图：外观、结构、材质、颜色、工艺、功能与卖点都以商品图所见为准；背景图只用于提取场景、空间、光影、构图、色彩与环境氛围，背景图中出现的商品、品牌、标志与文字一律不得当作当前商品的信息；凡是无法从图片确认的内容，统一写“无法从图片确认”，不得臆测或编造。',
  '分析目标：为后续的商品融合生成一份可直接写入绘图提示词的结构化草稿，每一项都要具体、可执行，能直接指导场景搭建、布光方向、商品摆放与融合方式。',
  '只输出【STRUCTURED_DATA】后接合法 JSON 对象；禁止 Markdown、解释文字。',
  '所有取值（字段值、描述、推荐理由）一律使用简体中文；只有品牌名称和注册商标可以保留原文写法。',
  'JSON 必须同时包含 product、fusionPlan、styleDNA、fusionControls 四个部分，任何字段都不得留空。',
  'product={productName,category,targetAudience,sellingPoints,materials,surfaceFinish,reflectivity,edgeSharpness,brandTone,weight,scale,scenes,colorScheme}，每个字段都给出具体取值；图片上无法直接看出的，按同类商品的常见情况给出合理取值。',
  'fusionPlan={recommendMode,reasons}，recommendMode 只能取 reuse（复用背景）、style（只参考风格）、pure_ai（纯AI生成场景）之一，reasons 结合商品与背景图说明推荐这一模式的理由。',
  'styleDNA={scene,space,lighting,composition,color,emotion,photography,props,atmosphere}，全部从背景图中提取，写清场景类型、空间层次、光源方向与光质、构图景别、主色调、情绪、拍摄手法、道具与氛围；没有背景图时输出空对象 {}。',
  `fusionControls={preservation,angle,position,scale,placement,realism,lighting,shadow,reflection,dof,tone,strength}。每项从预定义枚举选取。枚举：${fusionControlEnumeration()}`,
].join('\n');
