// Busy flags of the long studio runs and the clip tasks being followed. They live in the module,
// shared by every mount of the page: a remount sees a run still going and never follows a clip
// twice, and nothing of it is restored from page memory.
import type { StudioPort } from './port';

export type BusyFlag = 'generatingStoryboard' | 'reviewingShotDirections' | 'optimizingShotDirections' | 'assembling' | 'mixingAudio' | 'generatingTts' | 'generatingMusic';

const busy = new Set<string>();
const followed = new Set<string>();
/** Shot ids whose clips are being submitted, plus "__batch__" for a batch. */
const submitting = new Set<string>();

export const isBusy = (flag: BusyFlag) => busy.has(flag);

export function beginBusy(port: StudioPort, flag: BusyFlag): void {
  busy.add(flag);
  port.set({ [flag]: true } as never);
}

export function endBusy(port: StudioPort, flag: BusyFlag): void {
  busy.delete(flag);
  port.set({ [flag]: false } as never);
}

export const submittingNow = (): Record<string, boolean> => Object.fromEntries([...submitting].map((k) => [k, true]));

export function beginSubmitting(port: StudioPort, keys: string[]): void {
  for (const k of keys) submitting.add(k);
  port.set({ submitting: submittingNow() });
}

export function endSubmitting(port: StudioPort, keys: string[]): void {
  for (const k of keys) submitting.delete(k);
  port.set({ submitting: submittingNow() });
}

/** Claims a task for following; false when it is already followed. */
export function follow(taskId: number | string): boolean {
  const k = String(taskId);
  if (followed.has(k)) return false;
  followed.add(k);
  return true;
}

export const isFollowed = (taskId: number | string) => followed.has(String(taskId));

export function unfollow(taskId: number | string): void {
  followed.delete(String(taskId));
}

/** The flags as the page shows them at mount. */
export function busySnapshot(): Partial<Record<BusyFlag, boolean>> & { submitting: Record<string, boolean> } {
  const out: Partial<Record<BusyFlag, boolean>> & { submitting: Record<string, boolean> } = { submitting: submittingNow() };
  for (const f of busy) out[f as BusyFlag] = true;
  return out;
}

export function __resetStudioBusyForTests(): void {
  busy.clear();
  followed.clear();
  submitting.clear();
}
