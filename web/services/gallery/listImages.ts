// The gallery listing: a shop's folders turned into entries, with generated image sets and
// video sets grouped into one entry each. Display addresses are resolved per entry on demand.
import { DETAIL_STRUCTURE_PRESETS } from '../../presets/detailStructurePresets';
import { GALLERY_DIRS } from '../files/functionRegistry';
import { ProjectFolderService } from '../files/ProjectFolderService';
import { getDisplayUrl as defaultGetDisplayUrl, type DisplayUrlArgs } from '../files/displayUrl';
import { IMAGE_EXTENSIONS, isMediaFileName, mediaTypeOf } from '../files/saveImage';
import { getShopFiles, isSafeRelativeFolder, lastSegment, listEntries, readJsonFile, type RawFileEntry, type ShopFiles } from './shopFiles';
import { effectiveSlotStatus, type SetManifest } from './setManifest';
import {
  FINAL_VIDEO_CATEGORY,
  SHOT_FILE_KINDS,
  VIDEO_SET_FOLDER,
  VIDEO_SET_SCHEMA,
  videoSetCompanionNames,
  type VideoSetManifest,
  type VideoSetStatusKind,
} from './videoSetManifest';

export const ALL_FOLDERS = '全部';
export const VIDEO_SETS_VIEW = '__video_sets__';
export const SET_GROUPING_DIRS = ['xiangqingye-chaoneng', 'xiangqingye-linggan', 'xiangqingye-fuke', 'xiangqingye-tihuan', 'zhutu-haibao'] as const;
export const MATERIAL_CATEGORIES = ['模特', '白底图', '背景素材', '主体素材'] as const;
export const WORK_CATEGORIES = ['服装', '家居', '家电', '3C', '母婴', '其它', '详情页套图', '节日图', '海报图', '应用场景图', '主图'] as const;
/** Loose video-studio members: <title>-分镜<NN>-<shot title>-<role>.<ext>, both titles as short as possible. */
export const VIDEO_SET_FILE_PATTERN = /^(.+?)-分镜(\d{2})-(.+?)-(关键帧|视频片段|分镜口播|口播混音)\.(png|jpg|jpeg|webp|mp4|mp3)$/i;

export type GalleryTab = 'gallery' | 'materials' | 'works' | 'other';
export type MediaType = 'image' | 'video' | 'audio';

/** How a video set's members are labelled in its card, and what they hold. */
const VIDEO_MEMBER_LABELS: Record<VideoSetStatusKind, [string, MediaType]> = {
  storyboardImage: ['关键帧', 'image'],
  shotVideo: ['视频片段', 'video'],
  shotAudio: ['口播音频', 'audio'],
  mixedVideo: ['带口播视频', 'video'],
  finalVideo: ['完整成片', 'video'],
  globalAudio: ['全局口播音频', 'audio'],
  globalMusic: ['全局背景音乐', 'audio'],
};

export interface SetMember {
  url: string;
  name: string;
  path: string;
  positionId?: string;
  positionLabel?: string;
  status: string;
  error?: string;
  mediaType?: MediaType;
  category?: string;
  subPath?: string;
  originalFilePath?: string;
  exists: boolean;
  getUrl?: () => Promise<string>;
  /** An earlier file of a video-set member that was made again since. */
  superseded?: boolean;
}

export interface GalleryEntry {
  id: string;
  path: string;
  name: string;
  url: string;
  mediaType?: MediaType;
  category: string;
  tab: GalleryTab | string;
  subPath?: string;
  originalFilePath?: string;
  getUrl?: () => Promise<string>;
  isDir?: boolean;
  setGroupId?: string;
  setKind?: 'detail_set' | 'video_set';
  setImages?: SetMember[];
  getSetImages?: () => Promise<SetMember[]>;
  setCount?: number;
  videoSetManifestFileName?: string;
  videoSetManifestCategory?: string;
  /** The storyboard and audio-parameter files found beside a video set's manifest. */
  videoSetCompanionFiles?: string[];
}

export interface ListImagesArgs {
  rootPath?: string | null;
  tab: GalleryTab | string;
  selectedCategory: string;
  extraPaths?: string[];
  subPaths?: Record<string, string>;
}

export interface ListImagesDeps {
  files?: ShopFiles;
  getDisplayUrl?: (args: DisplayUrlArgs) => Promise<string>;
  hasBrowserRootHandle?: () => boolean;
}

interface RawEntry extends RawFileEntry {
  category: string;
  subPath?: string;
}

/**
 * Sets whose files from earlier versions name their slots by key only: the label is the one the
 * page shows for that key.
 */
const STORED_SLOT_LABELS: Record<string, (positionId: string) => string | undefined> = {
  'xiangqingye-chaoneng': (id) => DETAIL_STRUCTURE_PRESETS.super.items.find((i) => i.key === id)?.uiLabel,
};

const folderPathOf = (e: { category: string; subPath?: string }) => (e.subPath ? `${e.category}/${e.subPath}` : e.category);
const isImageName = (name: string) => IMAGE_EXTENSIONS.some((ext) => name.toLowerCase().endsWith(ext));
const stripRoot = (root: string) => root.replace(/\\/g, '/').replace(/\/+$/, '');

/** Caches the address once resolved, so a card asks the host only once. */
function lazyUrl(resolve: () => Promise<string>): () => Promise<string> {
  let pending: Promise<string> | null = null;
  return () => {
    if (!pending) {
      pending = resolve().catch(() => {
        pending = null;
        return '';
      });
    }
    return pending;
  };
}

// The uncached resolution behind each member's cached address getter.
const resolveNow = new WeakMap<() => Promise<string>, () => Promise<string>>();

/** Members with addresses resolved anew: a file removed since the listing gets none. */
function withSetImages(members: SetMember[]): () => Promise<SetMember[]> {
  const now = (get: () => Promise<string>) => (resolveNow.get(get) ?? get)().catch(() => '');
  return () => Promise.all(members.map(async (m) => ({ ...m, url: m.getUrl ? await now(m.getUrl) : '' })));
}

const MAX_WALK_DEPTH = 12;

export async function listImages(args: ListImagesArgs, deps: ListImagesDeps = {}): Promise<GalleryEntry[]> {
  const files = deps.files ?? getShopFiles();
  const displayUrl = deps.getDisplayUrl ?? defaultGetDisplayUrl;
  const hasHandle = deps.hasBrowserRootHandle ?? (() => !!ProjectFolderService.getBrowserRootHandle());
  const root = args.rootPath ?? '';
  const tab = args.tab;
  const selected = args.selectedCategory;
  const extraPaths = args.extraPaths ?? [];
  const subPaths = args.subPaths ?? {};

  if (tab === 'other') {
    if (extraPaths.length === 0) return [];
  } else if (!root && !hasHandle()) {
    return [];
  }

  const folderKey = (key: string) => (subPaths[key] ? `${key}/${subPaths[key]}` : key);

  // ---- step 1: raw listing
  const raw: RawEntry[] = [];
  const listInto = async (prefix: string, keys: readonly string[]) => {
    for (const key of keys) {
      const entries = await listEntries(files, root, `${prefix}/${folderKey(key)}`);
      for (const e of entries) raw.push({ ...e, category: key, subPath: subPaths[key] || undefined });
    }
  };
  if (tab === 'gallery') {
    const keys = selected === ALL_FOLDERS ? GALLERY_DIRS : selected === VIDEO_SETS_VIEW ? [VIDEO_SET_FOLDER] : [selected];
    await listInto('gallery', keys);
  } else if (tab === 'materials') {
    await listInto('materials', selected === ALL_FOLDERS ? MATERIAL_CATEGORIES : [selected]);
  } else if (tab === 'works') {
    await listInto('works', selected === ALL_FOLDERS ? WORK_CATEGORIES : [selected]);
  } else if (tab === 'other') {
    for (const folder of extraPaths) {
      try {
        const entries = await files.listFilesFromExternalPath(folder, subPaths[folder] || '');
        for (const e of entries) raw.push({ ...e, category: folder, subPath: subPaths[folder] || undefined });
      } catch {
        console.warn('[fs.listImages] 其它路径失败: ' + folder);
      }
    }
  }

  // ---- member lookup: one walk per set folder per listing. A member's file is the one in
  // the set's own folder; a sub-folder's file of that name counts only when the folder has none,
  // so a same-named file elsewhere never takes the member's place.
  const walks = new Map<string, Promise<Map<string, string>>>();
  const memberMap = (folder: string): Promise<Map<string, string>> => {
    let found = walks.get(folder);
    if (!found) {
      found = (async () => {
        const own = new Map<string, string>();
        const deeper = new Map<string, string>();
        const walk = async (rel: string, depth: number) => {
          const entries = await listEntries(files, root, rel ? `gallery/${folder}/${rel}` : `gallery/${folder}`);
          for (const e of entries) {
            const path = rel ? `${rel}/${e.name}` : e.name;
            if (e.is_dir) {
              if (depth < MAX_WALK_DEPTH) await walk(path, depth + 1);
            } else {
              (rel ? deeper : own).set(e.name, path);
            }
          }
        };
        await walk('', 0);
        return new Map([...deeper, ...own]);
      })();
      walks.set(folder, found);
    }
    return found;
  };

  const consumed = new Set<string>();
  const galleryUrl = (category: string, fileName: string, subPath?: string) => {
    const resolve = () => displayUrl({ rootPath: root, tab: 'gallery', category, fileName, subPath });
    const get = lazyUrl(resolve);
    resolveNow.set(get, resolve);
    return get;
  };

  const inVideoBranch = tab === 'gallery' && (selected === ALL_FOLDERS || selected === VIDEO_SETS_VIEW || selected === VIDEO_SET_FOLDER);
  const inSetBranch = tab === 'gallery' && (SET_GROUPING_DIRS as readonly string[]).includes(selected);

  if (inVideoBranch) return videoBranch();
  if (inSetBranch) return imageSetBranch();
  return plainBranch();

  // ---------------------------------------------------------------------------------------
  async function locate(folder: string, name: string) {
    const map = await memberMap(folder);
    const rel = map.get(name);
    if (rel === undefined) return null;
    const cut = rel.lastIndexOf('/');
    const sub = cut >= 0 ? rel.slice(0, cut) : undefined;
    const catPath = sub ? `${folder}/${sub}` : folder;
    return { sub, catPath, path: `gallery/${catPath}/${name}` };
  }

  async function videoBranch(): Promise<GalleryEntry[]> {
    const setEntries = raw.filter((e) => e.category === VIDEO_SET_FOLDER);
    const otherEntries = raw.filter((e) => e.category !== VIDEO_SET_FOLDER);
    const out: GalleryEntry[] = [];

    for (const entry of setEntries) {
      if (entry.is_dir || !entry.name.startsWith('_video_set_') || !entry.name.endsWith('.json')) continue;
      const manifestFolder = folderPathOf(entry);
      const manifest = await readJsonFile<VideoSetManifest>(files, root, `gallery/${manifestFolder}`, entry.name);
      if (!manifest) {
        console.warn('[listImages] 读取套视频元数据失败: ' + entry.name);
        continue;
      }
      if (typeof manifest !== 'object' || manifest.schema !== VIDEO_SET_SCHEMA || !Array.isArray(manifest.shots)) continue;

      type Spec = { file: unknown; label: string; status: unknown; mediaType: MediaType; error?: unknown; positionId?: string; folder: string; former?: boolean };
      const specs: Spec[] = [];
      // The film's folder comes from the file; only a plain gallery folder name is followed.
      const finalFolder = isSafeRelativeFolder(manifest.finalVideoCategory) ? manifest.finalVideoCategory : FINAL_VIDEO_CATEGORY;
      specs.push({ file: manifest.finalVideoFileName, label: VIDEO_MEMBER_LABELS.finalVideo[0], status: manifest.finalVideoStatus, mediaType: 'video', error: manifest.finalVideoError, folder: finalFolder });
      const shotPrefix = (shot: VideoSetManifest['shots'][number]) => `${String(shot.shotIndex ?? '').padStart(2, '0')} ${shot.shotTitle || '分镜'}`.trim();
      for (const shot of manifest.shots) {
        if (!shot || typeof shot !== 'object') continue;
        const f = shot.files ?? ({} as VideoSetManifest['shots'][number]['files']);
        const st = shot.statuses ?? ({} as VideoSetManifest['shots'][number]['statuses']);
        const er = shot.errors ?? {};
        for (const kind of SHOT_FILE_KINDS) {
          const [label, mediaType] = VIDEO_MEMBER_LABELS[kind];
          specs.push({ file: f[kind], label: `${shotPrefix(shot)}｜${label}`, status: st[kind], mediaType, error: er[kind], positionId: shot.shotId, folder: manifestFolder });
        }
      }
      const audio = manifest.audio;
      if (audio && typeof audio === 'object') {
        if (audio.globalAudioFileName) specs.push({ file: audio.globalAudioFileName, label: VIDEO_MEMBER_LABELS.globalAudio[0], status: audio.globalAudioStatus || 'pending', mediaType: 'audio', folder: manifestFolder });
        if (audio.globalMusicFileName) specs.push({ file: audio.globalMusicFileName, label: VIDEO_MEMBER_LABELS.globalMusic[0], status: audio.globalMusicStatus || 'pending', mediaType: 'audio', folder: manifestFolder });
      }
      // Earlier files of members made again belong to the set as well, after its current ones.
      for (const former of Array.isArray(manifest.formerFiles) ? manifest.formerFiles : []) {
        const row = former && Object.prototype.hasOwnProperty.call(VIDEO_MEMBER_LABELS, former.kind) ? VIDEO_MEMBER_LABELS[former.kind] : undefined;
        if (!row) continue;
        const shot = former.shotId ? manifest.shots.find((x) => x && x.shotId === former.shotId) : undefined;
        const folder = former.kind === 'finalVideo' ? (isSafeRelativeFolder(former.category) ? former.category : finalFolder) : manifestFolder;
        const label = `${shot ? `${shotPrefix(shot)}｜` : ''}${row[0]}（旧版）`;
        specs.push({ file: former.fileName, label, status: 'success', mediaType: row[1], positionId: shot?.shotId, folder, former: true });
      }

      const members: SetMember[] = [];
      for (const spec of specs) {
        const name = lastSegment(spec.file);
        const status = typeof spec.status === 'string' && spec.status ? spec.status : '';
        const error = typeof spec.error === 'string' ? spec.error : undefined;
        // "empty" means not planned: such a slot is shown only once a file of it exists.
        const hit = name ? await locate(spec.folder, name) : null;
        if (!hit && (status === 'empty' || spec.former)) continue;
        if (!name) {
          members.push({ url: '', name: spec.label, path: '', positionId: spec.positionId, positionLabel: spec.label, status: status || 'pending', error, mediaType: spec.mediaType, category: spec.folder, exists: false });
          continue;
        }
        if (hit) {
          consumed.add(`${hit.catPath}/${name}`);
          members.push({
            url: '',
            name,
            path: hit.path,
            positionId: spec.positionId,
            positionLabel: spec.label,
            status: status || 'success',
            error,
            mediaType: spec.mediaType,
            category: spec.folder,
            subPath: hit.sub,
            originalFilePath: `${stripRoot(root)}/${hit.path}`,
            exists: true,
            getUrl: galleryUrl(spec.folder, name, hit.sub),
            ...(spec.former ? { superseded: true } : {}),
          });
        } else {
          members.push({ url: '', name, path: '', positionId: spec.positionId, positionLabel: spec.label, status: status || 'pending', error, mediaType: spec.mediaType, category: spec.folder, exists: false });
        }
      }

      const existing = members.filter((m) => m.exists);
      const cover =
        existing.find((m) => m.mediaType === 'image' && (m.positionLabel ?? '').includes('关键帧')) ??
        existing.find((m) => m.mediaType === 'image') ??
        existing.find((m) => m.mediaType === 'video') ??
        existing[0];
      if (!cover) continue;
      const groupId = typeof manifest.groupId === 'string' && manifest.groupId ? manifest.groupId : '';
      const besideManifest = new Set(setEntries.filter((e) => !e.is_dir && folderPathOf(e) === manifestFolder).map((e) => e.name));
      out.push({
        id: `video-set-${manifestFolder}-${groupId || entry.name}`,
        path: cover.path,
        name: typeof manifest.title === 'string' && manifest.title ? manifest.title : `套视频 ${members.length}项`,
        url: '',
        mediaType: cover.mediaType ?? 'video',
        category: cover.category ?? entry.category,
        tab: 'gallery',
        subPath: entry.subPath,
        originalFilePath: cover.originalFilePath,
        getUrl: cover.getUrl,
        setGroupId: groupId || entry.name.replace(/^_video_set_/, '').replace(/\.json$/, ''),
        setKind: 'video_set',
        setImages: members,
        getSetImages: withSetImages(members),
        setCount: members.length,
        videoSetManifestFileName: entry.name,
        videoSetManifestCategory: manifestFolder,
        videoSetCompanionFiles: videoSetCompanionNames(manifest).filter((n) => besideManifest.has(n)),
      });
    }

    // ---- virtual video sets from loose member files
    type Group = { key: string; folderPath: string; title: string; nn: string; shotTitle: string; roles: Map<string, RawEntry> };
    const groups = new Map<string, Group>();
    for (const entry of [...setEntries, ...otherEntries]) {
      if (entry.is_dir || !isMediaFileName(entry.name)) continue;
      const folderPath = folderPathOf(entry);
      if (consumed.has(`${folderPath}/${entry.name}`)) continue;
      const m = VIDEO_SET_FILE_PATTERN.exec(entry.name);
      if (!m) continue;
      const [, title, nn, shotTitle, role] = m;
      const key = `${folderPath}|${title}-分镜${nn}`;
      let group = groups.get(key);
      if (!group) {
        group = { key, folderPath, title, nn, shotTitle, roles: new Map() };
        groups.set(key, group);
      }
      if (!group.roles.has(role)) group.roles.set(role, entry);
    }
    const ROLES: Array<[string, string, MediaType]> = [
      ['关键帧', '关键帧', 'image'],
      ['视频片段', '视频片段', 'video'],
      ['分镜口播', '口播音频', 'audio'],
      ['口播混音', '带口播视频', 'video'],
    ];
    for (const group of groups.values()) {
      const members: SetMember[] = [];
      for (const [role, label, mediaType] of ROLES) {
        const entry = group.roles.get(role);
        if (!entry) continue;
        consumed.add(`${group.folderPath}/${entry.name}`);
        const path = `gallery/${group.folderPath}/${entry.name}`;
        members.push({
          url: '',
          name: entry.name,
          path,
          positionId: `virtual-${group.key}-${group.nn}`,
          positionLabel: `${group.nn}｜${label}`,
          status: 'success',
          mediaType,
          category: entry.category,
          subPath: entry.subPath,
          originalFilePath: `${stripRoot(root)}/${path}`,
          exists: true,
          getUrl: galleryUrl(entry.category, entry.name, entry.subPath),
        });
      }
      const cover = members.find((m) => m.positionLabel?.endsWith('｜关键帧')) ?? members[0];
      const [first, ...rest] = group.folderPath.split('/');
      out.push({
        id: `virtual-video-set-${group.key}`,
        path: cover?.path ?? '',
        name: `${group.title}（虚拟 1分镜）`,
        url: '',
        mediaType: cover?.mediaType ?? 'image',
        category: first,
        tab: 'gallery',
        subPath: rest.length ? rest.join('/') : undefined,
        originalFilePath: cover ? `${stripRoot(root)}/${cover.path}` : '',
        getUrl: cover?.getUrl,
        setGroupId: `virtual-${group.key}`,
        setKind: 'video_set',
        setImages: members,
        getSetImages: withSetImages(members),
        setCount: 1,
        videoSetManifestFileName: '',
        videoSetManifestCategory: group.folderPath,
      });
    }

    // ---- folders and loose files
    for (const entry of [...setEntries, ...otherEntries]) {
      const folderPath = folderPathOf(entry);
      const path = `gallery/${folderPath}/${entry.name}`;
      if (entry.is_dir) {
        out.push({ id: `gallery-dir-${folderPath}-${entry.name}-${out.length}`, path, name: entry.name, url: '', category: entry.category, tab: 'gallery', subPath: entry.subPath, isDir: true });
        continue;
      }
      if (selected === VIDEO_SETS_VIEW) continue;
      if (!isMediaFileName(entry.name) || consumed.has(`${folderPath}/${entry.name}`)) continue;
      out.push({
        id: `gallery-${folderPath}-${entry.name}-${out.length}`,
        path,
        name: entry.name,
        url: '',
        mediaType: mediaTypeOf(entry.name),
        category: entry.category,
        tab: 'gallery',
        subPath: entry.subPath,
        originalFilePath: `${stripRoot(root)}/${path}`,
        getUrl: galleryUrl(entry.category, entry.name, entry.subPath),
      });
    }
    return out;
  }

  async function imageSetBranch(): Promise<GalleryEntry[]> {
    const folder = selected;
    const out: GalleryEntry[] = [];
    const manifests = raw.filter((e) => !e.is_dir && e.name.startsWith('_set_') && e.name.endsWith('.json'));
    const images = raw.filter((e) => !e.is_dir && !(e.name.startsWith('_set_') && e.name.endsWith('.json')) && isImageName(e.name));
    const dirs = raw.filter((e) => e.is_dir);

    for (const entry of manifests) {
      const folderPath = folderPathOf(entry);
      const manifest = await readJsonFile<SetManifest>(files, root, `gallery/${folderPath}`, entry.name);
      if (!manifest || typeof manifest !== 'object') {
        console.warn('[listImages] 读取套图元数据失败: ' + entry.name);
        continue;
      }
      if (!Array.isArray(manifest.images) || manifest.images.length === 0) continue;
      const members: SetMember[] = [];
      let index = 0;
      for (const slot of manifest.images) {
        index++;
        if (!slot || typeof slot !== 'object') continue;
        const name = lastSegment(slot.fileName);
        const positionId = (slot.positionId || slot.positionLabel) as string | undefined;
        const positionLabel = slot.positionLabel || (positionId ? STORED_SLOT_LABELS[folder]?.(positionId) : undefined);
        const error = typeof slot.error === 'string' ? slot.error : undefined;
        if (!name) {
          members.push({ url: '', name: `空位-${index}`, path: '', positionId, positionLabel, status: effectiveSlotStatus(slot), error, category: folder, exists: false });
          continue;
        }
        const hit = await locate(folder, name);
        if (hit) {
          consumed.add(`${hit.catPath}/${name}`);
          members.push({
            url: '',
            name,
            path: hit.path,
            positionId,
            positionLabel,
            status: effectiveSlotStatus(slot),
            error,
            category: folder,
            subPath: hit.sub,
            originalFilePath: `${stripRoot(root)}/${hit.path}`,
            exists: true,
            getUrl: galleryUrl(folder, name, hit.sub),
          });
        } else {
          members.push({ url: '', name, path: '', positionId, positionLabel, status: effectiveSlotStatus(slot), error, category: folder, exists: false });
        }
      }
      const cover = members.find((m) => m.getUrl);
      if (!cover) continue;
      const groupId = typeof manifest.groupId === 'string' && manifest.groupId ? manifest.groupId : '';
      const title = typeof manifest.title === 'string' && manifest.title ? manifest.title : typeof manifest.productTitle === 'string' && manifest.productTitle ? manifest.productTitle : `套图 ${members.length}张`;
      out.push({
        id: `set-${folder}-${groupId || entry.name}`,
        path: cover.path,
        name: title,
        url: '',
        category: folder,
        tab: 'gallery',
        subPath: entry.subPath,
        originalFilePath: cover.originalFilePath,
        getUrl: cover.getUrl,
        setGroupId: groupId || entry.name.replace(/^_set_/, '').replace(/\.json$/, ''),
        setKind: 'detail_set',
        setImages: members,
        getSetImages: withSetImages(members),
        setCount: members.length,
      });
    }

    for (const entry of images) {
      const folderPath = folderPathOf(entry);
      if (consumed.has(`${folderPath}/${entry.name}`)) continue;
      const path = `gallery/${folderPath}/${entry.name}`;
      out.push({
        id: `gallery-${folderPath}-${entry.name}`,
        path,
        name: entry.name,
        url: '',
        category: entry.category,
        tab: 'gallery',
        subPath: entry.subPath,
        originalFilePath: `${stripRoot(root)}/${path}`,
        getUrl: galleryUrl(entry.category, entry.name, entry.subPath),
      });
    }
    for (const entry of dirs) {
      const folderPath = folderPathOf(entry);
      out.push({ id: `gallery-dir-${folderPath}-${entry.name}-${out.length}`, path: `gallery/${folderPath}/${entry.name}`, name: entry.name, url: '', category: entry.category, tab: 'gallery', subPath: entry.subPath, isDir: true });
    }
    return out;
  }

  function plainBranch(): GalleryEntry[] {
    const out: GalleryEntry[] = [];
    const prefix = tab === 'other' ? '' : `${tab}/`;
    raw.forEach((entry, i) => {
      const folderPath = folderPathOf(entry);
      const path = `${prefix}${folderPath}/${entry.name}`;
      if (entry.is_dir) {
        out.push({ id: `${tab}-dir-${folderPath}-${entry.name}-${i}`, path, name: entry.name, url: '', category: entry.category, tab, subPath: entry.subPath, isDir: true });
        return;
      }
      if (!isMediaFileName(entry.name)) return;
      const getUrl =
        tab === 'other'
          ? lazyUrl(() => displayUrl({ rootPath: root, tab: 'other', category: entry.subPath ?? '', fileName: entry.name, extraRootPath: entry.category }))
          : lazyUrl(() => displayUrl({ rootPath: root, tab, category: entry.category, fileName: entry.name, subPath: entry.subPath }));
      out.push({
        id: `${tab}-${folderPath}-${entry.name}-${i}`,
        path,
        name: entry.name,
        url: '',
        mediaType: mediaTypeOf(entry.name),
        category: entry.category,
        tab,
        subPath: entry.subPath,
        originalFilePath: tab === 'other' ? `${folderPath}/${entry.name}` : `${stripRoot(root)}/${path}`,
        getUrl,
      });
    });
    return out;
  }
}
