// The drawing prompt of one screen of an inspiration set.

import { DETAIL_STRUCTURE_PRESETS, type StructurePreset } from '../../../presets/detailStructurePresets';
import { effectCaptionWords } from '../../../presets/inspirationDirections';
import { buildDirectionFacts, buildDirectionInfo, isPersonDirection } from '../../../kits/prompts/poster/directionInfo';
import { formatPeopleLine, formatStyleLines } from '../../../kits/prompts/poster/analysisText';
import type { StyleImageMode } from '../../../kits/prompts/poster/analysisPrompt';
import { getFontStrategy, getLanguageDisplayName, getLanguageTypographyRule, getMarketAesthetic } from '../../../presets/promptVocabulary';
import { buildFontPrompt, buildPlatformBlock, buildSetFontConsistencyPrompt } from '../../../kits/prompts/vocabularyBlocks';
import type { FontConfig } from '../../../presets/fontConfig';
import { buildCastPlanPrompt, buildModelDnaPrompt, type CastPlan, type ModelDna } from '../../../kits/generation/sets/setLayoutPlan';
import type { DirectionBrief, ProductFacts, StyleDNA } from '../../../services/analysis/structuredAnalysis';
import type { InspirationBrief } from '../analysis/inspirationAnalysis';

/** The brief lines of a screen; same cleaning as the poster set's direction lines. */
export function buildInspirationDirectionInfo(brief: InspirationBrief, facts: ProductFacts | null | undefined, key: string): string {
  const asDirection: DirectionBrief = {
    lightingStrategy: '',
    colorStrategy: '',
    backgroundStrategy: '',
    layoutStrategy: '',
    productPreservation: '',
    productScale: '',
    categoryStrategy: '',
    marketingPsychology: '',
    ...brief,
  };
  return buildDirectionInfo(asDirection, facts, key);
}

export interface InspirationPromptInput {
  baseText: string;
  style: StyleDNA | null | undefined;
  key: string;
  fontStrategy: string;
  outputLanguage: string;
  platform: string;
  facts: ProductFacts | null | undefined;
  briefs: Record<string, InspirationBrief> | null | undefined;
  productImageCount: number;
  reusedStyleImageCount: number;
  preset: StructurePreset;
  styleMode: StyleImageMode;
  styleImageCount: number;
  advancedOptionsText: string;
  textFidelityBlock: string;
  /** Accepted for the callers' sake; the screen prompt carries no suffix. */
  textFidelitySuffix?: string;
  modelDna?: ModelDna | null;
  castPlan?: CastPlan | null;
}

const SCENE_RESTORE =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含参考图（风格复用图或参考风格图），其场景环境/空间层次/光线氛围/构图景别/色彩倾向必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按下方「商品保真」绝对硬约束）与人物身份/气质（按「人物一致性」绝对硬约束）允许分别独立执行。';

const INFO_ONLY = '只执行当前方向的信息结构和已确认事实，不加入场景大片、卖点合集或其它页面内容。';
const ONE_SCENE = '只生成当前方向指定的一个场景或动作关系，不加入其它方向的卖点、参数、步骤、包装或售后。';

const DIRECTION_RULES: Record<string, string> = {
  deconstruct: '材料是唯一主角；禁止出现完整商品图；商品只能以极小材料来源线索出现。',
  material_craft: '只生成当前方向的表面材质与工艺证明；不加入生活场景、人物使用、参数、售后或材料样板。',
  detail: '只展示当前方向要求的外部部件或局部结构细节，不生成完整英雄商品图或无关场景。',
  params: INFO_ONLY,
  instructions: INFO_ONLY,
  package: INFO_ONLY,
  after_sale: INFO_ONLY,
  scene1: ONE_SCENE,
  scene2: ONE_SCENE,
  scene3: ONE_SCENE,
  scene4: ONE_SCENE,
  effect1: ONE_SCENE,
  effect2: ONE_SCENE,
};
const ANY_KEY_RULE = '只生成当前页面方向的一张图，只表达当前方向的一个核心信息，不加入其它页面方向内容.';

const BUYER_SHOW_RULES: Record<string, string> = {
  effect1: '经典模式用户体验1：只生成一张普通消费者正在使用商品的非专业手机照片或自拍照；必须有一个明确使用动作和真实互动关系。',
  effect2: '经典模式用户体验2：只生成一张商品融入日常后的普通消费者手机随拍、自拍或镜子自拍；表现一种真实生活状态，不重复用户体验1。',
};

const BRIGHT_EXPOSURE =
  '基础曝光必须明亮且均匀可读：商品主体、材质纹理、结构细节、Logo/原有文字和人物面部清晰可见；允许有方向性的柔光、侧光、轮廓光或聚光，但禁止整体欠曝、死黑背景、纯剪影、过重阴影或光线导致主体细节不可辨识。';

const DARK_REFERENCE = '若参考图偏暗、欠曝或存在剪影，只保留光影方向和色彩关系，必须提升整体曝光以满足明亮电商展示标准。';

const PEOPLE_REQUIRED =
  '【人物要求 - 必须执行】本页必须出现至少一位面部清晰可辨的真实消费者/模特与商品自然互动（单人或多人均可），共享一个共同互动与情绪结果；人物是本页核心，不得全部人物都是剪影/背影/远景弱化（可允许少量剪影或背影作为氛围辅助，但必须至少一位主人物清晰可辨）；不得生成无人物场景。';

const PLATFORM_LIMIT =
  '平台只影响视觉语法、信息密度、文案语气和版式节奏，不得新增商品事实、价格、认证、销量、平台Logo、店铺名或未确认承诺。';
const PLATFORM_PRIORITY =
  '页面方向优先级高于平台风格；若平台元素与当前页面方向冲突，必须舍弃平台元素，只保留平台的色彩、排版节奏和信息密度。';

const SCENE_SERVICE = '场景或动作必须服务当前方向，商品与空间、人物或道具只建立一种清晰关系，保持商业摄影级真实和主体清晰。';

const hasFacts = (facts: ProductFacts | null | undefined): facts is ProductFacts =>
  !!facts && Object.values(facts).some((v) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== ''));

const isSceneOrEffect = (k: string) => /^(scene[1-4]|effect[12])$/.test(k);

function styleNote(input: InspirationPromptInput, buyerShow: boolean): string {
  if (input.styleImageCount <= 0) return '当前没有外部风格参考，只依据商品图和当前方向信息原创设计。';
  if (buyerShow) return '经典模式用户体验方向不复用风格参考图的版式、字体、文案或商业排版，只保留当前商品图作为商品事实来源。';
  if (input.styleMode === 'reuse') {
    return (
      '输入图片中第' +
      (Math.max(input.productImageCount, 1) + 1) +
      '张及之后为风格复用参考；只迁移其与当前方向一致的空间、光影、色彩、道具和摄影语言，不复制其中商品、品牌、Logo、文字或包装。' +
      DARK_REFERENCE
    );
  }
  return '风格参考仅通过已提取的视觉特征参与绘图；基于当前商品原创场景和构图，不复制参考图人物身份、商品、品牌、Logo、文字或精确版式；' + DARK_REFERENCE;
}

function fontConfigFor(strategyKey: string): FontConfig {
  const mood = getFontStrategy(strategyKey)?.mood;
  return {
    enabled: true,
    fontStyle: mood === '未来科技' ? '未来感' : mood === '温馨亲切' ? '温暖自然' : '现代极简',
    fontWeight: '中等',
    fontHierarchy: '中',
    fontLayout: '自由构图',
    fontDensity: '低',
    fontMood: mood ?? '专业',
    fontBrandLevel: '国际品牌',
    fontReadability: '高',
    fontPromotionalLevel: '弱',
    fontIntegration: '与产品融合',
  };
}

function styleDnaBlock(style: StyleDNA): string[] {
  const lines = ['【风格参考（StyleDNA）】', ...formatStyleLines(style)];
  const people = formatPeopleLine(style);
  lines.push(
    '要求：只使用上述 StyleDNA 文本特征参与绘图，原创一个同等高级感的新场景；必须让当前商品通过穿戴、使用、体验、放置或展示等方式自然进入场景；不直接复刻参考图人物身份、具体服装、精确构图、参考品牌、参考文字或参考商品。',
  );
  if (people) {
    lines.push(
      '【人物一致性要求 — 参考模式】',
      '- 依据 StyleDNA 的气质、性别、年龄段和风格原创一位人物，并在本套所有出现人物的页面中保持同一身份。',
      '- 气质、性别、年龄段和身材比例始终不变；不复刻参考图人物的脸或服装，但全套保持同一种服装颜色和款式。',
      '- 姿势、角度、活动、场景和表情可以随页面方向变化。',
    );
  } else {
    lines.push('【人物使用要求】', '- 未从风格参考图识别到人物时，不要为了套图一致性强行添加人物。');
  }
  return lines;
}

function finalRequirements(buyerShow: boolean, language: string, platform: string, advancedText: string): string[] {
  const lines = ['【最终图像生成要求】'];
  lines.push(
    buyerShow
      ? '生成一张普通消费者真实拍摄的照片，不是详情页海报、卖点图、广告图或信息图；允许出现一条简单业余的随手说明文字。'
      : '生成一张完整电商详情页图片，不是生成文字方案或提示词文档。',
    '画面必须围绕【当前页面】和【页面目标】展开，只表达一个核心信息。',
    buyerShow
      ? '只允许出现那一条随手说明（普通黑色无衬线字体，看起来像用户手动添加），不得出现其它标题、文案、标签、贴纸、评分、评论、促销或排版设计；画面是业余手机拍摄或自拍的观感：构图略有偏移、曝光自然、手机镜头透视、轻微噪点和生活痕迹，不使用影棚布光、专业摆拍、广告质感或信息图。'
      : '画面中可以出现符合' + platform + '风格的少量标题/短标签，但不得输出分析过程、提示词说明、编号列表或大段营销文案。',
    buyerShow
      ? '随手说明不使用字体方案和套图统一字体规范，保持小号普通黑色字；商品本身的 Logo、品牌名、包装和标签文字必须保留，不新增或改写其它任何文字。'
      : '所有新增或改写的文案、标题、卖点、参数和标签一律使用' +
          language +
          '；不得复用风格图中的旧品牌、旧商品和旧文案；商品本身的语言和所有原有文字不受输出语言控制，必须原样保留；文字渲染不稳定时宁可减少新增文字数量。',
    '不得把本提示词中的章节标题或说明文字画进图里，包括但不限于“当前页面 / 页面目标 / 产品信息 / 风格参考 / 字体方案 / 最终图像生成要求”。',
    '构图，光影，色彩，氛围，字体排版都必须服务当前单一方向。',
    buyerShow
      ? '整体是一张业余的日常商品照片，随手说明为小号普通黑色字，除此之外没有任何字体排版。'
      : '保持' + language + '排版语境、目标市场审美和' + platform + '平台视觉风格，商业摄影级质量，超高清细节。',
  );
  if (!buyerShow && advancedText) lines.push(advancedText);
  return lines;
}

export function buildInspirationPrompt(input: InspirationPromptInput): string {
  const { key: k, preset, style, facts, briefs } = input;
  const template = preset.templates[k] ?? DETAIL_STRUCTURE_PRESETS.classic.templates[k];
  const language = getLanguageDisplayName(input.outputLanguage);
  const buyerShow = preset.id === 'classic' && (k === 'effect1' || k === 'effect2');
  const withStyle = input.styleImageCount > 0;
  const brief = briefs?.[k];
  const productBlock = brief ? buildInspirationDirectionInfo(brief, facts, k) : hasFacts(facts) ? buildDirectionFacts(facts, k) : input.baseText;

  const out: string[] = [];
  if (withStyle) out.push(SCENE_RESTORE);
  out.push(buyerShow ? '你是一名擅长真实用户内容的生活摄影指导。' : '你是一名世界级电商视觉设计师。', '');
  out.push(buyerShow ? BUYER_SHOW_RULES[k] : DIRECTION_RULES[k] ?? ANY_KEY_RULE);
  out.push('第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。');
  out.push(input.castPlan ? buildCastPlanPrompt(input.castPlan, k) : input.modelDna ? buildModelDnaPrompt(input.modelDna, k) : '');
  out.push(BRIGHT_EXPOSURE, styleNote(input, buyerShow));
  if (input.textFidelityBlock) out.push('', input.textFidelityBlock, '');
  if (!buyerShow && isSceneOrEffect(k)) out.push(SCENE_SERVICE);
  out.push('', '【当前页面】' + (template?.type ?? k), '【页面目标】' + (template?.goal ?? ''), '', template?.prompt ?? '');
  if (isPersonDirection(k)) out.push(PEOPLE_REQUIRED);
  out.push('', '【产品信息】', productBlock, '');
  if (buyerShow) {
    out.push(
      '【标题要求】本方向为普通买家秀照片：可在图片合适位置添加一个简单业余的说明文字（随手说明，描述方式类似 ' +
        effectCaptionWords(input.outputLanguage, k) +
        ' 这类随口说明，文字内容不限于示例、贴合画面自定），使用普通黑体、无设计感排版，看起来像用户后期手动添加的说明而不是设计元素；除此之外不再新增其它文案、标签、贴纸、评分、评论、促销元素或信息卡片；商品原有Logo、包装、标签文字属于商品外观，必须保留。',
      '【语言】' + language,
      '【语言排版要求】' + getLanguageTypographyRule(input.outputLanguage),
      '【文字语言铁律】所有新增的随手说明文字必须使用 ' +
        language +
        ' 书写，不得混入其它语言；商品原有 Logo、包装、标签、参数文字不受输出语言控制，必须原样保留；如果文字生成不稳定，宁可减少新增文字数量。',
    );
  } else {
    out.push(
      '【语言】' + language,
      '【语言排版要求】' + getLanguageTypographyRule(input.outputLanguage),
      '【目标市场审美】' + getMarketAesthetic(input.outputLanguage),
      buildPlatformBlock(input.platform, PLATFORM_LIMIT, PLATFORM_PRIORITY),
    );
  }
  out.push('', '【字体方案】', buildFontPrompt(fontConfigFor(input.fontStrategy)));
  out.push('', '【套图统一字体规范】', buildSetFontConsistencyPrompt(input.fontStrategy) + '\n');
  if (!buyerShow && withStyle && input.styleMode === 'reference' && style) out.push('', ...styleDnaBlock(style));
  out.push('', ...finalRequirements(buyerShow, language, input.platform, input.advancedOptionsText));
  return out.join('\n');
}
