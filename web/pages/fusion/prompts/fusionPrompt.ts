// The fusion drawing prompt: fixed blocks in a fixed order, the reference mode's block, the
// scene theme of invented scenes and one paragraph per chosen parameter value.

import {
  FUSION_CONTROL_PARAGRAPHS,
  getFusionSceneTheme,
  type FusionControls,
  type FusionMode,
} from '../../../presets/fusion/vocabulary';

export interface FusionPromptInput {
  mode: FusionMode;
  /** The product facts from the analysis, written into the prompt as they are. */
  analysis?: string;
  controls: Partial<FusionControls>;
  theme?: string;
  /** "auto" or a count of scenes asked for in one run (invented scenes only). */
  quantity?: string;
  productCount: number;
  backgroundCount: number;
}

const PLATFORM = '通用';
const OUTPUT_LANGUAGE = 'zh-CN';

export const FUSION_SCENE_RESTORE_PARAGRAPH =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含背景/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按 PRODUCT_GUARD_PROMPT 绝对硬约束）允许独立执行。';

const DIRECTOR_BLOCK = [
  '你是「商业级 AI 产品融合导演系统（Product Fusion Director）」。',
  '',
  '【核心目标】',
  '产品必须看起来像是在目标场景中被真实拍摄的——统一光照、透视、景深、色彩、材质、接触关系、遮挡、环境反射、氛围、镜头语言和商业构图。观众绝不能看出产品是合成上去的。',
].join('\n');

const PRODUCT_GUARD_BLOCK = [
  '【商品保护（最高优先级）】',
  '商品参考图是绝对的真理来源。必须保留：',
  '外观结构、几何比例、尺寸关系、材质特征、色彩表现、纹理细节、工艺细节、品牌标识、文字内容、图案元素、边缘轮廓、反射特征、哑光特性、透明特性。',
  '禁止：修改结构、更改颜色、重新设计、添加装饰、移除细节、改变材质、更改比例、重绘产品。',
  '产品必须与原图完全一致。',
].join('\n');

const MODE_BLOCKS: Record<FusionMode, string[]> = {
  reuse: [
    '【参考图使用模式：复用背景】',
    '把参考图作为实际背景场景使用。',
    '保留：构图、拍摄角度、透视、光照、环境结构、物体布置。',
    '只替换或植入商品。其余一切保持与参考图一致。',
  ],
  style: [
    '【参考图使用模式：风格参考】',
    '分析参考图。提取：场景风格、光照、氛围、配色、构图、视觉层次。',
    '不使用实际场景内容。受参考风格启发，创建全新场景。',
  ],
  pure_ai: [
    '【纯AI场景模式】',
    '无背景图。系统根据所选主题自动分析商品并规划场景。',
    '从零构建完整商业级场景：构图、光照、环境、道具和氛围。',
  ],
};

const BOOST_BLOCK = [
  '【强化关键词（自动融合）】',
  '照片级融合、无缝产品合成、电影级商业布光、物理正确阴影、真实接触阴影、完美透视匹配、环境反射、自然环境光遮蔽、超写实材质响应、电影级合成、高级商业摄影、真实世界光照一致性、高端广告摄影、超写实场景融合、不可察觉的合成',
  '',
  '【反向约束】',
  '禁止：漂浮物体、差合成、假阴影、错误透视、抠图边缘、贴纸感、低真实感、错误光照、差混合、过饱和产品、变形标志、变形结构、CGI廉价感、AI伪影、不自然的反射、景深不匹配、硬切割边缘、错误比例、塑料假渲染',
].join('\n');

const LANGUAGE_BLOCK = [
  `【平台】${PLATFORM}`,
  `【输出语言】${OUTPUT_LANGUAGE}`,
  '产品上的文字（标志、包装文字、标签、图案文字、规格参数）必须原样保留——不得翻译或替换。',
  `背景和添加的简短标题/标签必须使用 ${OUTPUT_LANGUAGE}。`,
].join('\n');

const CLOSING_LINE = '生成一张最终的融合图片。产品必须像是本来就存在于这个世界中，而不是粘贴上去的。';

function imageOrderBlock(mode: FusionMode, n: number, m: number): string {
  return [
    '【图片数组协议】',
    '模型不会自动理解图片业务功能。输入数组中的图片遵循严格顺序：',
    `- 图片 1-${n > 0 ? n : 'N'}：商品参考图（要融合的实际商品）`,
    m > 0 ? `- 图片 ${n + 1}-${n + m}：背景/场景参考图` : '',
    m === 0 && mode !== 'pure_ai' ? '- 无背景图提供' : '',
    '第一张图片是主商品。精确保留其结构、颜色、标志和所有细节。',
  ].join('\n');
}

function sceneBlock(input: FusionPromptInput): string {
  if (input.mode !== 'pure_ai') return '';
  const parts = [`【场景主题】\n${getFusionSceneTheme(input.theme).scene}`];
  const quantity = input.quantity?.trim();
  if (quantity && quantity !== 'auto') {
    parts.push(`【批量数量】\n生成 ${quantity} 个不同场景，每个场景都展示该商品，构图和角度各不相同。保持所有变体的视觉系统一致性。`);
  }
  return parts.join('\n\n');
}

function controlParagraphs(controls: Partial<FusionControls>): string {
  return FUSION_CONTROL_PARAGRAPHS.flatMap(({ key, heading, texts }) => {
    const value = controls[key];
    const text = value ? texts[value] : undefined;
    return text ? [`${heading}\n${text}`] : [];
  }).join('\n\n');
}

/** The drawing prompt of one fusion picture. A left-out block keeps its separating blank lines. */
export function buildFusionPrompt(input: FusionPromptInput): string {
  const { mode, productCount: n, backgroundCount: m } = input;
  const analysis = input.analysis?.trim();
  return [
    m > 0 && mode !== 'pure_ai' ? FUSION_SCENE_RESTORE_PARAGRAPH : '',
    DIRECTOR_BLOCK,
    imageOrderBlock(mode, n, m),
    PRODUCT_GUARD_BLOCK,
    MODE_BLOCKS[mode].join('\n'),
    sceneBlock(input),
    controlParagraphs(input.controls),
    BOOST_BLOCK,
    LANGUAGE_BLOCK,
    analysis ? `【商品事实】\n${analysis}` : '',
    CLOSING_LINE,
  ].join('\n\n');
}
