// Keyframes: the first frame of every shot's clip, drawn one shot after another so that each can
// lean on the keyframe of the shot before it (same room, same light); the result saver saves each
// as the shot's keyframe member of its video set, with its prompt and model in the PNG text.
import { submitTask } from '../../../services/tasks/submitTask';
import { pollTask } from '../../../services/tasks/pollTask';
import { markShownByPage } from '../../../services/tasks/pageTasks';
import { useStore } from '../../../shell/store';
import { writeVideoFailure } from '../../../services/saving';
import { checkKeyframePrompt, checkPersonaPolicy, splitReferenceImages } from './checks';
import { studioImages } from './analyze';
import { readLocalAsDataUrl, shopContext, shownSetShots } from './studioFiles';
import { firstResult, followSave, shotTaskContext, studioSavePlan, type StudioTaskContext } from './taskResults';
import { asAddress } from './saveMember';
import { buildKeyframePrompt, SCENE_ANCHOR_PARAGRAPH } from './shotPrompts';
import { beginBusy, endBusy, follow, isBusy, unfollow } from './busy';
import type { StudioPort } from './port';
import type { CloneShot, StudioState } from './types';
import { rejectionText } from '../../../services/rejectionText';

export const KEYFRAME_WAIT = { timeoutMs: 1800000, intervalMs: 5000, preferWebSocket: false } as const;
export const KEYFRAME_CAP = 7;
export const PAGE_KEY = 'image-to-video';

const SHORT_SIDE: Record<string, number> = { '480p': 480, '720p': 1024, '1080p': 2048 };

/** The keyframe's pixel size for the page's ratio and resolution. */
export function keyframeSize(ratio: string, resolution: string): { width: number; height: number } {
  const side = SHORT_SIDE[resolution] ?? 1024;
  const m = /^\s*(\d+(?:\.\d+)?)\s*:\s*(\d+(?:\.\d+)?)\s*$/.exec(ratio ?? '');
  const w = m ? Number(m[1]) : NaN;
  const h = m ? Number(m[2]) : NaN;
  if (!(w > 0) || !(h > 0)) return { width: 1280, height: 720 };
  return w >= h ? { width: Math.round((side * w) / h), height: side } : { width: side, height: Math.round((side * h) / w) };
}

export interface ReferenceRole {
  url: string;
  type: 'product' | 'style' | 'keyframe';
  weight: number;
  index?: number;
}

/** Products (weight 1) then styles (0.7), numbered together from 0. */
export function keyframeRoles(products: string[], styles: string[]): ReferenceRole[] {
  if (!products.length) throw new Error('关键帧绘图至少需要一张商品图');
  return [
    ...products.map((url, i) => ({ url, type: 'product' as const, weight: 1, index: i })),
    ...styles.map((url, i) => ({ url, type: 'style' as const, weight: 0.7, index: products.length + i })),
  ];
}

function hasKeyframe(shot: CloneShot | undefined): boolean {
  return !!shot && !!(shot.previewRemoteUrl || shot.previewLocalPath);
}

async function anchorAddress(port: StudioPort, shot: CloneShot): Promise<string> {
  if (shot.previewRemoteUrl) return shot.previewRemoteUrl;
  if (shot.previewLocalPath) return readLocalAsDataUrl(port, shot.previewLocalPath, 'image/png');
  return '';
}

interface DrawPlan {
  prompt: string;
  images: string[];
  roles: ReferenceRole[];
  anchorUrl: string | null;
}

async function planDrawing(port: StudioPort, shot: CloneShot, anchor: CloneShot | null): Promise<DrawPlan> {
  const s = port.get();
  let prompt = buildKeyframePrompt(shot).trim();
  checkKeyframePrompt(prompt, shot.title);
  if (!prompt) throw new Error(`分镜 ${shot.index} 缺少静态提示词`);
  const split = splitReferenceImages(shot.personaPolicy, KEYFRAME_CAP, s.productImages, s.refImages);
  const products = split.productReferences;
  let styles = split.styleReferences;
  let anchorUrl: string | null = null;
  if (anchor) {
    anchorUrl = (await anchorAddress(port, anchor)) || null;
    if (anchorUrl) {
      styles = [...styles.slice(0, Math.max(0, KEYFRAME_CAP - products.length - 1)), anchorUrl];
      prompt = `${prompt}\n\n${SCENE_ANCHOR_PARAGRAPH}`;
    }
  }
  const roles = keyframeRoles(products, styles);
  return { prompt, images: [...products, ...styles], roles, anchorUrl };
}

async function submitKeyframe(port: StudioPort, shot: CloneShot, plan: DrawPlan): Promise<number> {
  const s = port.get();
  const size = keyframeSize(s.ratio, s.resolution);
  const ctx = shotTaskContext('keyframe', shot);
  const { taskId } = await submitTask({
    taskType: 'drawing',
    prompt: plan.prompt,
    model: s.selectedDrawingModel,
    images: plan.images,
    width: size.width,
    height: size.height,
    count: 1,
    page: PAGE_KEY,
    pageContext: { ...ctx },
    savePlan: studioSavePlan(port, ctx, { prompt: plan.prompt, model: s.selectedDrawingModel }),
    extra: {
      mode: 'video_clone_storyboard',
      aspectRatio: s.ratio,
      resolution: '1K',
      reference_images: plan.roles,
      params: {
        phase: 'phase6b_storyboard_keyframe',
        shot_id: shot.id,
        shot_index: shot.index,
        shot_title: shot.title,
        personaPolicy: shot.personaPolicy ?? null,
        scene_anchor_url: plan.anchorUrl,
        imageRoles: plan.roles.map((r) => ({ index: r.index, type: r.type, url: r.url })),
      },
    },
  });
  // A later mount must not start a second waiter on it.
  follow(taskId);
  return taskId;
}

/**
 * Waits for a followed keyframe task and shows on its shot what the saver saved; a picture whose
 * save is pending stays on the shot, and the saver records it in the manifest once written.
 */
async function awaitAndSaveKeyframe(port: StudioPort, ctx: StudioTaskContext, taskId: number | string): Promise<void> {
  try {
    const result = await pollTask(taskId, KEYFRAME_WAIT);
    if (!result.success) throw new Error(result.error || `分镜 ${ctx.shotIndex} 关键帧生成失败`);
    const picture = firstResult(result);
    if (!picture) throw new Error(`分镜 ${ctx.shotIndex} 成功但没有返回图片`);
    const remote = /^https?:/i.test(picture) ? picture : '';
    await followSave(port, taskId, 'image', {
      saved: (m) => ctx.shotId && port.updateShot(ctx.shotId, { previewLocalPath: m.localPath, previewRemoteUrl: remote, status: 'storyboard_done' }),
      pending: (reason) => {
        if (ctx.shotId) port.updateShot(ctx.shotId, { previewLocalPath: '', previewRemoteUrl: remote || asAddress(picture, 'image'), status: 'storyboard_done' });
        port.toast('warning', `分镜 ${ctx.shotIndex}：关键帧未保存（${reason}），将自动重试保存`);
      },
    });
    markShownByPage(taskId);
  } finally {
    unfollow(taskId);
  }
}

async function markKeyframeFailed(port: StudioPort, ctx: StudioTaskContext, error: unknown, taskId?: number | string): Promise<void> {
  const text = rejectionText(error, '关键帧生成失败');
  if (ctx.shotId) port.updateShot(ctx.shotId, { status: 'draft' });
  port.toast('error', `分镜 ${ctx.shotIndex}：${text}`);
  if (taskId !== undefined) markShownByPage(taskId);
  // A drawing that failed at the service is marked by the result saver from its plan.
  const task = taskId === undefined ? undefined : useStore.getState().runningTasks.find((t) => t.id === taskId);
  const markedBySaver = task?.status === 'failed' && task.savePlan?.kind === 'videoMember' && task.savePlan.video.failedEntry;
  if (ctx.groupId && ctx.shotId && !markedBySaver)
    await writeVideoFailure(ctx.groupId, ctx.shotId, 'storyboardImage', text, shopContext(port)).catch((e) => console.warn('[视频] 关键帧失败状态未能写入套装:', e));
}

/** A keyframe task of an earlier page load: waited for and shown as saved, then toasted. */
export async function followKeyframeAfterReload(port: StudioPort, taskId: number | string, ctx: StudioTaskContext): Promise<void> {
  try {
    await awaitAndSaveKeyframe(port, ctx, taskId);
    port.toast('success', `分镜 ${ctx.shotIndex}「${ctx.shotTitle}」关键帧已生成`);
  } catch (e) {
    await markKeyframeFailed(port, ctx, e, taskId);
  }
}

function commonChecks(s: StudioState): void {
  if (!studioImages(s).length) throw new Error('请先上传至少一张商品/参考图');
  if (!s.selectedDrawingModel) throw new Error('请选择绘图模型');
}

/** "绘制选中的关键帧": the selected shots of the shown set, in index order, one after another. */
export async function generateStoryboardImages(port: StudioPort): Promise<void> {
  if (isBusy('generatingStoryboard')) return;
  const shots = shownSetShots(port.get()).filter((x) => x.selected);
  if (!shots.length) {
    port.toast('warning', '请先在当前分镜表中勾选至少一个分镜');
    return;
  }
  const persona = checkPersonaPolicy(shots[0].personaPolicy, shots).map((f) => f.message);
  if (persona.length) port.addWarnings(persona);
  try {
    commonChecks(port.get());
  } catch (e) {
    port.toast('error', rejectionText(e, '关键帧生成失败'));
    return;
  }
  beginBusy(port, 'generatingStoryboard');
  const drawnThisRun = new Set<string>();
  let done = 0;
  try {
    for (let k = 0; k < shots.length; k += 1) {
      const shot = port.get().cloneShots.find((x) => x.id === shots[k].id) ?? shots[k];
      const ctx = shotTaskContext('keyframe', shot);
      port.updateShot(shot.id, { status: 'storyboard_generating' });
      let taskId: number | undefined;
      try {
        const anchor = anchorOf(port, shot, drawnThisRun);
        const plan = await planDrawing(port, shot, anchor);
        port.toast('info', `正在绘制第 ${k + 1}/${shots.length} 镜「${shot.title}」(约 1-3 分钟)...`);
        taskId = await submitKeyframe(port, shot, plan);
        await awaitAndSaveKeyframe(port, ctx, taskId);
        drawnThisRun.add(shot.id);
        done += 1;
        port.toast('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（${k + 1}/${shots.length}）`);
      } catch (e) {
        await markKeyframeFailed(port, ctx, e, taskId);
      }
    }
  } finally {
    endBusy(port, 'generatingStoryboard');
  }
  if (done === 0) port.toast('error', '所有关键帧任务均失败');
  else port.toast('success', `已按顺序完成 ${done}/${shots.length} 个关键帧`);
}

/** The shot just before this one in its storyboard set. */
function previousShotOf(s: StudioState, shot: CloneShot): CloneShot | undefined {
  const set = shotSetOf(shot.id);
  return s.cloneShots
    .filter((x) => shotSetOf(x.id) === set && x.index < shot.index)
    .sort((a, b) => b.index - a.index)[0];
}

/**
 * The scene anchor of a shot: the previous shot of its set when that got a keyframe in this run,
 * or already shows one ("storyboard_done"). Without it the shot is drawn on its own, with a warning.
 */
function anchorOf(port: StudioPort, shot: CloneShot, drawn: Set<string>): CloneShot | null {
  const previous = previousShotOf(port.get(), shot);
  if (!previous) return null;
  if ((drawn.has(previous.id) || previous.status === 'storyboard_done') && hasKeyframe(previous)) return previous;
  port.addWarnings([missingAnchorWarning(shot, previous)]);
  return null;
}

export function missingAnchorWarning(shot: CloneShot, previous: CloneShot): string {
  return `分镜 ${shot.index}「${shot.title}」:上一分镜(${previous.index})关键帧未完成,本镜作为场景首帧独立绘制`;
}

/** "绘制分镜" of one shot: submits, then saves in the background when the picture arrives. */
export async function generateSingleStoryboard(port: StudioPort, shotId: string): Promise<void> {
  const shot = port.get().cloneShots.find((x) => x.id === shotId);
  if (!shot) {
    port.toast('error', '分镜不存在');
    return;
  }
  if (port.get().submittingStoryboard[shotId]) return;
  port.set((s) => ({ submittingStoryboard: { ...s.submittingStoryboard, [shotId]: true } }));
  let taskId: number;
  try {
    commonChecks(port.get());
    const anchor = anchorOf(port, shot, new Set());
    port.updateShot(shot.id, { status: 'storyboard_generating' });
    const plan = await planDrawing(port, shot, anchor);
    taskId = await submitKeyframe(port, shot, plan);
  } catch (e) {
    port.updateShot(shot.id, { status: shot.status === 'storyboard_generating' ? 'draft' : shot.status });
    port.toast('error', rejectionText(e, '分镜关键帧图生成失败'));
    port.set((s) => ({ submittingStoryboard: { ...s.submittingStoryboard, [shotId]: false } }));
    return;
  }
  port.set((s) => ({ submittingStoryboard: { ...s.submittingStoryboard, [shotId]: false } }));
  port.toast('success', `分镜 ${shot.index} 关键帧任务已提交，结果到达后自动保存`);
  const ctx = shotTaskContext('keyframe', shot);
  void awaitAndSaveKeyframe(port, ctx, taskId).then(
    () => port.toast('success', `分镜 ${shot.index}「${shot.title}」关键帧已生成（1/1）`),
    (e) => markKeyframeFailed(port, ctx, e, taskId),
  );
}

function shotSetOf(id: string): string {
  const i = id.lastIndexOf('-');
  return i > 0 ? id.slice(0, i) : id;
}
