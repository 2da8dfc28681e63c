// The language and drawing model of a set page: the store's pick while it is offered, else the
// model the page's task type names, else the first offered one. The drawing pick goes back to
// the store, so that other pages open on it.
import { useEffect } from 'react';
import { useStore } from '../../../shell/store';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { chooseAnalysisModel, chooseDrawingModel } from '../../../services/models/pageModels';
import { usePageModelOptions } from '../pageModelChoice';

/** The model a task type names, when it is offered. */
function taskTypeModel(taskId: string | undefined, offered: ModelSelectOption[]): string {
  if (!taskId) return '';
  const config = useStore.getState().taskTypeConfigs.find((c) => (c as { task_id?: string }).task_id === taskId) as { llm_model_id?: unknown } | undefined;
  const id = config?.llm_model_id;
  if (id === undefined || id === null || id === '') return '';
  return offered.find((o) => o.value === String(id) || o._modelName === String(id))?.value ?? '';
}

export interface SetModelOptions {
  /** Task types whose configured model is taken when the store's pick is not offered. */
  analysisTaskType?: string;
  drawingTaskType?: string;
  /** The drawing pick is also kept in local storage. */
  rememberDrawing?: boolean;
}

export function useSetModels(o: SetModelOptions = {}) {
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const storeLanguageModel = useStore((s) => s.selectedLanguageModel);
  const storeDrawingModel = useStore((s) => s.selectedDrawingModel);
  const onDrawingModel = useStore((s) => s.setSelectedDrawingModel);
  const onLanguageModel = useStore((s) => s.setSelectedLanguageModel);

  const { languageModels, drawingModels } = usePageModelOptions('set');
  const languageModel = languageModels.some((m) => m.value === storeLanguageModel)
    ? storeLanguageModel
    : taskTypeModel(o.analysisTaskType, languageModels) || chooseAnalysisModel('', languageModels, storeLanguageModel);
  const drawingModel = drawingModels.some((m) => m.value === storeDrawingModel)
    ? storeDrawingModel
    : taskTypeModel(o.drawingTaskType, drawingModels) || chooseDrawingModel('', drawingModels, storeDrawingModel);
  useEffect(() => {
    if (!drawingModel || drawingModel === storeDrawingModel) return;
    onDrawingModel(drawingModel);
    if (!o.rememberDrawing) return;
    try {
      localStorage.setItem('qz_selected_drawing_model', drawingModel);
    } catch {
      /* storage unavailable */
    }
  }, [drawingModel, storeDrawingModel, onDrawingModel, taskTypeConfigs, o.rememberDrawing]);

  return { languageModels, drawingModels, languageModel, drawingModel, onLanguageModel, onDrawingModel };
}
