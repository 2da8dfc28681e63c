// What pages and the header read of the saver's work: the state of one task's save (also under
// the placeholder id a lost submit answer left the page with), the pending count and reason, and
// a promise that settles when a save has ended one way or the other.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';
import { findBound } from '../tasks/useGlobalTaskSync';
import type { SaveState } from './saveRecord';

export interface ResultSave {
  /** 'waiting': not finished or not taken up yet. */
  state: 'waiting' | SaveState;
  /** The saved files, in result order, once saved. */
  paths: string[];
  reason?: string;
}

const WAITING: ResultSave = { state: 'waiting', paths: [] };

export function saveOf(task: RunningTask | undefined): ResultSave {
  const rec = task?.save;
  if (!task?.savePlan || !rec || task.status !== 'success') return WAITING;
  const paths = rec.state === 'saved' ? rec.paths.filter((p): p is string => typeof p === 'string' && p !== '') : [];
  return { state: rec.state, paths, ...(rec.reason ? { reason: rec.reason } : {}) };
}

/** The save of the task a page holds under this id. */
export function resultSaveOf(id: RunningTaskId, tasks: RunningTask[] = useStore.getState().runningTasks): ResultSave {
  return saveOf(findBound(tasks, id));
}

export function useResultSave(id: RunningTaskId | undefined): ResultSave {
  const task = useStore((s) => (id === undefined ? undefined : findBound(s.runningTasks, id)));
  return saveOf(task);
}

/** What a task's record says of its slot: still drawing, drawn and saved (its file), or failed. */
export interface RecordedOutcome {
  status: 'queued' | 'running' | 'success' | 'failed';
  /** The saved file, once saved. */
  path?: string;
  error?: string;
}

/**
 * A task's outcome as its record and the saver's work on it stand. A drawn result whose file is
 * not written yet still counts as running: its page shows it once the saver has settled it.
 */
export function recordedOutcome(task: RunningTask): RecordedOutcome {
  if (task.status === 'failed' || task.status === 'cancelled') return { status: 'failed', error: task.errorMessage || '生成失败' };
  if (task.status === 'success') {
    const path = saveOf(task).paths[0];
    return path ? { status: 'success', path } : { status: 'running' };
  }
  return { status: task.status === 'running' ? 'running' : 'queued' };
}

/** One position of a set (a screen, a card) as its tasks' records stand: first pass, then redraws. */
export interface RecordedPosition extends RecordedOutcome {
  /** The task the position's state is of (the last that counts). */
  task?: RunningTask;
  /** The pictures saved for the position, in the order their tasks were submitted. */
  saved: Array<{ task: RunningTask; path: string }>;
  /** A redraw of an earlier picture is still drawing. */
  redrawing: boolean;
}

/**
 * A position's state from its tasks' records: every saved picture is one of its versions; the
 * last task gives its state, except a redraw that failed, which leaves the earlier picture shown.
 * Without any task the position was refused at the click.
 */
export function recordedPosition(tasks: RunningTask[], isRedraw: (t: RunningTask) => boolean): RecordedPosition {
  const out: RecordedPosition = { status: 'failed', error: '提交失败', saved: [], redrawing: false };
  for (const t of [...tasks].sort((a, b) => a.submittedAt - b.submittedAt)) {
    const outcome = recordedOutcome(t);
    if (outcome.path) out.saved.push({ task: t, path: outcome.path });
    if (isRedraw(t) && outcome.status === 'failed' && out.saved.length) continue;
    Object.assign(out, { task: t, status: outcome.status, error: outcome.error, redrawing: isRedraw(t) && (outcome.status === 'queued' || outcome.status === 'running') });
  }
  return out;
}

export interface PendingSaves {
  count: number;
  /** The reason of the earliest pending save. */
  reason: string;
}

export function pendingSavesOf(tasks: RunningTask[]): PendingSaves {
  const pending = tasks.filter((t) => t.savePlan && t.status === 'success' && t.save?.state === 'pending');
  return { count: pending.length, reason: pending[0]?.save?.reason ?? '' };
}

/** The header's notice text, '' when nothing waits. */
export function pendingNoticeText(p: PendingSaves): string {
  return p.count > 0 ? `${p.count} 个已付费结果待保存：${p.reason}` : '';
}

export function usePendingNotice(): string {
  return useStore((s) => pendingNoticeText(pendingSavesOf(s.runningTasks)));
}

/** Settles with the save once it is saved or pending (a pending one goes on being retried). */
export function settledSave(id: RunningTaskId): Promise<ResultSave> {
  const ended = () => {
    const s = resultSaveOf(id);
    return s.state === 'saved' || s.state === 'pending' ? s : null;
  };
  const now = ended();
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const unsubscribe = useStore.subscribe((state, prev) => {
      if (state.runningTasks === prev.runningTasks) return;
      const s = ended();
      if (s) {
        unsubscribe();
        resolve(s);
      }
    });
  });
}

/** Settles with the save once it is saved, however many tries that takes. */
export function savedEventually(id: RunningTaskId): Promise<ResultSave> {
  const now = resultSaveOf(id);
  if (now.state === 'saved') return Promise.resolve(now);
  return new Promise((resolve) => {
    const unsubscribe = useStore.subscribe((state, prev) => {
      if (state.runningTasks === prev.runningTasks) return;
      const s = resultSaveOf(id);
      if (s.state === 'saved') {
        unsubscribe();
        resolve(s);
      }
    });
  });
}
