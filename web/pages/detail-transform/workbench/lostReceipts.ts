// Pages whose submit receipt was lost. The task store's reconciliation renames such a page's
// placeholder to the service's task id (keeping the placeholder as `reconciledFrom`), or marks
// the placeholder failed; the page looks there every few seconds for six minutes, and a page
// still unknown after that stays unconfirmed, so that no retry can charge it twice.
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { useStore } from '../../../shell/store';

export const RECONCILE_EVERY_MS = 4000;
export const RECONCILE_FOR_MS = 6 * 60 * 1000;

export type ReceiptOutcome = { kind: 'found'; task: RunningTask & { id: number } } | { kind: 'refused'; error: string } | null;

/** What the store knows now of the page submitted under `tempId`; null while nothing. */
export function receiptOutcome(tasks: RunningTask[], tempId: string): ReceiptOutcome {
  const found = tasks.find((t) => typeof t.id === 'number' && t.reconciledFrom === tempId);
  if (found) return { kind: 'found', task: found as RunningTask & { id: number } };
  const refused = tasks.find((t) => t.id === tempId && t.status === 'failed');
  if (refused) return { kind: 'refused', error: refused.errorMessage || '提交未成功' };
  return null;
}

export interface LostReceiptHandlers {
  found(positionId: string, task: RunningTask & { id: number }): void;
  refused(positionId: string, error: string): void;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Watches each page's placeholder (position id -> placeholder id) until it is resolved, the
 *  watch is no longer wanted, or six minutes have passed. */
export async function watchLostReceipts(
  pending: Map<string, string>,
  on: LostReceiptHandlers,
  stillWanted: () => boolean,
  tasks: () => RunningTask[] = () => useStore.getState().runningTasks,
): Promise<void> {
  const until = Date.now() + RECONCILE_FOR_MS;
  while (pending.size > 0 && stillWanted() && Date.now() < until) {
    await sleep(RECONCILE_EVERY_MS);
    if (!stillWanted()) return;
    const now = tasks();
    for (const [positionId, tempId] of [...pending]) {
      const outcome = receiptOutcome(now, tempId);
      if (!outcome) continue;
      pending.delete(positionId);
      if (outcome.kind === 'found') on.found(positionId, outcome.task);
      else on.refused(positionId, outcome.error);
    }
  }
}
