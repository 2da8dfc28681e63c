// Following one screen's drawing task to its end: waited for, saved into its set exactly once and
// shown in its slot while the page shows that set. Each task carries its slot identity (set, screen,
// place), so a mount after a reload takes the page's open tasks back and ends them the same way;
// the task record, the set file's entry and a file already on disk are asked before anything is
// written, so a save the reload cut short is taken over instead of written twice.
import { useStore } from '../../shell/store';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { groupMemberFileName } from '../../services/files/memberFileName';
import { loadSetManifest, replaceSetManifest, type SetManifest } from '../../services/gallery/setManifest';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { pollTask, type PollResult } from '../../services/tasks/pollTask';
import { isValidGroupId, saveMemberOnce, setMemberPath, writtenMemberFile, type ResultSlot, type SavedMember, type SlotVersion } from '../generation/sets';
import type { DetailParams } from './prompts';
import { imageOf, keepResult, manifestBase, mergeManifestEntry, nowIso, saveMetadata, type SetRunIO } from './setFiles';
import { GALLERY_FOLDER, PAGE_KEY, PAGE_ROUTE, SUPER_KEYS, labelOf } from './state';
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

/** What a screen's file and set file are written with. */
export interface ScreenSave {
  params: DetailParams;
  productImages: string[];
  brandImageUrl: string;
}

export interface ScreenEnd {
  status: 'success' | 'failed' | 'dropped';
  version?: SlotVersion;
  fileName?: string;
  error?: string;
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

/** The screen's file a first pass already wrote: named in the set file, else on disk under its name. */
async function writtenBefore(io: SetRunIO, ctx: ScreenTaskContext, taskId: string, stored: SetManifest | null): Promise<string> {
  if (ctx.regenerate) return '';
  const entry = stored?.images.find((m) => m.positionId === ctx.positionId && m.fileName && (!m.taskId || String(m.taskId) === taskId));
  if (entry?.fileName) return entry.fileName;
  const name = groupMemberFileName({ route: PAGE_ROUTE, storeName: io.shopName, uniqueGroupPrefix: ctx.groupId, pageIndex: ctx.index, pageLabel: labelOf(ctx.positionId) });
  return name ? writtenMemberFile({ root: io.root, folder: GALLERY_FOLDER, groupId: ctx.groupId, positionId: ctx.positionId }, name) : '';
}

/** The screen's entry in its set file: a regeneration only updates a set file that can be read. */
async function recordEntry(io: SetRunIO, ctx: ScreenTaskContext, save: ScreenSave, stored: SetManifest | null, fields: { fileName: string; prompt: string; taskId: string }) {
  const base = ctx.regenerate ? stored && { ...stored, groupId: ctx.groupId } : manifestBase(ctx.groupId, save.params, save.productImages, save.brandImageUrl);
  if (!base) {
    console.warn('[DetailPage] 套图元数据不可读，跳过更新', ctx.groupId);
    return;
  }
  await mergeManifestEntry(io.root, base, { positionId: ctx.positionId, positionLabel: labelOf(ctx.positionId), ...fields, status: 'success', updatedAt: nowIso() });
}

async function saveOnce(io: SetRunIO, taskId: RunningTaskId, ctx: ScreenTaskContext, save: ScreenSave, prompt: string, address: string): Promise<SlotVersion> {
  const id = String(taskId);
  const meta = saveMetadata(save.params, save.productImages, save.brandImageUrl, ctx.positionId, prompt, ctx.groupId);
  const place = { groupId: ctx.groupId, index: ctx.index };
  if (!io.root) return (await keepResult(io, address, meta, place)).version;
  const task: RunningTask = recordOf(taskId) ?? { id: taskId, taskNo: '', taskType: 'detail_page_generate', status: 'success', prompt, submittedAt: 0 };
  let shown = '';
  const ref = { root: io.root, folder: GALLERY_FOLDER, groupId: ctx.groupId, positionId: ctx.positionId };
  const saved: SavedMember | null = await saveMemberOnce(task, ref, async (stored) => {
    let fileName = await writtenBefore(io, ctx, id, stored);
    if (!fileName) {
      const kept = await keepResult(io, address, meta, place);
      shown = kept.version.url;
      fileName = kept.fileName ?? '';
    }
    if (!fileName) return null;
    await recordEntry(io, ctx, save, stored, { fileName, prompt, taskId: id });
    io.reloadGallery();
    return { localPath: setMemberPath(io.root, GALLERY_FOLDER, fileName), fileName };
  });
  if (!saved) throw new Error('图片生成成功，但保存到本地失败');
  return { url: shown, localPath: saved.localPath, fileName: saved.fileName, createdAt: nowIso(), prompt };
}

function showEnd(io: SetRunIO, ctx: ScreenTaskContext, prompt: string, end: ScreenEnd): void {
  const { version } = end;
  if (end.status === 'dropped' || !(io.showing?.(ctx.groupId) ?? true)) return;
  io.updateSlot(ctx.positionId, (s): ResultSlot => {
    if (end.status === 'failed' || !version) return { ...s, status: 'failed', regenerating: false, error: end.error };
    const versions = ctx.regenerate ? [...s.versions, version] : [version];
    return { ...s, status: 'success', regenerating: false, error: undefined, prompt, versions, currentVersion: versions.length - 1 };
  });
  io.persist();
}

/**
 * Waits for a screen's task, saves its picture once and shows the outcome in its slot. A result
 * that `wanted` no longer wants (a newer run has started) is dropped unsaved. Either way the task
 * is marked as dealt with, so no later mount takes it up again.
 */
export async function endScreenTask(io: SetRunIO, taskId: RunningTaskId, ctx: ScreenTaskContext, save: ScreenSave, prompt: string, wanted: () => boolean): Promise<ScreenEnd> {
  const id = String(taskId);
  inFlight.set(id, ctx.groupId);
  try {
    const end = await waitAndSave(io, taskId, ctx, save, prompt, wanted);
    showEnd(io, ctx, prompt, end);
    return end;
  } finally {
    inFlight.delete(id);
    markShownByPage(taskId);
  }
}

async function waitAndSave(io: SetRunIO, taskId: RunningTaskId, ctx: ScreenTaskContext, save: ScreenSave, prompt: string, wanted: () => boolean): Promise<ScreenEnd> {
  const words = failureWords(ctx);
  const failed = (e: unknown): ScreenEnd => ({ status: 'failed', error: rejectionText(e, String(e)) });
  let result: PollResult;
  try {
    result = await pollTask(taskId, SCREEN_POLL);
  } catch (e) {
    return wanted() ? failed(e) : DROPPED;
  }
  if (!wanted()) return DROPPED;
  if (!result.success) return { status: 'failed', error: result.error || words.failed };
  const address = imageOf(result);
  if (!address) return { status: 'failed', error: words.empty };
  try {
    const version = await saveOnce(io, taskId, ctx, save, prompt, address);
    return wanted() ? { status: 'success', version, fileName: version.fileName } : DROPPED;
  } catch (e) {
    return failed(e);
  }
}

/** Rewrites a set's file in screen order with position, label, file and prompt per entry. */
export async function finishSetFile(root: string, groupId: string): Promise<void> {
  const stored = await loadSetManifest(root, GALLERY_FOLDER, groupId);
  if (!stored?.images.length) return;
  const order = (id: string) => {
    const at = SUPER_KEYS.indexOf(id);
    return at < 0 ? SUPER_KEYS.length : at;
  };
  const images = [...stored.images]
    .filter((m) => m.fileName)
    .sort((a, b) => order(a.positionId) - order(b.positionId))
    .map((m) => ({ positionId: m.positionId, positionLabel: m.positionLabel || labelOf(m.positionId), fileName: m.fileName, prompt: m.prompt ?? '' }));
  await replaceSetManifest(root, GALLERY_FOLDER, { ...stored, groupId, images });
}

export interface RebindOptions {
  /** What the results are saved with: the page's state now (the run's own is gone with the reload). */
  save: ScreenSave;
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
 * ends each once. A set whose last task ended gets its final set file.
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
    void endScreenTask(io, task.id, ctx, options.save, task.prompt, options.wanted).then(async (end) => {
      options.unfollow(task.id);
      // The set's last task: its set file is written whole, as a run ends it.
      const last = ![...inFlight.values()].includes(ctx.groupId);
      if (last && end.status !== 'dropped' && !ctx.regenerate && io.root) {
        await finishSetFile(io.root, ctx.groupId).catch((e) => console.warn('[handleGenerate] 本地套图元数据保存失败:', e));
        io.reloadGallery();
      }
    });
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
