// The page's run: its naming and task ids kept in the session record, each task followed until
// the result saver has saved its pictures (or found it cannot yet) and they are shown, again
// after a reload or a restart, and the submit of a click.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import { failureText } from '../../kits/generation/sets/failureText';
import { toast } from '../../kits/generation/toast';
import { useStore } from '../../shell/store';
import { pendingSavesOf } from '../../services/saving';
import { materialize, runPlan, submitFreeDrawing, type FreeDrawingRequest } from './generation';
import { PAGE_KEY, hasTaskId, readGenCtx, writeGenCtx, type DrawingMemory, type GenCtx } from './state';

/**
 * A task submitted before its run carried a save plan gets the plan of the run it was submitted
 * in, unless it was saved already; the saver then saves it.
 */
function withPlan(task: RunningTask, ctx: GenCtx, storeName: string): RunningTask {
  if (task.savePlan || task.resultData?.saved || task.resultData?.savedPaths?.length) return task;
  useStore.getState().updateRunningTask(task.id, { savePlan: runPlan(ctx, storeName) });
  return useStore.getState().runningTasks.find((t) => t.id === task.id) ?? task;
}

/** "未保存：<reason>" of the first picture of the run the saver could not save yet, else ''. */
function useRunUnsaved(ids: ReadonlyArray<number | string>): string {
  return useStore((s) => {
    const pending = pendingSavesOf(s.runningTasks.filter((t) => hasTaskId(ids, t.id)));
    return pending.count ? `未保存：${pending.reason}` : '';
  });
}

export function useDrawingRun(memory: DrawingMemory, storeName: string) {
  const { setResultImages, setPreviewImageUrl, setGenerationError } = memory;
  const [shown, setShown] = useState(0);
  const initial = useMemo(readGenCtx, []);
  const [genCtx, setGenCtxState] = useState<GenCtx | null>(initial.genCtx);
  const [generating, setGeneratingState] = useState(initial.generating);
  const ctxRef = useRef(genCtx);
  ctxRef.current = genCtx;
  const generatingRef = useRef(generating);
  generatingRef.current = generating;
  const { bind } = useGlobalTaskSync();
  const boundIds = useRef(new Set<string>());
  const resets = useRef(0);

  const setGenCtx = useCallback((next: GenCtx | null) => {
    ctxRef.current = next;
    setGenCtxState(next);
    writeGenCtx(next, generatingRef.current);
  }, []);
  const setGenerating = useCallback((on: boolean) => {
    generatingRef.current = on;
    setGeneratingState(on);
    writeGenCtx(ctxRef.current, on);
  }, []);

  const appendResults = useCallback(
    (urls: string[]) => {
      if (!urls.length) return;
      setResultImages((old) => {
        const next = [...old, ...urls];
        setShown(next.length - 1);
        setPreviewImageUrl(next[next.length - 1]);
        return next;
      });
    },
    [setResultImages, setPreviewImageUrl],
  );

  const markHandled = useCallback(
    (id: number | string) => {
      const ctx = ctxRef.current;
      if (!ctx) return;
      const handled = hasTaskId(ctx.handledTaskIds, id) ? ctx.handledTaskIds : [...ctx.handledTaskIds, id];
      const next = { ...ctx, handledTaskIds: handled };
      setGenCtx(next);
      if (next.taskIds.every((t) => hasTaskId(handled, t))) setGenerating(false);
    },
    [setGenCtx, setGenerating],
  );

  const onDone = useCallback(
    async (task: RunningTask, ctxOf: () => GenCtx | null) => {
      const ctx = ctxOf();
      if (!ctx) return;
      // A task of a run the page was reset from belongs to no set on screen: the saver saves it,
      // and it is shown with its own run when the page is opened next.
      if (!hasTaskId(ctx.taskIds, task.id)) return;
      try {
        const got = await materialize(withPlan(task, ctx, storeName), ctx);
        appendResults(got.displayUrls);
      } finally {
        markShownByPage(task.id);
        markHandled(task.id);
      }
    },
    [appendResults, markHandled, storeName],
  );

  const bindId = useCallback(
    (id: number | string) => {
      const key = String(id);
      if (boundIds.current.has(key)) return;
      boundIds.current.add(key);
      console.log(`[AllPower][bind] DRAW-${key}`);
      bind(id, {
        taskNo: `DRAW-${key}`,
        taskType: 'all_power_drawing',
        onSuccess: (t) => void onDone(t, () => ctxRef.current),
        onFail: (t) => {
          if (!hasTaskId(ctxRef.current?.taskIds ?? [], t.id)) return;
          setGenerationError(t.errorMessage || '生成失败');
          markShownByPage(t.id);
          markHandled(t.id);
        },
      });
    },
    [bind, markHandled, onDone, setGenerationError],
  );

  // Every unhandled id of the run is bound again when the page mounts (also after a reload).
  useEffect(() => {
    if (!genCtx) return;
    for (const id of genCtx.taskIds) if (!hasTaskId(genCtx.handledTaskIds, id)) bindId(id);
  }, [genCtx, bindId]);

  // Tasks of this page the store still follows but no run remembers (a restart): their
  // submit carried the run's naming.
  useEffect(() => {
    for (const t of tasksToRebind(PAGE_KEY)) {
      const key = String(t.id);
      if (hasTaskId(ctxRef.current?.taskIds ?? [], key)) continue;
      const saved = t.pageContext?.genCtx as GenCtx | undefined;
      if (!saved) continue;
      const own: GenCtx = { ...saved, taskIds: [t.id], handledTaskIds: [] };
      boundIds.current.add(key);
      bind(t.id, {
        onSuccess: (task) =>
          void materialize(withPlan(task, own, storeName), own)
            .then((got) => appendResults(got.displayUrls))
            .finally(() => markShownByPage(task.id)),
        onFail: (task) => markShownByPage(task.id),
      });
    }
    // once at mount
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const idsRef = useRef<Array<number | string>>([]);
  idsRef.current = genCtx?.taskIds ?? [];
  useTaskCancelledEvent(
    idsRef,
    useCallback(() => setGenerating(false), [setGenerating]),
  );

  /** Submits a click's drawings; a reset meanwhile leaves the screen to the reset. */
  const send = async (request: FreeDrawingRequest) => {
    if (!request.prompt.trim()) {
      toast('error', '请输入提示词');
      return;
    }
    // The run's tasks carry their naming and are shown and saved with it when the page is opened next.
    const resetsAtStart = resets.current;
    const stillShown = () => resetsAtStart === resets.current;
    setGenerationError('');
    setGenerating(true);
    try {
      const { ctx, ids } = await submitFreeDrawing(request);
      if (stillShown()) setGenCtx({ ...ctx, taskIds: ids });
      toast('success', `已并行提交 ${ids.length} 个任务，单张完成即自动显示`);
    } catch (e) {
      const text = failureText(e, '生成失败');
      toast('error', text);
      if (!stillShown()) return;
      setGenerationError(text);
      setGenerating(false);
    }
  };

  const clearResults = () => {
    setResultImages([]);
    setPreviewImageUrl('');
    setGenerationError('');
    setShown(0);
    setGenCtx(null);
  };

  /** The reset's part: the results and the run are let go (its tasks still finish and save). */
  const reset = () => {
    resets.current += 1;
    clearResults();
    setGenerating(false);
    boundIds.current.clear();
  };

  const unsaved = useRunUnsaved(genCtx?.taskIds ?? []);

  return { genCtx, generating, shown, setShown, send, clearResults, reset, unsaved };
}

export type DrawingRun = ReturnType<typeof useDrawingRun>;
