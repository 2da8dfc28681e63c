// The try-on page's two models and the picture size: a choice no longer offered falls back to the
// shell's pick, and a model with one fixed resolution sets it in the page state.
import { useEffect, useMemo, useState } from 'react';
import { useStore, type TryonState } from '../../shell/store';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useModelSizeOptions } from '../generation/ModelSizeOptions';
import type { DrawingChoice } from './generation';

export function useTryonModels(s: Pick<TryonState, 'aspectRatio' | 'resolution'>, patch: (p: Partial<TryonState>) => void) {
  const modelConfigs = useStore((st) => st.modelConfigs);
  const storeDrawing = useStore((st) => st.selectedDrawingModel);
  const storeLanguage = useStore((st) => st.selectedLanguageModel);
  const drawingModels = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const languageModels = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const [drawingModel, setDrawingModel] = useState('');
  const [languageModel, setLanguageModel] = useState('');
  useEffect(() => {
    if (!drawingModels.some((o) => o.value === drawingModel)) setDrawingModel(chooseDrawingModel('', drawingModels, storeDrawing));
  }, [drawingModels, drawingModel, storeDrawing]);
  useEffect(() => setLanguageModel((cur) => chooseAnalysisModel(cur, languageModels, storeLanguage)), [languageModels, storeLanguage]);
  const sizes = useModelSizeOptions(drawingModel, undefined, 'upper');
  const resolution = sizes.forcedResolution ?? s.resolution;
  useEffect(() => {
    if (sizes.forcedResolution && s.resolution !== sizes.forcedResolution) patch({ resolution: sizes.forcedResolution });
  }, [sizes.forcedResolution, s.resolution, patch]);
  const dims = resolveDrawingSize(drawingModel, { ratio: s.aspectRatio, resolution });
  const drawing: DrawingChoice = { modelId: drawingModel, ratio: s.aspectRatio, resolution };
  return { drawingModels, languageModels, drawingModel, setDrawingModel, languageModel, setLanguageModel, sizes, resolution, dims, drawing };
}

export type TryonModels = ReturnType<typeof useTryonModels>;
