// The page's live state, held by the module instead of by one page instance. A run, a
// regeneration or a task taken back after a reload keeps writing here after the seller has gone
// to another page; the next mount shows what arrived meanwhile. A window load, or a mount after
// a navigation reset, starts it over from what the session kept and the run the task store holds.
import { isNavReload } from '../../shell/pageMemory';
import { withOpenRun } from './runShownAgain';
import { loadStartState, stateOfStart, type DetailPort, type DetailState } from './state';

let state: DetailState | null = null;
// The slots shown were taken back from the session when the state last started over.
let restored = false;
// The parameters are the page's own (its memory, or a run shown again), not its defaults.
let ownParams = false;
const listeners = new Set<() => void>();

// The session's state, with the page's run the task store still holds shown again.
function started(): { state: DetailState; restored: boolean; ownParams: boolean } {
  const start = loadStartState();
  const fromSession = stateOfStart(start);
  const next = withOpenRun(fromSession);
  return { state: next, restored: next.tasks.length > 0, ownParams: Boolean(start.paramsStored) || next.params !== fromSession.params };
}

function current(): DetailState {
  if (!state) ({ state, restored, ownParams } = started());
  return state;
}

export const detailState = (): DetailState => current();

export function subscribeDetail(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export const detailPort: DetailPort = {
  get: current,
  set: (patch) => {
    const now = current();
    state = { ...now, ...(typeof patch === 'function' ? patch(now) : patch) };
    for (const l of [...listeners]) l();
  },
};

/**
 * The state a mount starts from: the live one, unless the window has just loaded or a reset
 * asked for a fresh start (`fresh`). `restored`: the slots shown were taken back from the session
 * or the task store; `ownParams`: the parameters are the page's own, its size to be kept.
 */
export function openDetailState(): { restored: boolean; fresh: boolean; ownParams: boolean } {
  if (state && !isNavReload()) return { restored, fresh: false, ownParams };
  ({ state, restored, ownParams } = started());
  for (const l of [...listeners]) l();
  return { restored, fresh: true, ownParams };
}

/**
 * The size picker has reported a size into the live parameters (its first report or the seller's
 * pick): a later mount keeps that size. A mount that comes before any report (the page mounted
 * again before the model list arrived) still starts at the page's default size.
 */
export function noteSizeReported(): void {
  ownParams = true;
}

export function __resetDetailStateForTests(): void {
  state = null;
  restored = false;
  ownParams = false;
  listeners.clear();
}
