// The drawing prompt of one screen, and the guard that keeps analysis-layer text out of it.
import type { FontConfig } from '../../../presets/fontConfig';
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import { buildFontPrompt } from '../../../kits/prompts/vocabularyBlocks';
import { renderDirectionBrief } from './directionBrief';
import { languageLabel, type DetailParams } from './options';
import type { SuperAnalysis } from './superAnalysis';

export const SCENE_RESTORATION_BLOCK =
  '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】本次输入含品牌/场景参考图，其场景环境/空间层次/光线氛围/构图景别/色彩倾向/材质表现必须按参考图还原保持；不得更换为无关场景、棚拍、广告大片或与参考图无关的光线方向；仅商品外观（按下方「商品执行约束」绝对硬约束）与品牌文字/Logo/包装细节（按上方 referenceRule）允许分别独立执行。';

export const SCREEN_RULE = '只生成当前方向的一张图，只表达当前方向的一个核心信息，不加入其它方向内容。';

export interface SuperScreenPromptInput {
  editableText: string;
  analysis: SuperAnalysis | null | undefined;
  screenKey: string;
  params: DetailParams;
  fontConfig: Partial<FontConfig> | null | undefined;
  productCount: number;
  brandCount: number;
  advancedOptionsText: string;
  textFidelityBlock: string;
  textFidelitySuffix: string;
}

const or = (value: string | undefined, fallback: string) => (value && value.trim() ? value : fallback);

export function buildSuperScreenPrompt(input: SuperScreenPromptInput): string {
  const { params: p, analysis, screenKey: k } = input;
  const item = DETAIL_STRUCTURE_PRESETS.super.items.find((i) => i.key === k);
  const label = item?.uiLabel || item?.analysisKey || k;
  const brief = analysis?.directions?.[k];
  const dna = analysis?.brandDNA;
  const language = languageLabel(p.language);
  const font = buildFontPrompt(input.fontConfig);
  const b = input.brandCount;
  const out: string[] = [];
  if (b > 0) out.push(SCENE_RESTORATION_BLOCK);
  out.push('你是一名世界级电商详情页视觉设计师。本次只生成当前方向的一张详情页图片，不输出提示词文档。', '');
  out.push(`【当前方向】${label}（${k}）`, `【方向执行要求】${SCREEN_RULE}`);
  out.push('【当前方向消费信息】', renderDirectionBrief(brief));
  out.push('【用户可编辑的当前方向信息】', or(input.editableText, '严格依据商品图和当前方向执行。'));
  if (input.textFidelityBlock) out.push('', input.textFidelityBlock, '');
  out.push('【商品执行约束】第1张输入图是当前商品主体参考；保持商品结构、颜色、材质纹理、Logo、标签及商品原有文字不变，其它输入图只按声明角色使用。');
  out.push(
    b > 0
      ? `商品图在前，后续${b}张为品牌参考图；品牌图只提供灯光、色彩、构图、字体/版式气质和材质表现参考，不复制其中其它商品、Logo、文字或包装。`
      : '当前没有品牌参考图，只依据商品和当前方向信息原创设计。',
    '',
  );
  out.push(
    '【品牌DNA】',
    `灯光：${or(dna?.lighting, or(p.brandDNA, '按商品和方向推导'))}`,
    `色彩：${or(dna?.color, p.style)}`,
    `字体/版式：${or(dna?.typography, '现代电商可读排版')}`,
    `构图：${or(dna?.composition, p.lens)}`,
    `高级感线索：${or(dna?.premiumCues, p.mainGoal)}`,
    `版式母题：${or(dna?.layoutMotifs, '清晰层级、强视觉焦点')}`,
    `情绪氛围：${or(dna?.emotion, p.style)}`,
    `避让：${or(dna?.avoid?.join('；'), '不复制参考图品牌文字、不虚构认证、不输出无依据承诺')}`,
    '',
  );
  out.push(
    '【用户参数】',
    `平台：${p.platform}`,
    `目标人群：${p.audience}`,
    `商品类型：${p.productType}`,
    `风格：${p.style}`,
    `镜头：${p.lens}`,
    `灯光：${p.lighting}`,
    `主转化目标：${p.mainGoal}`,
    `辅助目标：${p.subGoals.join('、')}`,
    `商业化强度：${p.promotion}/100；细节密度：${p.density}/100；信息密度：${p.infoDensity}/100`,
    `语言：${language}`,
    '',
  );
  if (font) out.push('【字体方案】', font);
  let final =
    '【最终图像要求】\n生成一张完整电商详情页图片。画面必须围绕当前方向和当前目标展开，只表达一个核心信息。可以出现少量短标题/短标签，但不得输出分析过程、提示词说明、章节标题、编号列表或大段营销文案。新增文案必须使用' +
    language +
    '；商品图上的原有文字、Logo、标签必须原样保留。商业摄影级质量，构图、光影、色彩和字体排版都必须服务当前方向。' +
    input.advancedOptionsText;
  if (input.textFidelitySuffix) final += '\n（商品文字保真）' + input.textFidelitySuffix;
  out.push(final);
  return out.join('\n');
}

/** Texts that belong to the analysis request and must never reach a drawing model, in check order. */
export const ANALYSIS_LAYER_CLAUSES = [
  '【方向单一性规则',
  '【经典版全局高级感与方向边界】',
  '【CONTROL',
  '【SUPER',
  '【商品与参考图规则',
  '【高级沉浸式场景规则】',
  '【20页套图分工',
  '分析结果消费原则',
  '相邻方向的信息必须主动避让',
  '方向key必须全覆盖',
  'STRUCTURED_DATA',
] as const;

export class AnalysisClauseError extends Error {
  constructor(
    readonly context: string,
    readonly clause: string,
  ) {
    super(`${context} 包含分析层内部条款「${clause}」，已阻止提交`);
    this.name = 'AnalysisClauseError';
  }
}

export function guardAnalysisClauses(prompt: string, context: string): string {
  const hit = ANALYSIS_LAYER_CLAUSES.find((c) => prompt.includes(c));
  if (hit) throw new AnalysisClauseError(context, hit);
  return prompt;
}
