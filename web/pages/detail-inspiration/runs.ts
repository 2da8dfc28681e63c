// The inspiration page's runs as the shown page drives them: a run of the ticked screens, the
// regeneration of one screen in place, and each finished task shown in its slot as the result
// saver saved it (while the seller is on another page as well).
import { SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { markShownByPage } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import type { AdvancedOptions } from '../../kits/generation/advancedOptions';
import { isInsufficientPointsMessage } from '../../kits/generation/InsufficientPointsDialog';
import { toast } from '../../kits/generation/toast';
import { drawingImages, editedRegenerationPrompt, recordedRunInputs, failedSlotPatch, failureText, isShownSet, keepFinishedTask, reportRunFailure, resultBlobUrl } from '../../kits/generation/sets';
import { startRegeneration, startSetRun, submitRegeneration, submitSetRun, taskImageBytes, useSetTaskFollow, type SetPage, type TaskShop } from '../../kits/generation/sets';
import { DEFAULT_SAVE_ROOT, announceSetFile, manifestBase, newSetTitle, planRun, saveMetadata, screenCast, screenPromptOf } from './generation';
import { screenSubmission, textFidelity, updateRunSlot } from './generation';
import type { InspirationTaskContext } from './generation';
import type { InspirationBrief } from './analysis/inspirationAnalysis';
import { POLL_PAGE, TASK_TYPE, presetOf, type InspirationParams, type InspirationSession, type InspirationSlot } from './state';

export type InspirationPage = SetPage<InspirationBrief, InspirationParams, InspirationSession, InspirationSlot>;

export interface InspirationRunInputs {
  page: InspirationPage;
  advancedOptions: AdvancedOptions;
}

export function useInspirationRuns({ page, advancedOptions }: InspirationRunInputs) {
  const { rootPath, storeName, state, view } = page;
  const { drawingModel } = page.models;

  const finish = async (task: RunningTask, ctx: InspirationTaskContext, shop: TaskShop) => {
    const root = shop.rootPath || DEFAULT_SAVE_ROOT;
    const base = { groupId: ctx.groupId, taskType: TASK_TYPE, title: ctx.setTitle };
    // A failed task's slot is marked in the set file by the result saver; a result with no picture here.
    const failSlot = async (m: string, mark = true) => {
      if (mark && !ctx.regenerate) await updateRunSlot(root, ctx.groupId, ctx, { status: 'failed', error: m }, base).catch((e: Error) => toast('error', e.message));
      if (isShownSet(state, ctx)) state.patchSlot(ctx.positionId, failedSlotPatch(ctx, m));
      markShownByPage(task.id);
      state.finalizeIfDone();
    };
    if (task.status === 'failed') {
      const m = task.errorMessage || '生成失败';
      if (!ctx.regenerate && isInsufficientPointsMessage(m)) view.setPointsDialog(true);
      if (ctx.regenerate) toast('error', m);
      return failSlot(m, false);
    }
    let bytes: Uint8Array;
    try {
      bytes = await taskImageBytes(task);
    } catch (e) {
      return failSlot(task.resultData?.imageUrls?.length || task.resultUrl ? failureText(e, '生成失败') : ctx.regenerate ? '空结果' : '无结果');
    }
    const originUrl = task.resultData?.imageUrls?.[0] || task.resultUrl || '';
    await keepFinishedTask(state, task, ctx, { url: resultBlobUrl(bytes), originUrl });
  };
  const follow = useSetTaskFollow<InspirationTaskContext>({ pollPage: POLL_PAGE, taskType: 'drawing', finish });

  const generate = async () => {
    page.box.flush();
    const s = state.sessionRef.current;
    const p = page.runParamsNow();
    const ticked = presetOf(p.structurePresetId).items.map((i) => i.key).filter((k) => p.enabledStructures.includes(k));
    if (ticked.length === 0) return page.setLastError('请至少选择一个详情页结构');
    if (s.productImages.length === 0) return page.setLastError('请先上传商品图片');
    if (!s.analysisResult) return page.setLastError('请先执行灵感分析');
    page.setLastError('');
    view.setPreview(null);
    const { groupId, isCurrent } = startSetRun(page, SET_GROUP_PREFIXES.inspiration);
    const root = rootPath || DEFAULT_SAVE_ROOT;
    try {
      const title = await newSetTitle(root, storeName, p, s.structuredData?.productName);
      // Each screen's task records the photos and analysis of the click: an F5 shows the run again with them.
      const inputs = recordedRunInputs(s, rootPath);
      const contexts: InspirationTaskContext[] = planRun(p, s, advancedOptions, groupId).map((d) => ({ groupId, setTitle: title, ...d, inputs }));
      const images = drawingImages(s, p);
      const negative = textFidelity(s, advancedOptions).negative;
      const base = () => manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, selected: ticked, rootPath });
      const submission = (ctx: InspirationTaskContext) => screenSubmission(ctx, p, drawingModel, images, negative);
      const metadata = (ctx: InspirationTaskContext) => saveMetadata({ ctx, params: p, model: drawingModel, styleImageCount: s.styleImages.length });
      const idOf = await submitSetRun(page, { groupId, title, contexts, isCurrent, root, storeName, base, metadata, follow, submission, onManifestWritten: () => announceSetFile(root, groupId) });
      if (idOf.size === 0) state.finalizeIfDone();
    } catch (e) {
      reportRunFailure(e, page, page.setLastError);
    }
  };

  const regenerate = async (slot: InspirationSlot, editedText?: string) => {
    const start = await startRegeneration(page, slot);
    if (!start) return;
    const { session: s, params: p, groupId, layout } = start;
    const { dna, cast } = screenCast(p, s, slot.positionId, groupId);
    const prompt = editedText
      ? editedRegenerationPrompt(editedText, layout, cast, dna, slot.positionId, p.fontStrategy)
      : screenPromptOf({ params: p, session: s, advancedOptions, key: slot.positionId, modelDna: dna, castPlan: cast });
    const negative = textFidelity(s, advancedOptions).negative;
    await submitRegeneration(page, start, {
      slot,
      prompt,
      inputs: recordedRunInputs(s, rootPath),
      root: rootPath || DEFAULT_SAVE_ROOT,
      storeName,
      metadata: (ctx) => saveMetadata({ ctx, params: p, model: drawingModel, styleImageCount: s.styleImages.length }),
      newTitle: () => newSetTitle(rootPath, storeName, p, s.structuredData?.productName),
      submission: (ctx) => screenSubmission(ctx, p, drawingModel, drawingImages(s, p), negative),
      follow,
    });
  };

  return {
    generate: () => page.runs.generate.run(generate),
    regenerate: (slot: InspirationSlot, editedText?: string) => page.runs.regenerate.run(() => regenerate(slot, editedText), slot.positionId),
  };
}
