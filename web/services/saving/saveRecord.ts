// The saver's durable marks on a task record (the store keeps the records across reloads and
// restarts): the claim taken before anything is written, each file written so far, the set entry,
// and the reason a save is still pending.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';

export type SaveState = 'saving' | 'saved' | 'pending';

export interface SaveRecord {
  state: SaveState;
  /** The window life holding a 'saving' claim; a claim of an earlier life was cut by a reload. */
  owner?: string;
  /** Each result file, by the result's position; null while not written. */
  paths: Array<string | null>;
  /** The set or manifest entry is written. */
  entryWritten?: boolean;
  /** Why the save is still pending, as the seller reads it. */
  reason?: string;
  attempts: number;
  at: number;
  /** A numbered member's first number, taken when its save first began. */
  firstSerial?: number;
  /** The works-list entry of the task's item is made. */
  listed?: boolean;
}

const newLife = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
/** This window's life: claims it takes are its own until it ends. */
let WINDOW_LIFE = newLife();

/** For tests: the window as a reload leaves it, with claims of a life that is over. */
export function __newWindowLifeForTests(): void {
  WINDOW_LIFE = newLife();
}

const store = () => useStore.getState();
export const findTask = (id: RunningTaskId) => store().runningTasks.find((t) => t.id === id);

function patch(id: RunningTaskId, fields: Partial<SaveRecord>): void {
  const task = findTask(id);
  if (!task) return;
  const before: SaveRecord = task.save ?? { state: 'saving', paths: [], attempts: 0, at: Date.now() };
  store().updateRunningTask(id, { save: { ...before, ...fields, at: Date.now() } });
}

/** Takes the save of a finished task for this window; false when it is saved or held here. */
export function claimSave(id: RunningTaskId): boolean {
  const task = findTask(id);
  if (!task || task.status !== 'success') return false;
  const rec = task.save;
  if (rec?.state === 'saved') return false;
  if (rec?.state === 'saving' && rec.owner === WINDOW_LIFE) return false;
  patch(id, { state: 'saving', owner: WINDOW_LIFE, attempts: (rec?.attempts ?? 0) + 1, reason: undefined });
  return true;
}

/** One result file is written: kept at once, so a retry writes only what is missing. */
export function recordFile(id: RunningTaskId, index: number, path: string): void {
  const paths = [...(findTask(id)?.save?.paths ?? [])];
  while (paths.length < index) paths.push(null);
  paths[index] = path;
  patch(id, { paths });
}

// The next number of each numbered group, kept apart from the task records: a group's finished
// tasks may be cleared from the list while others of it are still running.
const SERIALS_KEY = 'saver:serials';
const SERIAL_GROUPS_KEPT = 200;

function readSerials(): Array<[string, number]> {
  try {
    const v = JSON.parse(localStorage.getItem(SERIALS_KEY) ?? '[]');
    return Array.isArray(v) ? v.filter((e) => Array.isArray(e) && typeof e[0] === 'string' && typeof e[1] === 'number') : [];
  } catch {
    return [];
  }
}

/**
 * The first of `count` numbers for a task of a numbered group, in the order the group's results
 * arrive: taken once per task and kept on its record, so a retry or a reload keeps the names.
 */
export function takeSerials(id: RunningTaskId, group: string, count: number): number {
  const had = findTask(id)?.save?.firstSerial;
  if (had !== undefined) return had;
  const groups = readSerials();
  const at = groups.findIndex(([g]) => g === group);
  const first = at >= 0 ? groups[at][1] : 1;
  if (at >= 0) groups.splice(at, 1);
  groups.push([group, first + Math.max(1, count)]);
  try {
    localStorage.setItem(SERIALS_KEY, JSON.stringify(groups.slice(-SERIAL_GROUPS_KEPT)));
  } catch {
    /* storage full: the record below still keeps this task's numbers */
  }
  patch(id, { firstSerial: first });
  return first;
}

export function recordEntryWritten(id: RunningTaskId): void {
  patch(id, { entryWritten: true });
}

/** The whole plan is carried out; the saved paths also go where older readers look for them. */
export function markSaved(id: RunningTaskId): void {
  const task = findTask(id);
  if (!task) return;
  const savedPaths = (task.save?.paths ?? []).filter((p): p is string => typeof p === 'string' && p !== '');
  store().updateRunningTask(id, {
    save: { ...(task.save ?? { paths: [], attempts: 1 }), state: 'saved', owner: undefined, reason: undefined, at: Date.now() },
    resultData: { ...(task.resultData ?? {}), saved: true, savedPaths },
  });
}

/** The save failed: the result stays pending with its address and reason, for the next try. */
export function markPending(id: RunningTaskId, reason: string): void {
  patch(id, { state: 'pending', owner: undefined, reason });
}

/** The saved files of a task, in result order, once its plan is carried out. */
export function savedFilesOf(task: RunningTask | undefined): string[] | undefined {
  if (task?.save?.state !== 'saved') return undefined;
  return task.save.paths.filter((p): p is string => typeof p === 'string' && p !== '');
}

/** A planned task that failed and whose set slot is still to be marked failed. */
export const awaitsFailedEntry = (t: RunningTask) =>
  t.status === 'failed' &&
  ((t.savePlan?.kind === 'setMember' && Boolean(t.savePlan.set.failedEntry)) ||
    (t.savePlan?.kind === 'videoMember' && Boolean(t.savePlan.video.failedEntry && t.savePlan.video.groupId))) &&
  !t.save?.entryWritten &&
  // A refused submit never became a task: the run's own entries mark it.
  !(typeof t.id === 'string' && t.id.startsWith('pending-'));

/** The failed slot is marked: nothing of the task is left to write. */
export function markFailedEntryWritten(id: RunningTaskId): void {
  store().updateRunningTask(id, { save: { state: 'saved', paths: [], entryWritten: true, attempts: (findTask(id)?.save?.attempts ?? 0) + 1, at: Date.now() } });
}

/** A finished, planned task whose result is not saved yet. */
export const awaitsSave = (t: RunningTask) => Boolean(t.savePlan) && t.status === 'success' && t.save?.state !== 'saved';
