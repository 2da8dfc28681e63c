// The output pages of a replica/replace set: one slot per reference page, versions that know the
// prompt mode they were drawn in, and how slots are stored and counted.
import { persistableSlot, restoredSlot, type ResultSlot, type SlotVersion } from '../../../kits/generation/sets';
import type { PromptMode } from '../modes';

export type TransformSlotStatus = 'idle' | 'queued' | 'running' | 'unconfirmed' | 'success' | 'failed';

export interface TransformVersion extends SlotVersion {
  metadata?: { promptMode?: PromptMode | string };
}

export interface TransformSlot extends ResultSlot {
  status: TransformSlotStatus | string;
  versions: TransformVersion[];
  /** The placeholder id of a submit whose receipt was lost. */
  tempId?: string;
}

export const pageKey = (n: number) => `page-${n}`;

/** The 1-based page number of "page-N"; 1 when the key carries none. */
export function pageNumberOf(positionId: string): number {
  const n = Number(/(\d+)/.exec(positionId)?.[1]);
  return Number.isInteger(n) && n > 0 ? n : 1;
}

export function blankSlot(n: number, label: string, status: TransformSlotStatus): TransformSlot {
  return { positionId: pageKey(n), positionLabel: label, taskId: 0, status, versions: [], currentVersion: 0 };
}

export function persistTransformSlot(slot: TransformSlot): TransformSlot {
  const base = persistableSlot(slot);
  return {
    ...base,
    ...(slot.tempId ? { tempId: slot.tempId } : {}),
    versions: base.versions.map((v, i) => ({
      ...v,
      ...(slot.versions[i]?.metadata ? { metadata: slot.versions[i].metadata } : {}),
    })),
  };
}

/** A stored slot back: the first entry per key wins, blob addresses are gone, nothing regenerates. */
export function restoreTransformSlots(raw: unknown): TransformSlot[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  const out: TransformSlot[] = [];
  for (const item of raw) {
    const slot = restoredSlot(item) as TransformSlot | null;
    if (!slot || seen.has(slot.positionId)) continue;
    seen.add(slot.positionId);
    const r = item as Record<string, unknown>;
    const rawVersions = Array.isArray(r.versions) ? (r.versions as Array<Record<string, unknown>>) : [];
    slot.versions = slot.versions.map((v, i) => {
      const src = rawVersions[i] ?? {};
      const meta = src.metadata && typeof src.metadata === 'object' ? (src.metadata as TransformVersion['metadata']) : undefined;
      return {
        ...v,
        url: v.url.startsWith('blob:') ? '' : v.url,
        ...(meta ? { metadata: meta } : {}),
      };
    });
    if (typeof r.tempId === 'string') slot.tempId = r.tempId;
    slot.regenerating = false;
    out.push(slot);
  }
  return out;
}

export interface TransformCounts {
  total: number;
  active: number;
  success: number;
  failed: number;
}

const ACTIVE = new Set(['queued', 'running', 'unconfirmed']);

export function countTransformSlots(slots: TransformSlot[]): TransformCounts {
  let active = 0;
  let success = 0;
  let failed = 0;
  for (const s of slots) {
    if (ACTIVE.has(String(s.status)) || s.regenerating) active++;
    else if (s.status === 'success') success++;
    else if (s.status === 'failed') failed++;
  }
  return { total: slots.length, active, success, failed };
}
