// Submitting a set run and the regeneration of one position, and the slot changes their results
// bring. A run starts its slots and manifest entries from the service's answers; a regeneration
// draws a position of the set again in place.
import { useStore } from '../../../shell/store';
import { getCanonicalModelName } from '../../../services/models/modelsConfig';
import { loadSetManifest, makeSetGroupId, type SetManifest, type SetManifestBase, type SetSlot } from '../../../services/gallery/setManifest';
import { lastSegment } from '../../../services/gallery/shopFiles';
import { savedEventually, settledSave, writeRunEntries, type ResultSave } from '../../../services/saving';
import { submitAll } from '../../../services/tasks/submitAll';
import { submitTask, type TaskSubmission } from '../../../services/tasks/submitTask';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { isInsufficientPointsMessage } from '../InsufficientPointsDialog';
import { toast } from '../toast';
import { failureText, NO_PRODUCT_PHOTO_TEXT, OTHER_FOLDER_TEXT } from './failureText';
import { bytesToBlobUrl } from './imageFormat';
import { setMemberPlan } from './memberSave';
import { initialSetEntries, submittedSlots, type AcceptedTaskIds } from './runSlots';
import type { LayoutSlot } from './setState';
import { layoutOf, type SetPageFolder, type SetRunInputs, type SetTaskContext } from './setRun';
import type { ResultSlot, SlotVersion } from './types';

/** What a run needs of its page: the run counter and dialogs, the session, the set folder. */
export interface SetRunHost {
  view: { startRun: () => () => boolean; setPointsDialog: (open: boolean) => void; viewOnly: boolean };
  state: {
    patchSession: (patch: { taskGroupId?: string; tasks?: LayoutSlot[] }) => void;
    patchSlot: (positionId: string, patch: Partial<ResultSlot>) => void;
    persist: () => void;
  };
  folder: Pick<SetPageFolder, 'dir' | 'route'>;
}

/** Starts a run on an empty set with a new group id. */
export function startSetRun(page: SetRunHost, groupPrefix: string) {
  const isCurrent = page.view.startRun();
  const groupId = makeSetGroupId(groupPrefix);
  page.state.patchSession({ taskGroupId: groupId, tasks: [] });
  return { groupId, isCurrent };
}

export interface SetRunSubmit<C extends SetTaskContext> {
  groupId: string;
  title: string;
  contexts: C[];
  submission: (ctx: C) => TaskSubmission;
  /** Whether this run is still the newest once the submissions are answered. */
  isCurrent: () => boolean;
  root: string;
  storeName: string;
  /** The set header, made at the click: every member's save plan carries it. */
  base: () => SetManifestBase;
  /** A position's PNG text at the click. */
  metadata: (ctx: C) => Record<string, string>;
  onManifestWritten?: () => void;
  follow: (taskId: number | string, ctx: C) => void;
}

/** Submits every position of a run; answers the accepted task ids by position index. */
export async function submitSetRun<C extends SetTaskContext>(page: SetRunHost, r: SetRunSubmit<C>): Promise<AcceptedTaskIds> {
  const header: SetManifestBase = { ...r.base(), groupId: r.groupId };
  const positionOrder = r.contexts.map((c) => c.positionId);
  const member = { folder: page.folder, root: r.root, storeName: r.storeName, header, positionOrder };
  const outcome = await submitAll(r.contexts, (ctx) => ({ ...r.submission(ctx), savePlan: setMemberPlan(ctx, { ...member, metadata: r.metadata(ctx) }) }));
  // A newer run only takes over the screen: these tasks are charged, and the saver saves them.
  const mine = r.isCurrent();
  const idOf: AcceptedTaskIds = new Map(outcome.accepted.map((a) => [a.index, a.taskId]));
  if (mine) {
    page.state.patchSession({ tasks: submittedSlots(r.contexts, idOf) });
    page.state.persist();
  }
  const refusal = outcome.refused[0]?.reason ?? '';
  if (outcome.accepted.length === 0 && isInsufficientPointsMessage(refusal)) page.view.setPointsDialog(true);
  toast(outcome.accepted.length ? 'success' : 'error', outcome.accepted.length ? `已提交 ${outcome.accepted.length} 个位置，结果到达后自动显示` : refusal || '提交失败');
  // The run's positions as queued; a member the saver wrote already keeps its entry. The write
  // waits in the set file's queue, not the seller: the next run may start meanwhile.
  void writeRunEntries({ root: r.root, folder: page.folder.dir, groupId: r.groupId, header, entries: initialSetEntries(r.contexts, r.title, idOf), positionOrder })
    .then(() => r.onManifestWritten?.())
    .catch((e: Error) => toast('error', e.message));
  r.contexts.forEach((ctx, i) => {
    if (idOf.has(i)) r.follow(idOf.get(i)!, ctx);
  });
  return idOf;
}

/** A run that failed before its submissions were answered: too few points opens the dialog, anything else is shown. */
export function reportRunFailure(e: unknown, page: SetRunHost, show: (text: string) => void): void {
  const m = failureText(e, '生成失败');
  if (isInsufficientPointsMessage(m)) page.view.setPointsDialog(true);
  else show(m);
}

export interface RegenerationCheck {
  /** A set loaded from another page's folder. */
  viewOnly: boolean;
  drawingModel: string;
  root: string;
  folder: string;
  groupId: string;
  positionId: string;
}

export interface RegenerationTarget {
  manifest: SetManifest;
  entry: SetSlot;
}

/** The set's manifest and the position's entry when it can be drawn again in place; else says why and answers null. */
export async function regenerationTarget(c: RegenerationCheck): Promise<RegenerationTarget | null> {
  const refuse = (kind: 'warning' | 'error', text: string) => (toast(kind, text), null);
  if (c.viewOnly) return refuse('warning', OTHER_FOLDER_TEXT);
  if (!c.drawingModel) return refuse('error', '请选择绘图模型');
  if (!c.root) return refuse('error', '项目目录不存在，无法原位重试');
  const manifest = c.groupId ? await loadSetManifest(c.root, c.folder, c.groupId).catch(() => null) : null;
  if (!manifest || manifest.images.length === 0) return refuse('error', '套图元数据不存在，无法原位重试');
  const entry = manifest.images.find((m) => m.positionId === c.positionId);
  if (!entry) return refuse('error', '套图槽位不存在：' + c.positionId);
  return { manifest, entry };
}

export interface RegenerationHost<P extends { structurePresetId: string }, S extends { taskGroupId: string; productImages: string[] }> extends SetRunHost {
  rootPath: string;
  models: { drawingModel: string };
  state: SetRunHost['state'] & { sessionRef: { current: S } };
  runParamsNow: () => P;
}

/** Checks a position can be drawn again in place and marks it running; answers what the regeneration starts from, or null. */
export async function startRegeneration<P extends { structurePresetId: string }, S extends { taskGroupId: string; productImages: string[] }>(page: RegenerationHost<P, S>, slot: LayoutSlot) {
  const session = page.state.sessionRef.current;
  // Drawn without the product the picture would be paid for and wrong.
  if (session.productImages.length === 0) return (toast('warning', NO_PRODUCT_PHOTO_TEXT), null);
  const groupId = session.taskGroupId;
  const check = { viewOnly: page.view.viewOnly, drawingModel: page.models.drawingModel, root: page.rootPath, folder: page.folder.dir, groupId, positionId: slot.positionId };
  const target = await regenerationTarget(check);
  if (!target) return null;
  page.state.patchSlot(slot.positionId, { regenerating: true, status: 'running' });
  const params = page.runParamsNow();
  return { target, session, groupId, params, layout: layoutOf(slot.layout, slot.positionId, params.structurePresetId, groupId) };
}

export interface Regeneration {
  slot: Pick<ResultSlot, 'positionId' | 'positionLabel'>;
  prompt: string;
  /** The page's inputs at the click, for showing the regeneration again after a reload. */
  inputs?: SetRunInputs;
  root: string;
  storeName: string;
  /** The PNG text at the click. */
  metadata: (ctx: SetTaskContext) => Record<string, string>;
  /** A title for a set whose manifest has none. */
  newTitle: () => Promise<string>;
  submission: (ctx: SetTaskContext) => TaskSubmission;
  follow: (taskId: number | string, ctx: SetTaskContext) => void;
}

export async function submitRegeneration(page: SetRunHost, start: { target: RegenerationTarget; groupId: string; layout: SetTaskContext['layout'] }, r: Regeneration): Promise<void> {
  const { manifest, entry } = start.target;
  const ctx: SetTaskContext = {
    groupId: start.groupId,
    positionId: r.slot.positionId,
    positionLabel: r.slot.positionLabel,
    imageSeq: Number(entry.imageSeq) || 1,
    setTitle: typeof manifest.title === 'string' && manifest.title ? manifest.title : await r.newTitle(),
    prompt: r.prompt,
    layout: start.layout,
    regenerate: true,
    ...(r.inputs ? { inputs: r.inputs } : {}),
  };
  try {
    // The set file's own header stays; the one given serves only if the file has gone meanwhile.
    const { images: _entries, ...header } = manifest;
    const savePlan = setMemberPlan(ctx, { folder: page.folder, root: r.root, storeName: r.storeName, header, metadata: r.metadata(ctx) });
    const { taskId } = await submitTask({ ...r.submission(ctx), savePlan });
    page.state.patchSlot(ctx.positionId, { taskId });
    r.follow(taskId, ctx);
  } catch (e) {
    const m = failureText(e, '生成失败');
    page.state.patchSlot(ctx.positionId, { status: 'failed', regenerating: false, error: m });
    toast('error', m);
  }
}

/** The shown name of a drawing model (the one picked now by default) for a result's PNG text, never its id. */
export function drawingModelName(picked: string | number | null | undefined = useStore.getState().selectedDrawingModel): string {
  return String(getCanonicalModelName(picked) ?? picked ?? '');
}

/** A fresh result shown from its own bytes. */
export const resultBlobUrl = (bytes: Uint8Array) => bytesToBlobUrl(bytes, bytes[0] === 0x89 ? 'png' : 'jpeg');

/** A failed task leaves a regenerated slot showing its earlier picture. */
export const failedSlotPatch = (ctx: Pick<SetTaskContext, 'regenerate'>, error: string) => (s: ResultSlot) => ({
  status: s.status === 'success' && ctx.regenerate ? 'success' : 'failed',
  error,
  regenerating: false,
});

/** A drawn result as the page shows it, from its own bytes or its service address. */
export interface ShownResult {
  url: string;
  originUrl?: string;
}

/** A drawn result as the slot's version, as the saver left its save: saved, or still to be written. */
export function finishedSlotPatch(ctx: Pick<SetTaskContext, 'regenerate' | 'prompt'>, taskId: number | string, r: ShownResult, save: ResultSave) {
  const path = save.state === 'saved' ? save.paths[0] : undefined;
  const version: SlotVersion = {
    url: r.url,
    ...(path ? { localPath: path, fileName: lastSegment(path) } : {}),
    ...(r.originUrl !== undefined ? { originUrl: r.originUrl } : {}),
    createdAt: new Date().toISOString(),
    prompt: ctx.prompt,
  };
  return (s: ResultSlot): Partial<ResultSlot> => {
    // The same picture shown before as not saved gives way to its saved version.
    const earlier = s.versions.filter((v) => v.localPath || v.url !== version.url);
    const versions = ctx.regenerate ? [...earlier, version] : [version];
    const error = path ? undefined : '未保存：' + (save.reason || '等待保存');
    return { status: path ? 'success' : 'save_failed', regenerating: false, versions, currentVersion: versions.length - 1, taskId, prompt: ctx.prompt, error };
  };
}

/** A picture put in place of the slot's current version (the first one of an empty slot). */
export const replacedVersionPatch = (v: SlotVersion) => (cur: ResultSlot) => {
  const versions = [...cur.versions];
  if (versions.length) versions[cur.currentVersion] = v;
  else versions.push(v);
  return { versions, status: 'success', currentVersion: Math.max(0, cur.currentVersion) };
};

export interface FinishedTaskState {
  sessionRef: { current: { taskGroupId: string } };
  patchSlot: (positionId: string, patch: (s: ResultSlot) => Partial<ResultSlot>) => void;
  finalizeIfDone: () => void;
}

/** Whether the task's set is still the one the page shows. */
export const isShownSet = (state: { sessionRef: { current: { taskGroupId: string } } }, ctx: Pick<SetTaskContext, 'groupId'>) => state.sessionRef.current.taskGroupId === ctx.groupId;

const NO_PLAN: ResultSave = { state: 'pending', paths: [], reason: '任务记录未带保存计划' };

/**
 * Shows a finished task's result in its slot, while its set is shown, as the saver saved it. A
 * picture whose save is pending shows as not saved and turns saved once a retry writes it; only
 * then is the task marked shown, so a later mount shows it again.
 */
export async function keepFinishedTask<C extends SetTaskContext>(state: FinishedTaskState, task: RunningTask, ctx: C, shown: ShownResult): Promise<void> {
  const planned = Boolean(useStore.getState().runningTasks.find((t) => String(t.id) === String(task.id))?.savePlan ?? task.savePlan);
  const show = (save: ResultSave) => {
    if (!isShownSet(state, ctx)) return;
    state.patchSlot(ctx.positionId, finishedSlotPatch(ctx, task.id, shown, save));
    state.finalizeIfDone();
  };
  const save = planned ? await settledSave(task.id) : NO_PLAN;
  show(save);
  if (ctx.regenerate && isShownSet(state, ctx)) toast('success', '重新生成完成');
  if (save.state === 'saved') markShownByPage(task.id);
  else if (planned)
    void savedEventually(task.id).then((s) => {
      show(s);
      markShownByPage(task.id);
    });
}
