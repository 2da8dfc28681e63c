// A page's batch of submits, started together. Every submit ends in one of three ways: the
// service accepted it (a task id), its answer was lost on the way (the placeholder id, which
// reconciliation turns into the service's task, so the page keeps following it), or the
// service refused it (its reason). The page shows the service's own reason for refusals.
import type { RunningTaskId } from '../cloud/taskTypes';
import { submitTask, type TaskSubmission } from './submitTask';
import { trackSubmits } from './submitProgress';
import { rejectionText } from '../rejectionText';

export interface AcceptedSubmit<T> {
  item: T;
  index: number;
  /** The service's task id, or the placeholder id of a submit whose answer was lost. */
  taskId: RunningTaskId;
  pointsConsumed: number;
  /** True when the answer was lost and the task is found again by reconciliation. */
  reconciling: boolean;
}

export interface RefusedSubmit<T> {
  item: T;
  index: number;
  reason: string;
}

export interface BatchOutcome<T> {
  accepted: AcceptedSubmit<T>[];
  refused: RefusedSubmit<T>[];
  /** The refusal notice for the seller ("" when nothing was refused). */
  message: string;
}

/** "提交失败：<reason>" for a whole batch refused, "<m>/<n> 个任务提交失败：<reason>" for a part. */
export function refusalNotice(refused: number, total: number, firstReason: string): string {
  if (refused <= 0) return '';
  if (refused >= total) return total > 1 ? `提交失败：${firstReason}（${total} 个任务均未提交）` : `提交失败：${firstReason}`;
  return `${refused}/${total} 个任务提交失败：${firstReason}`;
}

/** The id a submit failure left behind when the request may have reached the service. */
export const placeholderOf = (e: unknown): string | undefined => {
  const id = (e as { __qzpTempId?: unknown } | null)?.__qzpTempId;
  return typeof id === 'string' && id ? id : undefined;
};

/** Submits every item at once and sorts the outcomes, in item order. */
export async function submitAll<T>(items: readonly T[], toSubmission: (item: T, index: number) => TaskSubmission): Promise<BatchOutcome<T>> {
  const progress = trackSubmits(items.length);
  let settled: PromiseSettledResult<Awaited<ReturnType<typeof submitTask>>>[];
  try {
    settled = await Promise.allSettled(
      items.map((item, i) =>
        submitTask(toSubmission(item, i)).then(
          (answer) => {
            progress.settle(true);
            return answer;
          },
          (e: unknown) => {
            progress.settle(Boolean(placeholderOf(e)));
            throw e;
          },
        ),
      ),
    );
  } finally {
    progress.end();
  }
  const accepted: AcceptedSubmit<T>[] = [];
  const refused: RefusedSubmit<T>[] = [];
  settled.forEach((s, index) => {
    const item = items[index];
    if (s.status === 'fulfilled') {
      accepted.push({ item, index, taskId: s.value.taskId, pointsConsumed: s.value.pointsConsumed, reconciling: false });
      return;
    }
    const placeholder = placeholderOf(s.reason);
    if (placeholder) accepted.push({ item, index, taskId: placeholder, pointsConsumed: 0, reconciling: true });
    else refused.push({ item, index, reason: rejectionText(s.reason, '提交失败') });
  });
  return { accepted, refused, message: refusalNotice(refused.length, items.length, refused[0]?.reason ?? '') };
}
