// The studio's work rows of service tasks, and the one waiter that follows such a row: it waits
// for the task and for the result saver to save its result into the set, and hands the saved
// file to the role that shows it. Clips, narration and music differ only in their texts and in
// what they show.
import { pollTask, type PollOptions } from '../../../services/tasks/pollTask';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import { unfollow } from './busy';
import { firstResult, followSave, type StudioTaskContext } from './taskResults';
import type { MemberKind, SavedMember } from './saveMember';
import type { StudioPort } from './port';
import type { WorkRow } from './types';
import { rejectionText } from '../../../services/rejectionText';

export function addRows(port: StudioPort, rows: WorkRow[]): void {
  if (rows.length) port.set((s) => ({ tasks: [...rows, ...s.tasks] }));
}

/** Puts a row first, in place of a row of the same id (one restored from page memory). */
export function putRow(port: StudioPort, row: WorkRow): void {
  port.set((s) => ({ tasks: [row, ...s.tasks.filter((r) => r.id !== row.id)] }));
}

export function patchRow(port: StudioPort, id: string, patch: Partial<WorkRow>): void {
  port.set((s) => ({ tasks: s.tasks.map((r) => (r.id === id ? { ...r, ...patch } : r)) }));
}

export function removeRow(port: StudioPort, id: string): void {
  port.set((s) => ({ tasks: s.tasks.filter((r) => r.id !== id) }));
}

/** How one kind of row is waited for, and what its saved result does. */
export interface ResultWaiter {
  wait: PollOptions;
  kind: MemberKind;
  /** The row status of a failed task (also its text when the service gives none). */
  failed: string;
  /** The failure of a success without any result. */
  noResult: string;
  saving: string;
  /** The row status of an exception while waiting or saving. */
  pollError: string;
  /** Puts the saved result on the page (the saver has recorded it in the set's manifest). */
  record(port: StudioPort, ctx: StudioTaskContext, saved: SavedMember, address: string, taskId: number | string): Promise<void>;
  /** What a failure puts back on the page besides the row's status. */
  onFailure?(port: StudioPort, ctx: StudioTaskContext): void;
}

/**
 * Follows a row's task to its end: the saved result is shown, a save still pending stays on the
 * row with its reason until a retry writes it, a failure stays on the row and is toasted. Either
 * way the task counts as shown, so a reload does not bring it back.
 */
export async function followResultRow(port: StudioPort, row: WorkRow, ctx: StudioTaskContext, waiter: ResultWaiter): Promise<void> {
  if (row.taskId === undefined) return;
  const taskId = row.taskId;
  const fail = (status: string, error: string) => {
    patchRow(port, row.id, { status, error });
    port.toast('error', `${row.label}：${error}`);
    waiter.onFailure?.(port, ctx);
    markShownByPage(taskId);
  };
  try {
    const result = await pollTask(taskId, waiter.wait);
    if (!result.success) {
      fail(waiter.failed, result.error || waiter.failed);
      return;
    }
    const address = firstResult(result);
    if (!address) {
      fail(waiter.failed, waiter.noResult);
      return;
    }
    patchRow(port, row.id, { status: waiter.saving });
    await followSave(port, taskId, waiter.kind, {
      saved: async (member) => {
        removeRow(port, row.id);
        await waiter.record(port, ctx, member, address, taskId);
      },
      pending: (reason) => {
        patchRow(port, row.id, { status: `未保存：${reason}`, error: reason });
        port.toast('warning', `${row.label}：结果未保存（${reason}），将自动重试保存`);
      },
    });
    markShownByPage(taskId);
  } catch (e) {
    fail(waiter.pollError, rejectionText(e, waiter.pollError));
  } finally {
    unfollow(taskId);
  }
}
