// The try-on page's two models and the picture size: a choice no longer offered falls back to the
// shell's pick, and a model with one fixed resolution sets it in the page state.
import { useEffect } from 'react';
import type { TryonState } from '../../shell/store';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useModelSizeOptions } from '../../kits/generation/ModelSizeOptions';
import { usePageModelChoice } from '../../kits/generation/pageModelChoice';
import type { DrawingChoice } from './generation';

export function useTryonModels(s: Pick<TryonState, 'aspectRatio' | 'resolution'>, patch: (p: Partial<TryonState>) => void) {
  const choice = usePageModelChoice('set');
  const { drawingModel } = choice;
  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const resolution = sizes.forcedResolution ?? s.resolution;
  useEffect(() => {
    if (sizes.forcedResolution && s.resolution !== sizes.forcedResolution) patch({ resolution: sizes.forcedResolution });
  }, [sizes.forcedResolution, s.resolution, patch]);
  const dims = resolveDrawingSize(drawingModel, { ratio: s.aspectRatio, resolution });
  const drawing: DrawingChoice = { modelId: drawingModel, ratio: s.aspectRatio, resolution };
  return { ...choice, sizes, resolution, dims, drawing };
}

export type TryonModels = ReturnType<typeof useTryonModels>;
