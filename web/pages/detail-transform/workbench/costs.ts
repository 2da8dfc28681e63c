// The prices on the two buttons: the analysis is two passes of one picture analysis each; a run
// draws one page per reference page at the first reference page's size.
import { useMemo } from 'react';
import { useSubmissionCost } from '../../../services/tasks/pricing';
import type { TaskSubmission } from '../../../services/tasks/submitTask';
import { resolveTransformSize } from '../prompts/transformSize';
import type { WorkbenchState } from './workbenchState';

export function useWorkbenchCosts(s: WorkbenchState) {
  const { config, languageModel, drawingModel, referenceSizes, referenceImages, aspectRatio, resolution } = s;
  const analysisEstimate = useMemo<TaskSubmission[]>(() => {
    const one: TaskSubmission = { taskType: 'image_analysis', model: languageModel || undefined, width: 1024, height: 1024, count: 1 };
    return [one, one];
  }, [languageModel]);
  const generationEstimate = useMemo<TaskSubmission[]>(() => {
    const size = resolveTransformSize(referenceSizes[0] ?? null, aspectRatio, resolution);
    const one: TaskSubmission = { taskType: config.taskSource, model: drawingModel || undefined, width: size.width, height: size.height };
    return Array.from({ length: Math.max(1, referenceImages.length) }, () => one);
  }, [referenceSizes, aspectRatio, resolution, config.taskSource, drawingModel, referenceImages.length]);
  const analysisCost = useSubmissionCost(analysisEstimate);
  const generationCost = useSubmissionCost(generationEstimate);
  return { analysisCost: analysisCost.total, generationCost: generationCost.total };
}
