// Final drawing prompts of a replica/replace page: the analysed prompt carries the page's
// drawing text; the fast replace skips analysis and keeps the template's copy untouched.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import type { TransformMode } from '../analysis/textRules';
import { buildPageDrawingText } from './pageDrawingText';

const SCALE_RULE =
  '新商品体量须匹配实际使用环境：整体等比例缩放（长宽比/部件结构不变），体量与场景参照物协调（如床头柜不应明显高于床体、台面小件不应大于承载台面）。';

function singlePageLine(pageNumber: number, pageCount: number): string {
  return `本次只生成第 ${pageNumber}/${pageCount} 张详情页，不要生成拼图，不要生成多页长图。`;
}

/** What the last input image is, by mode. */
const LAST_IMAGE_ROLE: Record<TransformMode, string> = {
  replace: '最后一张=目标详情图（当前页模板主画布，背景/场景/版式以此为基础）',
  replica: '参考详情页不直接传入绘图，其绘制内容已由上方分析结果输出',
};

export function buildAnalyzedPagePrompt(
  record: JsonObject | null | undefined,
  pageNumber: number,
  pageCount: number,
  productImageCount: number,
  ratioText: string,
  mode: TransformMode,
): string {
  const pageText = buildPageDrawingText(record, pageNumber, pageCount, productImageCount, mode);
  const images = [
    '第1张=商品图（新商品唯一事实真源）',
    ...(productImageCount > 1 ? [`第2至第${productImageCount}张=商品补充细节`] : []),
    LAST_IMAGE_ROLE[mode],
  ];
  return [
    '你是一名电商视觉生成执行专家。',
    singlePageLine(pageNumber, pageCount),
    [
      '【当前页绘图指令（图片分析结果）】',
      '以下内容是分析阶段针对当前页输出的唯一业务依据，是本页绘制内容的核心。请严格按其中记录的商品、模板、版式、场景、文案槽位、替换边界信息执行，不要自行追加分析阶段规则或重新推导。',
      pageText,
    ].join('\n'),
    `【参考图用途（按输入顺序）】\n${images.join('；')}。`,
    SCALE_RULE,
    `当前页比例参考：${ratioText}；尺寸以页面尺寸设置为准。`,
    '输出一张完整、自然、可直接用于电商详情页的图片。',
  ].join('\n\n');
}

function detailImagesLine(productImageCount: number): string {
  const use = '商品补充细节：仅用于理解商品，不作为背景或版式来源。';
  if (productImageCount === 2) return `- 第2张=${use}`;
  if (productImageCount > 2) return `- 第2至第${productImageCount}张=${use}`;
  return '';
}

export function buildFastReplacePrompt(
  pageNumber: number,
  pageCount: number,
  productImageCount: number,
  ratioText: string,
  supplement = '',
): string {
  const execution = [
    '新商品自然接替模板中旧商品的位置，画面看起来就像模板原本就是为新商品拍摄和设计的。',
    '除旧商品及其包装、特写外，模板其余内容全部保留：背景、场景、道具、墙面、台面、材质纹理、构图、模块位置、信息区、装饰元素、图标、边框、分割线、光影、透视和版面节奏均不改动。',
    '新商品覆盖或重建旧商品区域，与其位置、角度、透视、景深、接触关系、主光方向、阴影和反射保持一致，按模板空间整体等比例缩放，不改变商品长宽比。',
    '商品结构、颜色、材质、Logo与标签、图案、关键部件和细节与第1张商品图完全一致；不得悬浮、穿模、变形，不得残留旧商品痕迹，不得出现抠图、贴图或合成感。',
    '新商品体量须匹配实际使用环境：整体等比例缩放（不改变长宽比/部件结构），体量与场景参照物协调（如床头柜不应明显高于床体、台面小件不应大于承载台面）。',
    '快速替换模式不做文案分析：保持模板中文字内容、文字布局、字体风格、字号、颜色和排版位置，不主动新增、翻译、改写、删除或重排文字。',
    `当前尺寸策略来自页面尺寸面板；若选择 auto，则按当前页模板详情图比率生成。参考比率：${ratioText}。`,
  ];
  return [
    '你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。',
    singlePageLine(pageNumber, pageCount),
    [
      '【参考图用途（按输入顺序）】',
      '- 第1张=商品图：新商品唯一事实真源，商品外观/材质/比例/结构/细节以此为准，禁止改变商品本身。',
      detailImagesLine(productImageCount),
      '- 最后一张=目标详情图（当前页模板）：主画布，背景/场景/构图/版式/文字位置和光影以此为基础。',
    ].join('\n'),
    ['【执行】', ...execution.map((item) => `- ${item}`)].join('\n'),
    // A short wish typed in the prompt box refines the swap; it never reopens the copy.
    ...(supplement.trim() ? [`【补充要求】${supplement.trim()}`] : []),
    '最终生成一张完整、真实、高级、可直接用于电商详情页的新图片。',
  ].join('\n\n');
}
