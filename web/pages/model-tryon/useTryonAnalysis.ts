// The try-on image analysis: one task at a time, its answer written into the prompt box and the
// scene count cut to the scenes it found.
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '../../shell/store';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { submitTask } from '../../services/tasks/submitTask';
import { markShownByPage } from '../../services/tasks/pageTasks';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { displayModeLabel } from '../../presets/tryon/displayModes';
import { TRYON_LIMITS, modelSourceLabel } from '../../presets/tryon/options';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound } from '../../kits/generation/resetRounds';
import { renderTryonAnswer, sceneStrategyCount, supplementOf, tryonAnalysisRequest } from './prompts';
import { TRYON_PAGE, effectiveSceneCount, modeOfSource } from './state';
import type { TryonPageContext } from './pageContext';
import { failureText } from '../../kits/generation/sets/failureText';

// Kept beside the page, not in it: a running analysis is bound again when the page comes back.
let analysisTaskId: number | string | null = null;

const STOPPED = '图片分析任务已停止，可重新分析';

/** The page's reset lets a running analysis go: its answer no longer fills the emptied page. */
export function letAnalysisGo() {
  analysisTaskId = null;
}

export function useTryonAnalysis(c: TryonPageContext) {
  const { s, patch, products, models, bind } = c;
  const analyseRun = useOneRun(TRYON_PAGE, 'analyse');
  const end = useCallback(
    (notice?: string) => {
      analysisTaskId = null;
      patch({ analyzing: false });
      if (notice) toast('warning', notice);
    },
    [patch],
  );

  const finishAnalysis = useRef<(t: RunningTask) => void>(() => {});
  finishAnalysis.current = (t) => {
    markShownByPage(t.id);
    // an analysis the page's reset let go of does not fill the emptied page
    if (analysisTaskId === null || (String(analysisTaskId) !== String(t.id) && t.reconciledFrom !== String(analysisTaskId))) return;
    analysisTaskId = null;
    const answer = t.resultData?.analysis || (t.resultData as { text?: string } | undefined)?.text || t.resultData?.imageUrls?.[0] || t.resultUrl || '';
    if (!answer) {
      patch({ analyzing: false });
      return toast('error', '图片分析未返回文本');
    }
    const st = useStore.getState().tryonState;
    const text = renderTryonAnswer(answer, modeOfSource(st.modelSource));
    const k = sceneStrategyCount(answer);
    const Mnow = effectiveSceneCount(st, false);
    patch({ prompt: text, analysisText: text, promptEdited: true, analyzing: false, ...(k >= 1 && k < Mnow ? { sceneCount: k } : {}) });
    if (k >= 1 && k < Mnow) toast('warning', `分析仅输出 ${k} 个创意情景（设定 ${Mnow} 个），已同步为 ${k} 个`);
    else toast('success', '图片分析完成');
  };
  const bindAnalysis = useCallback(
    (id: number | string) =>
      bind(id, {
        taskType: 'image_analysis',
        taskNo: `ANA-${id}`,
        onSuccess: (t) => finishAnalysis.current(t),
        onFail: (t) => {
          end();
          markShownByPage(t.id);
          toast('error', t.errorMessage || '图片分析失败');
        },
      }),
    [bind, end],
  );
  useEffect(() => {
    if (analysisTaskId !== null) {
      patch({ analyzing: true });
      bindAnalysis(analysisTaskId);
    }
  }, [bindAnalysis, patch]);
  // The analysis ends when its task is gone or stopped. Only that task's status is followed: the
  // whole task list changes on every poll and save, and redrawing the page for each slows a batch.
  const analysisStatus = useStore((st) => {
    if (analysisTaskId === null) return null;
    const t = st.runningTasks.find((x) => String(x.id) === String(analysisTaskId) || x.reconciledFrom === String(analysisTaskId));
    return t ? t.status : 'gone';
  });
  useEffect(() => {
    if (!s.analyzing || analysisTaskId === null) return;
    if (analysisStatus === 'gone' || analysisStatus === 'cancelled') end(analysisStatus === 'cancelled' ? STOPPED : undefined);
  }, [analysisStatus, s.analyzing, end]);
  const watched = useRef<Array<number | string>>([]);
  watched.current = analysisTaskId !== null ? [analysisTaskId] : [];
  useTaskCancelledEvent(watched, (id) => {
    if (analysisTaskId !== null && String(id) === String(analysisTaskId)) end(STOPPED);
  });

  const analyseNow = async () => {
    if (c.batchMode) return toast('info', '文件夹批量模式为全自动，无需图片分析');
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (c.validation) return toast('warning', c.validation);
    if (s.modelSource !== 'none' && models.length === 0) return toast('error', '请先上传模特图');
    const sup = supplementOf(s.prompt, TRYON_LIMITS.supplementChars);
    if (!sup.use && sup.notice) toast('warning', sup.notice);
    const sendModels = s.modelSource === 'none' ? [] : models;
    const prompt = tryonAnalysisRequest({
      productCount: products.length,
      modelCount: sendModels.length,
      displayLabel: displayModeLabel(s.productType),
      sourceLabel: modelSourceLabel(s.modelSource),
      sceneCount: c.M,
      supplement: sup.use ? sup.text : '',
      reuseScene: s.reuseScene,
      reusePose: s.reusePose,
      pairingMode: s.pairingMode,
    });
    patch({ analyzing: true });
    const stillShown = sameRound(TRYON_PAGE);
    try {
      const { taskId } = await submitTask({
        taskType: 'image_analysis',
        prompt,
        model: c.languageModel ? getCanonicalModelName(c.languageModel) ?? c.languageModel : undefined,
        images: [...products.map((p) => p.url), ...sendModels.map((m) => m.url)],
        extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon' },
        page: TRYON_PAGE,
      });
      useStore.getState().updateRunningTask(taskId, { taskNo: `ANA-${taskId}` });
      if (!stillShown()) return;
      analysisTaskId = taskId;
      bindAnalysis(taskId);
    } catch (e) {
      end();
      toast('error', failureText(e, '图片分析失败'));
    }
  };

  return { analyse: () => analyseRun.run(analyseNow), busy: analyseRun.busy };
}
