// The page's two models and what follows from them: the size choices of the drawing model, the
// pixel size asked for, and the prices shown on the two buttons.
import { useEffect, useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, drawingModelOptions } from '../../services/models/pageModels';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { MAX_BUYER_SHOW_COUNT } from '../../presets/buyerShow';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import type { BuyerSettings } from './generation';

export function useBuyerModels(settings: BuyerSettings) {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const storeDrawing = useStore((s) => s.selectedDrawingModel);
  const storeLanguage = useStore((s) => s.selectedLanguageModel);
  const drawingModels = useMemo(() => drawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const [drawingModel, setDrawingModel] = useState('');
  const [languageModel, setLanguageModel] = useState('');
  useEffect(() => {
    if (!drawingModels.some((o) => o.value === drawingModel)) setDrawingModel(chooseDrawingModel('', drawingModels, storeDrawing));
  }, [drawingModels, drawingModel, storeDrawing]);
  useEffect(() => {
    setLanguageModel((cur) => chooseAnalysisModel(cur, languageModels, storeLanguage));
  }, [languageModels, storeLanguage]);

  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const size = sizes.forcedResolution ?? settings.size;
  const dims = resolveDrawingSize(drawingModel, { ratio: settings.ratio, resolution: size });
  const analysisCost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 }), [languageModel]));
  const generateCost = useSubmissionCost(
    useMemo(
      () =>
        Array.from({ length: Math.max(1, Math.min(settings.count, MAX_BUYER_SHOW_COUNT)) }, () => ({
          taskType: 'feature_image',
          model: drawingModel || undefined,
          width: dims.width,
          height: dims.height,
          count: 1,
          sizeValue: { ratio: settings.ratio, resolution: size },
        })),
      [settings.count, drawingModel, dims.width, dims.height, settings.ratio, size],
    ),
  );

  return { drawingModels, languageModels, drawingModel, setDrawingModel, languageModel, setLanguageModel, sizes, size, dims, analysisCost, generateCost };
}

export type BuyerModels = ReturnType<typeof useBuyerModels>;
