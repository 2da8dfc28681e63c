// Submitting and following the super detail page's tasks: the analysis, one drawing task per
// ticked screen, regeneration and the per-image video. No React here; the page hands in what to
// show through `SetRunIO`, and the set's files are written by ./setFiles.
import { apiClient, errorDetail } from '../../shell/apiClient';
import { makeSetGroupId, replaceSetManifest, loadSetManifest, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { resolveDrawingSize, toSubmitSize } from '../../services/tasks/drawingSubmit';
import { pollTask, type PollResult } from '../../services/tasks/pollTask';
import { markShownByPage } from '../../services/tasks/pageTasks';
import { prepareImage, submitTask, type TaskSubmission } from '../../services/tasks/submitTask';
import { createSetRunTracker, type SlotVersion } from '../generation/sets';
import { SUPER_ANALYSIS_SYSTEM_PROMPT, buildSuperAnalysisPrompt, screenPrompt, textFidelity, type DetailParams, type ScreenContext } from './prompts';
import {
  imageOf,
  keepResult,
  manifestBase,
  mergeManifestEntry,
  nowIso,
  saveMetadata,
  screenPlace,
  type ScreenPlace,
  type SetRunIO,
} from './setFiles';
import { GALLERY_FOLDER, PAGE_KEY, labelOf } from './state';

export type { ScreenContext } from './prompts';
export type { SetRunIO } from './setFiles';

export const SCREEN_POLL = { timeoutMs: 300000, intervalMs: 2500 } as const;
export const ANALYSIS_POLL = { timeoutMs: 180000, intervalMs: 2500 } as const;

/** Shared by every mount of the page: the newer run voids the older, and followed ids stay with it. */
export const runTracker = createSetRunTracker();

// ---------------------------------------------------------------------------------------
// analysis

export interface AnalysisInput {
  params: DetailParams;
  productImages: string[];
  brandImageUrl: string;
  model: string;
  supplement: string;
}

export function analysisSubmission(a: AnalysisInput): TaskSubmission {
  const brandCount = a.brandImageUrl ? 1 : 0;
  return {
    taskType: 'image_analysis',
    // The page prices the analysis as its own entry; the service bills the same entry.
    billing_task_id: 'detail_page_analyze',
    prompt: buildSuperAnalysisPrompt(a.productImages.length, brandCount, a.params, a.supplement),
    model: a.model || undefined,
    images: [...a.productImages, ...(a.brandImageUrl ? [a.brandImageUrl] : [])],
    extra: { output_language: a.params.language, system_prompt: SUPER_ANALYSIS_SYSTEM_PROMPT },
  };
}

/** The answer text of an analysis task: its text, else the first image address. */
export async function runAnalysis(a: AnalysisInput): Promise<string> {
  const { taskId } = await submitTask(analysisSubmission(a));
  const result = await pollTask(taskId, ANALYSIS_POLL);
  if (!result.success) throw new Error(result.error || 'AI 分析失败');
  const text = result.resultText || result.imageUrls?.[0] || '';
  if (!text.trim()) throw new Error('AI 分析无返回结果');
  return text;
}

// ---------------------------------------------------------------------------------------
// screens

/** One screen's submission; also what the estimate prices. */
export function screenSubmission(ctx: ScreenContext, key: string, prompt: string): TaskSubmission {
  const p = ctx.params;
  const sizeValue = { ratio: p.ratio, resolution: p.resolution };
  const size = toSubmitSize(sizeValue, resolveDrawingSize(p.drawingModel, sizeValue));
  const images = [...ctx.productImages, ...(ctx.brandImageUrl ? [ctx.brandImageUrl] : [])];
  return {
    taskType: 'detail_page_generate',
    prompt,
    model: ctx.drawingModelLocked || !p.drawingModel ? undefined : p.drawingModel,
    images,
    ...(size.width && size.height ? { width: size.width, height: size.height } : {}),
    sizeValue,
    page: PAGE_KEY,
    pageContext: { groupId: ctx.groupId, positionId: key },
    extra: {
      image_url: ctx.productImages[0],
      aspect_ratio: size.aspectRatio ?? p.ratio,
      negative_prompt: textFidelity(ctx).negative,
      position_id: key,
      position_label: labelOf(key),
      group_id: ctx.groupId,
      product_title: p.productTitle,
      resolution: p.resolution,
    },
  };
}

/** Submissions of the ticked screens for the estimate; screens whose prompt is refused are left out. */
export function estimateSubmissions(ctx: ScreenContext): TaskSubmission[] {
  const out: TaskSubmission[] = [];
  for (const key of ctx.params.structure) {
    try {
      out.push(screenSubmission(ctx, key, screenPrompt(ctx, key)));
    } catch {
      out.push(screenSubmission(ctx, key, ''));
    }
  }
  return out;
}

export interface FinishedScreen {
  positionId: string;
  fileName: string;
  prompt: string;
}

// ---------------------------------------------------------------------------------------
// the generation run

export interface RunOutcome {
  submitted: number;
  succeeded: number;
  total: number;
  current: boolean;
  message: string;
}

/**
 * Submits every ticked screen, then waits for all of them. `onSubmitted` fires once the grid
 * holds one slot per ticked screen. Throws the guard's refusal before anything is submitted.
 */
export async function runGeneration(ctx: ScreenContext, io: SetRunIO, onSubmitted: (text: string) => void): Promise<RunOutcome> {
  const keys = ctx.params.structure;
  const run = runTracker.start();
  // Every prompt is checked before the first submission.
  const prompts = keys.map((k) => [k, screenPrompt(ctx, k)] as const);
  const base = manifestBase(ctx.groupId, ctx.params, ctx.productImages, ctx.brandImageUrl);
  const submissions = await Promise.all(
    prompts.map(async ([key, prompt]) => {
      try {
        const { taskId } = await submitTask(screenSubmission(ctx, key, prompt));
        return { key, prompt, taskId, error: '' };
      } catch (e) {
        console.warn(`[handleGenerate] ${key} 提交失败:`, e);
        return { key, prompt, taskId: 0 as number | string, error: '提交失败' };
      }
    }),
  );
  const accepted = submissions.filter((s) => !s.error);
  if (!runTracker.isCurrent(run)) return { submitted: accepted.length, succeeded: 0, total: keys.length, current: false, message: '' };
  io.replaceSlots(
    submissions.map((s) => ({
      positionId: s.key,
      positionLabel: labelOf(s.key),
      taskId: s.taskId,
      status: s.error ? 'failed' : 'queued',
      versions: [],
      currentVersion: 0,
      prompt: s.prompt,
      ...(s.error ? { error: s.error } : {}),
    })),
  );
  for (const s of accepted) runTracker.follow(s.taskId);
  io.persist();
  onSubmitted(`已提交 ${accepted.length} 个位置，结果到达后自动显示`);

  const finished: FinishedScreen[] = [];
  let succeeded = 0;
  await Promise.all(
    accepted.map(async (s) => {
      // Dealt with, shown or dropped: no later mount takes this task up again.
      try {
        let result: PollResult;
        try {
          result = await pollTask(s.taskId, SCREEN_POLL);
        } catch (e) {
          if (runTracker.isCurrent(run)) io.updateSlot(s.key, (slot) => ({ ...slot, status: 'failed', error: e instanceof Error ? e.message : String(e) }));
          return;
        }
        // A newer run has started: this run's late results change nothing.
        if (!runTracker.isCurrent(run)) return;
        try {
          if (!result.success) {
            io.updateSlot(s.key, (slot) => ({ ...slot, status: 'failed', error: result.error || '生成失败' }));
            return;
          }
          const address = imageOf(result);
          if (!address) {
            io.updateSlot(s.key, (slot) => ({ ...slot, status: 'failed', error: '无结果' }));
            return;
          }
          const meta = saveMetadata(ctx.params, ctx.productImages, ctx.brandImageUrl, s.key, s.prompt);
          const { version, fileName } = await keepResult(io, address, meta, screenPlace(ctx.groupId, keys, s.key));
          if (!runTracker.isCurrent(run)) return;
          if (fileName) {
            finished.push({ positionId: s.key, fileName, prompt: s.prompt });
            await mergeManifestEntry(io.root, base, { positionId: s.key, positionLabel: labelOf(s.key), fileName, prompt: s.prompt, updatedAt: nowIso() });
            io.reloadGallery();
          }
          succeeded++;
          io.updateSlot(s.key, (slot) => ({ ...slot, status: 'success', error: undefined, versions: [version], currentVersion: 0 }));
          io.persist();
        } catch (e) {
          io.updateSlot(s.key, (slot) => ({ ...slot, status: 'failed', error: e instanceof Error ? e.message : String(e) }));
        }
      } finally {
        markShownByPage(s.taskId);
      }
    }),
  );

  for (const s of accepted) runTracker.unfollow(s.taskId);
  io.persist();
  window.dispatchEvent(new Event('detail-page-set-finalized'));
  const current = runTracker.isCurrent(run);
  if (current && io.root && finished.length > 0) {
    try {
      // The set file lists the screens in screen order, whatever order they finished in.
      const inOrder = [...finished].sort((a, b) => keys.indexOf(a.positionId) - keys.indexOf(b.positionId));
      const images = inOrder.map((f) => ({ positionId: f.positionId, positionLabel: labelOf(f.positionId), fileName: f.fileName, prompt: f.prompt }));
      await replaceSetManifest(io.root, GALLERY_FOLDER, { ...base, groupId: ctx.groupId, images });
      io.reloadGallery();
    } catch (e) {
      console.warn('[handleGenerate] 本地套图元数据保存失败:', e);
    }
  }
  const message = succeeded === keys.length ? `生成完成！共 ${succeeded} 张` : `部分完成（${succeeded}/${keys.length}），可右键重试失败项`;
  return { submitted: accepted.length, succeeded, total: keys.length, current, message };
}

export function newGroupId(): string {
  return makeSetGroupId(SET_GROUP_PREFIXES.superDetail);
}

// ---------------------------------------------------------------------------------------
// one slot

/** Regenerates one screen; answers the new version. `place` is the screen's place in its set. */
export async function regenerateScreen(
  ctx: ScreenContext,
  io: SetRunIO,
  key: string,
  prompt: string,
  markResumed: (id: number | string) => void,
  place: ScreenPlace,
): Promise<SlotVersion> {
  const { taskId } = await submitTask(screenSubmission(ctx, key, prompt));
  markResumed(taskId);
  const result = await pollTask(taskId, SCREEN_POLL);
  const address = result.success ? imageOf(result) : '';
  if (!address) throw new Error(result.error || '重新生成失败');
  const { version, fileName } = await keepResult(io, address, saveMetadata(ctx.params, ctx.productImages, ctx.brandImageUrl, key, prompt), place);
  if (fileName && ctx.groupId && io.root) {
    const stored = await loadSetManifest(io.root, GALLERY_FOLDER, ctx.groupId);
    if (stored) await mergeManifestEntry(io.root, { ...stored, groupId: ctx.groupId }, { positionId: key, positionLabel: labelOf(key), fileName, prompt, updatedAt: nowIso() });
    else console.warn('[DetailPage] 套图元数据不可读，跳过更新', ctx.groupId);
    io.reloadGallery();
  }
  return version;
}

/** The version's picture as an address the service can read: uploaded through the task road. */
export async function requestVideo(version: SlotVersion, key: string, drawingModel: string): Promise<string> {
  const url = await prepareImage(version.url, drawingModel || 'default');
  try {
    const answer = await apiClient.post<{ success?: boolean; video_url?: string; message?: string }>('/detail-page/generate-video', {
      image_url: url,
      prompt: '',
      position_id: key,
      position_label: labelOf(key),
      model: drawingModel,
    });
    if (answer?.success && answer.video_url) return answer.video_url;
    throw new Error(answer?.message || '视频生成失败');
  } catch (e) {
    if (e instanceof Error && !(e as { response?: unknown }).response) throw e;
    throw new Error(errorDetail(e, '视频生成失败'));
  }
}
