// The poller's claim on the automatic save of an unplanned task's result, taken before it saves,
// so a result is written once. Claims live in memory: after a reload or a restart the saved
// flags on the task record decide. Planned tasks are the result saver's.
import type { RunningTaskId } from '../cloud/taskTypes';

type Saver = 'poller';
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

/** Carries a claim over when a placeholder becomes the service's task. */
export function transferResultSaveClaim(from: RunningTaskId, to: RunningTaskId): void {
  const owner = claims.get(keyOf(from));
  if (owner && !claims.has(keyOf(to))) claims.set(keyOf(to), owner);
}

export function __resetClaimsForTests() {
  claims.clear();
}
