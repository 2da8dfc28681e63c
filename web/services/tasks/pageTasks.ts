// A page's own tasks in the global task store. The store outlives a reload (F5) and a restart
// while page memory does not, so a page re-binds its tasks from here when it mounts to show
// them; the result saver saves each planned result once, whichever page is open.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';

const SKIPPED_STATUSES = new Set(['cancelled']);

// A placeholder that failed never became a task: its refusal was shown when it was submitted.
const neverATask = (t: RunningTask) => t.status === 'failed' && typeof t.id === 'string' && t.id.startsWith('pending-');

/** The page's tasks it has not put on screen yet: open ones, and finished ones not shown. */
export function tasksToRebind(page: string, tasks: RunningTask[] = useStore.getState().runningTasks): RunningTask[] {
  return tasks.filter(
    (t) =>
      t.page === page && !t.shownByPage && !t.leftPage && t.taskType !== 'batch' && !SKIPPED_STATUSES.has(t.status) && !neverATask(t),
  );
}

/** The page has shown the task's outcome; a later reload does not bring it back. */
export function markShownByPage(id: RunningTaskId): void {
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === id);
  if (task && !task.shownByPage) store.updateRunningTask(id, { shownByPage: true });
}

const keyOf = (id: RunningTaskId) => `${typeof id}:${String(id)}`;

/** The metadata a task was submitted with (its page context), to save its result with later. */
export const submittedMetadata = (task: Pick<RunningTask, 'pageContext'>): Record<string, string> | undefined =>
  (task.pageContext?.metadata as Record<string, string> | undefined) ?? undefined;

// ---- tasks a reset took off the page ----------------------------------------------------------

const holdsId = (t: RunningTask, key: string) => String(t.id) === key || t.reconciledFrom === key;

/**
 * A page's reset empties its screen while these tasks still run. They were paid for: the result
 * saver still saves each result once, by its plan; the page never shows them again.
 */
export function leavePage(ids: ReadonlyArray<RunningTaskId | undefined>): void {
  const keys = new Set(ids.filter((id): id is RunningTaskId => id !== undefined && id !== '').map(String));
  if (!keys.size) return;
  const store = useStore.getState();
  for (const t of store.runningTasks) {
    if (!t.leftPage && !t.shownByPage && [...keys].some((k) => holdsId(t, k))) store.updateRunningTask(t.id, { leftPage: true });
  }
}
