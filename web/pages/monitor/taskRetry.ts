// The 重试 of a finished task in both task monitors. The service runs the task again under its own
// id and charges what the task cost when it was submitted: that recorded cost is the price on the
// button. One press, one retry (the shared one-run hold, keyed by task); an accepted retry opens
// this client's record of the task again, so that the poller follows it and the result saver
// saves the new result.
import { useCallback, useEffect, useState } from 'react';
import { useStore } from '../../shell/store';
import { useOneRun } from '../../kits/generation/useOneRun';
import { priceLabel, sumPriceLabel } from '../../kits/generation/priceLabel';
import { getTaskStatus, retryTask } from '../../services/tasks/taskApi';
import { sameTaskId, type RunningTaskId } from '../../services/cloud/taskTypes';
import { refusalText } from '../admin/adminApi';

/** "重试（N 珀币）" at the cost the service recorded; "重试（? 珀币）" while it is not known. */
export const retryLabel = (cost: number | undefined) => (cost === undefined ? priceLabel('重试', 0) : sumPriceLabel('重试', { total: cost }));

/** The cost the service recorded for a task (its list and record answers carry it). */
export function recordedCost(task: { costPoints?: unknown; pointsConsumed?: unknown } | null | undefined): number | undefined {
  const n = Number(task?.costPoints ?? task?.pointsConsumed);
  return task && (task.costPoints ?? task.pointsConsumed) !== undefined && Number.isFinite(n) && n >= 0 ? n : undefined;
}

/**
 * The local record of a retried task made open again: the old end, error and result taken off,
 * and a save record that wrote no picture (a failed slot marked) dropped, so that the new
 * result is saved once it comes.
 */
export function reopenRetriedTask(id: RunningTaskId): void {
  const store = useStore.getState();
  const record = store.runningTasks.find((t) => sameTaskId(t.id, id));
  if (!record) return;
  const wrotePictures = (record.save?.paths ?? []).some(Boolean);
  store.updateRunningTask(record.id, {
    status: 'queued',
    errorMessage: undefined,
    completedAt: undefined,
    processingStartedAt: undefined,
    timedout: undefined,
    resultUrl: undefined,
    resultData: undefined,
    ...(wrotePictures ? {} : { save: undefined }),
  });
}

export interface TaskRetry {
  /** A retry of this task is in flight. */
  busyOf: (id: RunningTaskId) => boolean;
  /** Asks the service to run the task again; `done` follows an accepted retry. */
  retry: (id: RunningTaskId, done: () => Promise<void> | void) => Promise<void>;
}

export function useTaskRetry(toast: { success: (text: string) => void; error: (text: string) => void }, acceptedText: string): TaskRetry {
  const { run, busyOf } = useOneRun('task-monitor', 'retry');
  const retry = useCallback(
    (id: RunningTaskId, done: () => Promise<void> | void) =>
      run(async () => {
        try {
          await retryTask(id);
        } catch (error) {
          toast.error(refusalText(error, '重试失败'));
          return;
        }
        reopenRetriedTask(id);
        toast.success(acceptedText);
        await done();
      }, String(id)).then(() => undefined),
    [run, toast, acceptedText],
  );
  return { busyOf: (id) => busyOf(String(id)), retry };
}

export interface RetryPrice {
  cost?: number;
  /** Why the price could not be read. */
  error?: string;
}

// A task's recorded cost never changes (a retry charges it again): once read it is not asked again.
const knownCosts = new Map<string, number>();

/**
 * The recorded cost of each task in `ids`, read from the service's record of it (a local record
 * does not always hold what the service charged). `round` asks again for those not known yet.
 */
export function useRetryPrices(ids: RunningTaskId[], round: number): Map<string, RetryPrice> {
  const [failures, setFailures] = useState<Map<string, string>>(new Map());
  const [, setRead] = useState(0);
  const key = ids.map(String).join(',');
  useEffect(() => {
    let alive = true;
    const wanted = (key ? key.split(',') : []).filter((id) => !knownCosts.has(id));
    if (!wanted.length) return;
    void Promise.all(
      wanted.map(async (id): Promise<[string, string] | null> => {
        try {
          const cost = recordedCost((await getTaskStatus(id)).task);
          if (cost === undefined) return [id, '服务未返回该任务的价格'];
          knownCosts.set(id, cost);
          return null;
        } catch (error) {
          return [id, refusalText(error, '读取任务价格失败')];
        }
      }),
    ).then((answers) => {
      if (!alive) return;
      setFailures(new Map(answers.filter((a): a is [string, string] => a !== null)));
      setRead((n) => n + 1);
    });
    return () => {
      alive = false;
    };
  }, [key, round]);
  const prices = new Map<string, RetryPrice>();
  for (const id of ids.map(String)) {
    const cost = knownCosts.get(id);
    const error = failures.get(id);
    prices.set(id, cost !== undefined ? { cost } : error ? { error } : {});
  }
  return prices;
}

/** Forgets the costs read so far (tests start from a service of their own). */
export function __forgetRetryPricesForTests(): void {
  knownCosts.clear();
}
