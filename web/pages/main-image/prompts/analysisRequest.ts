// The analysis request of the main-image page: the built-in JSON prompt and the block that
// puts the user's own facts above what the model sees in the photo.

export const MAIN_IMAGE_JSON_ANALYSIS_PROMPT = [
  '你是资深电商视觉策划与商品分析师。请仔细观察这张商品图片，为电商主图创作提取商品事实与视觉策略。',
  '',
  '输出格式：先单独一行写“【STRUCTURED_DATA】”，紧接着输出一个完整的 JSON 对象，结构如下：',
  '{',
  '  "product": {',
  '    "productName": "商品名称（能识别品牌或型号时写出，否则写通用名称）",',
  '    "category": "具体到细分品类，例如 头戴式降噪蓝牙耳机",',
  '    "materials": ["主材质", "辅材质"],',
  '    "surfaceFinish": "表面工艺，例如 哑光磨砂、阳极氧化、亮面烤漆",',
  '    "shapeLanguage": "形状语言，例如 圆润卵石造型、方正硬朗、流线型",',
  '    "colors": ["按面积从大到小的主色"],',
  '    "targetAudience": "目标人群",',
  '    "priceRange": "价格定位，例如 中高端（300-600元）",',
  '    "sellingPoints": ["卖点1", "卖点2"],',
  '    "scenes": ["适用场景1", "适用场景2"]',
  '  },',
  '  "visualStrategy": {',
  '    "visualKeywords": ["视觉联想词"],',
  '    "suitableStyles": ["适合的主图视觉风格"]',
  '  }',
  '}',
  '',
  '分析要求：',
  '1. 材质从六个维度描述：主材与辅材、表面纹理、光泽度（哑光/半哑/亮面）、透明度、软硬与厚薄、触感联想，写进 materials 与 surfaceFinish。',
  '2. sellingPoints 按对消费者的吸引力从高到低排序，最多8个，每个不超过12个字，必须能从图片中找到依据，不编造参数、认证、销量或价格。',
  '3. colors 使用具体的颜色名（如 月光白、雾霾蓝、香槟金），不要只写“白色”“蓝色”。',
  '4. scenes、visualKeywords、suitableStyles 各给出3-5项，服务于电商主图的场景选择与视觉风格判断。',
  '5. 每个字段都必须填写具体内容，不得留空；无法从图片确认的字段，给出最合理的常规判断。',
  '6. 只输出标记行和 JSON，不要使用 Markdown 代码块，不要添加任何解释、前言或总结。',
].join('\n');

/** Facts the user typed, placed before the analysis prompt; empty when there are none. */
export function buildSupplementBlock(customPrompt: string): string {
  const text = customPrompt.trim();
  if (!text) return '';
  return [
    '【用户补充事实 — 最高优先级】',
    '用户输入内容：' + text.slice(0, 300),
    '以上是用户确认的商品事实。其中的商品名称、品类、材质与卖点优先级高于你对图片的判断：当两者不一致时，以用户补充内容为准，并据此填写 productName、category 等字段；用户未提及的字段再依据图片分析。',
  ].join('\n');
}

export function buildMainImageAnalysisPrompt(customPrompt: string, template: string | undefined | null): string {
  const body = template && template.trim() !== '' ? template : MAIN_IMAGE_JSON_ANALYSIS_PROMPT;
  return [buildSupplementBlock(customPrompt), body].filter((p) => p !== '').join('\n\n');
}
