// Clips: every selected shot of the shown set becomes an image_to_video task starting on its
// keyframe. Shots are submitted one after another and then waited for in parallel; the result
// saver saves each clip as the shot's clip member, also when the page was reloaded while it ran.
import { post, submitTask } from '../../../services/tasks/submitTask';
import { blobToDataUrl } from '../../../services/tasks/referenceImage';
import { checkDirectionContract, checkFrameContracts, checkPersonaPolicy, interleaveReferences } from './checks';
import { enabledDirectionsOf, studioImages } from './analyze';
import { directionToVirtualShot, getCapForModel } from './vocabulary';
import { readLocalAsDataUrl, shownSetShots } from './studioFiles';
import { directionTaskContext, shotTaskContext, studioContextOf, studioSavePlan, type StudioTaskContext } from './taskResults';
import { addRows, followResultRow, putRow, type ResultWaiter } from './workRows';
import { buildFinalShotMotionPrompt } from './shotPrompts';
import { keyframeSize, PAGE_KEY, type ReferenceRole } from './keyframes';
import { beginSubmitting, endSubmitting, follow } from './busy';
import { parsePositiveSeconds } from './timeRanges';
import type { StudioPort } from './port';
import type { CloneShot, Direction, WorkRow } from './types';
import { rejectionText } from '../../../services/rejectionText';

export const CLIP_WAIT = { timeoutMs: 1800000, intervalMs: 5000, preferWebSocket: false } as const;
export const CLIP_SUBMITTED = '已提交，等待 RunningHub 生成';
const RESUMABLE = ['已提交', '下载并保存', '生成中'];

/** The supported length nearest to the request (a tie goes to the longer); the request without any. */
export function snapDuration(requested: number, supported: readonly string[]): number {
  const values = supported.map(Number).filter((n) => Number.isFinite(n) && n > 0);
  if (!values.length) return requested;
  let best = values[0];
  for (const v of values) {
    const d = Math.abs(v - requested);
    const bd = Math.abs(best - requested);
    if (d < bd || (d === bd && v > best)) best = v;
  }
  return best;
}

/** The model a shot's clip runs on and the length it is submitted with. */
export function clipPlan(shot: Pick<CloneShot, 'modelHint' | 'duration'>, pageModel: string): { model: string; duration: number; requested: number } {
  const model = shot.modelHint || pageModel;
  const cap = getCapForModel(model || pageModel);
  const requested = parsePositiveSeconds(shot.duration, 0) || 1;
  return { model, duration: snapDuration(requested, cap.durations), requested };
}

export function durationChangeWarning(items: Array<{ shot: CloneShot; from: number; to: number }>): string {
  return (
    '部分模型不支持原分镜时长，已按最接近的支持时长继续提交：' +
    items.map((i) => `${i.shot.index}. ${i.shot.title}：${i.from}s→${i.to}s`).join('；')
  );
}

/** A shot with its length, timeline duration and end set to the submitted seconds. */
export function withSubmittedLength(shot: CloneShot, seconds: number): CloneShot {
  return { ...shot, duration: String(seconds), timeline: { ...shot.timeline, duration: String(seconds), end: `${seconds}s` } };
}

async function uploadKeyframe(url: string): Promise<string> {
  try {
    const res = await fetch(url);
    if (!res.ok) throw new Error('HTTP ' + res.status);
    const dataUrl = await blobToDataUrl(await res.blob());
    try {
      const answer = await post<{ url?: string; data?: { url?: string } }>('/materials/upload-base64', { data_url: dataUrl });
      const uploaded = answer?.url || answer?.data?.url;
      if (uploaded) return uploaded;
      console.warn('[ImageToVideo] 分镜图 COS 上传失败，回退 data URL:', answer);
    } catch (e) {
      console.warn('[ImageToVideo] 分镜图 COS 上传失败，回退 data URL:', e);
    }
    return dataUrl;
  } catch (e) {
    console.warn('[ImageToVideo] 分镜图 COS 上传请求失败，将尝试本地关键帧:', e);
    return '';
  }
}

/** The keyframe the clip starts on: the remote one re-uploaded, else the saved file. */
async function keyframeAddress(port: StudioPort, shot: CloneShot): Promise<{ url: string; source: string }> {
  if (shot.previewRemoteUrl) {
    const url = await uploadKeyframe(shot.previewRemoteUrl);
    if (url) return { url, source: 'previewRemoteUrl' };
  }
  if (shot.previewLocalPath) {
    const url = await readLocalAsDataUrl(port, shot.previewLocalPath, 'image/png');
    if (url) return { url, source: 'previewLocalPath' };
  }
  throw new Error(`分镜 ${shot.index}「${shot.title}」关键帧首图校验失败`);
}

function clipReferences(keyframe: string, chosen: Array<{ url: string; type: 'product' | 'style' }>): ReferenceRole[] {
  const products = chosen.filter((c) => c.type === 'product');
  const styles = chosen.filter((c) => c.type === 'style');
  return [
    { url: keyframe, type: 'keyframe', weight: 1 },
    ...products.map((c, i) => ({ url: c.url, type: 'product' as const, weight: 1, index: i })),
    ...styles.map((c, i) => ({ url: c.url, type: 'style' as const, weight: 0.7, index: products.length + i })),
  ];
}

interface Submitted {
  shot: CloneShot;
  taskId: number;
}

async function submitShotClip(port: StudioPort, shot: CloneShot, seconds: number, model: string, groupId: string, count: number): Promise<number> {
  const s = port.get();
  const cap = getCapForModel(model);
  const keyframe = await keyframeAddress(port, shot);
  const chosen = interleaveReferences(Math.max(0, cap.maxImages - 1), s.productImages, s.refImages);
  const refs = clipReferences(keyframe.url, chosen);
  const sized = withSubmittedLength(shot, seconds);
  const roles = ['keyframe', ...chosen.filter((c) => c.type === 'product').map(() => 'product_reference'), ...chosen.filter((c) => c.type === 'style').map(() => 'style_reference')];
  const size = keyframeSize(s.ratio, s.resolution);
  const ctx = shotTaskContext('clip', shot);
  const { taskId } = await submitTask({
    taskType: 'image_to_video',
    prompt: buildFinalShotMotionPrompt(sized),
    model,
    images: [keyframe.url, ...chosen.map((c) => c.url)],
    width: size.width,
    height: size.height,
    page: PAGE_KEY,
    pageContext: { ...ctx },
    savePlan: studioSavePlan(port, ctx),
    extra: {
      mode: 'video_clone',
      direction_id: shot.id,
      direction_label: shot.title,
      duration: seconds,
      aspectRatio: s.ratio,
      resolution: s.resolution,
      group_id: groupId,
      shot_id: shot.id,
      shot_index: shot.index,
      shot_count: count,
      reference_images: refs,
      params: {
        shotType: shot.shotType,
        timelineRoles: shot.timelineRoles,
        personaPolicy: shot.personaPolicy ?? null,
        staticPrompt: shot.staticPrompt,
        motionPrompt: shot.motionPrompt,
        ttsText: shot.ttsText,
        backgroundAudio: shot.backgroundAudio,
        audioStrategy: shot.audioStrategy ?? '',
        globalAudioMaster: shot.globalAudioMaster,
        rhythmStrategy: shot.rhythmStrategy ?? '',
        cameraStrategy: shot.cameraStrategy ?? '',
        timelineStrategy: shot.timelineStrategy ?? '',
        timelineTransition: shot.timeline?.transition ?? '',
        directorModes: shot.directorModes,
        proofStrategy: shot.proofStrategy ?? null,
        frameContract: shot.frameContract ?? null,
        effectiveDuration: seconds,
        previewFrameDescription: shot.previewFrameDescription,
        keyframeImageIndex: 0,
        referenceImageCount: chosen.length,
        imageRoles: roles,
        keyframeSource: keyframe.source,
        phase: 'phase6a_storyboard_ready_for_video_shot',
      },
    },
  });
  follow(taskId);
  return taskId;
}

function clipRow(taskId: number | string, label: string, target: { shotId?: string; directionId?: string }): WorkRow {
  return { id: `clip-${taskId}`, label, status: CLIP_SUBMITTED, outputKind: 'internal', taskId, role: 'clip', ...target };
}

/** What a clip row's result belongs to: recorded on its task, else read off its shot now. */
function clipContext(port: StudioPort, row: WorkRow): StudioTaskContext {
  const recorded = row.taskId !== undefined ? studioContextOf(row.taskId) : undefined;
  if (recorded?.role === 'clip') return recorded;
  const shot = row.shotId ? port.get().cloneShots.find((x) => x.id === row.shotId) : undefined;
  return shot ? shotTaskContext('clip', shot) : { role: 'clip', label: row.label, ...(row.directionId ? { directionId: row.directionId } : {}) };
}

const CLIP_WAITER: ResultWaiter = {
  wait: CLIP_WAIT,
  kind: 'video',
  failed: '生成失败',
  noResult: '任务成功但没有返回视频 URL',
  saving: '下载并保存到本地图库...',
  pollError: '轮询异常',
  // The keyframe stays: the shot can be submitted again from it.
  onFailure: (port, ctx) => {
    if (ctx.shotId) port.updateShot(ctx.shotId, { status: 'storyboard_done' });
  },
  async record(port, ctx, saved, url, taskId) {
    if (!ctx.shotId) return; // a direction-level clip is only a file of the set folder
    port.updateShot(ctx.shotId, {
      videoTaskId: typeof taskId === 'number' ? taskId : Number(taskId),
      videoLocalPath: saved.localPath,
      videoPreviewUrl: saved.displayUrl,
      videoRemoteUrl: /^https?:/i.test(url) ? url : '',
      previewMode: 'video',
      status: 'video_done',
    });
  },
};

/** The clip waiter of a followed row: waits, then shows the clip the saver saved on its shot. */
export function followClip(port: StudioPort, row: WorkRow): Promise<void> {
  return followResultRow(port, row, clipContext(port, row), CLIP_WAITER);
}

/**
 * Starts the waiter of every clip row that is still running and not followed yet. Such a row
 * came back from page memory after a reload: its clip may have been written before the reload.
 */
export function resumeClipRows(port: StudioPort): void {
  for (const row of port.get().tasks) {
    if (row.role !== 'clip' || row.taskId === undefined) continue;
    if (!RESUMABLE.some((w) => row.status.includes(w))) continue;
    if (follow(row.taskId)) void followClip(port, row);
  }
}

/** A clip task of an earlier page load: its row comes back and its waiter starts. */
export function followClipAfterReload(port: StudioPort, taskId: number | string, ctx: StudioTaskContext): void {
  const row = clipRow(taskId, ctx.label, ctx.shotId ? { shotId: ctx.shotId } : { directionId: ctx.directionId });
  putRow(port, row);
  void followClip(port, row);
}

/** "生成视频" / "生成选中视频": clips of one shot, or of the selected shots of the shown set. */
export async function submitClips(port: StudioPort, shotId?: string): Promise<void> {
  const s = port.get();
  if (!studioImages(s).length) {
    port.toast('error', '请先上传至少一张商品/参考图');
    return;
  }
  if (!shotId && s.cloneShots.length === 0) {
    await submitDirectionClips(port);
    return;
  }
  const shots = shotId ? s.cloneShots.filter((x) => x.id === shotId) : shownSetShots(s).filter((x) => x.selected);
  if (!shots.length) {
    port.toast('warning', shotId ? '分镜不存在' : '请先在当前分镜表中勾选至少一个分镜');
    return;
  }
  const key = shotId ?? '__batch__';
  if (s.submitting[key]) return;

  const direction = s.directions.find((d) => d.id === s.activeDirectionId);
  const warnings: string[] = [];
  if (direction) warnings.push(...checkDirectionContract(direction, shots, 'submit').map((w) => w.message));
  warnings.push(...checkPersonaPolicy(shots[0].personaPolicy, shots).map((f) => f.message));
  const frame = checkFrameContracts(shots).map((f) => f.message);
  warnings.push(...frame);
  if (frame.length) port.toast('warning', `分镜存在 ${frame.length} 项提示，仍继续提交：${frame.join('；')}`);

  const plans = shots.map((shot) => ({ shot, ...clipPlan(shot, s.selectedVideoModel) }));
  const changed = plans.filter((p) => p.duration !== p.requested).map((p) => ({ shot: p.shot, from: p.requested, to: p.duration }));
  if (changed.length) warnings.push(durationChangeWarning(changed));
  if (warnings.length) port.addWarnings(warnings);

  const groupId = `vclone-${Date.now()}`;
  const submitted: Submitted[] = [];
  beginSubmitting(port, [key]);
  let failure: unknown = null;
  try {
    for (const p of plans) {
      const taskId = await submitShotClip(port, p.shot, p.duration, p.model, groupId, plans.length);
      port.updateShot(p.shot.id, { videoTaskId: taskId, status: 'video_generating' });
      submitted.push({ shot: p.shot, taskId });
    }
  } catch (e) {
    failure = e;
  } finally {
    endSubmitting(port, [key]);
  }
  // Shots already submitted are paid for: they get their rows and waiters whatever came after.
  const rows = submitted.map((x) => clipRow(x.taskId, `${x.shot.index}. ${x.shot.title}`, { shotId: x.shot.id }));
  addRows(port, rows);
  for (const row of rows) void followClip(port, row);
  if (failure) {
    const done = new Set(submitted.map((x) => x.shot.id));
    for (const p of plans) if (!done.has(p.shot.id)) port.updateShot(p.shot.id, { status: 'draft' });
    port.toast('error', rejectionText(failure, '提交失败'));
    return;
  }
  port.toast('success', '视频生成任务已进入全局任务中心');
}

/** Without a storyboard: one clip per enabled direction, straight from its brief. */
async function submitDirectionClips(port: StudioPort, directions?: Direction[]): Promise<void> {
  const s = port.get();
  const list = directions ?? enabledDirectionsOf(s);
  if (!list.length) {
    port.toast('warning', '请至少选择一个视频方向');
    return;
  }
  const cap = getCapForModel(s.selectedVideoModel);
  const seconds = snapDuration(parsePositiveSeconds(s.duration, 10), cap.durations);
  const images = studioImages(s).slice(0, cap.maxImages);
  beginSubmitting(port, ['__batch__']);
  try {
    for (const d of list) {
      const shot = directionToVirtualShot(d, seconds, s.selectedVideoModel);
      const warnings = checkDirectionContract(d, [shot], 'submit').map((w) => w.message);
      if (warnings.length) port.addWarnings(warnings);
      const ctx = directionTaskContext(d);
      const { taskId } = await submitTask({
        taskType: 'image_to_video',
        prompt: buildFinalShotMotionPrompt(shot),
        model: s.selectedVideoModel,
        images,
        page: PAGE_KEY,
        pageContext: { ...ctx },
        savePlan: studioSavePlan(port, ctx),
        extra: {
          mode: s.mode,
          direction_id: d.id,
          direction_label: d.label,
          duration: seconds,
          aspectRatio: s.ratio,
          resolution: s.resolution,
          params: {
            modelStrategy: cap.strategy,
            imagePolicy: cap.imagePolicy,
            shotType: shot.shotType,
            staticPrompt: shot.staticPrompt,
            motionPrompt: shot.motionPrompt,
            ttsText: shot.ttsText,
            backgroundAudio: shot.backgroundAudio,
            globalAudioMaster: shot.globalAudioMaster,
            phase: 'phase2_runninghub_dispatch',
            directionLevelQuickGenerate: true,
          },
        },
      });
      follow(taskId);
      const row = clipRow(taskId, d.label, { directionId: d.id });
      addRows(port, [row]);
      void followClip(port, row);
    }
    port.toast('success', '视频生成任务已进入全局任务中心');
  } catch (e) {
    port.toast('error', rejectionText(e, '提交失败'));
  } finally {
    endSubmitting(port, ['__batch__']);
  }
}
