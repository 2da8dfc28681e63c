// A page's result rows follow their tasks: every queued or running row with a task id is bound
// once to the task list, and its success or failure is handed back to the page with the row.
import { useEffect, useRef } from 'react';
import type { RunningTask } from '../cloud/taskTypes';
import type { useGlobalTaskSync } from './useGlobalTaskSync';

export interface PendingRow {
  status: string;
  taskId?: number | string;
  prompt?: string;
}

export interface FollowRowsOptions<R> {
  taskType: string;
  /** The number the task list shows for the row's task. */
  taskNo: (row: R) => string;
  onSuccess: (row: R, task: RunningTask) => void;
  onFail: (row: R, task: RunningTask) => void;
}

/** The task ids of the rows still waiting for their tasks. */
export function openTaskIds(rows: ReadonlyArray<PendingRow>): Array<number | string> {
  return rows.filter((r) => (r.status === 'queued' || r.status === 'running') && r.taskId !== undefined && r.taskId !== '').map((r) => r.taskId!);
}

type Bind = ReturnType<typeof useGlobalTaskSync>['bind'];

export function useFollowPendingRows<R extends PendingRow>(rows: R[], bind: Bind, options: FollowRowsOptions<R>): void {
  const bound = useRef(new Set<string>());
  // The latest handlers answer, so a result is saved with the page's current shop and settings.
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    for (const row of rows) {
      if ((row.status !== 'queued' && row.status !== 'running') || row.taskId === undefined || row.taskId === '') continue;
      const key = String(row.taskId);
      if (bound.current.has(key)) continue;
      bound.current.add(key);
      bind(row.taskId, {
        taskType: latest.current.taskType,
        taskNo: latest.current.taskNo(row),
        prompt: row.prompt,
        onSuccess: (t) => latest.current.onSuccess(row, t),
        onFail: (t) => latest.current.onFail(row, t),
      });
    }
  }, [rows, bind]);
}
