// The page's two models: the option lists, whether an entry switch locks them, and an empty choice
// filled from the task type's configured model, else the first option.
import { useCallback, useEffect } from 'react';
import { useStore } from '../../shell/store';
import { taskConfigLlmModelId, taskConfigTaskId } from '../../services/cloud/taskTypes';
import { usePageModelOptions } from '../../kits/generation/pageModelChoice';
import type { DetailParams } from './prompts';

const DRAWING_TASK = 'detail_page_generate';
const ANALYSIS_TASK = 'detail_page_analyze';

function entryAllowsSelect(entries: unknown[], key: string): boolean {
  const entry = entries.find((e) => e && typeof e === 'object' && (e as Record<string, unknown>).entry_key === key) as Record<string, unknown> | undefined;
  return !entry || entry.allow_user_select !== false;
}

export function useDetailModels(params: DetailParams, patchParams: (patch: Partial<DetailParams>) => void) {
  const taskTypeConfigs = useStore((s) => s.taskTypeConfigs);
  const functionEntries = useStore((s) => s.functionEntries);
  const setSelectedDrawingModel = useStore((s) => s.setSelectedDrawingModel);

  const { languageModels: languageOptions, drawingModels: drawingOptions } = usePageModelOptions('all');
  const drawingLocked = !entryAllowsSelect(functionEntries, DRAWING_TASK);
  const languageLocked = !entryAllowsSelect(functionEntries, ANALYSIS_TASK);
  const configuredModel = useCallback(
    (taskId: string) => {
      const config = taskTypeConfigs.find((c) => taskConfigTaskId(c) === taskId);
      const id = taskConfigLlmModelId(config);
      return id === null ? undefined : String(id);
    },
    [taskTypeConfigs],
  );
  useEffect(() => {
    const patch: Partial<DetailParams> = {};
    if (!params.drawingModel && drawingOptions.length) {
      const want = configuredModel(DRAWING_TASK);
      patch.drawingModel = drawingOptions.find((o) => o.value === want)?.value ?? drawingOptions[0].value;
      setSelectedDrawingModel(patch.drawingModel);
    }
    if (!params.languageModel && languageOptions.length) {
      const want = configuredModel(ANALYSIS_TASK);
      patch.languageModel = languageOptions.find((o) => o.value === want)?.value ?? languageOptions[0].value;
    }
    if (Object.keys(patch).length) patchParams(patch);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [drawingOptions, languageOptions]);

  const chooseDrawingModel = (id: string) => {
    patchParams({ drawingModel: id });
    setSelectedDrawingModel(id);
  };
  /** The analysis model: the chosen one, else the first option. */
  const analysisModel = params.languageModel || languageOptions[0]?.value || '';
  return { languageOptions, drawingOptions, drawingLocked, languageLocked, chooseDrawingModel, analysisModel };
}
