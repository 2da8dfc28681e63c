// The result saver: started with the shell, it watches the task store, where the poller, the
// task channel and reconciliation bring every task to its end, and carries out each finished
// task's save plan once. The claim is taken on the record before anything is written, and one
// save per task runs at a time however many starts there are. A save that fails stays pending
// with its reason and is tried again on every poll cycle, at the next start, and on "重试".
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';
import type { SavePlan } from './savePlan';
import { onPollCycle } from '../tasks/TaskPoller';
import { EXECUTORS, SaveFailure, type Executor, type SaveJob } from './executors';
import { __newWindowLifeForTests, awaitsFailedEntry, awaitsSave, claimSave, findTask, markFailedEntryWritten, markPending, markSaved, recordEntryWritten, recordFile, takeSerials } from './saveRecord';
import { writeFailedEntry, writeVideoFailure } from './setFiles';
import { enterWorksList } from './worksList';

const keyOf = (id: RunningTaskId) => `${typeof id}:${String(id)}`;
const inFlight = new Map<string, Promise<void>>();
const savedListeners = new Set<(task: RunningTask) => void>();
// Failed members whose mark was tried in this window life: further tries wait for a poll cycle.
const failedTried = new Set<string>();

const shopOpenNow = () => useStore.getState().currentProject?.rootPath ?? '';

/** The group a numbered member counts in: its group prefix and set title. */
const numberedGroupOf = (plan: SavePlan) =>
  plan.kind === 'picture' || plan.kind === 'setMember' ? `${plan.name.uniqueGroupPrefix ?? ''}|${plan.name.numbered?.title ?? ''}` : '';

async function carryOut(id: RunningTaskId, resumed: boolean): Promise<void> {
  const task = findTask(id);
  const plan = task?.savePlan;
  if (!task || !plan) return;
  const root = plan.root || shopOpenNow();
  if (!root) {
    markPending(id, '未选择店铺');
    return;
  }
  const job: SaveJob = {
    task,
    plan,
    root,
    written: task.save?.paths ?? [],
    entryWritten: Boolean(task.save?.entryWritten),
    resumed,
    recordFile: (i, path) => recordFile(id, i, path),
    recordEntry: () => recordEntryWritten(id),
    firstSerial: (count) => takeSerials(id, numberedGroupOf(plan), count),
  };
  try {
    await (EXECUTORS[plan.kind] as Executor)(job);
  } catch (e) {
    const reason = e instanceof SaveFailure ? e.message : `写入文件失败：${e instanceof Error ? e.message : String(e)}`;
    console.warn(`[保存] 任务 ${String(id)} 的结果未能保存，稍后重试:`, reason);
    markPending(id, reason);
    return;
  }
  markSaved(id);
  enterWorksList(id);
  const saved = findTask(id);
  if (saved) for (const l of savedListeners) l(saved);
}

function start(task: RunningTask): void {
  const key = keyOf(task.id);
  // A claim another window life held was cut off mid-save (a reload, a restart).
  const resumed = task.save?.state === 'saving';
  if (inFlight.has(key) || !claimSave(task.id)) return;
  const running = carryOut(task.id, resumed).finally(() => inFlight.delete(key));
  inFlight.set(key, running);
}

/** A failed member's mark in its set file; a write that fails is tried again on the next cycle. */
function markFailed(task: RunningTask): void {
  const key = keyOf(task.id);
  const plan = task.savePlan;
  if (inFlight.has(key) || !plan) return;
  const root = plan.root || shopOpenNow();
  if (!root) return;
  const error = task.errorMessage || '生成失败';
  const write =
    plan.kind === 'setMember'
      ? writeFailedEntry(root, plan.set, error)
      : plan.kind === 'videoMember'
        ? writeVideoFailure(plan.video.groupId, plan.video.shotId, plan.video.member, error, { rootPath: root })
        : null;
  if (!write) return;
  const running = write
    .then(() => markFailedEntryWritten(task.id))
    .catch((e) => console.warn(`[保存] 任务 ${String(task.id)} 的失败状态未能写入套图，稍后重试:`, e))
    .finally(() => inFlight.delete(key));
  inFlight.set(key, running);
}

/** Starts the save of every finished task not saved yet; pending ones only when `retry`. */
function sweep(retry: boolean): void {
  for (const t of useStore.getState().runningTasks) {
    if (awaitsFailedEntry(t)) {
      if (retry || !failedTried.has(keyOf(t.id))) {
        failedTried.add(keyOf(t.id));
        markFailed(t);
      }
      continue;
    }
    if (!awaitsSave(t) || inFlight.has(keyOf(t.id))) continue;
    if (t.save?.state === 'pending' && !retry) continue;
    start(t);
  }
}

let starts = 0;
let stopWatching: (() => void) | null = null;

/**
 * Starts the saver (the shell does, once per window; further starts only count). Answers the
 * stop; the saver stops when every start is stopped. A start retries what an earlier window
 * life left pending or cut off mid-save.
 */
export function startResultSaver(): () => void {
  starts += 1;
  if (starts === 1) {
    const unsubscribe = useStore.subscribe((state, prev) => {
      if (state.runningTasks !== prev.runningTasks) sweep(false);
    });
    const offCycle = onPollCycle(() => sweep(true));
    stopWatching = () => {
      unsubscribe();
      offCycle();
    };
    sweep(true);
  }
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    starts -= 1;
    if (starts === 0) {
      stopWatching?.();
      stopWatching = null;
    }
  }
}

/** Tries every pending save again now (the notice's "重试"); nothing is submitted or paid again. */
export function retryPendingSaves(): void {
  sweep(true);
}

/** Called with the task each time a result is saved; answers the unsubscribe. */
export function onResultSaved(listener: (task: RunningTask) => void): () => void {
  savedListeners.add(listener);
  return () => void savedListeners.delete(listener);
}

/** Settles once every save running now has ended (for tests and orderly shutdown). */
export async function savesSettled(): Promise<void> {
  while (inFlight.size) await Promise.allSettled([...inFlight.values()]);
}

/** For tests: forget the saver's starts and saves in flight, as a reload does. */
export function __resetResultSaverForTests(): void {
  __newWindowLifeForTests();
  stopWatching?.();
  stopWatching = null;
  starts = 0;
  inFlight.clear();
  failedTried.clear();
  savedListeners.clear();
}
