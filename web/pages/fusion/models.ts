// The analysis and drawing models the page offers, each kept while it is still offered, and the
// drawing model's sizes (a model with one resolution sets it).
import { useEffect, useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { analysisModelOptions, chooseAnalysisModel, chooseDrawingModel, setDrawingModelOptions } from '../../services/models/pageModels';
import { useModelSizeOptions } from '../../kits/generation/ModelSizeOptions';
import type { FusionParams } from './state';

export function useFusionModels(resolution: string, setParams: (patch: Partial<FusionParams>) => void) {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const selectedLanguageModel = useStore((s) => s.selectedLanguageModel);
  const selectedDrawingModel = useStore((s) => s.selectedDrawingModel);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');
  const analysisOptions = useMemo(() => analysisModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  const drawingOptions = useMemo(() => setDrawingModelOptions(), [modelConfigs]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    setLanguageModel((cur) => chooseAnalysisModel(cur, analysisOptions, selectedLanguageModel));
    setDrawingModel((cur) => (cur && drawingOptions.some((o) => o.value === cur) ? cur : chooseDrawingModel('', drawingOptions, selectedDrawingModel)));
  }, [analysisOptions, drawingOptions, selectedLanguageModel, selectedDrawingModel]);
  const sizes = useModelSizeOptions(drawingModel || undefined);
  useEffect(() => {
    if (sizes.forcedResolution && resolution !== sizes.forcedResolution) setParams({ resolution: sizes.forcedResolution });
  }, [sizes.forcedResolution]); // eslint-disable-line react-hooks/exhaustive-deps
  return { languageModel, setLanguageModel, drawingModel, setDrawingModel, analysisOptions, drawingOptions, sizes };
}

export type FusionModels = ReturnType<typeof useFusionModels>;
