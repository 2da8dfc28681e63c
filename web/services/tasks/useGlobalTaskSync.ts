// Calls a page back when one of its tasks finishes in the global running-task list. A bound
// placeholder id (a submit whose answer was lost) follows the service task it is reconciled to.
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '../../shell/store';
import type { RunningTask } from '../cloud/taskTypes';

export interface TaskSyncCallbacks {
  onSuccess?: (task: RunningTask) => void;
  onFail?: (task: RunningTask) => void;
  taskType?: string;
  taskNo?: string;
  prompt?: string;
}

const isPlaceholderId = (id: string) => id.startsWith('pending-');

/** The record a bound id stands for: the task itself, or the task its placeholder became. */
export function findBound(tasks: RunningTask[], id: number | string): RunningTask | undefined {
  const key = String(id);
  return tasks.find((t) => String(t.id) === key) ?? tasks.find((t) => t.reconciledFrom === key);
}

export function useGlobalTaskSync() {
  const bound = useRef(new Map<string, TaskSyncCallbacks>());
  const answered = useRef(new Set<string>());

  const check = useCallback((tasks: RunningTask[]) => {
    for (const [id, cb] of bound.current) {
      if (answered.current.has(id)) continue;
      const task = findBound(tasks, id);
      if (!task) continue;
      if (task.status === 'success') {
        answered.current.add(id);
        cb.onSuccess?.(task);
      } else if (task.status === 'failed') {
        answered.current.add(id);
        cb.onFail?.(task);
      }
    }
  }, []);

  useEffect(() => {
    check(useStore.getState().runningTasks);
    const unsubscribe = useStore.subscribe((state, prev) => {
      if (state.runningTasks !== prev.runningTasks) check(state.runningTasks);
    });
    return () => {
      unsubscribe();
      bound.current.clear();
      answered.current.clear();
    };
  }, [check]);

  const bind = useCallback(
    (taskId: number | string, callbacks: TaskSyncCallbacks) => {
      const key = String(taskId);
      bound.current.set(key, callbacks);
      const store = useStore.getState();
      if (findBound(store.runningTasks, key) || isPlaceholderId(key)) {
        check(store.runningTasks);
      } else {
        const numeric = typeof taskId === 'number' ? taskId : Number(taskId);
        store.addRunningTask({
          id: Number.isFinite(numeric) ? numeric : taskId,
          taskNo: callbacks.taskNo || `RT-${taskId}`,
          taskType: callbacks.taskType ?? '',
          prompt: (callbacks.prompt ?? '').slice(0, 100),
          status: 'queued',
          submittedAt: Date.now(),
        });
      }
    },
    [check],
  );

  const unbind = useCallback((taskId: number | string) => {
    bound.current.delete(String(taskId));
  }, []);
  const unbindAll = useCallback(() => bound.current.clear(), []);

  return { bind, unbind, unbindAll };
}
