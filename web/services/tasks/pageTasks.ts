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
 * A page's reset empties its screen while these tasks still run. They were paid for: each result
 * is still saved once, by the saver the page gave `saveLeftTasks`, and never shown there again.
 */
export function leavePage(ids: ReadonlyArray<RunningTaskId | undefined>): void {
  const keys = new Set(ids.filter((id): id is RunningTaskId => id !== undefined && id !== '').map(String));
  if (!keys.size) return;
  const store = useStore.getState();
  for (const t of store.runningTasks) {
    if (!t.leftPage && !t.shownByPage && [...keys].some((k) => holdsId(t, k))) store.updateRunningTask(t.id, { leftPage: true });
  }
}

/** Saves one left task's result; answers the saved paths. */
export type LeftTaskSaver = (task: RunningTask) => Promise<string[]>;

const savers = new Map<string, LeftTaskSaver>();
const inHand = new Set<string>();
// Saves that came back empty (no shop chosen, a failed write) wait for the page's next opening.
const retryLater = new Set<string>();
let watching = false;

function sweepLeftTasks(): void {
  for (const t of useStore.getState().runningTasks) {
    if (!t.leftPage || t.shownByPage || !t.page) continue;
    const save = savers.get(t.page);
    const key = keyOf(t.id);
    if (!save || inHand.has(key) || retryLater.has(key)) continue;
    if (t.status === 'failed' || t.status === 'cancelled') {
      markShownByPage(t.id);
      continue;
    }
    if (t.status !== 'success') continue;
    inHand.add(key);
    void save(t)
      .then((paths) => (paths.length ? markShownByPage(t.id) : void retryLater.add(key)))
      .catch((e) => {
        retryLater.add(key);
        console.warn(`[任务] 已离开页面的任务 ${String(t.id)} 保存失败:`, e);
      })
      .finally(() => inHand.delete(key));
  }
}

/**
 * The page's saver of its left tasks, for the rest of the window's life: a task that ends while
 * the page is open or closed is saved when it ends; one that ended before is saved now.
 */
export function saveLeftTasks(page: string, save: LeftTaskSaver): void {
  savers.set(page, save);
  for (const t of useStore.getState().runningTasks) if (t.page === page) retryLater.delete(keyOf(t.id));
  if (!watching) {
    watching = true;
    useStore.subscribe((state, prev) => {
      if (state.runningTasks !== prev.runningTasks) sweepLeftTasks();
    });
  }
  sweepLeftTasks();
}
