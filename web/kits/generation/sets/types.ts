// The slot of a set page's result grid and its versions.

export type SetSlotRunStatus = 'queued' | 'running' | 'success' | 'failed';

export interface SlotVersion {
  /** Display address (remote, data, blob or local file server). */
  url: string;
  /** Absolute path of the saved file, when saved. */
  localPath?: string;
  /** The service's address of the result: what is left to show, save or edit once a blob
   *  address is gone and nothing was saved yet. */
  originUrl?: string;
  createdAt: string;
  prompt?: string;
  fileName?: string;
}

/** The error of a slot whose set names a file that cannot be read. */
export const MISSING_FILE_TEXT = '图片缺失';

/** The error of a slot whose set entry names no file: the member was never drawn. */
export const EMPTY_SLOT_TEXT = '该位置为空';

export interface ResultSlot {
  positionId: string;
  positionLabel: string;
  taskId: number | string;
  status: SetSlotRunStatus | string;
  versions: SlotVersion[];
  currentVersion: number;
  prompt?: string;
  error?: string;
  videoUrl?: string;
  isVideoMode?: boolean;
  /** Transient: never persisted. */
  generatingVideo?: boolean;
  regenerating?: boolean;
}

export function currentVersionOf(slot: Pick<ResultSlot, 'versions' | 'currentVersion'>): SlotVersion | undefined {
  return slot.versions[slot.currentVersion] ?? slot.versions[slot.versions.length - 1];
}

/** Key of a version in the page's display-address table. */
export const displayKey = (positionId: string, versionIndex: number) => `${positionId}-${versionIndex}`;

/** Slot as stored in session storage: no transient flags, no blob or file-backed addresses;
 *  the saved path and the service address stay. */
export function persistableSlot(slot: ResultSlot): ResultSlot {
  return {
    positionId: slot.positionId,
    positionLabel: slot.positionLabel,
    taskId: slot.taskId,
    status: slot.status,
    currentVersion: slot.currentVersion,
    error: slot.error,
    prompt: slot.prompt,
    videoUrl: slot.videoUrl,
    isVideoMode: slot.isVideoMode,
    versions: slot.versions.map((v) => ({
      localPath: v.localPath,
      createdAt: v.createdAt,
      prompt: v.prompt,
      fileName: v.fileName,
      url: v.localPath || v.url.startsWith('blob:') ? '' : v.url,
      ...(v.originUrl ? { originUrl: v.originUrl } : {}),
    })),
  };
}

/** Slot restored from session storage: transient flags are dropped. */
export function restoredSlot(raw: unknown): ResultSlot | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.positionId !== 'string' || !r.positionId) return null;
  const versions = Array.isArray(r.versions)
    ? r.versions
        .filter((v): v is Record<string, unknown> => !!v && typeof v === 'object')
        .map((v) => ({
          url: typeof v.url === 'string' ? v.url : '',
          localPath: typeof v.localPath === 'string' ? v.localPath : undefined,
          createdAt: typeof v.createdAt === 'string' ? v.createdAt : new Date().toISOString(),
          prompt: typeof v.prompt === 'string' ? v.prompt : undefined,
          fileName: typeof v.fileName === 'string' ? v.fileName : undefined,
          ...(typeof v.originUrl === 'string' && v.originUrl ? { originUrl: v.originUrl } : {}),
        }))
    : [];
  const current = Number(r.currentVersion);
  return {
    positionId: r.positionId,
    positionLabel: typeof r.positionLabel === 'string' ? r.positionLabel : r.positionId,
    taskId: typeof r.taskId === 'number' || typeof r.taskId === 'string' ? r.taskId : 0,
    status: typeof r.status === 'string' ? r.status : 'failed',
    versions,
    currentVersion: Number.isInteger(current) && current >= 0 && current < versions.length ? current : Math.max(0, versions.length - 1),
    prompt: typeof r.prompt === 'string' ? r.prompt : undefined,
    error: typeof r.error === 'string' ? r.error : undefined,
    videoUrl: typeof r.videoUrl === 'string' ? r.videoUrl : undefined,
    isVideoMode: r.isVideoMode === true,
  };
}

export interface SlotCounts {
  success: number;
  failed: number;
  running: number;
}

export function countSlots(slots: ResultSlot[]): SlotCounts {
  const out = { success: 0, failed: 0, running: 0 };
  for (const s of slots) {
    // A picture drawn whose file the saver still has to write counts as drawn.
    if (s.status === 'success' || s.status === 'save_failed') out.success++;
    else if (s.status === 'failed') out.failed++;
    else out.running++;
  }
  return out;
}
