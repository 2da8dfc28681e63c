// One run per click: a button that submits paid work is busy from the click until its
// submissions are answered. The hold is kept here, outside any page instance and keyed by page and
// action, so a second click, a key press or a second mount of the page while a run is in flight
// starts nothing (each of them would pay again).
import { useCallback, useSyncExternalStore } from 'react';

const held = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const snapshot = () => version;

export function runKey(page: string, action: string, part?: string | number): string {
  return part === undefined || part === '' ? `${page}|${action}` : `${page}|${action}|${part}`;
}

export function isRunHeld(key: string): boolean {
  return held.has(key);
}

/**
 * Runs `work` unless a run under the same key is in flight; a refused start answers undefined.
 * The key is taken before the first await, so two calls in one tick start one run.
 */
export async function runOnce<T>(key: string, work: () => Promise<T> | T): Promise<T | undefined> {
  if (held.has(key)) return undefined;
  held.add(key);
  changed();
  try {
    return await work();
  } finally {
    held.delete(key);
    changed();
  }
}

export interface OneRun {
  /** A run of the action (without a part) is in flight. */
  busy: boolean;
  /** A run of the action for this part (a slot, a row) is in flight. */
  busyOf: (part: string | number) => boolean;
  /** Starts `work` unless the action (for `part`, when given) is already running. */
  run: <T>(work: () => Promise<T> | T, part?: string | number) => Promise<T | undefined>;
}

/** The run guard of one paid action of a page; every page's buttons share one table of holds. */
export function useOneRun(page: string, action: string): OneRun {
  const seen = useSyncExternalStore(subscribe, snapshot, snapshot);
  const run = useCallback(<T,>(work: () => Promise<T> | T, part?: string | number) => runOnce(runKey(page, action, part), work), [page, action]);
  // `seen` makes the check follow every change of the table.
  const busyOf = useCallback((part: string | number) => seen >= 0 && held.has(runKey(page, action, part)), [page, action, seen]);
  return { busy: held.has(runKey(page, action)), busyOf, run };
}
