// One run per click: a button that submits paid work is busy from the click until its
// submissions are answered and the page has painted them. The hold is kept here, outside any page
// instance and keyed by page and action, so a second click, a key press or a second mount of the
// page while a run is in flight starts nothing (each of them would pay again). The second press of
// a double click starts nothing either, however late a loaded machine delivers it.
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

// The click being dispatched right now. A capture listener on the window sees every click before
// any page handler does; the record lasts for that dispatch only: it ends when the click has
// bubbled back to the window, or with the next task for a click whose bubbling was stopped.
let pressCount = 0;
let pressSeen = 0;
if (typeof window !== 'undefined') {
  window.addEventListener(
    'click',
    (event) => {
      pressCount = event.detail;
      const press = ++pressSeen;
      setTimeout(() => {
        if (press === pressSeen) pressCount = 0;
      }, 0);
    },
    true,
  );
  window.addEventListener('click', () => {
    pressCount = 0;
  });
}

/** The press under way is the second (or later) press of a multi-click. */
export function isRepeatPress(): boolean {
  return pressCount > 1;
}

// Resolves once the browser has painted what the run put on the page: the next frame, then the
// task after it. Without frames (a hidden tab, a test document) the task alone; a frame that does
// not come within FRAME_WAIT_MS (a view the system does not draw) does not hold the button.
const FRAME_WAIT_MS = 250;
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const next = () => setTimeout(resolve, 0);
    if (typeof requestAnimationFrame === 'function' && typeof document !== 'undefined' && document.visibilityState === 'visible') {
      requestAnimationFrame(next);
      setTimeout(resolve, FRAME_WAIT_MS);
    } else next();
  });
}

export function runKey(page: string, action: string, part?: string | number): string {
  return part === undefined || part === '' ? `${page}|${action}` : `${page}|${action}|${part}`;
}

export function isRunHeld(key: string): boolean {
  return held.has(key);
}

/**
 * Runs `work` unless a run under the same key is in flight or the call comes from the second press
 * of a double click; a refused start answers undefined. The key is taken before the first await,
 * so two calls in one tick start one run, and it is given back only after the page has painted
 * the run's outcome.
 */
export async function runOnce<T>(key: string, work: () => Promise<T> | T): Promise<T | undefined> {
  if (held.has(key) || isRepeatPress()) return undefined;
  held.add(key);
  changed();
  try {
    return await work();
  } finally {
    await afterPaint();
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
