// The page's live state, held by the module instead of by one page instance. A run, a
// regeneration or a task taken back after a reload keeps writing here after the seller has gone
// to another page; the next mount shows what arrived meanwhile. A window load, or a mount after
// a navigation reset, starts it over from what the session kept.
import { isNavReload } from '../../shell/pageMemory';
import { loadStartState, stateOfStart, type DetailPort, type DetailState } from './state';

let state: DetailState | null = null;
// The slots shown were taken back from the session when the state last started over.
let restored = false;
const listeners = new Set<() => void>();

function current(): DetailState {
  if (!state) state = stateOfStart(loadStartState());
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
 * asked for a fresh start (`fresh`). `restored`: the slots shown were taken back from the session.
 */
export function openDetailState(): { restored: boolean; fresh: boolean } {
  if (state && !isNavReload()) return { restored, fresh: false };
  const start = loadStartState();
  state = stateOfStart(start);
  restored = start.full.tasks.length > 0;
  for (const l of [...listeners]) l();
  return { restored, fresh: true };
}

export function __resetDetailStateForTests(): void {
  state = null;
  restored = false;
  listeners.clear();
}
