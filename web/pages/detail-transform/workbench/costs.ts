// The prices of the workbench: the analysis is two passes of one picture analysis each; a run
// draws one page per reference page, each at its own reference page's size, and a page drawn
// again (redraw, retry, edited prompt) charges what that page charged in the run.
import { useMemo } from 'react';
import { useStore } from '../../../shell/store';
import { priceSubmissions, useSubmissionCost } from '../../../services/tasks/pricing';
import type { TaskSubmission } from '../../../services/tasks/submitTask';
import { resolveTransformSize } from '../prompts/transformSize';
import type { WorkbenchState } from './workbenchState';

export function useWorkbenchCosts(s: WorkbenchState) {
  const { config, languageModel, drawingModel, referenceSizes, referenceImages, aspectRatio, resolution } = s;
  const analysisEstimate = useMemo<TaskSubmission[]>(() => {
    const one: TaskSubmission = { taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 };
    return [one, one];
  }, [languageModel]);
  const pageEstimates = useMemo<TaskSubmission[]>(
    () =>
      Array.from({ length: Math.max(1, referenceImages.length) }, (_, i) => {
        const size = resolveTransformSize(referenceSizes[i] ?? null, aspectRatio, resolution);
        return { taskType: config.taskSource, model: drawingModel || undefined, width: size.width, height: size.height };
      }),
    [referenceSizes, aspectRatio, resolution, config.taskSource, drawingModel, referenceImages.length],
  );
  const analysisCost = useSubmissionCost(analysisEstimate);
  const generationCost = useSubmissionCost(pageEstimates);
  const taskTypeConfigs = useStore((st) => st.taskTypeConfigs);
  const modelConfigs = useStore((st) => st.modelConfigs);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const pageCosts = useMemo(() => pageEstimates.map((sub) => priceSubmissions([sub])), [pageEstimates, taskTypeConfigs, modelConfigs]);
  return { analysisCost: analysisCost.total, generationCost: generationCost.total, pageCosts };
}
