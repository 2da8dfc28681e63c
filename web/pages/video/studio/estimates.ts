// What the storyboard buttons charge, estimated before the click exactly as the tasks bill.
import { calculateTaskCost, type CostEstimate } from '../../../services/tasks/costEstimator';
import { enabledDirectionsOf } from './analyze';
import type { StudioState } from './types';

type EstimateState = Pick<StudioState, 'directions' | 'enabledDirections' | 'selectedImageAnalysisModel' | 'selectedVideoAnalysisModel'>;

const override = (id: string) => (id ? id : undefined);

function add(a: CostEstimate, b: CostEstimate): CostEstimate {
  const error = a.error || b.error;
  return {
    total: a.total + b.total,
    primaryCost: a.primaryCost + b.primaryCost,
    llmCost: a.llmCost + b.llmCost,
    ...(error ? { error } : {}),
  };
}

/** "生成分镜": the image analysis plus one text generation per enabled direction (at least one). */
export function productAnalysisEstimate(s: EstimateState): CostEstimate {
  const llm = override(s.selectedImageAnalysisModel);
  const analysis = calculateTaskCost('image_analysis', { llmModelIdOverride: llm, width: 1024, height: 1024, count: 1 });
  const writing = calculateTaskCost('text_generation', {
    llmModelIdOverride: llm,
    width: 1,
    height: 1,
    count: Math.max(1, enabledDirectionsOf(s).length),
  });
  return add(analysis, writing);
}

/** "分解成分镜". */
export function cloneAnalysisEstimate(s: EstimateState): CostEstimate {
  return calculateTaskCost('video_clone_analysis', { llmModelIdOverride: override(s.selectedVideoAnalysisModel), width: 1024, height: 1024, count: 1 });
}

/** "分镜评审" and "一键优化分镜" run on the image-analysis model, so that is the model priced. */
export function reviewEstimate(s: EstimateState): CostEstimate {
  return calculateTaskCost('image_analysis', { llmModelIdOverride: override(s.selectedImageAnalysisModel), width: 1024, height: 1024, count: 1 });
}

export const optimizeEstimate = reviewEstimate;
