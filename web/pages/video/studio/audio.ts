// Narration and background music of the active direction (and, per shot, narration): submitted
// as speech tasks, waited for, and saved as the set's direction-level members that the film mixes.
import { submitTask } from '../../../services/tasks/submitTask';
import { pollTask } from '../../../services/tasks/pollTask';
import { markSavedByPage } from '../../../services/tasks/resultSaveClaims';
import { readVideoSetManifest, updateVideoSetStatus } from '../../../services/gallery/videoSetManifest';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { saveStudioMember } from './saveMember';
import { shopContext, shownSetShots } from './studioFiles';
import { parsePositiveSeconds } from './timeRanges';
import { PAGE_KEY } from './keyframes';
import { beginBusy, endBusy, isBusy } from './busy';
import type { StudioPort } from './port';
import type { CloneShot, Direction, WorkRow } from './types';

export const AUDIO_WAIT = { timeoutMs: 600000, intervalMs: 3000, preferWebSocket: false } as const;

const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message) || (typeof e === 'string' && e) || fallback;

export function activeDirection(port: StudioPort): Direction | undefined {
  const s = port.get();
  return s.directions.find((d) => d.id === s.activeDirectionId);
}

export function patchDirection(port: StudioPort, id: string, patch: Partial<Direction>): void {
  port.set((s) => ({ directions: s.directions.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
}

function addRow(port: StudioPort, row: WorkRow): void {
  port.set((s) => ({ tasks: [row, ...s.tasks] }));
}

function patchRow(port: StudioPort, id: string, patch: Partial<WorkRow>): void {
  port.set((s) => ({ tasks: s.tasks.map((r) => (r.id === id ? { ...r, ...patch } : r)) }));
}

function removeRow(port: StudioPort, id: string): void {
  port.set((s) => ({ tasks: s.tasks.filter((r) => r.id !== id) }));
}

/** The video set of a direction: that of its first storyboard shot that has one. */
function directionSetShot(port: StudioPort, directionId: string): CloneShot | undefined {
  return port
    .get()
    .cloneShots.filter((x) => x.id.split('-')[0] === directionId && x.videoSetGroupId)
    .sort((a, b) => a.index - b.index)[0];
}

async function setAudioFileName(port: StudioPort, groupId: string | undefined, key: 'globalAudioFileName' | 'globalMusicFileName'): Promise<string | undefined> {
  if (!groupId) return undefined;
  const manifest = await readVideoSetManifest(groupId, shopContext(port));
  const name = manifest?.audio?.[key];
  return typeof name === 'string' && name ? name : undefined;
}

// ---------------------------------------------------------------------------
// Narration
// ---------------------------------------------------------------------------

interface NarrationTarget {
  label: string;
  directionId?: string;
  shotId?: string;
}

async function submitNarration(port: StudioPort, text: string, target: NarrationTarget): Promise<number> {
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
        label: target.label,
        ...(target.directionId ? { directionId: target.directionId } : {}),
        ...(target.shotId ? { shotId: target.shotId } : {}),
      },
    },
  });
  markSavedByPage(taskId);
  return taskId;
}

async function followNarration(port: StudioPort, row: WorkRow, target: NarrationTarget): Promise<void> {
  const fail = (status: string, error: string) => {
    patchRow(port, row.id, { status, error });
    port.toast('error', `${row.label}：${error}`);
  };
  try {
    const result = await pollTask(row.taskId!, AUDIO_WAIT);
    if (!result.success) return fail('TTS生成失败', result.error || 'TTS生成失败');
    const url = result.imageUrls?.[0] ?? result.base64Data?.[0] ?? '';
    if (!url) return fail('TTS生成失败', 'TTS任务成功但没有返回音频 URL');
    patchRow(port, row.id, { status: '下载并保存口播音频...' });
    const shot = target.shotId ? port.get().cloneShots.find((x) => x.id === target.shotId) : undefined;
    const setShot = shot ?? (target.directionId ? directionSetShot(port, target.directionId) : undefined);
    const memberName = shot ? shot.videoSetFiles?.shotAudio : await setAudioFileName(port, setShot?.videoSetGroupId, 'globalAudioFileName');
    const saved = await saveStudioMember(port, { kind: 'audio', address: url, label: target.label, memberName });
    removeRow(port, row.id);
    const remote = /^https?:/i.test(url) ? url : '';
    if (shot) {
      port.updateShot(shot.id, { audioRemoteUrl: remote, audioLocalPath: saved.localPath, audioUrl: saved.displayUrl });
      if (shot.videoSetGroupId)
        await updateVideoSetStatus(shot.videoSetGroupId, shot.id, 'shotAudio', 'success', { fileName: saved.name }, shopContext(port));
    } else if (target.directionId) {
      patchDirection(port, target.directionId, {
        audioRemoteUrl: remote,
        audioLocalPath: saved.localPath,
        globalAudioUrl: saved.displayUrl,
      });
      if (setShot?.videoSetGroupId)
        await updateVideoSetStatus(setShot.videoSetGroupId, null, 'globalAudio', 'success', { fileName: saved.name }, shopContext(port));
    }
  } catch (e) {
    fail('TTS轮询异常', messageOf(e, 'TTS轮询异常'));
  }
}

/** "生成语音": the active direction's narration script (else its ad copy). */
export async function generateTtsForActiveDirection(port: StudioPort): Promise<void> {
  const d = activeDirection(port);
  if (!d || isBusy('generatingTts')) return;
  beginBusy(port, 'generatingTts');
  try {
    const text = (d.globalTtsScript || '').trim() || (d.adCopy || '').trim();
    const target = { label: d.label, directionId: d.id };
    const taskId = await submitNarration(port, text, target);
    const row: WorkRow = { id: `tts-${taskId}`, label: `口播｜${d.label}`, status: 'TTS已提交，等待音频生成', outputKind: 'internal', taskId, directionId: d.id, role: 'narration' };
    addRow(port, row);
    port.toast('success', '口播 TTS 已进入全局任务中心');
    void followNarration(port, row, target);
  } catch (e) {
    port.toast('error', messageOf(e, 'TTS提交失败'));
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
    for (const shot of shots) {
      const target = { label: `${shot.index}. ${shot.title}`, shotId: shot.id };
      const taskId = await submitNarration(port, shot.ttsText, target);
      const row: WorkRow = { id: `tts-${taskId}`, label: `口播｜${target.label}`, status: 'TTS已提交，等待音频生成', outputKind: 'internal', taskId, shotId: shot.id, role: 'narration' };
      addRow(port, row);
      void followNarration(port, row, target);
    }
    port.toast('success', `已提交 ${shots.length} 个分镜口播 TTS 任务`);
  } catch (e) {
    port.toast('error', messageOf(e, 'TTS提交失败'));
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
    let taskId: number;
    let status: string;
    if (mode === 'inspiration') {
      const description = (d.globalMusicDesc || '').trim() || (d.backgroundAudio || '').trim();
      if (!description) throw new Error('请先填写背景音乐描述');
      const text = inspirationText(description, target, d.musicStyleDesc || '');
      const instrumental = d.musicInstrumental !== false;
      ({ taskId } = await submitTask({
        taskType: 'tts_speech',
        billing_task_id: 'music_generation',
        prompt: text,
        model,
        page: PAGE_KEY,
        extra: {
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
        },
      }));
      status = '音乐已提交，等待 Suno 生成';
      port.toast('success', `灵感模式音乐已提交（目标时长 ${target} 秒，${instrumental ? '纯音乐' : '带人声'}）`);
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
      ({ taskId } = await submitTask({
        taskType: 'tts_speech',
        prompt: lyrics,
        model,
        page: PAGE_KEY,
        extra: {
          params: { title: musicTitle, prompt: lyrics, tags, source: 'image_to_video_music', label, music_mode: 'lyrics', target_duration: target, directionId: d.id },
        },
      }));
      status = '歌词模式已提交，等待 Suno 生成';
      port.toast('success', `歌词模式音乐已提交（目标时长 ${target} 秒）`);
    }
    markSavedByPage(taskId);
    const row: WorkRow = { id: `bgm-${taskId}`, label: `BGM｜${label}`, status, outputKind: 'internal', taskId, directionId: d.id, role: 'music' };
    addRow(port, row);
    void followMusic(port, row, d.id);
  } catch (e) {
    port.toast('error', messageOf(e, '音乐提交失败'));
  } finally {
    endBusy(port, 'generatingMusic');
  }
}

async function followMusic(port: StudioPort, row: WorkRow, directionId: string): Promise<void> {
  const fail = (status: string, error: string) => {
    patchRow(port, row.id, { status, error });
    port.toast('error', `${row.label}：${error}`);
  };
  try {
    const result = await pollTask(row.taskId!, AUDIO_WAIT);
    if (!result.success) return fail('音乐生成失败', result.error || '音乐生成失败');
    const url = result.imageUrls?.[0] ?? result.base64Data?.[0] ?? '';
    if (!url) return fail('音乐生成失败', '音乐任务成功但没有返回音频 URL');
    patchRow(port, row.id, { status: '下载并保存音乐...' });
    const setShot = directionSetShot(port, directionId);
    const memberName = await setAudioFileName(port, setShot?.videoSetGroupId, 'globalMusicFileName');
    const saved = await saveStudioMember(port, { kind: 'audio', address: url, label: row.label.replace(/^BGM｜/, ''), memberName });
    removeRow(port, row.id);
    patchDirection(port, directionId, {
      musicRemoteUrl: /^https?:/i.test(url) ? url : '',
      musicLocalPath: saved.localPath,
      globalMusicUrl: saved.displayUrl,
    });
    if (setShot?.videoSetGroupId)
      await updateVideoSetStatus(setShot.videoSetGroupId, null, 'globalMusic', 'success', { fileName: saved.name }, shopContext(port));
  } catch (e) {
    fail('音乐轮询异常', messageOf(e, '音乐轮询异常'));
  }
}
