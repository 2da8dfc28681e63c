// Submitting the super detail page's tasks: the analysis, one drawing task per ticked screen (each
// with the plan its file and set entry are saved by), regeneration and the per-image video. No
// React here; the page hands in what to show through `SetRunIO`, and each screen's task is
// followed to its end by ./screenTasks.
import { apiClient, errorDetail } from '../../shell/apiClient';
import { makeSetGroupId, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { resolveDrawingSize, toSubmitSize } from '../../services/tasks/drawingSubmit';
import { pollTask } from '../../services/tasks/pollTask';
import { prepareImage, submitTask, type TaskSubmission } from '../../services/tasks/submitTask';
import { createSetRunTracker, type SlotVersion } from '../../kits/generation/sets';
import { SUPER_ANALYSIS_SYSTEM_PROMPT, buildSuperAnalysisPrompt, screenPrompt, textFidelity, type DetailParams, type ScreenContext } from './prompts';
import { endScreenTask, runSetHeader, screenSavePlan, voidScreenTasks, type ScreenEnd, type ScreenTaskContext } from './screenTasks';
import type { SetMemberPlan } from '../../services/saving';
import type { SetRunIO } from './setFiles';
import { PAGE_KEY, labelOf } from './state';

/** The window event sent when a set run of this page ends. */
export const SET_FINALIZED_EVENT = 'detail-page-set-finalized';

export type { ScreenContext } from './prompts';
export type { SetRunIO } from './setFiles';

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

/** One screen's submission; also what the estimate prices (without a save plan). */
export function screenSubmission(ctx: ScreenContext, key: string, prompt: string, task: Partial<ScreenTaskContext> = {}, savePlan?: SetMemberPlan): TaskSubmission {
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
    // The slot the task belongs to: a mount after a reload takes the task back by it.
    pageContext: { groupId: ctx.groupId, positionId: key, ...task },
    ...(savePlan ? { savePlan } : {}),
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

// ---------------------------------------------------------------------------------------
// the generation run

export interface RunOutcome {
  submitted: number;
  succeeded: number;
  /** Screens drawn whose files the saver has not written yet. */
  unsaved: number;
  total: number;
  current: boolean;
  message: string;
}

/**
 * Submits every ticked screen, then waits for all of them. `onSubmitted` fires once the grid
 * holds one slot per ticked screen. Throws the guard's refusal before anything is submitted.
 * Starting a run voids the runs still going: their late results change nothing, now or after a reload.
 */
export async function runGeneration(ctx: ScreenContext, io: SetRunIO, onSubmitted: (text: string) => void): Promise<RunOutcome> {
  const keys = ctx.params.structure;
  // Every prompt is checked before the first submission.
  const prompts = keys.map((k) => [k, screenPrompt(ctx, k)] as const);
  voidScreenTasks(runTracker.followedIds());
  const run = runTracker.start();
  const wanted = () => runTracker.isCurrent(run);
  // One set header for the run, as at the click: every screen's entry is written with it.
  const header = runSetHeader(ctx);
  const submissions = await Promise.all(
    prompts.map(async ([key, prompt], i) => {
      try {
        const place = { index: i + 1 };
        const { taskId } = await submitTask(screenSubmission(ctx, key, prompt, place, screenSavePlan(ctx, key, prompt, place, header)));
        runTracker.follow(taskId);
        return { key, prompt, taskId, error: '' };
      } catch (e) {
        console.warn(`[handleGenerate] ${key} 提交失败:`, e);
        return { key, prompt, taskId: 0 as number | string, error: '提交失败' };
      }
    }),
  );
  const accepted = submissions.filter((s) => !s.error);
  // A newer run started while this one was submitting.
  if (!wanted()) voidScreenTasks(accepted.map((s) => String(s.taskId)));
  else {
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
    io.persist();
    onSubmitted(`已提交 ${accepted.length} 个位置，结果到达后自动显示`);
  }

  const ends = await Promise.all(
    accepted.map((s) => endScreenTask(io, s.taskId, { groupId: ctx.groupId, positionId: s.key, index: keys.indexOf(s.key) + 1 }, s.prompt, wanted)),
  );
  for (const s of accepted) runTracker.unfollow(s.taskId);
  const succeeded = ends.filter((e) => e.status === 'success' || e.status === 'save_failed').length;
  const current = wanted();
  if (!current) return { submitted: accepted.length, succeeded, unsaved: 0, total: keys.length, current, message: '' };
  io.persist();
  // Other listeners of the window learn that the set run ended (the page itself keeps its state beside it).
  window.dispatchEvent(new Event(SET_FINALIZED_EVENT));
  if (ends.some((e) => e.fileName)) io.reloadGallery();
  // Drawn and paid for but not written yet: the run is no success until the saver has written them.
  const unsaved = ends.filter((e) => e.status === 'save_failed').length;
  const done = succeeded === keys.length ? `生成完成！共 ${succeeded} 张` : `部分完成（${succeeded}/${keys.length}），可右键重试失败项`;
  const message = unsaved ? `${done}；其中 ${unsaved} 张待保存：${ends.find((e) => e.status === 'save_failed')?.error?.replace(/^未保存：/, '') || '等待保存'}` : done;
  return { submitted: accepted.length, succeeded, unsaved, total: keys.length, current, message };
}

export function newGroupId(): string {
  return makeSetGroupId(SET_GROUP_PREFIXES.superDetail);
}

// ---------------------------------------------------------------------------------------
// one slot

/** Regenerates one screen at its place `index` in the set; the new version is shown in its slot. */
export async function regenerateScreen(ctx: ScreenContext, io: SetRunIO, key: string, prompt: string, index: number): Promise<ScreenEnd> {
  const task = { groupId: ctx.groupId, positionId: key, index, regenerate: true };
  const { taskId } = await submitTask(screenSubmission(ctx, key, prompt, task, screenSavePlan(ctx, key, prompt, task)));
  return endScreenTask(io, taskId, task, prompt, () => true);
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
