// Who saves a task's result. A page that saves its own results claims the task (right after
// submitting it, or when it re-binds the task after a reload) so the poller's automatic save
// leaves it alone; the poller claims before it saves, so a result is written once. Claims
// live in memory: after a reload or a restart the saved flags on the task record decide.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';

type Saver = 'page' | 'poller';
const claims = new Map<string, Saver>();
// Ids match by value and type: 12 and "12" are different tasks.
const keyOf = (id: RunningTaskId) => `${typeof id}:${String(id)}`;

/** The poller claims the saving of a task's result; false when someone else already did. */
export function claimResultSave(id: RunningTaskId): boolean {
  const k = keyOf(id);
  if (claims.has(k)) return false;
  claims.set(k, 'poller');
  return true;
}

export function isResultSaveClaimed(id: RunningTaskId): boolean {
  return claims.has(keyOf(id));
}

export function releaseResultSave(id: RunningTaskId): void {
  claims.delete(keyOf(id));
}

/**
 * A page declares that it saves this task's results itself. Answers false when the poller is
 * already saving them: the page then shows what the poller saved (`whenSavedElsewhere`).
 */
export function markSavedByPage(id: RunningTaskId): boolean {
  const k = keyOf(id);
  if (!claims.has(k)) claims.set(k, 'page');
  return claims.get(k) === 'page';
}

/** Carries a claim over when a placeholder becomes the service's task. */
export function transferResultSaveClaim(from: RunningTaskId, to: RunningTaskId): void {
  const owner = claims.get(keyOf(from));
  if (owner && !claims.has(keyOf(to))) claims.set(keyOf(to), owner);
}

/** The paths a task's result was saved under, when it was saved. */
export function savedPathsOf(task: RunningTask | undefined): string[] | undefined {
  const rd = task?.resultData;
  if (rd?.savedPaths?.length) return rd.savedPaths;
  return undefined;
}

/** Records on the running task that its results were saved. */
export function markResultSaved(id: RunningTaskId, savedPaths: string[]): void {
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === id);
  if (!task) return;
  store.updateRunningTask(id, { resultData: { ...(task.resultData ?? {}), saved: true, savedPaths } });
}

/**
 * Waits for the poller's save of a task the page could not claim: the saved paths, or
 * undefined when the poller gave the claim back without saving (the page saves then).
 */
export function whenSavedElsewhere(id: RunningTaskId): Promise<string[] | undefined> {
  const now = () => useStore.getState().runningTasks.find((t) => t.id === id);
  const done = savedPathsOf(now());
  if (done) return Promise.resolve(done);
  return new Promise((resolve) => {
    const finish = (v: string[] | undefined) => {
      unsubscribe();
      clearInterval(timer);
      resolve(v);
    };
    const look = () => {
      const paths = savedPathsOf(now());
      if (paths) finish(paths);
      else if (!isResultSaveClaimed(id)) finish(undefined);
    };
    const unsubscribe = useStore.subscribe(look);
    // A released claim changes no record: look now and then as well.
    const timer = setInterval(look, 500);
  });
}

export function __resetClaimsForTests() {
  claims.clear();
}
