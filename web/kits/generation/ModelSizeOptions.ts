// Size options of a drawing model for the size pickers: ratios, resolutions (with the 1K-only
// rule) and a forced resolution.

import { useMemo } from 'react';
import { getResolutionOptions } from '../../services/models/modelsConfig';

export interface SizeOptionItem {
  label: string;
  value: string;
  disabled?: boolean;
}

export interface ModelSizeOptions {
  ratioOptions: SizeOptionItem[];
  resolutionOptions: SizeOptionItem[];
  forcedResolution?: string;
}

export function modelSizeOptions(
  modelId: string | number | null | undefined,
  extraRatios?: string[],
  letterCase: 'lower' | 'upper' = 'lower',
): ModelSizeOptions {
  const base = getResolutionOptions(modelId ?? undefined);
  const cased = (v: string) => (letterCase === 'upper' ? v.toUpperCase() : v.toLowerCase());
  const ratioOptions: SizeOptionItem[] = base.ratioOptions.map((r) => ({ label: r, value: r }));
  for (const r of extraRatios ?? []) ratioOptions.push({ label: r, value: r });
  return {
    ratioOptions,
    resolutionOptions: base.resolutionOptions.map((o) => ({ label: cased(o.value), value: cased(o.value), disabled: o.disabled })),
    forcedResolution: base.forcedResolution ? cased(base.forcedResolution) : undefined,
  };
}

/** Recomputed only when the model, the extra ratios or the letter case change. */
export function useModelSizeOptions(
  modelId: string | number | null | undefined,
  extraRatios?: string[],
  letterCase: 'lower' | 'upper' = 'lower',
): ModelSizeOptions {
  return useMemo(() => modelSizeOptions(modelId, extraRatios, letterCase), [modelId, extraRatios, letterCase]);
}
