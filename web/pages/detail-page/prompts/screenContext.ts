// What the page builds one screen's drawing prompt from, and the checked prompt itself.
import type { FontConfig } from '../../../presets/fontConfig';
import {
  buildAdvancedOptionsPrompt,
  buildTextFidelityBlock,
  buildTextFidelityInline,
  buildTextFidelityNegative,
  type AdvancedOptions,
} from '../../../kits/generation/advancedOptions';
import { directionText } from './directionBrief';
import type { DetailParams } from './options';
import { buildSuperScreenPrompt, guardAnalysisClauses } from './screenPrompt';
import type { SuperAnalysis } from './superAnalysis';

export interface ScreenContext {
  params: DetailParams;
  analysis: SuperAnalysis | null;
  analysisText: string;
  productImages: string[];
  brandImageUrl: string;
  fontConfig: FontConfig;
  advancedOptions: AdvancedOptions;
  drawingModelLocked: boolean;
  groupId: string;
}

export function textFidelity(ctx: ScreenContext) {
  const on = ctx.advancedOptions.preserveText && ctx.productImages.length > 0;
  return on
    ? { negative: buildTextFidelityNegative(), block: buildTextFidelityBlock(), suffix: buildTextFidelityInline() }
    : { negative: '', block: '', suffix: '' };
}

/** The checked drawing prompt of one screen; throws the guard's refusal. */
export function screenPrompt(ctx: ScreenContext, key: string): string {
  const fidelity = textFidelity(ctx);
  const fallback = ctx.params.userPrompt || ctx.analysisText;
  const prompt = buildSuperScreenPrompt({
    editableText: ctx.analysis ? directionText(ctx.analysis, key, fallback) : fallback,
    analysis: ctx.analysis,
    screenKey: key,
    params: ctx.params,
    fontConfig: ctx.fontConfig,
    productCount: ctx.productImages.length,
    brandCount: ctx.brandImageUrl ? 1 : 0,
    advancedOptionsText: buildAdvancedOptionsPrompt(ctx.advancedOptions),
    textFidelityBlock: fidelity.block,
    textFidelitySuffix: fidelity.suffix,
  });
  return guardAnalysisClauses(prompt, `超能详情/${key}`);
}
