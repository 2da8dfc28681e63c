// Following one screen's drawing task to its end and showing it in its slot while the page shows
// that set. Each task is submitted with its save plan (the screen's file and its entry in the set
// file, with the set header and PNG text of the click), which the result saver carries out; the
// page only shows what was saved. Each task carries its slot identity (set, screen, place), so a
// mount after a reload takes the page's open tasks back and shows them the same way.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { getCurrentShop } from '../../services/gallery/currentShop';
import type { SetManifestBase } from '../../services/gallery/setManifest';
import { lastSegment } from '../../services/gallery/shopFiles';
import { savedEventually, settledSave, type ResultSave, type SetMemberPlan } from '../../services/saving';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { pollTask } from '../../services/tasks/pollTask';
import { isValidGroupId, type ResultSlot, type SlotVersion } from '../../kits/generation/sets';
import type { ScreenContext } from './prompts';
import { imageOf, manifestBase, nowIso, saveMetadata, type SetRunIO } from './setFiles';
import { GALLERY_FOLDER, PAGE_KEY, PAGE_ROUTE, labelOf } from './state';
import { rejectionText } from '../../services/rejectionText';

const SCREEN_POLL = { timeoutMs: 300000, intervalMs: 2500 } as const;

/** What a screen's task carries in its record. */
export interface ScreenTaskContext {
  groupId: string;
  positionId: string;
  /** The screen's 1-based place in its set; its file name carries it. */
  index: number;
  /** A new version of a screen already shown, not the set's first pass. */
  regenerate?: boolean;
  /** A newer run started before this task ended: its result changes nothing. */
  voided?: boolean;
}

export function screenTaskContext(raw: unknown): ScreenTaskContext | null {
  const c = (raw ?? {}) as Partial<ScreenTaskContext>;
  if (!isValidGroupId(c.groupId) || typeof c.positionId !== 'string' || !c.positionId) return null;
  return { groupId: c.groupId, positionId: c.positionId, index: Number(c.index) || 0, regenerate: c.regenerate === true, voided: c.voided === true };
}

export interface ScreenEnd {
  /** 'save_failed': drawn and shown, its file still pending with the saver. */
  status: 'success' | 'save_failed' | 'failed' | 'dropped';
  version?: SlotVersion;
  fileName?: string;
  error?: string;
}

/** The header a run's screens write their set file with: one for the whole run, as at the click. */
export function runSetHeader(ctx: ScreenContext): SetManifestBase {
  return manifestBase(ctx.groupId, ctx.params, ctx.productImages, ctx.brandImageUrl);
}

/**
 * What a screen's result becomes: its file, named by the set and its place, with the PNG text of
 * the click, and its entry in the set file. A regeneration keeps the header the set file has.
 */
export function screenSavePlan(ctx: ScreenContext, key: string, prompt: string, task: Pick<ScreenTaskContext, 'index' | 'regenerate'>, header: SetManifestBase = runSetHeader(ctx)): SetMemberPlan {
  return {
    kind: 'setMember',
    root: '',
    name: { route: PAGE_ROUTE, storeName: getCurrentShop()?.name ?? '', uniqueGroupPrefix: ctx.groupId, pageIndex: task.index, pageLabel: labelOf(key) },
    metadata: saveMetadata(ctx.params, ctx.productImages, ctx.brandImageUrl, key, prompt, ctx.groupId),
    set: {
      folder: GALLERY_FOLDER,
      groupId: ctx.groupId,
      slot: { positionId: key, positionLabel: labelOf(key), prompt },
      header,
      // A first pass writes the plain entry of the run; a regeneration records its task and time.
      ...(task.regenerate ? { keepHeader: true } : { positionOrder: [...ctx.params.structure], bare: true }),
    },
  };
}
const DROPPED: ScreenEnd = { status: 'dropped' };

// The tasks being waited for in this window, by id, with their set.
const inFlight = new Map<string, string>();
export const isInFlight = (id: RunningTaskId) => inFlight.has(String(id));

const recordOf = (id: RunningTaskId) => useStore.getState().runningTasks.find((t) => String(t.id) === String(id));

/** Marks the task records of a run that a newer run has voided, so a reload leaves them unsaved too. */
export function voidScreenTasks(ids: string[]): void {
  for (const id of ids) {
    const task = recordOf(id);
    if (task) useStore.getState().updateRunningTask(task.id, { pageContext: { ...task.pageContext, voided: true } });
  }
}

const failureWords = (ctx: ScreenTaskContext) => (ctx.regenerate ? { failed: '重新生成失败', empty: '重新生成失败' } : { failed: '生成失败', empty: '无结果' });

function showEnd(io: SetRunIO, ctx: ScreenTaskContext, prompt: string, end: ScreenEnd): void {
  const { version } = end;
  if (end.status === 'dropped' || !(io.showing?.(ctx.groupId) ?? true)) return;
  io.updateSlot(ctx.positionId, (s): ResultSlot => {
    if (end.status === 'failed' || !version) return { ...s, status: 'failed', regenerating: false, error: end.error };
    // The same picture shown before (not saved yet, or saved and shown again) gives way to this version.
    const same = (v: SlotVersion) => (v.localPath ? v.localPath === version.localPath : v.url === version.url);
    const earlier = s.versions.filter((v) => !same(v));
    const versions = ctx.regenerate ? [...earlier, version] : [version];
    return { ...s, status: end.status, regenerating: false, error: end.error, prompt, versions, currentVersion: versions.length - 1 };
  });
  io.persist();
}

/** A screen's version as the saver left its save: its saved file, or the drawn picture still to save. */
function versionOf(save: ResultSave, address: string, prompt: string): ScreenEnd {
  const path = save.state === 'saved' ? save.paths[0] : undefined;
  const base = { url: address, createdAt: nowIso(), prompt };
  if (path) {
    const fileName = lastSegment(path);
    return { status: 'success', version: { ...base, localPath: path, fileName }, fileName };
  }
  return { status: 'save_failed', version: base, error: '未保存：' + (save.reason || '等待保存') };
}

/**
 * Waits for a screen's task and the saver's save of its picture, and shows the outcome in its
 * slot. A result that `wanted` no longer wants (a newer run has started) is not shown; the saver
 * saves it all the same. A picture whose save is pending shows as not saved and turns saved when
 * a retry writes it; only then is the task marked as shown, so a later mount shows it again.
 */
export async function endScreenTask(io: SetRunIO, taskId: RunningTaskId, ctx: ScreenTaskContext, prompt: string, wanted: () => boolean): Promise<ScreenEnd> {
  const id = String(taskId);
  inFlight.set(id, ctx.groupId);
  let end: ScreenEnd = DROPPED;
  try {
    end = await waitForScreen(taskId, ctx, prompt, wanted);
    showEnd(io, ctx, prompt, end);
    return end;
  } finally {
    inFlight.delete(id);
    if (end.status === 'save_failed' && end.version) {
      const shown = end.version;
      void savedEventually(taskId).then((save) => {
        showEnd(io, ctx, prompt, versionOf(save, shown.url, prompt));
        markShownByPage(taskId);
      });
    } else {
      markShownByPage(taskId);
    }
  }
}

async function waitForScreen(taskId: RunningTaskId, ctx: ScreenTaskContext, prompt: string, wanted: () => boolean): Promise<ScreenEnd> {
  const words = failureWords(ctx);
  const result = await pollTask(taskId, SCREEN_POLL);
  if (!wanted()) return DROPPED;
  if (!result.success) return { status: 'failed', error: result.error || words.failed };
  const address = imageOf(result);
  if (!address) return { status: 'failed', error: words.empty };
  // A record from before save plans has no save to wait for: its picture shows as not saved.
  const planned = Boolean(recordOf(taskId)?.savePlan);
  const save = planned ? await settledSave(taskId) : { state: 'pending' as const, paths: [], reason: '任务记录未带保存计划' };
  if (!wanted()) return DROPPED;
  try {
    return versionOf(save, address, prompt);
  } catch (e) {
    return { status: 'failed', error: rejectionText(e, String(e)) };
  }
}

export interface RebindOptions {
  /** A newer run started after the rebind voids the tasks it took back. */
  wanted: () => boolean;
  /** A run of this window has the task: it waits for it already, or is about to. */
  isFollowed: (id: RunningTaskId) => boolean;
  /** Follows a first-pass task the way a run follows its own, so a newer run voids it. */
  follow: (id: RunningTaskId) => void;
  unfollow: (id: RunningTaskId) => void;
}

/**
 * Takes back the page's open tasks that nothing in this window waits for (after a reload) and
 * shows each once, as the saver saved it.
 */
export function rebindScreenTasks(io: SetRunIO, options: RebindOptions): void {
  for (const task of tasksToRebind(PAGE_KEY)) {
    if (isInFlight(task.id) || options.isFollowed(task.id) || (typeof task.id === 'string' && task.id.startsWith('pending-'))) continue;
    const ctx = screenTaskContext(task.pageContext);
    if (!ctx) continue;
    if (ctx.voided) {
      markShownByPage(task.id);
      continue;
    }
    if (!ctx.regenerate) options.follow(task.id);
    void endScreenTask(io, task.id, ctx, task.prompt, options.wanted).then(() => options.unfollow(task.id));
  }
}

/** Records for restored slots whose task the running-task list no longer holds, so they are taken back too. */
export function recordRestoredSlots(groupId: string, slots: ResultSlot[]): void {
  if (!isValidGroupId(groupId)) return;
  const store = useStore.getState();
  slots.forEach((slot, i) => {
    const open = slot.status === 'queued' || slot.status === 'running';
    if (!open || slot.taskId === '' || slot.taskId === 0 || recordOf(slot.taskId)) return;
    store.addRunningTask({
      id: slot.taskId,
      taskNo: `DETAIL_PAGE_GENERATE-${slot.taskId}`,
      taskType: 'detail_page_generate',
      status: 'queued',
      prompt: slot.prompt ?? '',
      submittedAt: Date.now(),
      page: PAGE_KEY,
      pageContext: { groupId, positionId: slot.positionId, index: i + 1 },
    });
  });
}

export function __resetScreenTasksForTests(): void {
  inFlight.clear();
}
