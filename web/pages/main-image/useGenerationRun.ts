// The generate run: one drawing task per strategy and ratio, submitted at once with their save
// plans, priced from the same submissions; then the following of those tasks until the result
// saver has saved each result, which the page shows. A reset takes the page's tasks off the
// screen: the saver saves their results all the same, and they are never shown here.

import { useEffect, useMemo, useRef } from 'react';
import { useStore } from '../../shell/store';
import { rejectionText } from '../../services/rejectionText';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { clearPollGroup, getPollGroupsByPage, registerPollGroup } from '../../services/tasks/pollPersistence';
import { leavePage, markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { onResultSaved } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound } from '../../kits/generation/resetRounds';
import type { MainImagePromptContext } from './prompts/mainImagePrompt';
import {
  adoptTaskId,
  entriesSavedLater,
  materializeTaskResult,
  missingEntries,
  negativeFor,
  planGeneration,
  replaceTaskEntries,
  runPriceSubmissions,
  runRatios,
  runningEntry,
  saveSettingsOf,
  submitPlan,
} from './generation';
import { POLL_PAGE, type MainImageMemory } from './state';
import { toast } from './toast';

/** A task the reset took off the screen is saved by the saver, never shown here. */
const leftPage = (task: RunningTask) => Boolean(useStore.getState().runningTasks.find((t) => t.id === task.id)?.leftPage);

/** Follows the page's running tasks: each finished one shown once the saver has taken it up. */
function useResultFollowing({ state, stateRef, setState }: MainImageMemory): void {
  const { bind } = useGlobalTaskSync();
  const bound = useRef(new Set<string>());
  // Tasks being put on screen: the store can report one success twice.
  const showing = useRef(new Set<string>());
  useEffect(() => () => bound.current.clear(), []);

  // A result shown as not saved turns saved when the saver's retry writes it; only then is it
  // marked shown, so a reload meanwhile brings it back.
  useEffect(
    () =>
      onResultSaved((task) => {
        const next = entriesSavedLater(task, stateRef.current.results);
        if (!next) return;
        setState((cur) => ({ ...cur, results: replaceTaskEntries(cur.results, task.id, next) }));
        markShownByPage(task.id);
      }),
    [setState, stateRef],
  );

  const onTaskSuccess = useRef<(task: RunningTask) => Promise<void>>(async () => {});
  onTaskSuccess.current = async (task: RunningTask) => {
    const key = String(task.id);
    if (showing.current.has(key) || leftPage(task)) return;
    const stillShown = sameRound(POLL_PAGE);
    showing.current.add(key);
    try {
      const s = stateRef.current;
      const adopted = adoptTaskId(s.results, task);
      if (adopted !== s.results) {
        stateRef.current = { ...s, results: adopted };
        setState((cur) => ({ ...cur, results: adoptTaskId(cur.results, task) }));
      }
      const next = await materializeTaskResult(task, adopted);
      if (!stillShown()) return;
      if (!next) {
        markShownByPage(task.id);
        return;
      }
      setState((cur) => {
        const results = replaceTaskEntries(cur.results, task.id, next);
        const shownNow = cur.results[cur.selectedIndex]?.status;
        const selectedOk = shownNow === 'success' || shownNow === 'unsaved';
        const first = results.findIndex((r) => String(r.taskId) === key);
        return { ...cur, results, selectedIndex: selectedOk ? results.indexOf(cur.results[cur.selectedIndex]) : Math.max(0, first) };
      });
      if (next.every((e) => e.status === 'success')) markShownByPage(task.id);
    } finally {
      showing.current.delete(key);
    }
  };
  const onTaskFail = useRef<(task: RunningTask) => void>(() => {});
  onTaskFail.current = (task: RunningTask) => {
    if (leftPage(task)) return;
    markShownByPage(task.id);
    setState((cur) => ({
      ...cur,
      results: adoptTaskId(cur.results, task).map((r) =>
        String(r.taskId) === String(task.id) ? { ...r, status: 'failed', errorMessage: '生成失败' } : r,
      ),
    }));
  };

  // Tasks of this page in the task store that it has not shown: after a reload (which starts
  // the page empty) or a restart they are re-bound here, whatever the page's memory holds.
  useEffect(() => {
    const tasks = tasksToRebind(POLL_PAGE);
    setState((cur) => {
      const missing = missingEntries(cur.results, tasks);
      return missing.length ? { ...cur, results: [...cur.results, ...missing] } : cur;
    });
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    for (const r of state.results) {
      if (r.status !== 'running') continue;
      const key = String(r.taskId);
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      bind(r.taskId, {
        taskType: 'main_image',
        prompt: r.prompt,
        onSuccess: (t) => void onTaskSuccess.current(t),
        onFail: (t) => onTaskFail.current(t),
      });
    }
  }, [state.results, bind]);
}

export function useGenerationRun(memory: MainImageMemory, promptCtx: MainImagePromptContext) {
  const { state, stateRef, setState } = memory;
  const { output, product } = state;
  const generateRun = useOneRun(POLL_PAGE, 'generate');

  // Priced from the submissions the run makes: one task per strategy and ratio, their sizes.
  const ratios = runRatios(output.multiSizeEnabled, output.multiSizeRatios, output.sizeValue.ratio);
  const ratiosKey = ratios.join(',');
  const runSubmissions = useMemo(
    () => runPriceSubmissions(output.abKeys, ratios, product.drawingModel, output.sizeValue.resolution),
    [output.abKeys, ratiosKey, product.drawingModel, output.sizeValue.resolution], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const cost = useSubmissionCost(runSubmissions);

  // Groups left over from a submit the window did not see through: their tasks were not kept.
  const noticed = useRef(false);
  useEffect(() => {
    if (noticed.current) return;
    noticed.current = true;
    const groups = getPollGroupsByPage(POLL_PAGE);
    if (groups.length) {
      toast('warning', '检测到 ' + groups.length + ' 组未完成的生成任务，请重新点击「生成」按钮');
      for (const g of groups) clearPollGroup(g.id);
    }
  }, []);

  useResultFollowing(memory);

  const submitRun = async () => {
    const s = stateRef.current;
    if (!s.product.image) {
      toast('warning', '请先上传商品图');
      return;
    }
    if (s.output.abKeys.length === 0) {
      toast('warning', '至少选择 1 个策略方向');
      return;
    }
    const runRatioList = runRatios(s.output.multiSizeEnabled, s.output.multiSizeRatios, s.output.sizeValue.ratio);
    let plan;
    try {
      plan = planGeneration({
        ctx: promptCtx,
        abKeys: s.output.abKeys,
        ratios: runRatioList,
        editedCards: s.output.strategyPrompts,
        drawingModel: s.product.drawingModel,
        resolution: s.output.sizeValue.resolution,
        negative: negativeFor(promptCtx, s.customNegative),
        productUrl: s.product.image.url,
      });
    } catch (e) {
      toast('error', rejectionText(e, '提交失败'));
      return;
    }
    const stillShown = sameRound(POLL_PAGE);
    const outcome = await submitPlan(plan, s.product.drawingModel, s.product.image.url, saveSettingsOf(s));
    if (!stillShown()) {
      // reset while submitting: the page stays empty, the results are saved all the same
      leavePage(outcome.accepted.map((a) => a.taskId));
      return;
    }
    if (outcome.accepted.length === 0) {
      toast('error', outcome.message || '提交失败：没有任务成功创建');
      return;
    }
    if (outcome.refused.length) toast('warning', outcome.message);
    const submitted = outcome.accepted.map((a) => ({ task: a.item, taskId: a.taskId }));
    toast('success', '已并行提交 ' + submitted.length + ' 个任务，单张完成即自动显示');
    const ids = submitted.map((x) => x.taskId);
    const group = registerPollGroup(POLL_PAGE, ids, { abKeys: s.output.abKeys, labels: submitted.map((x) => x.task.label) });
    setState((cur) => ({ ...cur, results: submitted.map(runningEntry), selectedIndex: 0 }));
    clearPollGroup(group);
    toast('info', '已提交 ' + submitted.length + ' 个任务，完成后自动显示');
  };

  return { run: () => generateRun.run(submitRun), busy: generateRun.busy, estimate: cost.total, price: cost };
}
