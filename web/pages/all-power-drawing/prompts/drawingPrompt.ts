// The free drawing page's prompt: asset references, layout and view lines, the refinement
// request and the caret rule of the reference popup.

import { GENERAL_DESIGN_TYPE, viewSwitchLabel, type RefineSettings } from '../../../presets/drawing';
import { buildRefineInstruction } from './refineInstruction';

export interface DrawingAsset {
  id: string;
  url: string;
  name?: string;
  type: string;
}

/** "@N" → "[ref:<url of the N-th asset>]"; an "@N" without such an asset stays and warns. */
export function resolveAssetReferences(prompt: string, assets: readonly { url: string }[]): { text: string; warnings: string[] } {
  const warnings: string[] = [];
  const text = prompt.replace(/@(\d+)/g, (whole, digits: string) => {
    const n = Number(digits);
    if (n >= 1 && n <= assets.length) return `[ref:${assets[n - 1].url}]`;
    const w = `@${digits} 引用无效：素材列表中不存在第 ${digits} 个素材`;
    if (!warnings.includes(w)) warnings.push(w);
    return whole;
  });
  return { text, warnings };
}

/** The resolved prompt with its layout-type and view lines. */
export function buildBasePrompt(resolved: string, designType: string, switches: readonly string[]): string {
  let out = resolved;
  if (designType && designType !== GENERAL_DESIGN_TYPE) out += `\n[布局类型: ${designType}]`;
  if (switches.length) out += `\n[视角/视图要求: ${switches.map(viewSwitchLabel).join(', ')}]`;
  return out;
}

/** What the language model receives when "增强生效" is on. */
export function buildRefineRequest(basePrompt: string, settings: RefineSettings): string {
  return [
    '你是一位专业的 AI 绘图提示词优化专家。',
    '',
    '请根据以下润饰要求，对用户的原始提示词进行优化改写。',
    '',
    '润饰要求：',
    buildRefineInstruction(settings),
    '',
    '直接输出优化后的提示词，不需要任何解释、不需要标题前缀、不要额外内容。',
    '',
    `用户原始提示词：${basePrompt}`,
  ].join('\n');
}

const WORDISH = /[\p{L}\p{N}_@\u3400-\u9fff]/u;

/**
 * Whether an edit typed one "@" that should open the reference popup: exactly one character
 * added, it is "@", and the character before it is not part of a word (or there is none).
 * Answers the index of that "@", else -1.
 */
export function typedMentionAt(before: string, after: string, caret: number): number {
  if (after.length !== before.length + 1) return -1;
  const at = caret - 1;
  if (at < 0 || after[at] !== '@') return -1;
  if (after.slice(0, at) + after.slice(at + 1) !== before) return -1;
  const prev = at > 0 ? after[at - 1] : '';
  return prev && WORDISH.test(prev) ? -1 : at;
}

/** Replaces the "@" at `at` with "@<i> "; answers the text and the caret after it. */
export function insertMention(text: string, at: number, index: number): { text: string; caret: number } {
  const token = `@${index} `;
  return { text: text.slice(0, at) + token + text.slice(at + 1), caret: at + token.length };
}
