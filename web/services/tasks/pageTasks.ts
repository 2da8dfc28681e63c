// A page's own tasks in the global task store. The store outlives a reload (F5) and a restart
// while page memory does not, so a page re-binds its tasks from here when it mounts, and each
// result is saved exactly once: by the page that claims it, or by the poller for the types it
// saves, whichever comes first; the other shows what was saved.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';
import { markResultSaved, markSavedByPage, savedPathsOf, whenSavedElsewhere } from './resultSaveClaims';

const SKIPPED_STATUSES = new Set(['cancelled']);

// A placeholder that failed never became a task: its refusal was shown when it was submitted.
const neverATask = (t: RunningTask) => t.status === 'failed' && typeof t.id === 'string' && t.id.startsWith('pending-');

/** The page's tasks it has not put on screen yet: open ones, and finished ones not shown. */
export function tasksToRebind(page: string, tasks: RunningTask[] = useStore.getState().runningTasks): RunningTask[] {
  return tasks.filter(
    (t) => t.page === page && !t.shownByPage && t.taskType !== 'batch' && !SKIPPED_STATUSES.has(t.status) && !neverATask(t),
  );
}

/** The page has shown the task's outcome; a later reload does not bring it back. */
export function markShownByPage(id: RunningTaskId): void {
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === id);
  if (task && !task.shownByPage) store.updateRunningTask(id, { shownByPage: true });
}

/**
 * Saves a finished task's result once. Answers the saved paths: the ones already recorded on
 * the task, the poller's when it holds the save, else those of `save` (recorded on the task).
 */
export async function savePageResultOnce(task: RunningTask, save: () => Promise<string[]>): Promise<string[]> {
  const recorded = savedPathsOf(useStore.getState().runningTasks.find((t) => t.id === task.id) ?? task);
  if (recorded) return recorded;
  if (!markSavedByPage(task.id)) {
    const theirs = await whenSavedElsewhere(task.id);
    if (theirs) return theirs;
    if (!markSavedByPage(task.id)) return [];
  }
  const paths = await save();
  if (paths.length) markResultSaved(task.id, paths);
  return paths;
}
