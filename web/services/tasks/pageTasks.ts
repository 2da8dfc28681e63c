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
// Saves in progress: the page's row and its reset can both meet the same finished task.
const saving = new Map<string, Promise<string[]>>();

/**
 * Saves a finished task's result once. Answers the saved paths: the ones already recorded on
 * the task, the poller's when it holds the save, those of a save of it already running, else
 * those of `save` (recorded on the task).
 */
export function savePageResultOnce(task: RunningTask, save: () => Promise<string[]>): Promise<string[]> {
  const key = keyOf(task.id);
  const running = saving.get(key);
  if (running) return running;
  const done = saveOnce(task, save).finally(() => saving.delete(key));
  saving.set(key, done);
  return done;
}

async function saveOnce(task: RunningTask, save: () => Promise<string[]>): Promise<string[]> {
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

/** Saves one left task's result (through `savePageResultOnce`); answers the saved paths. */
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
