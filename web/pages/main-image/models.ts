// The page's two models: the option lists, and an empty drawing model or an analysis model no
// longer listed filled from the window's pick, else the first option.

import { useEffect, useMemo } from 'react';
import { useStore } from '../../shell/store';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, drawingModelOptions } from '../../services/models/pageModels';
import type { ProductState } from './prompts/types';

export function useMainImageModels(product: ProductState, setProduct: (patch: Partial<ProductState>) => void) {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);

  const analysisOptions = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingOptions = useMemo(() => drawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const analysisModel = chooseAnalysisModel(product.analysisModel, analysisOptions, selectedLanguageModel);
    const drawingModel = chooseDrawingModel(product.drawingModel, drawingOptions, selectedDrawingModel);
    if (analysisModel !== product.analysisModel || drawingModel !== product.drawingModel) setProduct({ analysisModel, drawingModel });
  }, [analysisOptions, drawingOptions, selectedLanguageModel, selectedDrawingModel, product.analysisModel, product.drawingModel, setProduct]);

  /** The seller's drawing model is also the window's. */
  const chooseDrawing = (drawingModel: string) => {
    setProduct({ drawingModel });
    setSelectedDrawingModel(drawingModel);
  };
  return { analysisOptions, drawingOptions, chooseDrawing };
}
