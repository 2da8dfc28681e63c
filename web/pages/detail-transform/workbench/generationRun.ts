// Drawing a replica/replace set: every page submitted at once with its save plan (its file in the
// mode's folder and its entry in the set's manifest), followed to its picture and shown as the
// result saver saved it. Pages whose submit receipt was lost are found again through the task
// list's reconciliation. No React here.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { dataUrlToBytes, downloadForDisplay } from '../../../services/files/downloadFile';
import { recordedAddress } from '../../../services/files/keptAddress';
import { getCanonicalModelName } from '../../../services/models/modelsConfig';
import { requestGalleryReload } from '../../../services/gallery/galleryEvents';
import { buildSetBaseName, buildSetFileName, formatSerial, nextSetSerial } from '../../../services/gallery/galleryNaming';
import { lastSegment } from '../../../services/gallery/shopFiles';
import { makeSetGroupId, setManifestFileName, toSourceImageRecord, type SetManifestBase, type SetSlot } from '../../../services/gallery/setManifest';
import { placeholderOf } from '../../../services/tasks/submitAll';
import { pollTask, type PollResult } from '../../../services/tasks/pollTask';
import { submitTask, type TaskSubmission } from '../../../services/tasks/submitTask';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import { findBound } from '../../../services/tasks/useGlobalTaskSync';
import { replaceSetFile, savedEventually, settledSave, type ResultSave, type SetMemberPlan } from '../../../services/saving';
import { useStore } from '../../../shell/store';
import { createSetRunTracker, currentVersionOf, failureText, type SetRunTracker } from '../../../kits/generation/sets';
import { buildTransformSharedSummary } from '../analysis/sharedSummary';
import type { TransformMode } from '../analysis/textRules';
import { isFastReplace, promptModeFor, type PromptMode, type TransformModeConfig } from '../modes';
import { watchLostReceipts } from './lostReceipts';
import { blankSlot, pageKey, pageNumberOf, type TransformSlot, type TransformVersion } from './slots';
import { PAGE_POLL, pageLabelFor, planPage, prepareAll, type PageInputs } from './submissions';

/** The page name a task carries, so that the page takes it up again after a reload. */
export const taskPageOf = (config: TransformModeConfig) => `detail-transform-${config.mode}`;

/** What a task carries to be saved into its set after a reload. */
export interface TransformTaskContext {
  groupId: string;
  setTitle: string;
  positionId: string;
  positionLabel: string;
  promptMode: PromptMode;
}

function withTaskContext(config: TransformModeConfig, sub: TaskSubmission, ctx: TransformTaskContext): TaskSubmission {
  return { ...sub, page: taskPageOf(config), pageContext: { ...ctx } };
}
/** One tracker per mode, shared by every mount: a newer run voids an older run's results. */
export const RUN_TRACKERS: Record<TransformMode, SetRunTracker> = {
  replica: createSetRunTracker(),
  replace: createSetRunTracker(),
};

export interface SetContext extends PageInputs {
  root: string;
  shopName: string;
  languageModel: string;
  fontStrategy: string;
}

export interface RunIO {
  updateSlot: (positionId: string, change: (slot: TransformSlot) => TransformSlot) => void;
  replaceSlots: (slots: TransformSlot[]) => void;
  notify: (kind: 'success' | 'info' | 'warning' | 'error', text: string) => void;
  markResumed: (taskId: number | string) => void;
}

const nowIso = () => new Date().toISOString();

/** The text a saved page carries; the model by its name, as every page records it, not by its id. */
export function pageMetadata(
  ctx: Pick<SetContext, 'drawingModel' | 'aspectRatio' | 'resolution' | 'outputLanguage' | 'fontStrategy'>,
  config: Pick<TransformModeConfig, 'saveTaskType'>,
  slot: Pick<TransformSlot, 'positionId' | 'positionLabel'>,
  page: { prompt: string; groupId: string; promptMode: PromptMode },
): Record<string, string> {
  return {
    prompt: page.prompt,
    model: ctx.drawingModel ? String(getCanonicalModelName(ctx.drawingModel) ?? ctx.drawingModel) : '',
    ratio: ctx.aspectRatio,
    resolution: ctx.resolution,
    taskType: config.saveTaskType,
    position_id: slot.positionId,
    position_label: slot.positionLabel,
    group_id: page.groupId,
    promptMode: page.promptMode,
    ...(page.promptMode === 'fast_replace' ? {} : { outputLanguage: ctx.outputLanguage, fontStrategy: ctx.fontStrategy }),
  };
}

// ---------------------------------------------------------------------------------------
// set title and manifest

const handedOut = new Map<string, number>();

export async function newSetTitle(config: TransformModeConfig, root: string, shopName: string, promptMode: PromptMode): Promise<string> {
  const stem = buildSetBaseName({
    feature: config.mode === 'replica' ? '复刻' : '替换',
    storeName: shopName,
    platformOrMode: promptMode.replace(/\//g, '_'),
    setName: config.setTitle,
  });
  // Two runs started close together must not share a title before either manifest is written.
  const key = `${root}|${stem}`;
  let serial = 1;
  try {
    serial = await nextSetSerial(root, config.galleryDir, config.galleryPath, stem);
  } catch (e) {
    console.warn(`[${config.title}] 读取套图序号失败:`, e);
  }
  serial = Math.max(serial, (handedOut.get(key) ?? 0) + 1);
  handedOut.set(key, serial);
  return `${stem}-${formatSerial(serial)}`;
}

/** "<prefix>-<ms>-<random>", e.g. "repl-1765860000000-k3f9qz". */
export function newGroupId(config: TransformModeConfig): string {
  return makeSetGroupId(`${config.groupPrefix}-`);
}

export interface ManifestFields {
  groupId: string;
  title: string;
  createdAt: string;
  promptMode: PromptMode;
}

/** The set fields of the manifest; a fast replace records no language, font or analysis. */
export function manifestBase(ctx: SetContext, f: ManifestFields): SetManifestBase {
  const fast = f.promptMode === 'fast_replace';
  // Recorded by what outlives the page and the host's start, for a regeneration of the set reopened later.
  const record = (role: 'product' | 'reference') => (u: string, i: number) => toSourceImageRecord(role, i + 1, u, recordedAddress(u, ctx.root));
  const productImages = ctx.productImages.map(record('product'));
  const referenceImages = ctx.referenceImages.map(record('reference'));
  const pageCount = ctx.analysisJson && Array.isArray(ctx.analysisJson.pages) ? ctx.analysisJson.pages.length : 0;
  return {
    groupId: f.groupId,
    createdAt: f.createdAt,
    title: f.title,
    storeName: ctx.shopName,
    promptMode: f.promptMode,
    ...(fast ? {} : { outputLanguage: ctx.outputLanguage, fontStrategy: ctx.fontStrategy }),
    aspectRatio: ctx.aspectRatio,
    resolution: ctx.resolution,
    selectedDrawingModel: ctx.drawingModel,
    selectedLanguageModel: ctx.languageModel,
    taskType: ctx.config.saveTaskType,
    productImageCount: ctx.productImages.length,
    referenceImageCount: ctx.referenceImages.length,
    productImages,
    referenceImages,
    sourceImages: [...productImages, ...referenceImages],
    ...(fast ? {} : { analysisSummary: { shared: buildTransformSharedSummary(ctx.analysisJson), pageCount } }),
    params: fast
      ? { aspectRatio: ctx.aspectRatio, resolution: ctx.resolution, drawingModel: ctx.drawingModel, languageModel: ctx.languageModel, promptMode: 'fast_replace' }
      : {
          outputLanguage: ctx.outputLanguage,
          fontStrategy: ctx.fontStrategy,
          aspectRatio: ctx.aspectRatio,
          resolution: ctx.resolution,
          drawingModel: ctx.drawingModel,
          languageModel: ctx.languageModel,
          promptMode: f.promptMode,
        },
  };
}

function announce(config: TransformModeConfig, root: string, groupId: string): void {
  requestGalleryReload({ rootPath: root, tab: 'gallery', category: config.galleryDir, path: setManifestFileName(groupId) });
}

// ---------------------------------------------------------------------------------------
// one page's picture

interface Picture {
  display: string;
  remote: string;
  bytes?: Uint8Array;
}

function inlineOf(result: PollResult): string {
  const b64 = result.base64Data?.[0];
  if (!b64) return '';
  return b64.startsWith('data:') ? b64 : `data:image/png;base64,${b64}`;
}

async function pictureOf(result: PollResult): Promise<Picture> {
  const address = result.imageUrls?.[0] || inlineOf(result);
  if (!address) throw new Error('无结果');
  if (address.startsWith('data:')) return { display: address, remote: '', bytes: dataUrlToBytes(address) };
  try {
    const d = await downloadForDisplay(address);
    return { display: d.displayUrl, remote: address, bytes: d.imageData };
  } catch (e) {
    const inline = inlineOf(result);
    if (!inline) throw new Error('图片下载失败，且无 base64 兜底');
    console.warn('[DetailTransform] 结果图下载失败，使用内联图片:', e);
    return { display: inline, remote: address, bytes: dataUrlToBytes(inline) };
  }
}

export interface SaveTarget {
  base: SetManifestBase;
  title: string;
  /** A page drawn again into a set that has its file: the file's own header stays. */
  keepHeader?: boolean;
}

export interface PageRef {
  positionId: string;
  positionLabel: string;
  prompt: string;
  promptMode: PromptMode;
}

/**
 * What the result saver makes of page N, decided at the click: its file in the mode's folder
 * under the set's title and the page's label, the PNG text of the click, and its entry in the
 * set file under the set header of the click.
 */
export function pagePlan(ctx: SetContext, target: SaveTarget, page: PageRef): SetMemberPlan {
  const { config } = ctx;
  const n = pageNumberOf(page.positionId);
  const groupId = String(target.base.groupId ?? '');
  return {
    kind: 'setMember',
    root: ctx.root,
    name: {
      subDir: config.galleryDir,
      route: config.route,
      storeName: ctx.shopName,
      uniqueGroupPrefix: groupId,
      pageIndex: n,
      pageLabel: page.positionLabel,
      fileName: buildSetFileName(target.title || config.setTitle, page.positionLabel, n),
    },
    metadata: pageMetadata(ctx, config, page, { prompt: page.prompt, groupId, promptMode: page.promptMode }),
    set: {
      folder: config.galleryDir,
      groupId,
      // The saved page is no longer "queued": its entry says so, or a reader would take it as waiting.
      slot: { positionId: page.positionId, positionLabel: page.positionLabel, prompt: page.prompt },
      header: { ...target.base, images: [] },
      order: 'positionDigits',
      ...(target.keepHeader ? { keepHeader: true } : {}),
    },
  };
}

export interface FollowArgs {
  positionId: string;
  positionLabel: string;
  taskId: number | string;
  prompt: string;
  promptMode: PromptMode;
  append: boolean;
}

/** Waits for one page's task and shows its picture as saved; throws the page's failure text. */
export async function followPage(ctx: SetContext, io: RunIO, a: FollowArgs, stillCurrent: () => boolean): Promise<void> {
  const result = await pollTask(a.taskId, PAGE_POLL);
  if (!stillCurrent()) return;
  await acceptResult(ctx, io, a, result, stillCurrent);
}

const NO_PLAN: ResultSave = { state: 'pending', paths: [], reason: '任务记录未带保存计划' };

/**
 * Shows a finished page's picture and what the result saver made of it: saved, or "未保存" with
 * its reason until a retry writes it. Only a saved page is marked shown, so that a later mount
 * shows a pending one again. Throws the page's failure text.
 */
export async function acceptResult(ctx: SetContext, io: RunIO, a: FollowArgs, result: PollResult, stillCurrent: () => boolean): Promise<void> {
  if (!result.success) throw new Error(result.error || '生成失败');
  const picture = await pictureOf(result);
  if (!stillCurrent()) return;
  const version: TransformVersion = { url: picture.display, originUrl: picture.remote || undefined, createdAt: nowIso(), prompt: a.prompt, metadata: { promptMode: a.promptMode } };
  io.markResumed(a.taskId);
  const show = (save: ResultSave) => {
    const path = save.state === 'saved' ? save.paths[0] : undefined;
    const shown: TransformVersion = path ? { ...version, localPath: path, fileName: lastSegment(path) } : version;
    io.updateSlot(a.positionId, (s) => {
      // The same picture shown before as not saved gives way to its saved version.
      const earlier = s.versions.filter((v) => v !== version && v.url !== version.url);
      const versions = a.append ? [...earlier, shown] : [shown];
      const error = path ? undefined : `未保存：${save.reason || '等待保存'}`;
      return { ...s, versions, currentVersion: versions.length - 1, status: path ? 'success' : 'save_failed', taskId: a.taskId, prompt: a.prompt, error, regenerating: false, tempId: undefined };
    });
    if (path) {
      markShownByPage(a.taskId);
      if (plan) announce(ctx.config, plan.root || (useStore.getState().currentProject?.rootPath ?? ''), plan.set.groupId);
    }
  };
  const plan = findBound(useStore.getState().runningTasks, a.taskId)?.savePlan as SetMemberPlan | undefined;
  const save = plan ? await settledSave(a.taskId) : NO_PLAN;
  show(save);
  // The run does not wait for a retry: the seller may start the next one meanwhile.
  if (save.state !== 'saved' && plan) void savedEventually(a.taskId).then(show);
}

// ---------------------------------------------------------------------------------------
// the run

export interface RunStart {
  groupId: string;
  title: string;
  promptMode: PromptMode;
}

/** Finds lost receipts again through the store's reconciled records; stops after six minutes. */
async function reconcilePages(ctx: SetContext, io: RunIO, pending: Map<string, { tempId: string; label: string }>, promptMode: PromptMode, stillCurrent: () => boolean, followed: Promise<void>[]): Promise<void> {
  const tracker = RUN_TRACKERS[ctx.config.mode];
  const labels = new Map([...pending].map(([positionId, p]) => [positionId, p.label]));
  await watchLostReceipts(
    new Map([...pending].map(([positionId, p]) => [positionId, p.tempId])),
    {
      found: (positionId, task) => {
        tracker.follow(task.id);
        io.updateSlot(positionId, (s) => ({ ...s, status: 'running', taskId: task.id, tempId: undefined }));
        followed.push(
          followPage(ctx, io, { positionId, positionLabel: labels.get(positionId) ?? '', taskId: task.id, prompt: task.prompt, promptMode, append: false }, stillCurrent)
            .catch((e) => {
              if (stillCurrent()) io.updateSlot(positionId, (s) => ({ ...s, status: 'failed', error: failureText(e, '生成失败') }));
            })
            .finally(() => tracker.unfollow(task.id)),
        );
      },
      refused: (positionId, error) => io.updateSlot(positionId, (s) => ({ ...s, status: 'failed', error })),
    },
    stillCurrent,
  );
}

/** Draws the whole set. Throws only the refusals raised before anything is submitted. */
export async function runTransformGeneration(ctx: SetContext, io: RunIO, start: RunStart): Promise<void> {
  const { config } = ctx;
  const tracker = RUN_TRACKERS[config.mode];
  const run = tracker.start();
  const stillCurrent = () => tracker.isCurrent(run);
  const total = ctx.referenceImages.length;
  const target: SaveTarget = { title: start.title, base: manifestBase(ctx, { groupId: start.groupId, title: start.title, createdAt: nowIso(), promptMode: start.promptMode }) };
  const labels = Array.from({ length: total }, (_, i) => pageLabelFor(ctx.analysisJson, i + 1));

  io.replaceSlots(labels.map((label, i) => blankSlot(i + 1, label, 'queued')));
  if (ctx.root) {
    try {
      await replaceSetFile(ctx.root, config.galleryDir, {
        ...target.base,
        groupId: start.groupId,
        images: labels.map((label, i) => ({ positionId: pageKey(i + 1), positionLabel: label, fileName: '', prompt: '', taskId: '', status: 'queued', imageSeq: i + 1, setTitle: start.title })),
      });
      announce(config, ctx.root, start.groupId);
    } catch (e) {
      // The pages are still drawn and saved; the set file lists them once the saver writes them.
      io.notify('error', failureText(e, '写入套图文件失败'));
    }
  }
  io.notify('info', `开始并发提交 ${total} 张详情页`);

  const [products, references] = await Promise.all([prepareAll(ctx.productImages), prepareAll(ctx.referenceImages)]);
  const inputs: PageInputs = { ...ctx, productImages: products, referenceImages: references };
  const submitted = await Promise.all(
    labels.map(async (label, i) => {
      const n = i + 1;
      const plan = planPage(inputs, n);
      try {
        const savePlan = pagePlan(ctx, target, { positionId: pageKey(n), positionLabel: label, prompt: plan.prompt, promptMode: plan.promptMode });
        const { taskId } = await submitTask({
          ...withTaskContext(config, plan.submission, { groupId: start.groupId, setTitle: start.title, positionId: pageKey(n), positionLabel: label, promptMode: plan.promptMode }),
          savePlan,
        });
        return { n, label, plan, taskId, tempId: '', error: '' };
      } catch (e) {
        const tempId = placeholderOf(e);
        return { n, label, plan, taskId: 0 as number | string, tempId: tempId ?? '', error: tempId ? '' : failureText(e, '提交失败') };
      }
    }),
  );
  if (!stillCurrent()) return;
  for (const s of submitted) {
    const key = pageKey(s.n);
    if (s.tempId) io.updateSlot(key, (slot) => ({ ...slot, status: 'unconfirmed', taskId: s.tempId, tempId: s.tempId, prompt: s.plan.prompt }));
    else if (s.error) io.updateSlot(key, (slot) => ({ ...slot, status: 'failed', error: s.error }));
    else {
      tracker.follow(s.taskId);
      io.updateSlot(key, (slot) => ({ ...slot, status: 'running', taskId: s.taskId, prompt: s.plan.prompt }));
    }
  }
  const accepted = submitted.filter((s) => !s.tempId && !s.error);
  io.notify('success', `已提交 ${accepted.length} 张，绘图完成后自动显示`);

  const followed: Promise<void>[] = accepted.map((s) =>
    followPage(ctx, io, { positionId: pageKey(s.n), positionLabel: s.label, taskId: s.taskId, prompt: s.plan.prompt, promptMode: s.plan.promptMode, append: false }, stillCurrent).catch((e) => {
      if (stillCurrent()) io.updateSlot(pageKey(s.n), (slot) => ({ ...slot, status: 'failed', error: failureText(e, '生成失败') }));
    }),
  );
  const lost = submitted.filter((s) => s.tempId);
  if (lost.length > 0) {
    io.notify('warning', `有 ${lost.length} 张的提交回执未收到，正在与后端核对，完成后会自动显示`);
    const pending = new Map(lost.map((s) => [pageKey(s.n), { tempId: s.tempId, label: s.label }]));
    // Followed while looked for: a remount of the page leaves these placeholders to this run.
    for (const s of lost) tracker.follow(s.tempId);
    try {
      await reconcilePages(ctx, io, pending, start.promptMode, stillCurrent, followed);
    } finally {
      for (const s of lost) tracker.unfollow(s.tempId);
    }
  }
  // Reconciled pages were added while the receipts were looked for; all are awaited here.
  await Promise.all(followed);
  for (const s of accepted) tracker.unfollow(s.taskId);
}

// ---------------------------------------------------------------------------------------
// one page again

export interface RegenerateArgs {
  slot: TransformSlot;
  editedPrompt?: string;
  groupId: string;
  title: string;
  createdAt?: string;
}

export async function regeneratePage(ctx: SetContext, io: RunIO, a: RegenerateArgs): Promise<void> {
  const n = pageNumberOf(a.slot.positionId);
  const [products, references] = await Promise.all([prepareAll(ctx.productImages), prepareAll(ctx.referenceImages)]);
  const versionMode = currentVersionOf(a.slot) ? (currentVersionOf(a.slot) as TransformVersion).metadata?.promptMode : undefined;
  const plan = planPage({ ...ctx, productImages: products, referenceImages: references }, n, a.editedPrompt, versionMode);
  // The set file's own header stays; the one of the click serves only when the file is gone.
  const target: SaveTarget = { title: a.title, keepHeader: true, base: manifestBase(ctx, { groupId: a.groupId, title: a.title, createdAt: a.createdAt ?? nowIso(), promptMode: plan.promptMode }) };
  const ref = { positionId: a.slot.positionId, positionLabel: a.slot.positionLabel, prompt: plan.prompt, promptMode: plan.promptMode };
  const { taskId } = await submitTask({
    ...withTaskContext(ctx.config, plan.submission, { groupId: a.groupId, setTitle: a.title, positionId: a.slot.positionId, positionLabel: a.slot.positionLabel, promptMode: plan.promptMode }),
    savePlan: pagePlan(ctx, target, ref),
  });
  io.markResumed(taskId);
  await followPage(ctx, io, { positionId: a.slot.positionId, positionLabel: a.slot.positionLabel, taskId, prompt: plan.prompt, promptMode: plan.promptMode, append: true }, () => true);
}

// ---------------------------------------------------------------------------------------
// save to works

export function versionMode(config: TransformModeConfig, version: TransformVersion | undefined, promptText: string): PromptMode {
  const recorded = version?.metadata?.promptMode;
  if (recorded === 'replica' || recorded === 'analyzed_replace' || recorded === 'fast_replace') return recorded;
  return promptModeFor(config.mode, isFastReplace(config.mode, promptText));
}

export interface SaveAllArgs {
  slots: TransformSlot[];
  groupId: string;
  title: string;
}

/** Writes the set anew with exactly the saved pages; answers how many were saved. */
export async function saveSetToWorks(ctx: SetContext, a: SaveAllArgs): Promise<number> {
  const { config } = ctx;
  const done = a.slots.filter((s) => s.status === 'success');
  const entries: SetSlot[] = [];
  const modes: PromptMode[] = [];
  for (const slot of done) {
    const version = currentVersionOf(slot) as TransformVersion | undefined;
    if (!version) continue;
    const mode = versionMode(config, version, ctx.promptText);
    const n = pageNumberOf(slot.positionId);
    // A page the saver has not written yet has no file to list; its save stays with the saver.
    const fileName = version.fileName || (version.localPath ? lastSegment(version.localPath) : '');
    if (!fileName) continue;
    modes.push(mode);
    entries.push({ positionId: slot.positionId, positionLabel: slot.positionLabel, fileName, prompt: version.prompt ?? slot.prompt ?? '', taskId: String(slot.taskId ?? ''), status: 'success', imageSeq: n, setTitle: a.title, promptMode: mode });
  }
  if (entries.length === 0) throw new Error('保存失败');
  const setMode: PromptMode = config.mode === 'replace' ? (modes.every((m) => m === 'fast_replace') ? 'fast_replace' : 'analyzed_replace') : 'replica';
  const base = manifestBase(ctx, { groupId: a.groupId, title: a.title, createdAt: nowIso(), promptMode: setMode });
  await replaceSetFile(ctx.root, config.galleryDir, { ...base, groupId: a.groupId, images: entries });
  announce(config, ctx.root, a.groupId);
  return entries.length;
}

export function analysisRecordOf(value: unknown): JsonObject | null {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as JsonObject) : null;
}
