// The page's edits as plain state transitions. Whatever the cards are built from (product,
// analysis, poster mode) rebuilds them; a card the seller edited survives only a change of the
// strategy selection.

import { applyFontPreset } from '../../presets/fontConfig';
import type { ImageAnalyzeResult } from '../../services/analysis/imageAnalyzeResult';
import type { SizeSelection } from '../../kits/generation/GlobalSizeSelector';
import { deriveDirector, pickBrandStyle, pickFontPreset } from './prompts/autoChoices';
import { buildStrategyCard, formatStrategyCard } from './prompts/mainImagePrompt';
import type { MainImageState, OutputSettings } from './state';

const cardOf = (s: MainImageState, key: string) => formatStrategyCard(buildStrategyCard(s.product, s.strategy, key, s.output.posterMode));

/** Cards of the selected strategies: kept, generated for new keys, dropped for removed ones. */
export function syncCards(state: MainImageState, keys: string[], fresh = false): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of keys) out[k] = (fresh ? undefined : state.output.strategyPrompts[k]) ?? cardOf(state, k);
  return out;
}

const withCards = (s: MainImageState, strategyPrompts: Record<string, string>): MainImageState => ({ ...s, output: { ...s.output, strategyPrompts } });

/** Every selected card rebuilt from the current settings. */
export const withFreshCards = (s: MainImageState) => withCards(s, syncCards(s, s.output.abKeys, true));

/** A restored state whose selected strategies lack a card gets one; otherwise the same state. */
export const withMissingCards = (s: MainImageState) =>
  s.output.abKeys.some((k) => s.output.strategyPrompts[k] === undefined) ? withCards(s, syncCards(s, s.output.abKeys)) : s;

export const withAbKeys = (s: MainImageState, keys: string[]): MainImageState => ({
  ...s,
  output: { ...s.output, abKeys: keys, strategyPrompts: syncCards(s, keys) },
});

export const withPosterMode = (s: MainImageState, posterMode: boolean) => withFreshCards({ ...s, output: { ...s.output, posterMode } });

export const withCardText = (s: MainImageState, key: string, text: string) => withCards(s, { ...s.output.strategyPrompts, [key]: text });

export const withRefreshedCard = (s: MainImageState, key: string) => withCards(s, { ...s.output.strategyPrompts, [key]: cardOf(s, key) });

/** A new product picture: its analysis and selling points go with the old one. */
export const withProductImage = (s: MainImageState, url: string, id: string) =>
  withFreshCards({ ...s, product: { ...s.product, image: { id, url, type: 'product' as const, weight: 1 }, analysis: null, sellingPoints: [] } });

/** A finished analysis: its selling points, the director and brand style it suggests, the category's font preset. */
export const withAnalysis = (s: MainImageState, result: ImageAnalyzeResult, sellingPoints: string[]) => {
  const brand = pickBrandStyle(result);
  const fontPreset = pickFontPreset(result.category);
  return withFreshCards({
    ...s,
    product: { ...s.product, analysis: result, sellingPoints },
    strategy: { ...s.strategy, director: deriveDirector(result), brandDNA: brand ? brand.key : s.strategy.brandDNA },
    fontConfig: fontPreset ? applyFontPreset(s.fontConfig, fontPreset) : s.fontConfig,
  });
};

const isRatio = (r: string | undefined): r is string => Boolean(r) && r !== 'auto';

/** A size chosen while several sizes are on joins the size list. */
export function withSize(s: MainImageState, value: SizeSelection): MainImageState {
  const sizeValue = { ...s.output.sizeValue, ...value };
  let multiSizeRatios = s.output.multiSizeRatios;
  if (s.output.multiSizeEnabled && isRatio(sizeValue.ratio) && !multiSizeRatios.includes(sizeValue.ratio)) {
    multiSizeRatios = [...multiSizeRatios, sizeValue.ratio];
  }
  return { ...s, output: { ...s.output, sizeValue, multiSizeRatios } };
}

/** Turning several sizes on starts the size list with the current size. */
export function withOutput(s: MainImageState, patch: Partial<OutputSettings>): MainImageState {
  const next = { ...s.output, ...patch };
  const r = next.sizeValue.ratio;
  if (patch.multiSizeEnabled && isRatio(r) && !next.multiSizeRatios.includes(r)) next.multiSizeRatios = [...next.multiSizeRatios, r];
  return { ...s, output: next };
}
