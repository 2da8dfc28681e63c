// Looking up a structure preset and a screen's ready prompt: unknown presets fall back to the
// classic structure, a missing template to the classic template of the same key.
import { DEFAULT_STRUCTURE_PRESET_ID, DETAIL_STRUCTURE_PRESETS, type DirectionTemplate, type StructureItem, type StructurePreset } from '../../../presets/detailStructurePresets';

export function getStructurePreset(id: string | null | undefined): StructurePreset {
  const presets = DETAIL_STRUCTURE_PRESETS as Record<string, StructurePreset>;
  return (id && Object.prototype.hasOwnProperty.call(presets, id) ? presets[id] : undefined) ?? presets[DEFAULT_STRUCTURE_PRESET_ID];
}

export function getDirectionTemplate(presetId: string | null | undefined, key: string): DirectionTemplate | undefined {
  const own = getStructurePreset(presetId).templates[key];
  return own ?? DETAIL_STRUCTURE_PRESETS.classic.templates[key];
}

/** The template of the preset itself, without the classic fallback (the super preset has none). */
export function getOwnDirectionTemplate(presetId: string, key: string): DirectionTemplate | undefined {
  return getStructurePreset(presetId).templates[key];
}

export function getStructureItem(presetId: string | null | undefined, key: string): StructureItem | undefined {
  return getStructurePreset(presetId).items.find((i) => i.key === key);
}

/** Keys of the preset in screen order. */
export function structureKeys(presetId: string | null | undefined): string[] {
  return getStructurePreset(presetId).items.map((i) => i.key);
}

/** The given keys, deduplicated, in the preset's screen order; unknown keys dropped. */
export function inPresetOrder(presetId: string | null | undefined, keys: readonly string[]): string[] {
  const wanted = new Set(keys);
  return structureKeys(presetId).filter((k) => wanted.has(k));
}
