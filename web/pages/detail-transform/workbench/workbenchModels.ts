// The two model choices of the workbench: an unknown choice becomes the model the task type is
// configured with, else the first; the drawing choice is shared with the store.
import { useCallback, useEffect } from 'react';
import { taskConfigLlmModelId, taskConfigTaskId } from '../../../services/cloud/taskTypes';
import { isOneKOnlyModel } from '../../../services/models/modelsConfig';
import { useStore } from '../../../shell/store';
import { useModelSizeOptions } from '../../../kits/generation/ModelSizeOptions';
import { usePageModelOptions } from '../../../kits/generation/pageModelChoice';
import type { WorkbenchState } from './workbenchState';

export function useWorkbenchModels(s: WorkbenchState) {
  const { config, languageModel, setLanguageModel, drawingModel, setDrawingModel, resolution, setResolution } = s;
  const taskTypeConfigs = useStore((x) => x.taskTypeConfigs);
  const storeDrawing = useStore((x) => x.selectedDrawingModel);
  const setStoreDrawing = useStore((x) => x.setSelectedDrawingModel);

  const { languageModels: languageOptions, drawingModels: drawingOptions } = usePageModelOptions('set');
  const configured = useCallback(
    (taskId: string) => {
      const id = taskConfigLlmModelId(taskTypeConfigs.find((c) => taskConfigTaskId(c) === taskId));
      return id === null ? undefined : String(id);
    },
    [taskTypeConfigs],
  );
  useEffect(() => {
    if (languageOptions.length && !languageOptions.some((o) => o.value === languageModel)) {
      const want = configured('image_analysis');
      setLanguageModel(languageOptions.find((o) => o.value === want)?.value ?? languageOptions[0].value);
    }
    if (drawingOptions.length && !drawingOptions.some((o) => o.value === drawingModel)) {
      const stored = drawingOptions.find((o) => o.value === storeDrawing || o._modelName === storeDrawing)?.value;
      const want = configured(config.taskSource);
      const pick = stored ?? drawingOptions.find((o) => o.value === want)?.value ?? drawingOptions[0].value;
      setDrawingModel(pick);
      setStoreDrawing(pick);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [languageOptions, drawingOptions, configured]);
  // A choice that is still unknown 3 s after the list changed (page memory may bring one back after
  // the pick above) becomes the first model.
  useEffect(() => {
    if (!drawingOptions.length || drawingOptions.some((o) => o.value === drawingModel)) return;
    const timer = setTimeout(() => {
      setDrawingModel(drawingOptions[0].value);
      setStoreDrawing(drawingOptions[0].value);
    }, 3000);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions, drawingModel]);
  const sizes = useModelSizeOptions(drawingModel || null, ['auto']);
  const oneKOnly = isOneKOnlyModel(drawingModel || null);
  useEffect(() => {
    if (oneKOnly && resolution !== '1k') setResolution('1k');
  }, [oneKOnly, resolution, setResolution]);

  const chooseDrawingModel = (value: string) => {
    setDrawingModel(value);
    setStoreDrawing(value);
  };
  return { languageOptions, drawingOptions, sizes, oneKOnly, chooseDrawingModel };
}

export type WorkbenchModels = ReturnType<typeof useWorkbenchModels>;
