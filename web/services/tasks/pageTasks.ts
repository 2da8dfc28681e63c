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

/** A run of a page: its set's id and every task of that set the store holds, shown or not. */
export interface PageRun {
  groupId: string;
  tasks: RunningTask[];
}

/**
 * The run a page is to show again when it opens anew: the set of its newest task not shown yet
 * (a reload or a return cut the run short), with every task of that set. `groupOf` names a task's
 * set, '' for a task that belongs to none (or to a run voided since). Null when nothing is open.
 */
export function openRunOf(page: string, groupOf: (t: RunningTask) => string, tasks: RunningTask[] = useStore.getState().runningTasks): PageRun | null {
  const open = tasksToRebind(page, tasks).filter((t) => groupOf(t) !== '');
  if (open.length === 0) return null;
  const newest = open.reduce((a, b) => (b.submittedAt > a.submittedAt ? b : a));
  const groupId = groupOf(newest);
  return { groupId, tasks: tasks.filter((t) => t.page === page && !t.leftPage && groupOf(t) === groupId) };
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
