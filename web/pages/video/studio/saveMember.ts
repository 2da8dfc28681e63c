// The one way a studio result reaches the shop: the bytes of the answer (a data address, bare
// base64 or a fetched address) are written into the video-set folder under the set's member
// name, so every keyframe, clip, narration and music lands beside its manifest exactly once.
import { base64ToBytes } from '../../../services/files/downloadFile';
import { addImageMetadata, type PngImageMetadata } from '../../../services/files/pngMetadata';
import { ProjectFolderService, joinLocal } from '../../../services/files/ProjectFolderService';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { getShopFiles } from '../../../services/gallery/shopFiles';
import { cleanFileNamePart, VIDEO_SET_CATEGORY } from '../../../services/gallery/videoSetManifest';
import { isDesktopShell } from '../../../services/hostKit';
import { getLocalFileUrl } from '../../../services/files/displayUrl';
import type { StudioPort } from './port';

export type MemberKind = 'video' | 'audio' | 'image';

interface KindRule {
  /** What the download failures call the file. */
  word: string;
  noShop: string;
  defaultStem: string;
  labelFallback: string;
  bareMime: string;
  extensions: Array<[RegExp, string]>;
  fallbackExt: string;
}

const KIND_RULES: Record<MemberKind, KindRule> = {
  video: {
    word: '视频',
    noShop: '当前项目未选择本地目录，无法保存视频',
    defaultStem: '图生视频',
    labelFallback: '视频',
    bareMime: 'data:video/mp4;base64,',
    extensions: [
      [/^data:video\/webm|\.webm(\?|#|$)/i, '.webm'],
      [/^data:video\/quicktime|\.mov(\?|#|$)/i, '.mov'],
      [/\.m4v(\?|#|$)/i, '.m4v'],
    ],
    fallbackExt: '.mp4',
  },
  audio: {
    word: '音频',
    noShop: '当前项目未选择本地目录，无法保存口播音频',
    defaultStem: '图生视频-口播',
    labelFallback: '音频',
    bareMime: 'data:audio/mpeg;base64,',
    extensions: [
      [/^data:audio\/(x-)?wav|\.wav(\?|#|$)/i, '.wav'],
      [/^data:audio\/ogg|\.ogg(\?|#|$)/i, '.ogg'],
      [/^data:audio\/aac|\.aac(\?|#|$)/i, '.aac'],
      [/^data:audio\/(mp4|x-m4a)|\.m4a(\?|#|$)/i, '.m4a'],
    ],
    fallbackExt: '.mp3',
  },
  image: {
    word: '图片',
    noShop: '当前项目未选择本地目录，无法保存分镜图',
    defaultStem: '图生视频-分镜图',
    labelFallback: '分镜',
    bareMime: 'data:image/png;base64,',
    extensions: [
      [/^data:image\/jpe?g|\.jpe?g(\?|#|$)/i, '.jpg'],
      [/^data:image\/webp|\.webp(\?|#|$)/i, '.webp'],
    ],
    fallbackExt: '.png',
  },
};

const BARE_BASE64 = /^[A-Za-z0-9+/=\s]+$/;
const ADDRESS = /^(data:|blob:|https?:|asset:|file:|\/)/i;

/** Inline answers sometimes arrive as bare base64: those become a data address of the kind. */
export function asAddress(value: string, kind: MemberKind): string {
  const v = value.trim();
  if (!ADDRESS.test(v) && v.length >= 16 && BARE_BASE64.test(v)) return KIND_RULES[kind].bareMime + v.replace(/\s+/g, '');
  return v;
}

function failWord(kind: MemberKind): string {
  // Pictures say "图片下载失败"; clips and audio name their kind.
  return KIND_RULES[kind].word;
}

/** The bytes behind a result address. */
export async function memberBytes(address: string, kind: MemberKind): Promise<Uint8Array> {
  const url = asAddress(address, kind);
  if (url.startsWith('data:')) {
    const comma = url.indexOf(',');
    if (comma < 0) throw new Error(failWord(kind) + ' data URL 格式无效');
    const head = url.slice(0, comma);
    const body = url.slice(comma + 1);
    if (/;base64$/i.test(head)) return base64ToBytes(body);
    return new TextEncoder().encode(decodeURIComponent(body));
  }
  const res = await fetch(url);
  if (!res.ok) throw new Error(failWord(kind) + '下载失败: HTTP ' + res.status);
  return new Uint8Array(await res.arrayBuffer());
}

const pad = (n: number) => String(n).padStart(2, '0');

/** UTC time as YYYYMMDDHHMMSS. */
export function utcStamp(now = new Date()): string {
  return (
    now.getUTCFullYear() +
    pad(now.getUTCMonth() + 1) +
    pad(now.getUTCDate()) +
    pad(now.getUTCHours()) +
    pad(now.getUTCMinutes()) +
    pad(now.getUTCSeconds())
  );
}

export function extensionFor(address: string, kind: MemberKind): string {
  const rule = KIND_RULES[kind];
  const head = address.startsWith('data:') ? address.slice(0, 40) : address;
  for (const [re, ext] of rule.extensions) if (re.test(head)) return ext;
  return rule.fallbackExt;
}

/** The set's member name when there is one, else a timestamped name of the kind. */
export function memberFileName(kind: MemberKind, address: string, label: string, memberName?: string, now = new Date()): string {
  if (memberName) return memberName;
  const rule = KIND_RULES[kind];
  return `${rule.defaultStem}-${utcStamp(now)}-${cleanFileNamePart(label, rule.labelFallback)}${extensionFor(address, kind)}`;
}

export interface SavedMember {
  /** The bare file name in the set folder. */
  name: string;
  /** The absolute path of the file. */
  localPath: string;
  /** An address the page can show or play. */
  displayUrl: string;
}

/**
 * A saved file's display address: on the desktop the local file server's (the web view's media
 * player cannot read the asset scheme), in a browser the shop service's.
 */
export async function memberDisplayUrl(rootPath: string, category: string, name: string): Promise<string> {
  if (isDesktopShell()) return getLocalFileUrl(joinLocal(rootPath, toPhysicalPath(category), name));
  return ProjectFolderService.getBrowserImageUrl(category, name);
}

export interface SaveMemberRequest {
  kind: MemberKind;
  address: string;
  label: string;
  memberName?: string;
  /** The result's bytes when the caller has read them already (with their text, when any). */
  bytes?: Uint8Array;
  /** The PNG text of a picture: what it was drawn with. */
  metadata?: PngImageMetadata;
}

/** A picture's bytes with the text of what made it; other media, and pictures without text, as they are. */
export function taggedBytes(bytes: Uint8Array, req: Pick<SaveMemberRequest, 'kind' | 'metadata'>): Uint8Array {
  return req.kind === 'image' && req.metadata ? addImageMetadata(bytes, req.metadata) : bytes;
}

/** Writes one result into the video-set folder and asks the gallery panels to reload. */
export async function saveStudioMember(port: StudioPort, req: SaveMemberRequest): Promise<SavedMember> {
  const shop = port.shop();
  if (!shop) throw new Error(KIND_RULES[req.kind].noShop);
  const bytes = req.bytes ?? taggedBytes(await memberBytes(req.address, req.kind), req);
  const files = shop.files ?? getShopFiles();
  const wanted = memberFileName(req.kind, req.address, req.label, req.memberName);
  const saved = await files.saveFile(shop.rootPath, VIDEO_SET_CATEGORY, wanted, bytes);
  const name = String(saved).replace(/\\/g, '/').split('/').pop() || wanted;
  const localPath = joinLocal(shop.rootPath, toPhysicalPath(VIDEO_SET_CATEGORY), name);
  const displayUrl = req.kind === 'image' ? '' : await memberDisplayUrl(shop.rootPath, VIDEO_SET_CATEGORY, name);
  port.set((s) => ({ galleryRefreshKey: s.galleryRefreshKey + 1 }));
  return { name, localPath, displayUrl };
}
