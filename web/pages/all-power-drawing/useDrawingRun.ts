// The page's run: its naming and task ids kept in the session record, each task followed until
// its pictures are shown and saved (again after a reload or a restart), and the submit of a click.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import { failureText } from '../generation/sets/failureText';
import { toast } from '../generation/toast';
import { materialize, submitFreeDrawing, type FreeDrawingRequest } from './generation';
import { PAGE_KEY, hasTaskId, readGenCtx, writeGenCtx, type DrawingMemory, type GenCtx } from './state';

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

  const takeSerial = useCallback(() => {
    const ctx = ctxRef.current!;
    const serial = ctx.nextSerial;
    setGenCtx({ ...ctx, nextSerial: serial + 1 });
    return serial;
  }, [setGenCtx]);

  const onDone = useCallback(
    async (task: RunningTask, ctxOf: () => GenCtx | null) => {
      const ctx = ctxOf();
      if (!ctx) return;
      // A task of a run the page was reset from belongs to no set on screen: it is shown and saved
      // with its own run when the page is opened next.
      if (!hasTaskId(ctx.taskIds, task.id)) return;
      try {
        const got = await materialize(task, ctx, { takeSerial, storeName });
        // Saving refreshes the gallery itself.
        if (got) appendResults(got.displayUrls);
      } finally {
        markShownByPage(task.id);
        markHandled(task.id);
      }
    },
    [appendResults, markHandled, storeName, takeSerial],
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
      let serial = own.nextSerial;
      bind(t.id, {
        onSuccess: (task) =>
          void materialize(task, own, { takeSerial: () => serial++, storeName })
            .then((got) => got && appendResults(got.displayUrls))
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

  return { genCtx, generating, shown, setShown, send, clearResults, reset };
}

export type DrawingRun = ReturnType<typeof useDrawingRun>;
