// The buyer-show prompts: the analysis request sent with the pictures, the drawing prompt of one
// card from the seller's choices, and the analysis answer written out as the text the prompt reads.
import { buyerChoice, type BuyerChoiceGroup, type BuyerSelections } from '../../../presets/buyerShow';

const phrase = (group: BuyerChoiceGroup, key: string) => buyerChoice(group, key)?.prompt ?? '';

export function buyerShowAnalysisRequest(productCount: number, referenceCount: number): string {
  const lines = ['分析以下商品图和参考图，按【STRUCTURED_DATA】格式输出。', `图1-${productCount}=商品图。`];
  if (referenceCount > 0) lines.push(`图${productCount + 1}-${productCount + referenceCount}=参考图。`);
  return lines.join('\n');
}

export interface BuyerShowPromptInput {
  index: number;
  count: number;
  productCount: number;
  referenceCount: number;
  selections: BuyerSelections;
  analysisText: string;
  supplement: string;
  /** Text protection on with product images: the fidelity block and line. */
  textFidelityBlock?: string;
  textFidelityLine?: string;
  advancedPrompt?: string;
}

export function buildBuyerShowPrompt(input: BuyerShowPromptInput): string {
  const P = input.productCount;
  const R = input.referenceCount;
  const s = input.selections;
  const refs = R > 0;
  const lines: string[] = [];
  if (refs) {
    lines.push(
      '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按上方「商品保真」绝对硬约束）允许独立执行。',
    );
  }
  lines.push(
    '生成一张真实买家秀图片。',
    '【图片顺序说明】',
    `图1-${P}=商品图，仅作为商品真实外观、颜色、结构、材质、Logo、包装、细节的唯一来源` +
      (refs ? `；图${P + 1}-${P + R}=参考图，仅参考人物气质、场景氛围、构图和拍摄语言，不改变商品。` : '。'),
  );
  if (input.textFidelityBlock) lines.push(input.textFidelityBlock + '\n');
  lines.push(
    '【商品保真】',
    '严格保持上传商品一致。保留商品外观、颜色、尺寸比例、结构、材质、纹理、细节、Logo和包装。',
    '禁止修改商品设计，禁止改变颜色，禁止增加不存在的部件，禁止删除真实部件，禁止替换商品。',
    '商品必须真实融入场景，保持正确透视、尺寸比例和物理接触关系。',
    '【买家秀目标】',
    '真实用户已经购买并拥有该商品。画面像真实用户手机拍摄的晒单、开箱、使用体验或种草分享。',
    '禁止广告感，禁止影棚感，禁止专业模特摆拍，禁止过度修图。保留生活痕迹、自然光线和轻微不完美感。',
    '【买家设定】',
    '买家：' + phrase('buyerRole', s.buyerRole),
    '年龄：' + phrase('age', s.age),
    '性别：' + phrase('gender', s.gender),
    '地区：' + phrase('region', s.region),
    '【场景与拍摄】',
    '场景：' + phrase('scene', s.scene),
    '拍摄：' + phrase('shooting', s.shooting),
    '镜头：' + phrase('shot', s.shot),
    '情绪：' + phrase('emotion', s.emotion),
  );
  if (refs) {
    lines.push(
      '参考图使用：' + phrase('referenceUse', s.referenceUse),
      '参考图已提供人物、场景、姿态或拍摄语言时，画面必须体现真实买家正在拥有、展示或使用商品；除非参考图明确无人，否则必须出现真实买家本人、手部、身体局部或人物与商品互动，禁止只生成无人商品摆拍。人物应是普通真实消费者，不是专业模特。',
    );
  }
  lines.push('【平台与真实度】', '平台风格：' + phrase('platform', s.platform), '真实度：' + phrase('realism', s.realism));
  const analysis = input.analysisText.trim();
  if (analysis) lines.push('【商品分析结果】\n' + analysis);
  const supplement = input.supplement.trim();
  if (supplement) lines.push('【补充要求】\n' + supplement);
  if (input.count > 1) {
    lines.push(`本图为同批次第 ${input.index + 1} 张，请在同一买家秀目标下变化自然构图、动作或生活瞬间，避免重复画面。`);
  }
  if (input.advancedPrompt) lines.push(input.advancedPrompt);
  lines.push('超写实摄影质量，真实手机拍摄质感，真实皮肤纹理，自然光照，真实阴影，可信赖买家秀效果。');
  if (input.textFidelityLine) lines.push('\n（商品文字保真）' + input.textFidelityLine);
  return lines.filter((l) => l !== '').join('\n');
}

const join = (v: unknown, sep: string) =>
  Array.isArray(v) ? v.filter((x) => typeof x === 'string' && x.trim() !== '').join(sep) : typeof v === 'string' ? v : '';

/** The analysis text box from a structured answer's JSON (null when the answer has none). */
export function buyerAnalysisTextFromJson(root: Record<string, unknown>): string {
  const p = (root.product ?? null) as Record<string, unknown> | null;
  const a = (root.platformAdvice ?? {}) as Record<string, unknown>;
  const lines: string[] = [];
  if (p && typeof p === 'object') {
    const base = [p.productName, p.category].filter((x) => typeof x === 'string' && x).join(' / ');
    const material = join(p.materials, '、');
    lines.push(
      base ? '商品基础：' + base : '',
      material || p.surfaceFinish ? '材质工艺：' + material + (p.surfaceFinish ? '，' + String(p.surfaceFinish) : '') : '',
      p.shapeLanguage ? '形状结构：' + String(p.shapeLanguage) : '',
      join([...(Array.isArray(p.colors) ? p.colors : []), ...(typeof p.colorScheme === 'string' ? [p.colorScheme] : [])], '、')
        ? '主色：' + join([...(Array.isArray(p.colors) ? p.colors : []), ...(typeof p.colorScheme === 'string' ? [p.colorScheme] : [])], '、')
        : '',
      join(p.sellingPoints, '；') ? '核心卖点：' + join(p.sellingPoints, '；') : '',
      join(p.scenes, '、') ? '适合场景：' + join(p.scenes, '、') : '',
      p.targetAudience ? '目标人群：' + String(p.targetAudience) : '',
    );
  }
  lines.push(a.platform ? '平台：' + String(a.platform) : '', a.suggestedScene ? '推荐场景：' + String(a.suggestedScene) : '');
  return lines.filter((l) => l !== '').join('\n');
}
