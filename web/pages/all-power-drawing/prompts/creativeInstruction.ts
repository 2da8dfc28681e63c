// The built-in instruction of the free drawing page's creative expansion, used when no style
// guide is chosen, and the request text the language model receives.

import { creativeStyleGuide } from '../../../presets/drawing/styleLibraries';

export const CREATIVE_EXPANSION_INSTRUCTION = [
  '你是专业 AI Prompt 优化专家。',
  '请在不改变用户提示词核心含义的前提下，将它扩写为专业、富有画面感、电影感与商业质感的绘图提示词：补充主体细节、场景氛围、光影关系、色彩体系、镜头语言、材质表现、空间层次、高级感与构图安排。',
  '适当加入英文质量词：cinematic lighting, premium color grading, ultra detailed, photorealistic, realistic textures, depth of field, commercial aesthetics, high-end advertising style, atmospheric perspective。',
  '要求：保留用户的原始意图与关键元素；不要堆砌形容词，每个描述都要服务于画面；直接输出提示词本身，不要解释、不要标题；优先使用英文表达。',
  '输出结构：【主体】+【场景】+【动作】+【镜头】+【光影】+【材质】+【氛围】+【色调】+【风格】+【质量关键词】',
].join('\n');

/** The creative-expansion request: the chosen style's guide, else the built-in instruction. */
export function buildCreativeExpansionRequest(prompt: string, styleKey: string): string {
  const guide = creativeStyleGuide(styleKey);
  const head = guide ? `[风格指引：${guide}]` : CREATIVE_EXPANSION_INSTRUCTION;
  return `${head}\n\n用户提示词：${prompt}`;
}
