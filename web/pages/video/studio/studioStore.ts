// The studio's live state, held by the module instead of by one page instance. A keyframe run,
// a clip waiter or an analysis started on one mount keeps writing here after the seller has
// gone to another page; the next mount shows what arrived meanwhile, and a loop that ends
// clears its busy flag where every mount can see it.
import { useStore } from '../../../shell/store';
import { toast as pageToast } from '../../../kits/generation/toast';
import { busySnapshot } from './busy';
import { initialStudioState, mergeWarnings, patchShot, type StudioPort } from './port';
import type { StudioState } from './types';

let state: StudioState | null = null;
let opened = false;
const listeners = new Set<() => void>();

export function studioState(): StudioState {
  if (!state) state = initialStudioState();
  return state;
}

function replace(next: StudioState): void {
  state = next;
  for (const l of [...listeners]) l();
}

export function subscribeStudio(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** Whether a page instance has opened the studio since the window loaded. */
export const studioOpened = () => opened;

/**
 * Starts the state over from `fresh` (a first mount, or a mount after a page reset). The flags
 * of runs still going are kept: their loops clear them when they end.
 */
export function resetStudioState(fresh: StudioState): void {
  opened = true;
  replace({ ...fresh, ...busySnapshot() });
}

function apply(fn: (s: StudioState) => StudioState): void {
  replace(fn(studioState()));
}

/** The one port every mount and every running loop writes through. */
export const studioPort: StudioPort = {
  get: studioState,
  set: (patch) => apply((s) => ({ ...s, ...(typeof patch === 'function' ? patch(s) : patch) })),
  updateShot: (id, patch) => apply((s) => ({ ...s, cloneShots: patchShot(s.cloneShots, id, patch) })),
  addWarnings: (texts) => apply((s) => ({ ...s, storyboardWarnings: mergeWarnings(s.storyboardWarnings, texts) })),
  toast: (kind, text) => pageToast(kind, text),
  shop: () => {
    const p = useStore.getState().currentProject;
    return p ? { rootPath: p.rootPath, name: String(p.name ?? '') } : null;
  },
};

export function __resetStudioStateForTests(): void {
  state = null;
  opened = false;
  listeners.clear();
}
