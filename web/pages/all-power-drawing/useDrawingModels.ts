// The page's two models: the language model of refinement and creative expansion (the first
// that reads images), and the drawing model (the free drawing task row's model, else the first).

import { useEffect, useMemo, useState } from 'react';
import { useStore } from '../../shell/store';
import { analysisModelOptions, drawingModelOptions } from '../../services/models/pageModels';
import { taskConfigLlmModelId, taskConfigTaskId } from '../../services/cloud/taskTypes';
import type { ModelSelectOption } from '../../services/models/modelsConfig';

export interface DrawingModels {
  languageOptions: ModelSelectOption[];
  drawingOptions: ModelSelectOption[];
  languageModel: string;
  setLanguageModel: (value: string) => void;
  drawingModel: string;
  setDrawingModel: (value: string) => void;
  /** The model ids the service is asked for. */
  modelName: string;
  languageName: string;
}

export function useDrawingModels(): DrawingModels {
  const modelConfigs = useStore((s) => s.modelConfigs);
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const [languageModel, setLanguageModel] = useState('');
  const [drawingModel, setDrawingModel] = useState('');

  const languageOptions = useMemo(() => analysisModelOptions(), [modelConfigs]);
  const drawingOptions = useMemo(() => drawingModelOptions(), [modelConfigs]);
  useEffect(() => {
    if (!languageOptions.some((o) => o.value === languageModel)) setLanguageModel(languageOptions[0]?.value ?? '');
  }, [languageOptions, languageModel]);
  useEffect(() => {
    if (drawingOptions.some((o) => o.value === drawingModel)) return;
    const row = taskTypeConfigs.find((c) => taskConfigTaskId(c) === 'all_power_drawing');
    const preferred = row ? String(taskConfigLlmModelId(row) ?? '') : '';
    setDrawingModel(drawingOptions.find((o) => o.value === preferred)?.value ?? drawingOptions[0]?.value ?? '');
  }, [drawingOptions, drawingModel, taskTypeConfigs]);

  return {
    languageOptions,
    drawingOptions,
    languageModel,
    setLanguageModel,
    drawingModel,
    setDrawingModel,
    modelName: drawingOptions.find((o) => o.value === drawingModel)?._modelName ?? drawingModel,
    languageName: languageOptions.find((o) => o.value === languageModel)?._modelName ?? languageModel,
  };
}
