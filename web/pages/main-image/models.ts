// The page's two models: the option lists, and an empty drawing model or an analysis model no
// longer listed filled from the window's pick, else the first option.

import { useEffect } from 'react';
import { useStore } from '../../shell/store';
import { chooseAnalysisModel, chooseDrawingModel } from '../../services/models/pageModels';
import { usePageModelOptions } from '../../kits/generation/pageModelChoice';
import type { ProductState } from './prompts/types';

export function useMainImageModels(product: ProductState, setProduct: (patch: Partial<ProductState>) => void) {
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);

  const { languageModels: analysisOptions, drawingModels: drawingOptions } = usePageModelOptions('all');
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
