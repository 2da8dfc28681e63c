// The page's two models and what follows from them: the size choices of the drawing model, the
// pixel size asked for, and the prices shown on the two buttons.
import { useMemo } from 'react';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { MAX_BUYER_SHOW_COUNT } from '../../presets/buyerShow';
import { useModelSizeOptions } from '../../kits/generation/ModelSizeOptions';
import { usePageModelChoice } from '../../kits/generation/pageModelChoice';
import type { BuyerSettings } from './generation';

export function useBuyerModels(settings: BuyerSettings) {
  const choice = usePageModelChoice('all');
  const { drawingModel, languageModel } = choice;

  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const size = sizes.forcedResolution ?? settings.size;
  const dims = resolveDrawingSize(drawingModel, { ratio: settings.ratio, resolution: size });
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]));
  // Each picture is one task of its own: a card's regeneration charges one of them.
  const onePicture = useMemo(
    () => ({ taskType: 'feature_image', model: drawingModel || undefined, width: dims.width, height: dims.height, count: 1, sizeValue: { ratio: settings.ratio, resolution: size } }),
    [drawingModel, dims.width, dims.height, settings.ratio, size],
  );
  const generateCost = useSubmissionCost(useMemo(() => Array.from({ length: Math.max(1, Math.min(settings.count, MAX_BUYER_SHOW_COUNT)) }, () => onePicture), [settings.count, onePicture]));
  const regenerateCost = useSubmissionCost(onePicture);

  return { ...choice, sizes, size, dims, analysisCost, generateCost, regenerateCost };
}

export type BuyerModels = ReturnType<typeof useBuyerModels>;
