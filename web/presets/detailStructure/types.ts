// Shapes of the detail-page structure presets.
import type { LayoutPolicy } from '../setLayoutPlan';

export type StructurePresetId = 'classic' | 'control' | 'super';

/** Layout policy of a managed screen: the set layout planner's own entry for the key. */
export type StructureLayoutPolicy = LayoutPolicy & { managed: true };

export interface StructureItem {
  /** Position id of the screen everywhere: selections, tasks, manifests, file labels. */
  key: string;
  uiLabel: string;
  /** Semantic key the analysis answers under; several presets share one. */
  analysisKey: string;
  guide: string;
  layoutPolicy?: StructureLayoutPolicy;
}

/** A ready prompt for one screen; static text, nothing is interpolated. */
export interface DirectionTemplate {
  type: string;
  goal: string;
  prompt: string;
}

export interface StructurePreset {
  id: StructurePresetId;
  label: string;
  /** Exactly 20 screens, in set order. */
  items: StructureItem[];
  templates: Record<string, DirectionTemplate>;
  boundaryRules: string;
}
