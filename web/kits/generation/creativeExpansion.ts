// Creative expansion of a drawing prompt: the language model rewrites it, a paid call, so the
// balance is checked before and the account figures are read again after.

import { refreshAccount } from '../../shell/layout/accountRefresh';
import { optimizePrompt } from '../../services/templates/prompts';
import { failureText } from './sets/failureText';
import { toast } from './toast';

export interface CreativeExpansion {
  prompt: string;
  /** What the language model is asked, when it is more than the prompt itself. */
  request?: string;
  balance: number;
  /** The price of one expansion. */
  cost: number;
  outputLanguage: string;
  /** The language model's id. */
  model: string;
  /** Takes the expanded prompt. */
  onExpanded: (text: string) => void;
}

/** Expands the prompt, telling the seller what it cost or why nothing was expanded. */
export async function expandPrompt(p: CreativeExpansion): Promise<void> {
  if (!p.prompt.trim()) return toast('error', '请先输入提示词');
  if (p.balance < p.cost) return toast('error', `珀币不足：需要 ${p.cost} 珀币，当前余额 ${p.balance}`);
  try {
    const answer = await optimizePrompt({ prompt: p.request ?? p.prompt, output_language: p.outputLanguage, model: p.model });
    if (!answer?.optimized_prompt) throw new Error('创意润饰失败');
    p.onExpanded(answer.optimized_prompt);
    toast('success', `创意润饰完成，消耗 ${Number(answer.points_consumed ?? p.cost)} 珀币`);
    await refreshAccount();
  } catch (e) {
    toast('error', failureText(e, '创意润饰失败'));
  }
}
