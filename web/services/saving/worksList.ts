// The local works list ("qz_works_library"): one entry per result item of the drawing engine, made
// by the saver from the item's plan once every task of the item is saved, so an item finishing
// with no page open, after a reload or a restart gets its entry all the same, and only once.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../cloud/taskTypes';
import type { WorksListPlan } from './savePlan';
import { pictureInputs } from './executors';

export interface WorksLibraryEntry {
  id: string;
  title: string;
  type: '综合';
  status: '可编辑';
  tag: '绘图引擎';
  thumbnail: string;
  images: string[];
  createdAt: string;
  updatedAt: string;
  width: number;
  height: number;
}

export const WORKS_LIBRARY_KEY = 'qz_works_library';

export function worksEntry(title: string, images: string[], width: number, height: number, now = Date.now()): WorksLibraryEntry {
  const iso = new Date(now).toISOString();
  const tail = Array.from({ length: 7 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return { id: now.toString(36) + tail, title, type: '综合', status: '可编辑', tag: '绘图引擎', thumbnail: images[0] ?? '', images, createdAt: iso, updatedAt: iso, width, height };
}

/** Puts the entry first in the local works list; false when the list cannot be written. */
export function addWorksEntry(entry: WorksLibraryEntry, storage: Storage = localStorage): boolean {
  try {
    const raw = storage.getItem(WORKS_LIBRARY_KEY);
    const list = raw ? JSON.parse(raw) : [];
    storage.setItem(WORKS_LIBRARY_KEY, JSON.stringify([entry, ...(Array.isArray(list) ? list : [])]));
    return true;
  } catch {
    return false;
  }
}

export type WorksListOutcome = 'added' | 'failed';
type Listener = (item: string, title: string, outcome: WorksListOutcome) => void;
const listeners = new Set<Listener>();

/** Called with each item as its entry is made (or could not be written); answers the unsubscribe. */
export function onWorksListed(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

const store = () => useStore.getState();
const findTask = (id: RunningTaskId) => store().runningTasks.find((t) => String(t.id) === String(id));
const planOf = (t: RunningTask | undefined): WorksListPlan | undefined => (t?.savePlan?.kind === 'picture' ? t.savePlan.worksList : undefined);

/** The pictures an entry shows of a task: the service's addresses, else the gallery files saved (not the works copies after them). */
const picturesOf = (t: RunningTask) => {
  const urls = (t.resultData?.imageUrls ?? []).filter((u) => typeof u === 'string' && u !== '');
  if (urls.length) return urls;
  return (t.save?.paths ?? []).slice(0, pictureInputs(t).length).filter((p): p is string => typeof p === 'string' && p !== '');
};

/**
 * After a task is saved: when its plan names a works-list item and every task of that item is
 * saved now, the item's entry is made, once (the mark goes on the task records in the same step,
 * so a reload or a second window life finds it). A task of the item whose record is gone or not
 * saved keeps the item open: an item with a failed task gets no entry.
 */
export function enterWorksList(id: RunningTaskId): void {
  const plan = planOf(findTask(id));
  if (!plan) return;
  const members = (plan.tasks?.length ? plan.tasks : [String(id)]).map((t) => findTask(t));
  if (!members.every((t): t is RunningTask => t?.save?.state === 'saved')) return;
  if (members.some((t) => t.save?.listed)) return;
  const images = members.flatMap(picturesOf);
  const outcome: WorksListOutcome = addWorksEntry(worksEntry(plan.title, images, plan.width, plan.height)) ? 'added' : 'failed';
  if (outcome === 'failed') console.warn(`[保存] 作品列表写入失败: ${plan.title}`);
  for (const t of members) store().updateRunningTask(t.id, { save: { ...t.save!, listed: true } });
  for (const l of listeners) l(plan.item, plan.title, outcome);
}
