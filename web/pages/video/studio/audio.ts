// Narration and background music of the active direction (and, per shot, narration): submitted
// as speech tasks, waited for, and saved by the result saver as the set's members that the film
// mixes. Each task carries the plan with the set and member name it is saved under, so a result
// that arrives after a reload is still saved once into its set.
import { submitTask } from '../../../services/tasks/submitTask';
import { readVideoSetManifest } from '../../../services/gallery/videoSetManifest';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { shopContext, shownSetShots } from './studioFiles';
import { parsePositiveSeconds } from './timeRanges';
import { PAGE_KEY } from './keyframes';
import { beginBusy, endBusy, follow, isBusy } from './busy';
import { directionTaskContext, shotTaskContext, studioSavePlan, type StudioTaskContext } from './taskResults';
import { addRows, followResultRow, putRow, type ResultWaiter } from './workRows';
import type { StudioPort } from './port';
import type { CloneShot, Direction, StudioState, WorkRow } from './types';
import { rejectionText } from '../../../services/rejectionText';

export const AUDIO_WAIT = { timeoutMs: 600000, intervalMs: 3000, preferWebSocket: false } as const;

export function activeDirection(port: StudioPort): Direction | undefined {
  const s = port.get();
  return s.directions.find((d) => d.id === s.activeDirectionId);
}

export function patchDirection(port: StudioPort, id: string, patch: Partial<Direction>): void {
  port.set((s) => ({ directions: s.directions.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
}

/** The video set of a direction: that of its first storyboard shot that has one. */
function directionSetShot(port: StudioPort, directionId: string): CloneShot | undefined {
  return port
    .get()
    .cloneShots.filter((x) => x.id.split('-')[0] === directionId && x.videoSetGroupId)
    .sort((a, b) => a.index - b.index)[0];
}

/** The set a direction's narration or music belongs to, and the member name it is saved under. */
async function directionSet(
  port: StudioPort,
  directionId: string,
  key: 'globalAudioFileName' | 'globalMusicFileName',
): Promise<{ groupId?: string; memberName?: string }> {
  const groupId = directionSetShot(port, directionId)?.videoSetGroupId;
  if (!groupId) return {};
  const manifest = await readVideoSetManifest(groupId, shopContext(port));
  const name = manifest?.audio?.[key];
  return typeof name === 'string' && name ? { groupId, memberName: name } : { groupId };
}

// ---------------------------------------------------------------------------
// Rows and waiters
// ---------------------------------------------------------------------------

export type AudioRole = 'narration' | 'music';

const remoteOf = (url: string) => (/^https?:/i.test(url) ? url : '');

const NARRATION_WAITER: ResultWaiter = {
  wait: AUDIO_WAIT,
  kind: 'audio',
  failed: 'TTS生成失败',
  noResult: 'TTS任务成功但没有返回音频 URL',
  saving: '下载并保存口播音频...',
  pollError: 'TTS轮询异常',
  async record(port, ctx, saved, url) {
    if (ctx.shotId) port.updateShot(ctx.shotId, { audioRemoteUrl: remoteOf(url), audioLocalPath: saved.localPath, audioUrl: saved.displayUrl });
    else if (ctx.directionId) patchDirection(port, ctx.directionId, { audioRemoteUrl: remoteOf(url), audioLocalPath: saved.localPath, globalAudioUrl: saved.displayUrl });
  },
};

const MUSIC_WAITER: ResultWaiter = {
  wait: AUDIO_WAIT,
  kind: 'audio',
  failed: '音乐生成失败',
  noResult: '音乐任务成功但没有返回音频 URL',
  saving: '下载并保存音乐...',
  pollError: '音乐轮询异常',
  async record(port, ctx, saved, url) {
    if (ctx.directionId) patchDirection(port, ctx.directionId, { musicRemoteUrl: remoteOf(url), musicLocalPath: saved.localPath, globalMusicUrl: saved.displayUrl });
  },
};

const AUDIO_ROWS: Record<AudioRole, { id: string; prefix: string; waiter: ResultWaiter }> = {
  narration: { id: 'tts', prefix: '口播｜', waiter: NARRATION_WAITER },
  music: { id: 'bgm', prefix: 'BGM｜', waiter: MUSIC_WAITER },
};

const audioRole = (ctx: StudioTaskContext): AudioRole => (ctx.role === 'music' ? 'music' : 'narration');

function submittedStatus(ctx: StudioTaskContext): string {
  if (ctx.role !== 'music') return 'TTS已提交，等待音频生成';
  return ctx.musicMode === 'lyrics' ? '歌词模式已提交，等待 Suno 生成' : '音乐已提交，等待 Suno 生成';
}

function audioRow(taskId: number | string, ctx: StudioTaskContext): WorkRow {
  const r = AUDIO_ROWS[audioRole(ctx)];
  return {
    id: `${r.id}-${taskId}`,
    label: r.prefix + ctx.label,
    status: submittedStatus(ctx),
    outputKind: 'internal',
    taskId,
    role: audioRole(ctx),
    ...(ctx.shotId ? { shotId: ctx.shotId } : ctx.directionId ? { directionId: ctx.directionId } : {}),
  };
}

/** Adds the row of a submitted narration or music task and starts its waiter. */
function followNewAudio(port: StudioPort, taskId: number, ctx: StudioTaskContext): void {
  const row = audioRow(taskId, ctx);
  addRows(port, [row]);
  void followResultRow(port, row, ctx, AUDIO_ROWS[audioRole(ctx)].waiter);
}

/** A narration or music task of an earlier page load: its row comes back and its waiter starts. */
export function followAudioAfterReload(port: StudioPort, taskId: number | string, ctx: StudioTaskContext): void {
  const row = audioRow(taskId, ctx);
  putRow(port, row);
  void followResultRow(port, row, ctx, AUDIO_ROWS[audioRole(ctx)].waiter);
}

// ---------------------------------------------------------------------------
// What the seller sees of them
// ---------------------------------------------------------------------------

const AUDIO_NAMES: Record<AudioRole, { name: string; saved: (d: Direction) => boolean }> = {
  narration: { name: '口播', saved: (d) => !!d.audioLocalPath },
  music: { name: '背景音乐', saved: (d) => !!d.musicLocalPath },
};

// The service's task status as the store holds it, in the seller's words; anything else is still
// waiting for its turn.
const RENDER_STATES: Record<string, string> = { running: '生成中', processing: '生成中', success: '保存中' };

/**
 * Where the active direction's narration or music is, as "口播：生成中": submitted, rendering,
 * saving, saved, not saved yet or failed with its reason; "" when it was never asked for.
 * `taskStatus` is the status of a task in the running-task store.
 */
export function audioStateText(s: StudioState, role: AudioRole, taskStatus: (taskId: number | string) => string | undefined): string {
  const d = s.directions.find((x) => x.id === s.activeDirectionId);
  if (!d) return '';
  const { name, saved } = AUDIO_NAMES[role];
  // Rows are added first, so the first one is the newest run; a saved run leaves no row.
  const row = s.tasks.find((r) => r.role === role && r.directionId === d.id && r.taskId !== undefined);
  if (!row) return saved(d) ? `${name}：已保存` : '';
  if (row.status.startsWith('未保存')) return `${name}：${row.status}`;
  if (row.error) return `${name}：失败（${row.error}）`;
  if (row.status === AUDIO_ROWS[role].waiter.saving) return `${name}：保存中`;
  return `${name}：${RENDER_STATES[taskStatus(row.taskId!) ?? ''] ?? '已提交，排队中'}`;
}

// ---------------------------------------------------------------------------
// Narration
// ---------------------------------------------------------------------------

/** Submits one narration as a speech task carrying `ctx`, and starts following it. */
async function submitNarration(port: StudioPort, text: string, ctx: StudioTaskContext): Promise<number> {
  const s = port.get();
  const t = text.trim();
  if (!t) throw new Error('没有可生成口播的 TTS 文本');
  if (!s.selectedSpeechModel) throw new Error('请先在后台配置并选择音频/TTS模型');
  const d = activeDirection(port);
  const voice = d?.ttsVoiceId || 'Elegant_Man';
  const speed = d?.ttsSpeed ?? 1;
  const { taskId } = await submitTask({
    taskType: 'tts_speech',
    prompt: t,
    model: s.selectedSpeechModel,
    page: PAGE_KEY,
    pageContext: { ...ctx },
    savePlan: studioSavePlan(port, ctx),
    extra: {
      voice,
      speed,
      params: {
        text: t,
        voice_id: voice,
        emotion: d?.ttsEmotion || 'happy',
        speed,
        pitch: d?.ttsPitch ?? 0,
        enable_base64_output: false,
        english_normalization: false,
        source: 'image_to_video_tts',
        label: ctx.label,
        ...(ctx.shotId ? { shotId: ctx.shotId } : ctx.directionId ? { directionId: ctx.directionId } : {}),
      },
    },
  });
  // A later mount must not start a second waiter on it.
  follow(taskId);
  followNewAudio(port, taskId, ctx);
  return taskId;
}

/** "生成语音": the active direction's narration script (else its ad copy). */
export async function generateTtsForActiveDirection(port: StudioPort): Promise<void> {
  const d = activeDirection(port);
  if (!d || isBusy('generatingTts')) return;
  beginBusy(port, 'generatingTts');
  try {
    const text = (d.globalTtsScript || '').trim() || (d.adCopy || '').trim();
    const ctx = directionTaskContext(d, 'narration', await directionSet(port, d.id, 'globalAudioFileName'));
    await submitNarration(port, text, ctx);
    port.toast('success', '口播 TTS 已进入全局任务中心');
  } catch (e) {
    port.toast('error', rejectionText(e, 'TTS提交失败'));
  } finally {
    endBusy(port, 'generatingTts');
  }
}

/** Narration of every selected shot that has narration text. */
export async function generateTtsForSelectedShots(port: StudioPort): Promise<void> {
  const shots = port.get().cloneShots.filter((x) => x.selected && x.ttsText?.trim());
  if (!shots.length) {
    port.toast('warning', '选中分镜没有可生成的 TTS 文本');
    return;
  }
  if (isBusy('generatingTts')) return;
  beginBusy(port, 'generatingTts');
  try {
    for (const shot of shots) await submitNarration(port, shot.ttsText, shotTaskContext('narration', shot));
    port.toast('success', `已提交 ${shots.length} 个分镜口播 TTS 任务`);
  } catch (e) {
    port.toast('error', rejectionText(e, 'TTS提交失败'));
  } finally {
    endBusy(port, 'generatingTts');
  }
}

// ---------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------

/** The music model a submit uses: the option named "custom" (lyrics) or "single" (inspiration). */
export function pickMusicModel(mode: string, options: ModelSelectOption[], selected: string): string {
  const word = mode === 'lyrics' ? 'custom' : 'single';
  const hit = options.find((o) => `${o._modelName ?? ''} ${o.label}`.toLowerCase().includes(word));
  if (hit) return hit.value;
  return mode === 'lyrics' ? '' : selected;
}

/** The film's length the music is made for: the shown set's shots added up. */
export function musicTargetSeconds(port: StudioPort): number {
  return shownSetShots(port.get()).reduce((sum, x) => sum + parsePositiveSeconds(x.duration, 0), 0);
}

/** The inspiration-mode text: description, target length and style. */
export function inspirationText(description: string, target: number, style: string): string {
  let text = description;
  if (target > 0) text += `（目标时长约 ${target} 秒）`;
  if (style.trim()) text += `\n风格：${style.trim()}`;
  return text;
}

export const asciiTags = (style: string) => style.replace(/[，；]/g, ',');

/** "生成音乐". */
export async function generateMusicForActiveDirection(port: StudioPort, musicOptions: ModelSelectOption[]): Promise<void> {
  const d = activeDirection(port);
  if (!d || isBusy('generatingMusic')) return;
  const s = port.get();
  beginBusy(port, 'generatingMusic');
  try {
    if (!s.selectedMusicModel) throw new Error('请先在后台配置并选择音乐模型（Suno）');
    const mode = d.musicMode === 'lyrics' ? 'lyrics' : 'inspiration';
    const model = pickMusicModel(mode, musicOptions, s.selectedMusicModel);
    if (!model) throw new Error('未找到歌词模式 Suno 模型（suno-v5.5-custom）。请先在后台模型管理中启用该模型');
    const target = musicTargetSeconds(port);
    const label = d.label;
    const title = ((d.musicTitle || '').trim() || `${label} BGM`).slice(0, 80);
    let request: { prompt: string; billing_task_id?: string; params: Record<string, unknown> };
    let submitted: string;
    if (mode === 'inspiration') {
      const description = (d.globalMusicDesc || '').trim() || (d.backgroundAudio || '').trim();
      if (!description) throw new Error('请先填写背景音乐描述');
      const text = inspirationText(description, target, d.musicStyleDesc || '');
      const instrumental = d.musicInstrumental !== false;
      request = {
        prompt: text,
        billing_task_id: 'music_generation',
        params: {
          title,
          description: text,
          make_instrumental: instrumental ? 'true' : 'false',
          target_duration: target,
          source: 'image_to_video_music',
          label,
          music_mode: 'inspiration',
          directionId: d.id,
        },
      };
      submitted = `灵感模式音乐已提交（目标时长 ${target} 秒，${instrumental ? '纯音乐' : '带人声'}）`;
    } else {
      // The lyrics are what the seller typed into the music description box.
      const lyrics = (d.globalMusicDesc || '').trim();
      patchDirection(port, d.id, { globalMusicLyrics: lyrics });
      const musicTitle = (d.musicTitle || '').trim();
      const tags = asciiTags((d.musicStyleDesc || '').trim());
      if (!musicTitle) throw new Error('歌词模式需要填写歌曲标题');
      if (!lyrics) throw new Error('歌词模式请填写歌词正文（背景音乐描述框）');
      if (!tags) throw new Error('歌词模式需要填写风格情感描述（英文逗号分隔 tags）');
      if (musicTitle.length > 80) throw new Error('歌词模式需要歌曲标题（1-80 字）');
      if (tags.length > 1000) throw new Error('歌词模式需要风格情感描述（1-1000 字英文逗号分隔）');
      request = {
        prompt: lyrics,
        params: { title: musicTitle, prompt: lyrics, tags, source: 'image_to_video_music', label, music_mode: 'lyrics', target_duration: target, directionId: d.id },
      };
      submitted = `歌词模式音乐已提交（目标时长 ${target} 秒）`;
    }
    const ctx: StudioTaskContext = {
      ...directionTaskContext(d, 'music', await directionSet(port, d.id, 'globalMusicFileName')),
      ...(mode === 'lyrics' ? { musicMode: 'lyrics' } : {}),
    };
    const { taskId } = await submitTask({
      taskType: 'tts_speech',
      ...(request.billing_task_id ? { billing_task_id: request.billing_task_id } : {}),
      prompt: request.prompt,
      model,
      page: PAGE_KEY,
      pageContext: { ...ctx },
      savePlan: studioSavePlan(port, ctx),
      extra: { params: request.params },
    });
    port.toast('success', submitted);
    follow(taskId);
    followNewAudio(port, taskId, ctx);
  } catch (e) {
    port.toast('error', rejectionText(e, '音乐提交失败'));
  } finally {
    endBusy(port, 'generatingMusic');
  }
}
