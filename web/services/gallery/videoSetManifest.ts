// The video-set manifest "_video_set_<groupId>.json": every member file of one storyboard
// set (keyframes, clips, narration, mixed clips, the direction's narration and music, the
// film) and the state of each, kept in the half-finished-goods folder.
import { createKeyedQueue } from '../keyedQueue';
import { getCurrentShop } from './currentShop';
import { requestGalleryReload } from './galleryEvents';
import { escapeRegExp } from './galleryNaming';
import {
  encodeText,
  getShopFiles,
  isSafeNamePart,
  isSafeRelativeFolder,
  lastSegment,
  listEntries,
  readJsonFile,
  type ShopFiles,
} from './shopFiles';

export const VIDEO_SET_SCHEMA = 'ambercove.video_set.v1';
export const VIDEO_SET_FOLDER = 'mass-banchengpin';
export const VIDEO_SET_CATEGORY = `gallery/${VIDEO_SET_FOLDER}`;
export const VIDEO_SET_MANIFEST_PREFIX = '_video_set_';
export const FINAL_VIDEO_CATEGORY = 'tusheng-shipin';
const STORYBOARD_SUFFIX = '-文件分镜表.json';
const AUDIO_PARAMS_SUFFIX = '-音频参数.json';

export type VideoMemberStatus = 'pending' | 'success' | 'failed' | 'empty';
export type ShotFileKind = 'storyboardImage' | 'shotVideo' | 'shotAudio' | 'mixedVideo';
export type VideoSetStatusKind = ShotFileKind | 'finalVideo' | 'globalAudio' | 'globalMusic';

export type ShotFiles = Record<ShotFileKind, string>;
export type ShotStatuses = Record<ShotFileKind, VideoMemberStatus | string>;

export interface VideoSetShot {
  shotId: string;
  shotIndex: number;
  shotTitle: string;
  duration: string;
  files: ShotFiles;
  statuses: ShotStatuses;
  errors?: Partial<Record<ShotFileKind, string>>;
}

export interface VideoSetAudio {
  globalTtsScript: string;
  globalMusicDesc: string;
  globalTtsStyle: string;
  musicMode: string;
  musicTitle: string;
  musicStyleDesc: string;
  globalMusicLyrics: string;
  useGlobalTtsInCompose: boolean;
  useGlobalMusicInCompose: boolean;
  globalAudioFileName: string;
  globalMusicFileName: string;
  globalAudioStatus: VideoMemberStatus | string;
  globalMusicStatus: VideoMemberStatus | string;
}

export interface VideoSetSource {
  mode?: string;
  ratio?: string;
  resolution?: string;
  totalDuration?: number | string;
  modelName?: string;
}

/**
 * A file the set wrote for a member that was made again since under another name. Saving never
 * overwrites, so the earlier file stays; the set still owns it.
 */
export interface VideoSetFormerFile {
  kind: VideoSetStatusKind;
  shotId?: string;
  fileName: string;
  /** The gallery folder of a film; every other member lies beside the manifest. */
  category?: string;
}

export interface VideoSetManifest {
  schema: typeof VIDEO_SET_SCHEMA;
  groupId: string;
  title: string;
  basePrefix: string;
  setId: string;
  directionId: string;
  directionLabel: string;
  createdAt: string;
  updatedAt: string;
  rootCategory: string;
  manifestFileName: string;
  storyboardFileName: string;
  audioParamsFileName: string;
  finalVideoFileName: string;
  finalVideoCategory: string;
  finalVideoStatus: VideoMemberStatus | string;
  finalVideoError?: string;
  shots: VideoSetShot[];
  source: VideoSetSource;
  audio: VideoSetAudio;
  /** Earlier files of members made again; absent until a member is. */
  formerFiles?: VideoSetFormerFile[];
}

/** The parts of a storyboard shot this module reads; the rest of the record is carried along. */
export interface VideoShotInput {
  id: string;
  index: number;
  title?: string;
  duration?: string | number;
  ttsText?: string;
  videoSetGroupId?: string;
  videoSetFiles?: ShotFiles;
  [key: string]: unknown;
}

/** The parts of a video direction this module reads; the whole record goes into the storyboard file. */
export interface VideoDirectionInput {
  id: string;
  label: string;
  adCopy?: string;
  backgroundAudio?: string;
  globalTtsScript?: string;
  globalMusicDesc?: string;
  globalTtsStyle?: string;
  musicMode?: string;
  musicTitle?: string;
  musicStyleDesc?: string;
  globalMusicLyrics?: string;
  useGlobalTtsInCompose?: boolean;
  useGlobalMusicInCompose?: boolean;
  [key: string]: unknown;
}

export interface VideoSetContext {
  rootPath?: string;
  shopName?: string;
  files?: ShopFiles;
  /** The studio's settings at creation time. */
  source?: VideoSetSource;
  now?: () => Date;
}

interface ResolvedContext {
  rootPath: string;
  shopName: string;
  files: ShopFiles;
  now: () => Date;
}

function resolve(ctx: VideoSetContext): ResolvedContext | null {
  const shop = ctx.rootPath ? null : getCurrentShop();
  const rootPath = ctx.rootPath ?? shop?.rootPath ?? '';
  if (!rootPath) return null;
  return {
    rootPath,
    shopName: ctx.shopName ?? shop?.name ?? '',
    files: ctx.files ?? getShopFiles(),
    now: ctx.now ?? (() => new Date()),
  };
}

// ---------------------------------------------------------------------------------------
// names

export function cleanFileNamePart(value: unknown, fallback: string): string {
  const text = typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
  const cleaned = text.replace(/[\\/:*?<>|"\r\n]+/g, '').trim();
  return cleaned || fallback;
}

/** The direction's display name as it goes into set titles. */
export function videoDirectionName(label: unknown): string {
  let text = typeof label === 'string' ? label : '';
  text = text.replace(/[\r\n]+/g, ' ');
  text = text.replace(/^\s*分镜表\s*\d+\s*[｜|\-:]?\s*/, '');
  text = text.replace(/^\s*(主题名|方向名|视频方向|主题|方向)(\s*[:：]\s*|\s+)/, '');
  text = text.trim();
  text = text.split(/[/｜|]/)[0] ?? '';
  return cleanFileNamePart(text.trim() || '商品视频', '商品视频');
}

export function videoSetBasePrefix(shopName: unknown, directionLabel: unknown): string {
  return `套视频名-${cleanFileNamePart(shopName, '店铺')}-${videoDirectionName(directionLabel)}`;
}

export function videoSetManifestFileName(groupId: string): string {
  return `${VIDEO_SET_MANIFEST_PREFIX}${groupId}.json`;
}

const ROLE_FILE: Record<ShotFileKind, string> = {
  storyboardImage: '关键帧.png',
  shotVideo: '视频片段.mp4',
  shotAudio: '分镜口播.mp3',
  mixedVideo: '口播混音.mp4',
};

export function videoShotMemberNames(title: string, shotIndex: number, shotTitle: unknown): ShotFiles {
  const nn = String(Math.max(Math.floor(Number(shotIndex) || 0), 1)).padStart(2, '0');
  const stem = `${title}-分镜${nn}-${cleanFileNamePart(shotTitle, '镜头')}-`;
  return {
    storyboardImage: stem + ROLE_FILE.storyboardImage,
    shotVideo: stem + ROLE_FILE.shotVideo,
    shotAudio: stem + ROLE_FILE.shotAudio,
    mixedVideo: stem + ROLE_FILE.mixedVideo,
  };
}

function random36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

/** Storyboard set id used inside shot ids: "vset-" + ms in base 36 + 4 random characters. */
export function makeVideoStoryboardSetId(now = Date.now()): string {
  return `vset-${now.toString(36)}${random36(4)}`;
}

/** Shot ids join direction, set and shot with "-": the set part is replaced, the first and last parts kept. */
export function withStoryboardSetId(shotId: string, setId: string): string {
  const parts = String(shotId).split('-');
  if (parts.length < 2) return shotId;
  return `${parts[0]}-${setId}-${parts[parts.length - 1]}`;
}

// ---------------------------------------------------------------------------------------
// serial

export async function nextVideoSetSerial(basePrefix: string, ctx: VideoSetContext = {}): Promise<number> {
  const c = resolve(ctx);
  if (!c) return 1;
  const entries = await listEntries(c.files, c.rootPath, VIDEO_SET_CATEGORY);
  const escaped = escapeRegExp(basePrefix);
  const fileRe = new RegExp(`^${escaped}-(\\d{3})[-.]`);
  const titleRe = new RegExp(`^${escaped}-(\\d{3})$`);
  let max = 0;
  for (const entry of entries) {
    if (entry.is_dir) continue;
    const fm = fileRe.exec(entry.name);
    if (fm) max = Math.max(max, Number(fm[1]));
    if (entry.name.startsWith(VIDEO_SET_MANIFEST_PREFIX) && entry.name.endsWith('.json')) {
      const manifest = await readJsonFile<{ title?: unknown }>(c.files, c.rootPath, VIDEO_SET_CATEGORY, entry.name);
      const title = manifest && typeof manifest === 'object' ? manifest.title : undefined;
      const tm = typeof title === 'string' ? titleRe.exec(title) : null;
      if (tm) max = Math.max(max, Number(tm[1]));
    }
  }
  return max + 1;
}

// ---------------------------------------------------------------------------------------
// creation

function nonEmpty(...values: unknown[]): string {
  for (const v of values) if (typeof v === 'string' && v.trim()) return v;
  return '';
}

function json2(value: unknown): Uint8Array {
  return encodeText(JSON.stringify(value, null, 2));
}

/** A shot of a new video set, carrying the set's group id and its member names. */
export type VideoSetShotOf<S extends VideoShotInput> = S & { videoSetGroupId: string; videoSetFiles: ShotFiles };

/** A new video set as it goes to disk: the manifest and its two companion files, beside each other. */
export interface VideoSetDraft<S extends VideoShotInput> {
  rootPath: string;
  files: ShopFiles;
  manifest: VideoSetManifest;
  shots: Array<VideoSetShotOf<S>>;
  /** The companions by bare name, as they are written. */
  companions: Array<{ name: string; bytes: Uint8Array }>;
  manifestBytes: Uint8Array;
}

/**
 * Draws up a new storyboard set as a video set: its title (the next serial of its prefix), group
 * id, member names, manifest and companion files. Nothing is written here; without a shop or
 * without shots there is no set.
 */
export async function draftVideoSet<S extends VideoShotInput>(
  shots: S[],
  direction: VideoDirectionInput,
  setId: string,
  ctx: VideoSetContext = {},
): Promise<VideoSetDraft<S> | null> {
  const c = resolve(ctx);
  if (!c || !Array.isArray(shots) || shots.length === 0) return null;

  const basePrefix = videoSetBasePrefix(c.shopName, direction.label);
  const serial = await nextVideoSetSerial(basePrefix, { rootPath: c.rootPath, files: c.files });
  const title = `${basePrefix}-${String(serial).padStart(3, '0')}`;
  const nowDate = c.now();
  const groupId = `${cleanFileNamePart(title, 'video-set')}-${nowDate.getTime().toString(36)}`;
  const stamp = nowDate.toISOString();

  const withFiles = shots.map((shot) => ({
    ...shot,
    videoSetGroupId: groupId,
    videoSetFiles: videoShotMemberNames(title, shot.index, shot.title),
  }));

  const narration = nonEmpty(direction.globalTtsScript, direction.adCopy);
  const music = nonEmpty(direction.globalMusicDesc, direction.backgroundAudio);
  const audio: VideoSetAudio = {
    globalTtsScript: narration,
    globalMusicDesc: music,
    globalTtsStyle: direction.globalTtsStyle ?? '',
    musicMode: direction.musicMode || 'inspiration',
    musicTitle: direction.musicTitle ?? '',
    musicStyleDesc: direction.musicStyleDesc ?? '',
    globalMusicLyrics: direction.globalMusicLyrics ?? '',
    useGlobalTtsInCompose: direction.useGlobalTtsInCompose ?? true,
    useGlobalMusicInCompose: direction.useGlobalMusicInCompose ?? true,
    globalAudioFileName: `${title}-方向口播.mp3`,
    globalMusicFileName: `${title}-背景音乐.mp3`,
    globalAudioStatus: narration ? 'pending' : 'empty',
    globalMusicStatus: music ? 'pending' : 'empty',
  };

  const manifest: VideoSetManifest = {
    schema: VIDEO_SET_SCHEMA,
    groupId,
    title,
    basePrefix,
    setId,
    directionId: direction.id,
    directionLabel: direction.label,
    createdAt: stamp,
    updatedAt: stamp,
    rootCategory: VIDEO_SET_FOLDER,
    manifestFileName: videoSetManifestFileName(groupId),
    storyboardFileName: title + STORYBOARD_SUFFIX,
    audioParamsFileName: title + AUDIO_PARAMS_SUFFIX,
    finalVideoFileName: `${title}-完整成片.mp4`,
    finalVideoCategory: FINAL_VIDEO_CATEGORY,
    finalVideoStatus: 'pending',
    shots: withFiles.map((shot) => ({
      shotId: shot.id,
      shotIndex: Number(shot.index),
      shotTitle: shot.title ?? '',
      duration: shot.duration === undefined || shot.duration === null ? '' : String(shot.duration),
      files: { ...shot.videoSetFiles },
      statuses: {
        storyboardImage: 'pending',
        shotVideo: 'pending',
        shotAudio: typeof shot.ttsText === 'string' && shot.ttsText.trim() ? 'pending' : 'empty',
        mixedVideo: 'empty',
      },
    })),
    source: { ...(ctx.source ?? {}) },
    audio,
  };

  return {
    rootPath: c.rootPath,
    files: c.files,
    manifest,
    shots: withFiles,
    manifestBytes: json2(manifest),
    companions: [
      { name: manifest.storyboardFileName, bytes: json2({ title, setId, direction, shots: withFiles }) },
      { name: manifest.audioParamsFileName, bytes: json2(audio) },
    ],
  };
}

type CompanionFields = Partial<Pick<VideoSetManifest, 'title' | 'storyboardFileName' | 'audioParamsFileName'>>;

/** A companion's bare name; a manifest that lacks its key gets the name its title gives it. */
function companionName(manifest: CompanionFields, key: 'storyboardFileName' | 'audioParamsFileName', suffix: string): string | null {
  const value = manifest[key];
  const title = typeof manifest.title === 'string' ? manifest.title : '';
  return bareFileName(typeof value === 'string' && value ? value : title ? title + suffix : '');
}

/** The storyboard and audio-parameter files of a set, as bare names beside its manifest. */
export function videoSetCompanionNames(manifest: CompanionFields): string[] {
  return [companionName(manifest, 'storyboardFileName', STORYBOARD_SUFFIX), companionName(manifest, 'audioParamsFileName', AUDIO_PARAMS_SUFFIX)].filter(
    (n): n is string => !!n,
  );
}

// ---------------------------------------------------------------------------------------
// reading and status updates

function isVideoSetManifest(value: unknown): value is VideoSetManifest {
  return !!value && typeof value === 'object' && (value as VideoSetManifest).schema === VIDEO_SET_SCHEMA && Array.isArray((value as VideoSetManifest).shots);
}

export async function readVideoSetManifest(groupId: string, ctx: VideoSetContext = {}): Promise<VideoSetManifest | null> {
  const c = resolve(ctx);
  if (!c || !isSafeNamePart(groupId)) return null;
  const parsed = await readJsonFile(c.files, c.rootPath, VIDEO_SET_CATEGORY, videoSetManifestFileName(groupId));
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as VideoSetManifest) : null;
}

const inUpdateQueue = createKeyedQueue();
const videoQueueKey = (rootPath: string, groupId: string) => `${rootPath}|${groupId}`;

/** Runs `job` after every earlier write of the video set's manifest, so no write is lost between. */
export function enqueueVideoSetJob<T>(rootPath: string, groupId: string, job: () => Promise<T>): Promise<T> {
  return inUpdateQueue(videoQueueKey(rootPath, groupId), job);
}

export interface VideoSetStatusExtra {
  fileName?: string;
  category?: string;
  error?: string;
}

/** The members of each shot, in the order the set lists them. */
export const SHOT_FILE_KINDS: readonly ShotFileKind[] = ['storyboardImage', 'shotVideo', 'shotAudio', 'mixedVideo'];

/**
 * Saved paths come back from the file service with their folder; the manifest keeps bare
 * names, and a name that is not a plain file name is not recorded.
 */
function bareFileName(name: unknown): string | null {
  const bare = lastSegment(name);
  return isSafeNamePart(bare) ? bare : null;
}

export function updateVideoSetStatus(
  groupId: string,
  shotId: string | null | undefined,
  kind: VideoSetStatusKind,
  status: VideoMemberStatus | string,
  extra: VideoSetStatusExtra = {},
  ctx: VideoSetContext = {},
): Promise<void> {
  const c = resolve(ctx);
  if (!c || !isSafeNamePart(groupId)) return Promise.resolve();
  return enqueueVideoSetJob(c.rootPath, groupId, async () => {
    const manifest = await readVideoSetManifest(groupId, { rootPath: c.rootPath, files: c.files });
    if (!isVideoSetManifest(manifest)) return;
    const fileName = extra.fileName !== undefined ? bareFileName(extra.fileName) : null;
    const before = memberFile(manifest, kind, shotId);
    if (kind === 'finalVideo') {
      manifest.finalVideoStatus = status;
      if (fileName) manifest.finalVideoFileName = fileName;
      if (extra.category !== undefined && isSafeRelativeFolder(extra.category)) manifest.finalVideoCategory = extra.category;
      if (extra.error !== undefined) manifest.finalVideoError = extra.error;
    } else if (kind === 'globalAudio' || kind === 'globalMusic') {
      const audio = (manifest.audio ?? {}) as VideoSetAudio;
      if (kind === 'globalAudio') {
        audio.globalAudioStatus = status;
        if (fileName) audio.globalAudioFileName = fileName;
      } else {
        audio.globalMusicStatus = status;
        if (fileName) audio.globalMusicFileName = fileName;
      }
      manifest.audio = audio;
    } else if (SHOT_FILE_KINDS.includes(kind)) {
      const shot = manifest.shots.find((s) => s && s.shotId === shotId);
      if (!shot) return;
      shot.statuses = { ...(shot.statuses ?? {}), [kind]: status } as ShotStatuses;
      if (fileName) shot.files = { ...(shot.files ?? {}), [kind]: fileName } as ShotFiles;
      if (extra.error !== undefined) shot.errors = { ...(shot.errors ?? {}), [kind]: extra.error };
    } else {
      return;
    }
    if (fileName) keepFormerFile(manifest, kind, shotId, before);
    manifest.updatedAt = c.now().toISOString();
    await c.files.saveFile(c.rootPath, VIDEO_SET_CATEGORY, videoSetManifestFileName(groupId), json2(manifest));
    // The audio-parameter file is the copy of `audio` the studio loads: it follows every change.
    const paramsName = kind === 'globalAudio' || kind === 'globalMusic' ? companionName(manifest, 'audioParamsFileName', AUDIO_PARAMS_SUFFIX) : null;
    if (paramsName) {
      try {
        await c.files.saveFile(c.rootPath, VIDEO_SET_CATEGORY, paramsName, json2(manifest.audio));
      } catch (e) {
        console.warn('[videoSet] 音频参数文件写入失败:', paramsName, e);
      }
    }
    requestGalleryReload({ rootPath: c.rootPath, tab: 'gallery', category: VIDEO_SET_FOLDER, path: videoSetManifestFileName(groupId) });
  });
}

/** A member's recorded file and status, as it stands in the manifest. */
interface MemberFile {
  fileName: string;
  status: string;
  category?: string;
}

function memberFile(manifest: VideoSetManifest, kind: VideoSetStatusKind, shotId: string | null | undefined): MemberFile | null {
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  if (kind === 'finalVideo') return { fileName: text(manifest.finalVideoFileName), status: text(manifest.finalVideoStatus), category: text(manifest.finalVideoCategory) };
  if (kind === 'globalAudio') return { fileName: text(manifest.audio?.globalAudioFileName), status: text(manifest.audio?.globalAudioStatus) };
  if (kind === 'globalMusic') return { fileName: text(manifest.audio?.globalMusicFileName), status: text(manifest.audio?.globalMusicStatus) };
  const shot = manifest.shots.find((s) => s && s.shotId === shotId);
  if (!shot) return null;
  return { fileName: text(shot.files?.[kind]), status: text(shot.statuses?.[kind]) };
}

// Statuses after which the member's recorded name may hold a file the set wrote: a member that
// failed when made again keeps its earlier file. A name still "pending" was only planned, and a
// planned film name can be another set's film (film names continue across set serials).
const WRITTEN_STATUSES: ReadonlySet<string> = new Set(['success', 'failed']);

const sameFile = (a: { fileName: string; category?: string }, b: { fileName: string; category?: string }) =>
  a.fileName === b.fileName && (a.category || '') === (b.category || '');

/**
 * A member saved under a new name leaves its earlier file behind: the manifest keeps that file
 * in `formerFiles`, so the set still names everything it wrote. A name that became current
 * again leaves the list.
 */
function keepFormerFile(manifest: VideoSetManifest, kind: VideoSetStatusKind, shotId: string | null | undefined, before: MemberFile | null): void {
  const now = memberFile(manifest, kind, shotId);
  if (!now) return;
  const folderOf = (m: MemberFile) => (kind === 'finalVideo' ? m.category : undefined);
  const current = { fileName: now.fileName, category: folderOf(now) };
  let list = (Array.isArray(manifest.formerFiles) ? manifest.formerFiles : []).filter((f) => f && typeof f.fileName === 'string' && !sameFile(f, current));
  if (before && before.fileName && WRITTEN_STATUSES.has(before.status)) {
    const earlier: VideoSetFormerFile = {
      kind,
      ...(shotId && SHOT_FILE_KINDS.includes(kind as ShotFileKind) ? { shotId } : {}),
      fileName: before.fileName,
      ...(folderOf(before) ? { category: folderOf(before) } : {}),
    };
    if (!sameFile(earlier, current) && !list.some((f) => sameFile(f, earlier))) list = [...list, earlier];
  }
  if (list.length) manifest.formerFiles = list;
  else delete manifest.formerFiles;
}

// ---------------------------------------------------------------------------------------
// deletion

/** The parts of a listed video-set entry that deletion reads. */
export interface VideoSetEntryLike {
  path?: string;
  videoSetManifestFileName?: string;
  videoSetManifestCategory?: string;
  videoSetCompanionFiles?: string[];
  setImages?: Array<{ name?: string; path?: string; category?: string; subPath?: string; exists?: boolean }>;
}

function folderOfLogicalPath(path: string | undefined): { folder: string; name: string } | null {
  if (!path) return null;
  const parts = path.replace(/\\/g, '/').split('/').filter(Boolean);
  if (parts.length < 3 || parts[0] !== 'gallery') return null;
  return { folder: parts.slice(1, -1).join('/'), name: parts[parts.length - 1] };
}

/** A file a set deletion goes for; `expected` when the listing found it there. */
export interface VideoSetDeletion {
  folder: string;
  name: string;
  expected: boolean;
}

/**
 * The files deleting a listed video set goes through, in order: every member, the set's own
 * file, the companion files, and the manifest last.
 */
export function videoSetDeletions(entry: VideoSetEntryLike): VideoSetDeletion[] {
  const manifestFolder = entry.videoSetManifestCategory || VIDEO_SET_FOLDER;
  // A member the listing found no file for (one not made yet) is still tried, but its absence is
  // no failure: only files that were there and could not be deleted count.
  const keys: VideoSetDeletion[] = [];
  const seen = new Map<string, { expected: boolean }>();
  const add = (folder: string, name: string, expected = true) => {
    const k = `${folder}/${name}`;
    const known = seen.get(k);
    if (known) {
      known.expected ||= expected;
      return;
    }
    const key = { folder, name, expected };
    seen.set(k, key);
    keys.push(key);
  };
  for (const member of entry.setImages ?? []) {
    const name = lastSegment(member.name);
    if (!name) continue;
    const fromPath = folderOfLogicalPath(member.path);
    const folder = member.category
      ? member.subPath
        ? `${member.category}/${member.subPath}`
        : member.category
      : fromPath?.folder || manifestFolder;
    add(folder, name, member.exists !== false);
  }
  const own = folderOfLogicalPath(entry.path);
  if (own) add(own.folder, own.name);
  for (const name of entry.videoSetCompanionFiles ?? []) add(manifestFolder, lastSegment(name));
  const manifestName = entry.videoSetManifestFileName;
  if (manifestName) {
    seen.delete(`${manifestFolder}/${manifestName}`);
    const index = keys.findIndex((k) => k.folder === manifestFolder && k.name === manifestName);
    if (index >= 0) keys.splice(index, 1);
    add(manifestFolder, manifestName);
  }
  return keys;
}

/** The group id a manifest's file name carries ("_video_set_<groupId>.json"), or "". */
export function videoSetGroupOfManifest(name: string | undefined): string {
  const m = /^_video_set_(.+)\.json$/.exec(name ?? '');
  return m && isSafeNamePart(m[1]) ? m[1] : '';
}

/** Resolves the shop a video set call works in; null without one. */
export function videoSetShop(ctx: VideoSetContext): { rootPath: string; files: ShopFiles } | null {
  const c = resolve(ctx);
  return c ? { rootPath: c.rootPath, files: c.files } : null;
}
