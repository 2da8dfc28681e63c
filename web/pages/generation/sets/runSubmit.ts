// Submitting a set run and the regeneration of one position, and the slot changes their results
// bring. A run starts its slots and manifest entries from the service's answers; a regeneration
// draws a position of the set again in place.
import { useStore } from '../../../shell/store';
import { getCanonicalModelName } from '../../../services/models/modelsConfig';
import { loadSetManifest, makeSetGroupId, replaceSetManifest, type SetManifest, type SetManifestBase, type SetSlot } from '../../../services/gallery/setManifest';
import { submitAll } from '../../../services/tasks/submitAll';
import { submitTask, type TaskSubmission } from '../../../services/tasks/submitTask';
import { markSavedByPage } from '../../../services/tasks/resultSaveClaims';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import type { RunningTask } from '../../../services/cloud/taskTypes';
import { isInsufficientPointsMessage } from '../InsufficientPointsDialog';
import { toast } from '../toast';
import { failureText, OTHER_FOLDER_TEXT } from './failureText';
import { bytesToBlobUrl } from './imageFormat';
import { saveMemberOnce, setMemberPath, type SavedMember } from './memberSave';
import { initialSetEntries, submittedSlots, type AcceptedTaskIds } from './runSlots';
import type { LayoutSlot } from './setState';
import { layoutOf, type SetTaskContext } from './setRun';
import type { ResultSlot, SlotVersion } from './types';

/** What a run needs of its page: the run counter and dialogs, the session, the set folder. */
export interface SetRunHost {
  view: { startRun: () => () => boolean; setPointsDialog: (open: boolean) => void; viewOnly: boolean };
  state: {
    patchSession: (patch: { taskGroupId?: string; tasks?: LayoutSlot[] }) => void;
    patchSlot: (positionId: string, patch: Partial<ResultSlot>) => void;
    persist: () => void;
  };
  folder: { dir: string };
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
  /** The manifest's base, made once the submissions are answered. */
  base: () => SetManifestBase;
  onManifestWritten?: () => void;
  follow: (taskId: number | string, ctx: C) => void;
}

/** Submits every position of a run; answers the accepted task ids by position index. */
export async function submitSetRun<C extends SetTaskContext>(page: SetRunHost, r: SetRunSubmit<C>): Promise<AcceptedTaskIds> {
  const outcome = await submitAll(r.contexts, r.submission);
  // A newer run only takes over the screen: these tasks are charged, so they are still saved.
  const mine = r.isCurrent();
  const idOf: AcceptedTaskIds = new Map(outcome.accepted.map((a) => [a.index, a.taskId]));
  // Marked before anything else: the poller must not save these positions a second time.
  for (const id of idOf.values()) markSavedByPage(id);
  if (mine) {
    page.state.patchSession({ tasks: submittedSlots(r.contexts, idOf) });
    page.state.persist();
  }
  const refusal = outcome.refused[0]?.reason ?? '';
  if (outcome.accepted.length === 0 && isInsufficientPointsMessage(refusal)) page.view.setPointsDialog(true);
  toast(outcome.accepted.length ? 'success' : 'error', outcome.accepted.length ? `已提交 ${outcome.accepted.length} 个位置，结果到达后自动显示` : refusal || '提交失败');
  try {
    await replaceSetManifest(r.root, page.folder.dir, { ...r.base(), groupId: r.groupId, images: initialSetEntries(r.contexts, r.title, idOf) });
    r.onManifestWritten?.();
  } catch (e) {
    console.warn('[套图] 初始化套图 JSON 失败:', e);
  }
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

export interface RegenerationHost<P extends { structurePresetId: string }, S extends { taskGroupId: string }> extends SetRunHost {
  rootPath: string;
  models: { drawingModel: string };
  state: SetRunHost['state'] & { sessionRef: { current: S } };
  runParamsNow: () => P;
}

/** Checks a position can be drawn again in place and marks it running; answers what the regeneration starts from, or null. */
export async function startRegeneration<P extends { structurePresetId: string }, S extends { taskGroupId: string }>(page: RegenerationHost<P, S>, slot: LayoutSlot) {
  const session = page.state.sessionRef.current;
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
  };
  try {
    const { taskId } = await submitTask(r.submission(ctx));
    page.state.patchSlot(ctx.positionId, { taskId });
    r.follow(taskId, ctx);
  } catch (e) {
    const m = failureText(e, '生成失败');
    page.state.patchSlot(ctx.positionId, { status: 'failed', regenerating: false, error: m });
    toast('error', m);
  }
}

/** The canonical name of the drawing model picked now, for a result's metadata. */
export function drawingModelName(): string {
  const picked = useStore.getState().selectedDrawingModel;
  return String(getCanonicalModelName(picked) ?? picked);
}

/** A fresh result shown from its own bytes. */
export const resultBlobUrl = (bytes: Uint8Array) => bytesToBlobUrl(bytes, bytes[0] === 0x89 ? 'png' : 'jpeg');

/** A failed task leaves a regenerated slot showing its earlier picture. */
export const failedSlotPatch = (ctx: Pick<SetTaskContext, 'regenerate'>, error: string) => (s: ResultSlot) => ({
  status: s.status === 'success' && ctx.regenerate ? 'success' : 'failed',
  error,
  regenerating: false,
});

export interface FinishedResult {
  /** The address it is shown from. */
  url: string;
  /** The saved member file, null when saving failed. */
  saved: { fileName: string } | null;
  localPath: (fileName: string) => string;
  originUrl?: string;
  /** The slot's note when the result could not be saved. */
  unsavedText: string;
}

/** A finished result as the slot's version: the only one of a first pass, one more of a regeneration. */
export function finishedSlotPatch(ctx: Pick<SetTaskContext, 'regenerate' | 'prompt'>, taskId: number | string, r: FinishedResult) {
  const version: SlotVersion = {
    url: r.url,
    ...(r.saved ? { localPath: r.localPath(r.saved.fileName), fileName: r.saved.fileName } : {}),
    ...(r.originUrl !== undefined ? { originUrl: r.originUrl } : {}),
    createdAt: new Date().toISOString(),
    prompt: ctx.prompt,
  };
  return (s: ResultSlot) => {
    const versions = ctx.regenerate ? [...s.versions, version] : [version];
    return { status: 'success', regenerating: false, versions, currentVersion: versions.length - 1, taskId, prompt: ctx.prompt, error: r.saved ? undefined : r.unsavedText };
  };
}

/** A picture put in place of the slot's current version (the first one of an empty slot). */
export const replacedVersionPatch = (v: SlotVersion) => (cur: ResultSlot) => {
  const versions = [...cur.versions];
  if (versions.length) versions[cur.currentVersion] = v;
  else versions.push(v);
  return { versions, status: 'success', currentVersion: Math.max(0, cur.currentVersion) };
};

/** What saving a finished task's member file records besides the picture. */
export interface MemberRecord<C, P> {
  storeName: string;
  ctx: C;
  params: P;
  model: string;
  styleImageCount: number;
  taskId: string;
}

export interface FinishedTaskState<P> {
  sessionRef: { current: { taskGroupId: string; styleImages: string[] } };
  paramsRef: { current: P };
  patchSlot: (positionId: string, patch: (s: ResultSlot) => Partial<ResultSlot>) => void;
  finalizeIfDone: () => void;
}

export interface FinishedTask<C extends SetTaskContext> {
  task: RunningTask;
  ctx: C;
  root: string;
  folder: string;
  storeName: string;
}

export interface FinishedTaskKeeping<C, P> {
  /** Writes the member file and its manifest slot; `stored` is the set's manifest, null when there is none. */
  save: (stored: SetManifest | null, record: MemberRecord<C, P>) => Promise<SavedMember | null>;
  shown: () => Omit<FinishedResult, 'saved' | 'localPath'>;
}

/** Whether the task's set is still the one the page shows. */
export const isShownSet = (state: { sessionRef: { current: { taskGroupId: string } } }, ctx: Pick<SetTaskContext, 'groupId'>) => state.sessionRef.current.taskGroupId === ctx.groupId;

/** Saves a finished task's member once and, while its set is shown, puts the result in its slot. */
export async function keepFinishedTask<C extends SetTaskContext, P>(state: FinishedTaskState<P>, f: FinishedTask<C>, k: FinishedTaskKeeping<C, P>): Promise<void> {
  const { task, ctx } = f;
  const ref = { root: f.root, folder: f.folder, groupId: ctx.groupId, positionId: ctx.positionId };
  const saved = await saveMemberOnce(task, ref, (stored) => {
    const record = { storeName: f.storeName, ctx, params: state.paramsRef.current, model: drawingModelName(), styleImageCount: state.sessionRef.current.styleImages.length, taskId: String(task.id) };
    return k.save(stored, record);
  });
  markShownByPage(task.id);
  if (!isShownSet(state, ctx)) return;
  state.patchSlot(ctx.positionId, finishedSlotPatch(ctx, task.id, { ...k.shown(), saved, localPath: (name) => setMemberPath(f.root, f.folder, name) }));
  if (ctx.regenerate) toast('success', '重新生成完成');
  state.finalizeIfDone();
}
