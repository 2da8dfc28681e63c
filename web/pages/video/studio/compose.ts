// The film: the selected clips of the shown set joined by the desktop host's ffmpeg, with the
// direction's narration and music laid under them; plus the two narration mixes and the ffmpeg
// location setting. In a plain browser only the composition is asked of the service.
import type { AxiosError } from 'axios';
import { rejectionText } from '../../../services/rejectionText';
import { http } from '../../../shell/apiClient';
import { invoke, isDesktopShell, onVideoProgress } from '../../../services/hostKit';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { joinLocal } from '../../../services/files/ProjectFolderService';
import { getShopFiles } from '../../../services/gallery/shopFiles';
import {
  cleanFileNamePart,
  FINAL_VIDEO_CATEGORY,
  readVideoSetManifest,
  VIDEO_SET_CATEGORY,
  videoDirectionName,
} from '../../../services/gallery/videoSetManifest';
import { writeVideoMember } from '../../../services/saving';
import { memberDisplayUrl, utcStamp } from './saveMember';
import { shopContext, shownSetShots } from './studioFiles';
import { activeDirection } from './audio';
import { beginBusy, endBusy, isBusy } from './busy';
import type { StudioPort } from './port';
import type { CloneShot, Direction, WorkRow } from './types';

export interface ComposeResult {
  output_path: string;
  mode: string;
  input_count: number;
  has_narration: boolean;
  has_background_music: boolean;
}

export const DESKTOP_ONLY_TEXT = '该操作需要桌面客户端（本地 ffmpeg）；网页版仅提供完整成片合成的 ffmpeg 兜底。';
export const DESKTOP_SETTING_TEXT = '该操作需要桌面客户端；浏览器预览不支持设置本地 ffmpeg 路径。';

/** A video command: the desktop host's, or in a browser the service's composition. */
export async function invokeVideoCommand<T>(command: string, args: Record<string, unknown>): Promise<T> {
  if (isDesktopShell()) return invoke<T>(command, args);
  if (command !== 'compose_final_video') throw new Error(DESKTOP_ONLY_TEXT);
  try {
    const res = await http.post<T>('/media/compose-final-video', (args.req as unknown) ?? args, { headers: { 'Content-Type': 'application/json' } });
    return res.data;
  } catch (e) {
    const res = (e as AxiosError<{ detail?: unknown; message?: unknown }>).response;
    if (!res) throw e;
    const detail = res.data?.detail;
    const message = res.data?.message;
    throw new Error((typeof detail === 'string' && detail) || (typeof message === 'string' && message) || `网页端 ffmpeg 合成失败：HTTP ${res.status}`);
  }
}

export async function invokeDesktopCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!isDesktopShell()) throw new Error(DESKTOP_SETTING_TEXT);
  return invoke<T>(command, args);
}

/** The shots a film joins: the shown set's selected shots with a saved clip, by index. */
export function composableShots(shots: CloneShot[]): CloneShot[] {
  return shots.filter((x) => x.selected && x.videoLocalPath).sort((a, b) => a.index - b.index);
}

export interface ComposeInputs {
  rootPath: string;
  shots: CloneShot[];
  direction: Direction | undefined;
  outputFileName: string;
  browser: boolean;
}

/** The command's request: shot order, which narration and music go under the picture. */
export function buildComposeRequest(i: ComposeInputs): Record<string, unknown> {
  const path = (p: string) => (i.browser ? toPhysicalPath(p) : p);
  const anyOwn = i.shots.some((x) => x.audioLocalPath);
  const d = i.direction;
  const narration = !anyOwn && d?.useGlobalTtsInCompose !== false ? d?.audioLocalPath : undefined;
  const music = d?.useGlobalMusicInCompose !== false ? d?.musicLocalPath : undefined;
  return {
    root_path: i.rootPath,
    shots: i.shots.map((x) => ({
      index: x.index,
      title: x.title,
      video_path: path(x.videoLocalPath!),
      ...(x.audioLocalPath ? { narration_path: path(x.audioLocalPath) } : {}),
    })),
    ...(narration ? { global_narration_path: path(narration) } : {}),
    ...(music ? { background_music_path: path(music) } : {}),
    ...(i.browser ? { output_category: toPhysicalPath(`gallery/${FINAL_VIDEO_CATEGORY}`) } : {}),
    output_file_name: i.outputFileName,
    bgm_volume: 0.22,
    narration_volume: 1,
  };
}

export function audioSummary(r: Pick<ComposeResult, 'has_narration' | 'has_background_music'>): string {
  const parts = [r.has_narration ? '含口播' : '', r.has_background_music ? '含背景乐' : ''].filter(Boolean);
  return parts.length ? parts.join(' / ') : '无额外音频';
}

// What the composing command did, in the seller's words; an unknown mode is shown as it came.
const MODE_NAMES: Record<string, string> = {
  concat_only: '仅拼接镜头',
  compose_with_narration: '拼接并混入口播',
  compose_with_bgm: '拼接并混入背景乐',
  audio_mix: '混入口播',
};
const modeName = (mode: string) => MODE_NAMES[mode] ?? mode;

export function filmRowLabel(r: ComposeResult): string {
  return `完整成片（${r.input_count}镜头｜${audioSummary(r)}）`;
}

async function filmFileName(port: StudioPort, first: CloneShot, d: Direction | undefined): Promise<string> {
  const manifest = first.videoSetGroupId ? await readVideoSetManifest(first.videoSetGroupId, shopContext(port)) : null;
  if (manifest?.finalVideoFileName) return manifest.finalVideoFileName;
  const label = cleanFileNamePart(videoDirectionName(d?.label ?? '') || first.id.split('-')[1] || '', '方向');
  return `图生视频-完整成片-${utcStamp()}-${label}.mp4`;
}

const lastName = (p: string) => p.replace(/\\/g, '/').split('/').pop() ?? p;

/** "合成完整视频". */
export async function assembleFilm(port: StudioPort): Promise<void> {
  const shop = port.shop();
  if (!shop) {
    port.toast('error', '当前项目未选择本地目录，无法合成完整视频');
    return;
  }
  const shots = composableShots(shownSetShots(port.get()));
  if (!shots.length) {
    port.toast('warning', '请先勾选当前分镜表中至少一个已生成视频的分镜');
    return;
  }
  if (isBusy('assembling')) return;
  beginBusy(port, 'assembling');
  port.set({ composePercent: undefined, composeFailure: undefined });
  let stopProgress: (() => void) | undefined;
  try {
    const d = activeDirection(port);
    const browser = !isDesktopShell();
    const req = buildComposeRequest({ rootPath: shop.rootPath, shots, direction: d, outputFileName: await filmFileName(port, shots[0], d), browser });
    // The host's ffmpeg says how far it is; the service's composition in a browser does not.
    if (!browser)
      stopProgress = await onVideoProgress('compose_final_video', (percent) =>
        port.set((s) => ({ composePercent: Math.max(s.composePercent ?? 0, Math.min(100, percent)) })),
      );
    const result = await invokeVideoCommand<ComposeResult>('compose_final_video', { req });
    const name = lastName(result.output_path);
    const url = await memberDisplayUrl(shop.rootPath, `gallery/${FINAL_VIDEO_CATEGORY}`, name);
    const summary = audioSummary(result);
    if (shots[0].videoSetGroupId)
      await writeVideoMember(shots[0].videoSetGroupId, null, 'finalVideo', { fileName: name, category: FINAL_VIDEO_CATEGORY }, shopContext(port));
    const row: WorkRow = {
      id: `film-${Date.now()}`,
      label: filmRowLabel(result),
      status: `合成完成（${modeName(result.mode)}，已保存本地）`,
      videoUrl: url,
      localPath: result.output_path,
      directionId: d?.id,
      outputKind: 'final_work',
    };
    port.set((s) => ({ tasks: [row, ...s.tasks], galleryRefreshKey: s.galleryRefreshKey + 1 }));
    port.toast('success', `完整视频合成完成：${summary}`);
  } catch (e) {
    const reason = rejectionText(e, '完整视频合成失败');
    port.set({ composeFailure: reason });
    port.toast('error', reason);
  } finally {
    stopProgress?.();
    port.set({ composePercent: undefined });
    endBusy(port, 'assembling');
  }
}

/** Each selected shot's clip with its own narration, saved as the shot's mixed member. */
export async function mixSelectedShotAudio(port: StudioPort): Promise<void> {
  const shop = port.shop();
  if (!shop) {
    port.toast('error', '当前项目未选择本地目录，无法混入口播音频');
    return;
  }
  const shots = port.get().cloneShots.filter((x) => x.selected && x.videoLocalPath && x.audioLocalPath);
  if (!shots.length) {
    port.toast('warning', '请先生成选中分镜的视频片段和口播音频');
    return;
  }
  if (isBusy('mixingAudio')) return;
  beginBusy(port, 'mixingAudio');
  try {
    const files = shop.files ?? getShopFiles();
    for (const shot of shots) {
      const outName =
        shot.videoSetFiles?.mixedVideo ||
        `图生视频-分镜口播-${utcStamp()}-${String(shot.index).padStart(2, '0')}-${cleanFileNamePart(shot.title, '分镜')}.mp4`;
      const result = await invokeVideoCommand<ComposeResult>('mix_video_audio', {
        req: { root_path: shop.rootPath, input_video_path: shot.videoLocalPath, input_audio_path: shot.audioLocalPath, output_file_name: outName },
      });
      const produced = lastName(result.output_path);
      const bytes = await files.readFile(shop.rootPath, `gallery/${FINAL_VIDEO_CATEGORY}`, produced);
      const stored = await files.saveFile(shop.rootPath, VIDEO_SET_CATEGORY, shot.videoSetFiles?.mixedVideo || produced, bytes);
      await files.deleteFile(shop.rootPath, `gallery/${FINAL_VIDEO_CATEGORY}`, produced).catch(() => undefined);
      const name = lastName(String(stored));
      const localPath = joinLocal(shop.rootPath, toPhysicalPath(VIDEO_SET_CATEGORY), name);
      port.updateShot(shot.id, { mixedVideoLocalPath: localPath, mixedVideoUrl: await memberDisplayUrl(shop.rootPath, VIDEO_SET_CATEGORY, name), status: 'audio_mixed' });
      if (shot.videoSetGroupId) await writeVideoMember(shot.videoSetGroupId, shot.id, 'mixedVideo', { fileName: name }, shopContext(port));
      const row: WorkRow = { id: `mix-${shot.id}-${Date.now()}`, label: `${shot.index}. ${shot.title}｜带口播`, status: `口播混音完成（${modeName(result.mode)}，已保存本地）`, localPath, shotId: shot.id, outputKind: 'internal' };
      port.set((s) => ({ tasks: [row, ...s.tasks] }));
    }
    port.set((s) => ({ galleryRefreshKey: s.galleryRefreshKey + 1 }));
    port.toast('success', `已为 ${shots.length} 个分镜混入口播音频`);
  } catch (e) {
    port.toast('error', rejectionText(e, '分镜口播混音失败'));
  } finally {
    endBusy(port, 'mixingAudio');
  }
}

/** The newest finished direction clip with the direction's narration. */
export async function mixActiveDirectionAudio(port: StudioPort): Promise<void> {
  const shop = port.shop();
  if (!shop) {
    port.toast('error', '当前项目未选择本地目录，无法混入口播音频');
    return;
  }
  const d = activeDirection(port);
  if (!d?.audioLocalPath) {
    port.toast('warning', '请先生成当前方向口播音频');
    return;
  }
  const row = port.get().tasks.find((r) => r.directionId === d.id && r.localPath && r.status.includes('完成'));
  if (!row) {
    port.toast('warning', '请先生成并保存当前方向的视频');
    return;
  }
  if (isBusy('mixingAudio')) return;
  beginBusy(port, 'mixingAudio');
  try {
    const result = await invokeVideoCommand<ComposeResult>('mix_video_audio', {
      req: {
        root_path: shop.rootPath,
        input_video_path: row.localPath,
        input_audio_path: d.audioLocalPath,
        output_file_name: `图生视频-带口播-${utcStamp()}-${cleanFileNamePart(videoDirectionName(d.label), '方向')}.mp4`,
      },
    });
    const name = lastName(result.output_path);
    const out: WorkRow = {
      id: `mixdir-${Date.now()}`,
      label: `${d.label}｜带口播`,
      status: `口播混音完成（${modeName(result.mode)}，已保存本地）`,
      videoUrl: await memberDisplayUrl(shop.rootPath, `gallery/${FINAL_VIDEO_CATEGORY}`, name),
      localPath: result.output_path,
      directionId: d.id,
      outputKind: 'internal',
    };
    port.set((s) => ({ tasks: [out, ...s.tasks] }));
    port.toast('success', '已生成带口播视频');
  } catch (e) {
    port.toast('error', rejectionText(e, '口播混音失败'));
  } finally {
    endBusy(port, 'mixingAudio');
  }
}
