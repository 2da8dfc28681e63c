// How far a batch of submits has got, published for the page that started it: the page's action
// area shows "已提交 <accepted>/<total>" while the answers come in, so a batch of sixteen submits
// is never a silent spinner. A batch belongs to the address it was started on.
import { useSyncExternalStore } from 'react';

export interface SubmitProgress {
  accepted: number;
  settled: number;
  total: number;
}

interface Batch extends SubmitProgress {
  route: string;
}

const batches = new Set<Batch>();
const listeners = new Set<() => void>();
let snapshot = new Map<string, SubmitProgress>();

function publish() {
  const next = new Map<string, SubmitProgress>();
  for (const b of batches) {
    const sum = next.get(b.route) ?? { accepted: 0, settled: 0, total: 0 };
    next.set(b.route, { accepted: sum.accepted + b.accepted, settled: sum.settled + b.settled, total: sum.total + b.total });
  }
  snapshot = next;
  for (const l of listeners) l();
}

const currentRoute = () => (typeof window === 'undefined' ? '' : window.location.pathname);

export interface SubmitProgressHandle {
  settle(accepted: boolean): void;
  end(): void;
}

/** Starts following a batch of `total` submits on the current address. */
export function trackSubmits(total: number): SubmitProgressHandle {
  const batch: Batch = { route: currentRoute(), accepted: 0, settled: 0, total };
  batches.add(batch);
  publish();
  return {
    settle(accepted) {
      batch.settled += 1;
      if (accepted) batch.accepted += 1;
      publish();
    },
    end() {
      if (batches.delete(batch)) publish();
    },
  };
}

/** The submits still coming in on `route` (the current address by default); null when none. */
export function submitProgressOf(route = currentRoute()): SubmitProgress | null {
  return snapshot.get(route) ?? null;
}

const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => listeners.delete(l);
};

/** The current page's batch progress, following every change. */
export function useSubmitProgress(): SubmitProgress | null {
  useSyncExternalStore(subscribe, () => snapshot);
  return submitProgressOf();
}

/** "已提交 9/16" for a batch of more than one submit; "" otherwise. */
export function submitProgressText(p: SubmitProgress | null): string {
  return p && p.total > 1 ? `已提交 ${p.accepted}/${p.total}` : '';
}

// ---- preparation: the pictures a submit uploads before it is sent ----
// An analysis of five photos spends most of its wait here, so the page names the step and count.

interface Preparation {
  route: string;
  /** The step's words, e.g. "正在准备并上传图片". */
  label: string;
  done: number;
  total: number;
}

type PrepSums = Map<string, Map<string, { done: number; total: number }>>;

const preparations = new Set<Preparation>();
const prepListeners = new Set<() => void>();
let prepSnapshot: PrepSums = new Map();

function publishPreparations() {
  const next: PrepSums = new Map();
  for (const p of preparations) {
    const byLabel = next.get(p.route) ?? new Map<string, { done: number; total: number }>();
    const sum = byLabel.get(p.label) ?? { done: 0, total: 0 };
    byLabel.set(p.label, { done: sum.done + p.done, total: sum.total + p.total });
    next.set(p.route, byLabel);
  }
  prepSnapshot = next;
  for (const l of prepListeners) l();
}

export interface PreparationHandle {
  step(): void;
  end(): void;
}

export const UPLOAD_STEP = '正在准备并上传图片';
/** A photo read from disk and turned into a PNG: a 9000 × 9000 one takes many seconds. */
export const CONVERT_STEP = '正在转换图片';

/** Starts following `total` pictures of one step on the current address. */
export function trackPreparation(total: number, label = UPLOAD_STEP): PreparationHandle {
  const p: Preparation = { route: currentRoute(), label, done: 0, total };
  if (total > 0) {
    preparations.add(p);
    publishPreparations();
  }
  return {
    step() {
      if (!preparations.has(p)) return;
      p.done = Math.min(p.total, p.done + 1);
      publishPreparations();
    },
    end() {
      if (preparations.delete(p)) publishPreparations();
    },
  };
}

/** "正在准备并上传图片 2/5" (and any other step under way) on the current page; "" otherwise. */
export function preparationText(route = currentRoute()): string {
  const byLabel = prepSnapshot.get(route);
  if (!byLabel) return '';
  return [...byLabel.entries()].map(([label, p]) => `${label} ${p.done}/${p.total}`).join(' · ');
}

export function usePreparationText(): string {
  useSyncExternalStore(
    (l) => {
      prepListeners.add(l);
      return () => prepListeners.delete(l);
    },
    () => prepSnapshot,
  );
  return preparationText();
}
