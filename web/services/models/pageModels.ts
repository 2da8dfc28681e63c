// Model lists of the generation pages and the pick that a stored choice becomes.

import { findModelConfig, getModelOptionsByType, hasCapability, type ModelSelectOption } from './modelsConfig';
import { capabilityNames } from '../cloud/taskTypes';

/** Language models that can read images; capability aliases ("image_understanding") count. */
export function analysisModelOptions(): ModelSelectOption[] {
  return getModelOptionsByType('language').filter((o) => hasCapability(capabilityNames(findModelConfig(o.value)), 'image_analysis'));
}

export function drawingModelOptions(): ModelSelectOption[] {
  return getModelOptionsByType('image');
}

const EDIT_ONLY_FAMILIES = ['seedream', 'doubao'];

/** Whether a drawing model belongs to a family the set and try-on pages leave out (any letter case). */
export function isExcludedSetDrawingModel(option: Pick<ModelSelectOption, 'value' | '_modelName' | 'label'>): boolean {
  const name = `${option._modelName ?? ''} ${option.value ?? ''}`.toLowerCase();
  return EDIT_ONLY_FAMILIES.some((w) => name.includes(w));
}

/** Drawing models of the poster, inspiration, replica, try-on and fusion pages. */
export function setDrawingModelOptions(): ModelSelectOption[] {
  return drawingModelOptions().filter((o) => !isExcludedSetDrawingModel(o));
}

const offered = (options: ModelSelectOption[], v: string | undefined | null) =>
  v ? options.find((o) => o.value === String(v) || o._modelName === String(v)) : undefined;

/** A stored analysis model that is no longer offered is replaced: the store's pick, else the first. */
export function chooseAnalysisModel(current: string, options: ModelSelectOption[], storeSelected: string): string {
  if (current && options.some((o) => o.value === current)) return current;
  return offered(options, storeSelected)?.value ?? options[0]?.value ?? '';
}

/** An empty drawing model becomes the store's pick (by id or model name), else the first. */
export function chooseDrawingModel(current: string, options: ModelSelectOption[], storeSelected: string): string {
  if (current) return current;
  return offered(options, storeSelected)?.value ?? options[0]?.value ?? '';
}
