// Following the drawing tasks of a set page to show them: each finished task is handled once
// (the result saver saves it, page or no page), it waits for the shop to be restored after a
// reload, and after a reload or a return every task of the page not shown yet is followed again.
import { useCallback, useEffect, useRef } from 'react';
import { useStore } from '../../../shell/store';
import { useGlobalTaskSync } from '../../../services/tasks/useGlobalTaskSync';
import { tasksToRebind } from '../../../services/tasks/pageTasks';
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { acceptGroupId } from './groupId';

export interface TaskShop {
  /** '' when the shop was still not restored after 30 s. */
  rootPath: string;
  name: string;
}

export interface SetTaskFollowOptions<C> {
  pollPage: string;
  taskType: string;
  /** Handles a finished (or failed) task of the page, once. */
  finish: (task: RunningTask, ctx: C, shop: TaskShop) => Promise<void>;
}

const WAIT_TRIES = 30;

export function useSetTaskFollow<C extends { groupId: string }>(o: SetTaskFollowOptions<C>) {
  const { bind } = useGlobalTaskSync();
  const handled = useRef(new Set<string>());
  const waits = useRef(new Map<string, number>());
  const finishRef = useRef(o.finish);
  finishRef.current = o.finish;

  const take = useCallback(async function take(task: RunningTask, ctx: C): Promise<void> {
    const id = String(task.id);
    if (handled.current.has(id)) return;
    handled.current.add(id);
    const project = useStore.getState().currentProject;
    // Right after a reload the shop may not be restored yet: wait for it rather than lose the save.
    const tries = waits.current.get(id) ?? 0;
    if (!project?.rootPath && tries < WAIT_TRIES) {
      handled.current.delete(id);
      waits.current.set(id, tries + 1);
      setTimeout(() => void take(task, ctx), 1000);
      return;
    }
    await finishRef.current(task, ctx, { rootPath: project?.rootPath ?? '', name: project?.name ?? '' });
  }, []);

  const follow = useCallback(
    (taskId: number | string, ctx: C) => {
      bind(taskId, { taskType: o.taskType, onSuccess: (t) => void take(t, ctx), onFail: (t) => void take(t, ctx) });
    },
    [bind, take, o.taskType],
  );

  useEffect(() => {
    for (const t of tasksToRebind(o.pollPage)) {
      const ctx = t.pageContext as unknown as C | undefined;
      if (!ctx || typeof ctx.groupId !== 'string' || !acceptGroupId(ctx.groupId)) continue;
      follow(t.id, ctx);
    }
  }, [follow, o.pollPage]);

  return follow;
}
