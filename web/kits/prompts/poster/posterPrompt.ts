// The drawing prompt of one direction of a poster set.

import type { DirectionBrief, ProductFacts, StyleDNA } from '../../../services/analysis/structuredAnalysis';
import { getLanguageDisplayName, getLanguageTypographyRule, getMarketAesthetic } from '../../../presets/promptVocabulary';
import { buildFontStrategyBlock, buildPlatformBlock } from '../vocabularyBlocks';
import { buildCastPlanPrompt, buildModelDnaPrompt, type CastPlan, type ModelDna } from '../../generation/sets/setLayoutPlan';
import type { StyleImageMode } from './analysisPrompt';
import { formatStyleLines } from './analysisText';
import { creativeOptionPrompt, defaultCreativeControls, type CreativeControls, type CreativeGroupKey } from '../../../presets/poster/creativeControls';
import { buildDirectionFacts, buildDirectionInfo, buildScaleControlPromptFragment, resolveScaleRefs } from './directionInfo';
import { STRUCTURE_PRESETS, type StructurePreset } from '../../../presets/poster/structures';

export interface PosterPromptInput {
  baseText: string;
  style: StyleDNA | null | undefined;
  direction: string;
  fontStrategy: string;
  outputLanguage: string;
  platform: string;
  facts: ProductFacts | null | undefined;
  briefs: Record<string, DirectionBrief> | null | undefined;
  productImageCount: number;
  reusedStyleImageCount: number;
  preset: StructurePreset;
  styleMode: StyleImageMode;
  styleImageCount: number;
  creativeControls?: CreativeControls | null;
  category?: string;
  modelDna?: ModelDna | null;
  castPlan?: CastPlan | null;
}

const SCENE_RESTORE_RULE =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含风格参考图，其场景环境、空间层次、光线方向与氛围、构图景别和色彩倾向必须按参考图还原保持；不得更换为无关场景、棚拍白底或与参考图无关的光线方向；仅商品外观（按商品保真硬约束）和人物身份（按人物一致性要求）允许独立执行。';

const styleNote = (mode: StyleImageMode | 'none', productCount: number): string[] => {
  if (mode === 'reuse') {
    const first = Math.max(productCount, 1) + 1;
    return [
      `- 第${first}张及之后是风格复用图，不只是抽象风格参考；可以直接复用其中的人物形象、穿搭造型、空间环境、道具、光线、机位、色彩和质感。`,
      '- 复用时重新设计人物姿势、动作和与当前商品的互动方式，让当前商品自然成为画面主角。',
      '- 绝不复制风格图里的商品、品牌、Logo 或文字；风格图中的原有商品一律替换为当前商品或移除。',
    ];
  }
  if (mode === 'reference') {
    return [
      '- 用户选择“参考风格图”：风格图不作为本次绘图的直接图片输入，只使用下方 StyleDNA 的纯文本特征参与绘图。',
      '- 依据 StyleDNA 原创一个同等高级感的新场景，不复刻参考图的人物身份、具体服装、精确构图或道具摆放。',
      '- 风格只影响场景、光影、色彩、构图和情绪，商品外观始终以第1张商品图为准。',
    ];
  }
  return ['- 当前任务没有外部风格参考图，请基于商品自身品类、卖点、使用场景和生成方向进行原创设计，不要虚构无关品牌、Logo、文字或竞品元素。'];
};

const OUTDOOR_EXECUTION = [
  '【户外大画幅广告执行标准 - 高优先级】',
  '1. 三秒识别：远距离、快速经过时三秒内认出商品、读懂一个利益点和主标题。',
  '2. 一张海报只有一个商品、一个动作或视觉隐喻、一句短标题，不做多主体拼贴。',
  '3. 大面积干净色域和明确的文字安全区，主体轮廓大而完整，背景不抢商品。',
  '4. 最多一句 2-6 字主标题和一句副标题，不写段落、不堆卖点标签、不放多个行动号召。',
  '5. 标题字体超粗、高对比、远距离可读；商品本身印刷的文字保持原样，不改写、不覆盖。',
  '6. poster_specs 只表达 1-3 个已确认事实，用超大数字和单位呈现，不做参数表。',
  '7. 不做廉价促销海报（爆炸贴、满屏价格、堆叠优惠券）；画面中不得出现 DPI、CMYK、物理尺寸、出血线或字体文件名等制作说明。',
].join('\n');

const CREATIVE_LINES: [string, CreativeGroupKey][] = [
  ['视觉风格：', 'visualStyle'],
  ['构图策略：', 'composition'],
  ['灯光策略：', 'lighting'],
  ['色彩策略：', 'colorPalette'],
  ['背景策略：', 'backgroundStyle'],
  ['商品保持度：', 'productPreservation'],
  ['商品占比：', 'productScale'],
  ['商业等级：', 'commercialLevel'],
  ['目标地区：', 'targetRegion'],
];

const PEOPLE_REQUIRED = [
  '【人物要求 - 必须执行】',
  '- 画面中必须至少出现一位真实消费者或模特，面部清晰可见，正在与商品自然互动。',
  '- 所有人物共享一个互动关系和一个情绪结果，人物动作服务于商品的使用或展示。',
  '- 不要把全部人物处理成剪影、背影或虚化人形；不得生成没有人物的空场景。',
].join('\n');

const isPeopleDirection = (d: string) => d === 'use_case' || d === 'poster_scene' || /^(scene|effect)\d$/.test(d);

const PLATFORM_LIMIT =
  '平台只影响视觉语法、文案语气和色彩倾向，不得新增商品事实、价格、认证、销量、平台Logo、店铺名或未确认承诺。';
const PLATFORM_PRIORITY_CONTROL =
  '当前为户外大画幅通用海报：户外广告规则高于平台偏好。忽略平台的中高信息密度、信息卡片、卖点标签、轻量图标、参数分区、促销贴纸和多个CTA导向；只保留与高对比、大色区、短标题和简洁版式不冲突的平台色彩或语气。';
const PLATFORM_PRIORITY_CLASSIC =
  '页面方向优先级高于平台风格；若平台元素与当前页面方向冲突，必须舍弃平台元素，只保留平台的色彩、排版节奏和信息密度。';

const FONT_LAST_CONTROL =
  '- 户外字体执行：保留当前品类字体气质，但远视距可读性优先于常规品类装饰风格。主标题只用一句 2-6 字，超粗字重、高对比配色，放在画面安全区内，绝不压在商品上。';
const FONT_LAST_CLASSIC = '- 字体大小：一级标题用大号字，二级标题（如有）用中号字，正文用小号字';

function styleDnaBlock(style: StyleDNA): string {
  const lines = ['【风格参考（StyleDNA）】', ...formatStyleLines(style)];
  lines.push(
    '要求：只使用上述 StyleDNA 文本特征参与绘图，原创一个同等高级感的新场景；当前商品以被穿戴、使用、放置或展示的方式自然进入新场景；不复制参考图的人物身份、服装、精确构图、品牌、文字或商品。',
  );
  return lines.join('\n');
}

const STYLE_EXTENSION = [
  '【风格延展要求】',
  '- 继承风格图的色调、光影气质和摄影语言，但不照搬它的版式和机位。',
  '- 画面是商品沉浸其中的真实情境，而不是把商品硬贴进参考图的广告。',
  '- 在同一视觉系统内变化场景、机位和景别，让套图每张都有新鲜感。',
].join('\n');

function peopleRule(hasPeople: boolean, styleCount: number, mode: StyleImageMode): string {
  if (hasPeople && styleCount > 0 && mode === 'reuse') {
    return [
      '【人物一致性要求 — 复用模式】',
      '- 风格复用图中的人物是本套图唯一的模特来源，不得换人或新增无关人物。',
      '- 脸型五官、发型发色、主要服装颜色和身材比例在每张图中保持不变。',
      '- 允许变化姿势、角度、动作、场景、道具和光线，以服务当前方向的任务。',
      '- 人物与当前商品的互动要自然可信，商品始终是画面焦点。',
      '- 不得把多个参考人物的特征拼到同一个人身上。',
    ].join('\n');
  }
  if (hasPeople && styleCount > 0) {
    return [
      '【人物一致性要求 — 参考模式】',
      '- 依据 StyleDNA 中的模特特征原创一位新人物，不复刻参考图人物的真实身份。',
      '- 这位原创人物在本套所有出现人物的图中保持同一张脸、同一发型和同一气质。',
    ].join('\n');
  }
  if (hasPeople) {
    return ['【人物一致性要求】', '- 本套图中出现的人物在每张图里保持同一角色身份：同一张脸、同一发型、同一气质。'].join('\n');
  }
  return ['【人物使用要求】', '- 未从风格参考图识别到人物时，不要为了套图一致性强行添加人物。'].join('\n');
}

export function buildPosterPrompt(input: PosterPromptInput): string {
  const { direction: d, preset, style, facts, briefs } = input;
  const template = preset.templates[d] ?? STRUCTURE_PRESETS.classic.templates[d];
  const language = getLanguageDisplayName(input.outputLanguage);
  const market = getMarketAesthetic(input.outputLanguage);
  const controls = input.creativeControls ?? defaultCreativeControls();
  const brief = briefs?.[d] ?? briefs?.[preset.items.find((i) => i.key === d)?.analysisKey ?? ''];
  const hasFacts = !!facts && Object.values(facts).some((v) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== ''));
  const productBlock = brief ? buildDirectionInfo(brief, facts, d) : hasFacts ? buildDirectionFacts(facts!, d) : input.baseText;
  const withStyle = input.styleImageCount > 0;
  const mode: StyleImageMode | 'none' = withStyle ? input.styleMode : 'none';
  const control = preset.id === 'control';
  const hasPeople = (style?.people ?? []).length > 0;

  const blocks: string[] = [];
  if (withStyle) blocks.push(SCENE_RESTORE_RULE);
  blocks.push(
    '你是一名世界级电商视觉设计师。',
    '',
    '只生成当前页面方向的一张主图；只表达当前方向的一个核心信息，不加入其它方向内容。',
    '第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。',
    ...styleNote(mode, input.productImageCount),
  );
  if (input.castPlan) blocks.push(buildCastPlanPrompt(input.castPlan, d));
  else if (input.modelDna) blocks.push(buildModelDnaPrompt(input.modelDna, d));
  if (control) blocks.push(OUTDOOR_EXECUTION);
  for (const [label, group] of CREATIVE_LINES) blocks.push(label + creativeOptionPrompt(group, controls[group]));
  const scale = buildScaleControlPromptFragment(resolveScaleRefs(controls.scaleRefs, input.category), controls.scaleStrictness);
  if (scale) blocks.push('[PHYSICAL SCALE]' + scale);
  blocks.push('', '【当前页面】' + (template?.type ?? d), '【页面目标】' + (template?.goal ?? ''));
  if (template) blocks.push('', template.prompt);
  if (isPeopleDirection(d)) blocks.push(PEOPLE_REQUIRED);
  blocks.push('', '【产品信息】', productBlock);
  blocks.push(
    '',
    '【语言】' + language,
    '【语言排版要求】' + getLanguageTypographyRule(input.outputLanguage),
    '【目标市场审美】' + market,
  );
  blocks.push(buildPlatformBlock(input.platform, PLATFORM_LIMIT, control ? PLATFORM_PRIORITY_CONTROL : PLATFORM_PRIORITY_CLASSIC));
  blocks.push('', buildFontStrategyBlock(input.fontStrategy, control ? FONT_LAST_CONTROL : FONT_LAST_CLASSIC));
  if (withStyle && input.styleMode === 'reference' && style) blocks.push('', styleDnaBlock(style));
  if (input.reusedStyleImageCount > 0) blocks.push(STYLE_EXTENSION);
  blocks.push(peopleRule(hasPeople, input.styleImageCount, input.styleMode));
  blocks.push(
    [
      '【最终图像生成要求】',
      '- 输出一张完整的成品图像，不要输出文字方案、分镜说明或多图拼版。',
      '- 画面围绕【当前页面】和【页面目标】展开，只完成这一个方向的任务。',
      '- 可以加入少量符合平台风格的标题或标签，文字简短、层级清楚。',
      `- 所有新增文案使用${language}；商品本身已有的文字保持原样逐字保留。`,
      '- 不要把本提示词中的任何小节标题（如【当前页面】【产品信息】）画进图里。',
      '- 构图、光影、色彩、情绪和字体都服务于这一个方向。',
      `保持${language}排版语境、目标市场审美和${input.platform}平台视觉风格，商业摄影级质量，超高清细节。`,
    ].join('\n'),
  );
  return blocks.join('\n');
}
