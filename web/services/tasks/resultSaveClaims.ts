// Who saves a task's result. A page that saves its own results claims the task (right after
// submitting it) so the poller's automatic save leaves it alone; the poller claims before it
// saves, so a result is written once.
import { useStore } from '../../shell/store';
import type { RunningTaskId } from '../cloud/taskTypes';

const claims = new Set<string>();
// Ids match by value and type: 12 and "12" are different tasks.
const keyOf = (id: RunningTaskId) => `${typeof id}:${String(id)}`;

/** Claims the saving of a task's result; false when someone else already claimed it. */
export function claimResultSave(id: RunningTaskId): boolean {
  const k = keyOf(id);
  if (claims.has(k)) return false;
  claims.add(k);
  return true;
}

export function isResultSaveClaimed(id: RunningTaskId): boolean {
  return claims.has(keyOf(id));
}

export function releaseResultSave(id: RunningTaskId): void {
  claims.delete(keyOf(id));
}

/** A page declares that it saves this task's results itself. */
export const markSavedByPage = (id: RunningTaskId) => void claims.add(keyOf(id));

/** Carries a claim over when a placeholder becomes the service's task. */
export function transferResultSaveClaim(from: RunningTaskId, to: RunningTaskId): void {
  if (claims.has(keyOf(from))) claims.add(keyOf(to));
}

/** Records on the running task that its results were saved. */
export function markResultSaved(id: RunningTaskId, savedPaths: string[]): void {
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === id);
  if (!task) return;
  store.updateRunningTask(id, { resultData: { ...(task.resultData ?? {}), saved: true, savedPaths } });
}

export function __resetClaimsForTests() {
  claims.clear();
}
