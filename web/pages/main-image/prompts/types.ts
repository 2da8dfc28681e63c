// Page-state records of the main-image page that prompt composition reads.

import type { ImageAnalyzeResult } from '../../../services/analysis/imageAnalyzeResult';
import type { ScaleStrictnessKey } from '../../../presets/scaleReferences';
import type { BenefitMapping, DirectorSettings } from './vocabulary';

export interface ProductImageRecord {
  id: string;
  url: string;
  type: 'product';
  weight: number;
}

export interface ProductState {
  image: ProductImageRecord | null;
  analysis: ImageAnalyzeResult | null;
  analysisModel: string;
  drawingModel: string;
  sellingPoints: string[];
}

export type CopyPosition = 'top_left' | 'top_right' | 'bottom_left' | 'bottom_right' | 'center' | 'auto';

export interface CopySettings {
  enabled: boolean;
  mainTitle: string;
  subTitle: string;
  sellingTags: string[];
  cta: string;
  mood: string;
  position: CopyPosition | string;
}

export interface StrategySettings {
  platforms: string[];
  mainImageType: string;
  language: string;
  director: DirectorSettings;
  copy: CopySettings;
  /** key of a brand style, or null */
  brandDNA: string | null;
  scaleRefs: string[];
  scaleStrictness: ScaleStrictnessKey | string;
}

/** What the prompt reads beyond the two state sections. */
export interface PromptExtras {
  /** the user's own benefit mappings, tried before the built-in cues */
  userMappings?: BenefitMapping[];
  /** labels of mappings the user switched on; their visuals are always used */
  activeVisualKeys?: string[];
  /** strategy key -> English fragment the user applied from the template manager */
  strategyTemplates?: Record<string, string>;
}
