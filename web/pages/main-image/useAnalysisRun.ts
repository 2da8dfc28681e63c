// The product analysis: one run at a time, its estimate kept for the window, and its selling
// points, director and brand style taken only if the page has not started over meanwhile.

import { useEffect, useMemo } from 'react';
import { pageWriteAllowed } from '../../shell/pageMemory';
import { rejectionText } from '../../services/rejectionText';
import { useImageAnalyze } from '../../services/analysis/useImageAnalyze';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound } from '../../kits/generation/resetRounds';
import { withAnalysis } from './edits';
import { buildMainImageAnalysisPrompt } from './prompts/analysisRequest';
import { ANALYSIS_COST_KEY, MAX_SELLING_POINTS, POLL_PAGE, type MainImageMemory } from './state';
import { storedAnalysisTemplate } from './templateStore';
import { toast } from './toast';

export function useAnalysisRun({ state, stateRef, setState, setProduct }: MainImageMemory) {
  const analyseRun = useOneRun(POLL_PAGE, 'analyse');
  const { analyze } = useImageAnalyze();
  const analysisModel = state.product.analysisModel;
  const cost = useSubmissionCost(useMemo(() => ({ taskType: 'image_analysis', model: analysisModel || undefined }), [analysisModel]));
  useEffect(() => {
    if (!pageWriteAllowed(ANALYSIS_COST_KEY)) return;
    try {
      localStorage.setItem(ANALYSIS_COST_KEY, String(cost.total));
    } catch {
      /* ignored */
    }
  }, [cost.total]);

  const analyseNow = async () => {
    const s = stateRef.current;
    if (!s.product.image) {
      toast('warning', '请先上传商品图');
      return;
    }
    setProduct({ sellingPoints: [] });
    const prompt = buildMainImageAnalysisPrompt(s.output.userPrompt, storedAnalysisTemplate());
    const stillShown = sameRound(POLL_PAGE);
    try {
      const result = await analyze({ imageUrl: s.product.image.url, model: s.product.analysisModel || undefined, prompt });
      if (!stillShown()) return;
      const points = [...new Set(result.sellingPoints)].slice(0, MAX_SELLING_POINTS);
      setState((cur) => withAnalysis(cur, result, points));
      toast('success', '商品分析完成，已提取 ' + points.length + ' 个核心卖点');
    } catch (e) {
      toast('error', rejectionText(e, '分析失败'));
    }
  };

  return { run: () => analyseRun.run(analyseNow), busy: analyseRun.busy, estimate: cost.total };
}
