// Hand-offs from the gallery panels into the studio: pictures become product or style images,
// video and audio become rows of the works list, and a stored video set comes back into the
// storyboard editor with its direction, audio fields and every member its manifest records as
// saved (keyframes, clips, narration, music, mixed clips), so nothing of it is paid for again.
import { MODEL_CAPABILITIES } from '../../../presets/videoStudio';
import { getShopFiles, readJsonFile } from '../../../services/gallery/shopFiles';
import { readVideoSetManifest, VIDEO_SET_CATEGORY, VIDEO_SET_FOLDER, type ShotFileKind, type VideoSetManifest } from '../../../services/gallery/videoSetManifest';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { blankShot } from './shotRecord';
import { shopContext } from './studioFiles';
import { savedAt } from './taskResults';
import type { MemberKind, SavedMember } from './saveMember';
import type { StudioPort } from './port';
import type { CloneShot, Direction, StudioMode, WorkRow } from './types';
import { rejectionText } from '../../../services/rejectionText';

export const MAX_SENT_IMAGES = 7;

const stem = (name: string) => name.replace(/\.[^.]+$/, '');
const isKnownModel = (name: unknown): name is string => typeof name === 'string' && Object.prototype.hasOwnProperty.call(MODEL_CAPABILITIES, name);

export function sendToReference(port: StudioPort, url: string): void {
  port.set((s) => ({ productImages: [...s.productImages, url].slice(0, MAX_SENT_IMAGES) }));
  port.toast('success', '已添加到商品主图');
}

export function sendToBrandRef(port: StudioPort, url: string): void {
  port.set((s) => ({ refImages: [...s.refImages, url].slice(0, MAX_SENT_IMAGES) }));
  port.toast('success', '已添加到图生视频参考图2');
}

interface StoryboardFile {
  direction?: Partial<Direction>;
  shots?: Array<Partial<CloneShot>>;
}

interface LoadedSet {
  manifest: VideoSetManifest;
  storyboard: StoryboardFile | null;
  audio: Record<string, unknown>;
  /** The members the manifest records as saved, by file name. */
  saved?: Record<string, SavedMember>;
}

/** A member's file when the manifest records it as saved; '' for one never made (or failed). */
const savedName = (name: unknown, status: unknown) => (status === 'success' && typeof name === 'string' ? name : '');

function savedNames(m: VideoSetManifest): Array<[string, MemberKind]> {
  const kinds: Record<ShotFileKind, MemberKind> = { storyboardImage: 'image', shotVideo: 'video', shotAudio: 'audio', mixedVideo: 'video' };
  const out: Array<[string, MemberKind]> = [];
  for (const shot of m.shots) for (const k of Object.keys(kinds) as ShotFileKind[]) out.push([savedName(shot.files?.[k], shot.statuses?.[k]), kinds[k]]);
  out.push([savedName(m.audio?.globalAudioFileName, m.audio?.globalAudioStatus), 'audio']);
  out.push([savedName(m.audio?.globalMusicFileName, m.audio?.globalMusicStatus), 'audio']);
  return out.filter(([name]) => name !== '');
}

async function readSet(port: StudioPort, groupId: string): Promise<LoadedSet | null> {
  const shop = port.shop();
  if (!shop) return null;
  const manifest = await readVideoSetManifest(groupId, shopContext(port));
  if (!manifest) return null;
  const files = shop.files ?? getShopFiles();
  const storyboard = manifest.storyboardFileName
    ? await readJsonFile<StoryboardFile>(files, shop.rootPath, VIDEO_SET_CATEGORY, manifest.storyboardFileName)
    : null;
  const audio =
    (manifest.audioParamsFileName ? await readJsonFile<Record<string, unknown>>(files, shop.rootPath, VIDEO_SET_CATEGORY, manifest.audioParamsFileName) : null) ?? {};
  const saved: Record<string, SavedMember> = {};
  for (const [name, kind] of savedNames(manifest)) saved[name] = await savedAt(port, kind, name);
  return { manifest, storyboard, audio, saved };
}

/** The shots of a stored set, with their saved members and the defaults a missing field takes. */
export function restoredShots(set: LoadedSet, keepUnknownHints: boolean): CloneShot[] {
  const m = set.manifest;
  const stored: Array<Partial<CloneShot>> = set.storyboard?.shots?.length
    ? set.storyboard.shots
    : m.shots.map((x) => ({ id: x.shotId, index: x.shotIndex, title: x.shotTitle, duration: x.duration }));
  return stored.map((raw, i) => {
    const position = i + 1;
    const duration = String(raw.duration ?? '6');
    const entry = m.shots.find((x) => x.shotIndex === (raw.index ?? position)) ?? m.shots[i];
    const hint = raw.modelHint ?? m.directionId;
    const shot = blankShot({
      ...raw,
      id: raw.id || `${m.setId}-${position}`,
      index: raw.index ?? position,
      title: raw.title || `镜头 ${position}`,
      duration,
      shotType: raw.shotType || '产品镜头',
      modelHint: keepUnknownHints ? String(hint ?? '') : isKnownModel(hint) ? hint : '',
      selected: true,
      status: 'draft',
      videoSetGroupId: m.groupId,
      videoSetFiles: raw.videoSetFiles ?? entry?.files,
      timeline: raw.timeline ?? { start: '0', end: duration, duration, transition: '' },
      modelRouting: raw.modelRouting ?? { shotClass: 'A_simple', reason: '' },
    } as CloneShot);
    const member = (k: ShotFileKind) => savedName(entry?.files?.[k], entry?.statuses?.[k]);
    const keyframe = member('storyboardImage');
    if (!shot.previewLocalPath && keyframe) shot.previewLocalPath = `gallery/${VIDEO_SET_FOLDER}/${keyframe}`;
    const file = (k: ShotFileKind) => set.saved?.[member(k)];
    const clip = file('shotVideo');
    if (clip) Object.assign(shot, { videoLocalPath: clip.localPath, videoPreviewUrl: clip.displayUrl, previewMode: 'video', status: 'video_done' });
    const narration = file('shotAudio');
    if (narration) Object.assign(shot, { audioLocalPath: narration.localPath, audioUrl: narration.displayUrl });
    const mixed = file('mixedVideo');
    if (mixed) Object.assign(shot, { mixedVideoLocalPath: mixed.localPath, mixedVideoUrl: mixed.displayUrl });
    return shot;
  });
}

function restoredDirection(port: StudioPort, set: LoadedSet): Direction {
  const m = set.manifest;
  const s = port.get();
  const base = s.directions.find((d) => d.id === m.directionId) ?? s.directions[0];
  const a = { ...(m.audio ?? {}), ...set.audio } as Record<string, unknown>;
  const text = (k: string) => (typeof a[k] === 'string' ? (a[k] as string) : undefined);
  const narration = set.saved?.[savedName(m.audio?.globalAudioFileName, m.audio?.globalAudioStatus)];
  const music = set.saved?.[savedName(m.audio?.globalMusicFileName, m.audio?.globalMusicStatus)];
  return {
    ...base,
    ...(set.storyboard?.direction ?? {}),
    id: m.directionId,
    label: m.directionLabel,
    globalTtsScript: text('globalTtsScript') ?? base?.globalTtsScript,
    globalMusicDesc: text('globalMusicDesc') ?? base?.globalMusicDesc,
    globalTtsStyle: text('globalTtsStyle') ?? base?.globalTtsStyle,
    musicMode: text('musicMode') || 'inspiration',
    musicTitle: text('musicTitle') ?? '',
    musicStyleDesc: text('musicStyleDesc') ?? '',
    globalMusicLyrics: text('globalMusicLyrics') ?? '',
    ...(narration ? { audioLocalPath: narration.localPath, globalAudioUrl: narration.displayUrl } : {}),
    ...(music ? { musicLocalPath: music.localPath, globalMusicUrl: music.displayUrl } : {}),
  } as Direction;
}

function applySet(port: StudioPort, set: LoadedSet, shots: CloneShot[], videoModelOptions: Array<{ value: string; _modelName?: string }>): void {
  const m = set.manifest;
  const direction = restoredDirection(port, set);
  const src = m.source ?? {};
  const model = src.modelName
    ? isKnownModel(src.modelName)
      ? (videoModelOptions.find((o) => o._modelName === src.modelName)?.value ?? src.modelName)
      : (videoModelOptions[0]?.value ?? '')
    : undefined;
  port.set((s) => ({
    mode: ((src.mode as StudioMode) || 'reference_image_video') as StudioMode,
    ratio: src.ratio || '16:9',
    resolution: src.resolution || '720p',
    totalDuration: String(src.totalDuration ?? '15'),
    activeDirectionId: direction.id,
    directions: s.directions.some((d) => d.id === direction.id) ? s.directions.map((d) => (d.id === direction.id ? direction : d)) : [...s.directions, direction],
    enabledDirections: [direction.id],
    cloneShots: shots,
    activeSetId: m.setId,
    ...(model !== undefined ? { selectedVideoModel: model } : {}),
  }));
}

/** "加载视频套装": the set back in the editor. */
export async function loadVideoSet(port: StudioPort, entry: GalleryEntry, videoModelOptions: Array<{ value: string; _modelName?: string }>): Promise<void> {
  if (!port.shop()) {
    port.toast('error', '请先选择店铺');
    return;
  }
  if (!entry.setGroupId) {
    port.toast('error', '视频套装 ID 为空');
    return;
  }
  try {
    const set = await readSet(port, entry.setGroupId);
    if (!set) {
      port.toast('error', '无法读取视频套装元数据');
      return;
    }
    const shots = restoredShots(set, false);
    applySet(port, set, shots, videoModelOptions);
    port.toast('success', `已加载视频套装「${set.manifest.title}」到编辑区（${shots.length} 个分镜）`);
  } catch (e) {
    port.toast('error', '加载视频套装失败：' + rejectionText(e));
  }
}

function mediaRow(url: string, label: string, status: string, entry: Pick<GalleryEntry, 'mediaType' | 'originalFilePath' | 'path'>): WorkRow {
  const audio = entry.mediaType === 'audio';
  return {
    id: `media-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
    label,
    status,
    ...(audio ? { audioUrl: url, audioLocalPath: entry.originalFilePath } : { videoUrl: url, localPath: entry.originalFilePath }),
    outputKind: 'manual_editor',
  };
}

/** "发送到视频阵列": a file becomes a works row; a video set brings its members along. */
export async function sendToVideoEditor(port: StudioPort, entry: GalleryEntry, videoModelOptions: Array<{ value: string; _modelName?: string }>): Promise<void> {
  if (entry.setKind === 'video_set') {
    try {
      if (!port.shop() || !entry.setGroupId) return;
      const set = await readSet(port, entry.setGroupId);
      if (!set) return;
      applySet(port, set, restoredShots(set, false), videoModelOptions);
      const members = entry.setImages ?? (entry.getSetImages ? await entry.getSetImages() : []);
      const rows: WorkRow[] = [];
      for (const mbr of members) {
        // Earlier files of members made again stay in the set but are not brought along.
        if (mbr.superseded || (mbr.mediaType !== 'video' && mbr.mediaType !== 'audio')) continue;
        const url = mbr.url || (mbr.getUrl ? await mbr.getUrl() : '');
        if (!url) continue;
        rows.push(mediaRow(url, stem(mbr.name) || '视频片段', '已导入（来自视频套装）', mbr));
      }
      if (rows.length) {
        port.set((s) => ({ tasks: [...rows, ...s.tasks] }));
        port.toast('success', `已从视频套装添加 ${rows.length} 个文件`);
      }
    } catch (e) {
      console.warn('[ImageToVideo] 视频套装导入失败:', e);
    }
    return;
  }
  if (entry.mediaType !== 'video' && entry.mediaType !== 'audio') {
    port.toast('warning', '仅支持视频/音频文件');
    return;
  }
  const url = entry.url || (entry.getUrl ? await entry.getUrl() : '');
  if (!url) {
    port.toast('error', '媒体地址不可用');
    return;
  }
  const label = stem(entry.name) || '已导入媒体';
  port.set((s) => ({ tasks: [mediaRow(url, label, '已导入（来自图库）', entry), ...s.tasks] }));
  port.toast('success', '已添加到视频阵列：' + label);
}
