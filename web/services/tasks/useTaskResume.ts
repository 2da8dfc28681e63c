// Resumes waiting for a page's unfinished tasks after a reload.
import { useCallback, useEffect, useRef } from 'react';
import { pollTask, type PollOptions, type PollResult } from './pollTask';

export interface ResumableTask {
  taskId?: number | string | null;
  status?: string;
  [k: string]: unknown;
}

export function useTaskResume<T extends ResumableTask>({
  tasks,
  onTaskResult,
  pollOptions,
}: {
  tasks: T[];
  onTaskResult: (task: T, result: PollResult) => unknown | Promise<unknown>;
  pollOptions?: PollOptions;
}) {
  const resumed = useRef(new Set<string>());
  const onResult = useRef(onTaskResult);
  onResult.current = onTaskResult;
  const options = useRef(pollOptions);
  options.current = pollOptions;

  useEffect(() => {
    for (const task of tasks ?? []) {
      if (task.status !== 'queued' && task.status !== 'running') continue;
      const raw = task.taskId;
      if (raw === undefined || raw === null || raw === '') continue;
      const key = String(raw);
      if (resumed.current.has(key)) continue;
      const id = Number(raw);
      if (!Number.isFinite(id)) continue;
      resumed.current.add(key);
      void (async () => {
        try {
          const result = await pollTask(id, options.current ?? { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false });
          await onResult.current(task, result);
        } catch (e) {
          console.warn(`[useTaskResume] task ${key} 恢复失败:`, e);
        }
      })();
    }
  }, [tasks]);

  useEffect(() => () => resumed.current.clear(), []);

  const markResumed = useCallback((taskId: number | string) => void resumed.current.add(String(taskId)), []);
  const resetResumeCache = useCallback(() => resumed.current.clear(), []);
  return { markResumed, resetResumeCache };
}
