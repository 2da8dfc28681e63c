// The poster page's runs as the shown page drives them: a run of the selected directions, the
// regeneration of one direction in place, and each finished task shown in its slot as the
// result saver saved it.
import { SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { writeSetEntry } from '../../services/saving';
import { markShownByPage } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { getStructurePreset } from '../../presets/poster';
import { isInsufficientPointsMessage } from '../../kits/generation/InsufficientPointsDialog';
import { toast } from '../../kits/generation/toast';
import { drawingImages, editedRegenerationPrompt, failedSlotPatch, isShownSet, keepFinishedTask, recordedRunInputs, reportRunFailure } from '../../kits/generation/sets';
import { resultBlobUrl, startRegeneration, startSetRun } from '../../kits/generation/sets';
import { submitRegeneration, submitSetRun, useSetTaskFollow, type SetPage, type TaskShop } from '../../kits/generation/sets';
import { manifestBase, newSetTitle, planRun, posterCast, posterPromptOf, posterSubmission, resultBytes, resultImageOf } from './generation';
import { posterMetadata, type PosterTaskContext } from './generation';
import { GALLERY_DIR, POLL_PAGE, TASK_TYPE, type PosterParams, type PosterSession, type PosterSlot } from './state';
import type { DirectionBrief } from '../../services/analysis/structuredAnalysis';

export type PosterPage = SetPage<DirectionBrief, PosterParams, PosterSession, PosterSlot>;

export function usePosterRuns(page: PosterPage) {
  const { rootPath, storeName, state, view } = page;
  const { drawingModel } = page.models;

  const finish = async (task: RunningTask, ctx: PosterTaskContext, shop: TaskShop) => {
    const root = shop.rootPath;
    // A later member: the set file keeps its header.
    const fail = (error: string) =>
      writeSetEntry({ root, folder: GALLERY_DIR, groupId: ctx.groupId, entry: { positionId: ctx.positionId, status: 'failed', error }, header: { taskType: TASK_TYPE }, keepHeader: true }).catch((e: Error) =>
        toast('error', e.message),
      );
    // A failed task's slot is marked in the set file by the result saver, whether or not the page is open.
    if (task.status === 'failed') {
      const m = task.errorMessage || '生成失败';
      if (!ctx.regenerate && isInsufficientPointsMessage(m)) view.setPointsDialog(true);
      if (isShownSet(state, ctx)) state.patchSlot(ctx.positionId, failedSlotPatch(ctx, m));
      if (ctx.regenerate) toast('error', m);
      markShownByPage(task.id);
      return state.finalizeIfDone();
    }
    const image = resultImageOf(task);
    if (!image) {
      if (root) await fail('无结果');
      if (isShownSet(state, ctx)) state.patchSlot(ctx.positionId, { status: 'failed', error: ctx.regenerate ? '空结果' : '无结果', regenerating: false });
      return state.finalizeIfDone();
    }
    const bytes = await resultBytes(image);
    await keepFinishedTask(state, task, ctx, { url: bytes ? resultBlobUrl(bytes) : image });
  };
  const follow = useSetTaskFollow<PosterTaskContext>({ pollPage: POLL_PAGE, taskType: TASK_TYPE, finish });

  const generate = async () => {
    const s = state.sessionRef.current;
    const p = page.runParamsNow();
    const preset = getStructurePreset(p.structurePresetId);
    const selected = preset.items.map((i) => i.key).filter((k) => p.enabledStructures.includes(k));
    if (selected.length === 0) return toast('error', '请至少选择一个生成方向');
    if (s.productImages.length === 0) return toast('error', '请先上传商品图片');
    if (!s.analysisResult && !s.structuredData) return toast('error', '请先执行灵感分析');
    if (!rootPath) return toast('error', '请先选择项目目录');
    const { groupId, isCurrent } = startSetRun(page, SET_GROUP_PREFIXES.poster);
    try {
      const title = await newSetTitle(rootPath, storeName, p, s.structuredData?.productName);
      // Each direction's task records the photos and analysis of the click: an F5 shows the run again with them.
      const inputs = recordedRunInputs(s, rootPath);
      const contexts: PosterTaskContext[] = planRun({ params: p, session: s, groupId, selected }).map((d) => ({ groupId, setTitle: title, ...d, inputs }));
      const images = drawingImages(s, p);
      const base = () => manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, preset, selected, rootPath });
      const metadata = (ctx: PosterTaskContext) => posterMetadata({ ctx, params: p, model: drawingModel, styleImageCount: s.styleImages.length });
      await submitSetRun(page, { groupId, title, contexts, isCurrent, root: rootPath, storeName, base, metadata, follow, submission: (ctx) => posterSubmission(ctx, p, drawingModel, images) });
      // submitting is over: the run ends and a new one may start while these results arrive
    } catch (e) {
      reportRunFailure(e, page, (m) => toast('error', m));
    }
  };

  const regenerate = async (slot: PosterSlot, editedText?: string) => {
    const start = await startRegeneration(page, slot);
    if (!start) return;
    const { session: s, params: p, groupId, layout } = start;
    const people = posterCast(p, s, slot.positionId, groupId);
    const prompt = editedText ? editedRegenerationPrompt(editedText, layout, people.cast, people.dna, slot.positionId, p.fontStrategy) : posterPromptOf(p, s, slot.positionId, people);
    await submitRegeneration(page, start, {
      slot,
      prompt,
      inputs: recordedRunInputs(s, rootPath),
      root: rootPath,
      storeName,
      metadata: (ctx) => posterMetadata({ ctx, params: p, model: drawingModel, styleImageCount: s.styleImages.length }),
      newTitle: () => newSetTitle(rootPath, storeName, p, s.structuredData?.productName),
      submission: (ctx) => posterSubmission(ctx, p, drawingModel, drawingImages(s, p)),
      follow,
    });
  };

  return {
    generate: () => page.runs.generate.run(generate),
    regenerate: (slot: PosterSlot, editedText?: string) => page.runs.regenerate.run(() => regenerate(slot, editedText), slot.positionId),
  };
}
