// Small shared reads of the studio: the shown storyboard set, the shop context of the video-set
// manifest, and a saved file read back as a data address.
import { bytesToBase64 } from '../../../services/files/downloadFile';
import { getShopFiles } from '../../../services/gallery/shopFiles';
import { VIDEO_SET_CATEGORY, videoDirectionName, type VideoSetContext } from '../../../services/gallery/videoSetManifest';
import { shotSetPrefix } from './shotDurations';
import type { StudioPort } from './port';
import type { CloneShot, Direction, StudioState } from './types';

export function shopContext(port: StudioPort): VideoSetContext {
  const shop = port.shop();
  if (!shop) return {};
  return { rootPath: shop.rootPath, shopName: shop.name, ...(shop.files ? { files: shop.files } : {}) };
}

/** The set prefixes of the storyboard, ordered by their smallest shot index, then by prefix. */
export function storyboardSetIds(shots: CloneShot[]): string[] {
  const min = new Map<string, number>();
  for (const s of shots) {
    const p = shotSetPrefix(s.id);
    min.set(p, Math.min(min.get(p) ?? Infinity, s.index));
  }
  return [...min.entries()].sort((a, b) => a[1] - b[1] || a[0].localeCompare(b[0])).map(([p]) => p);
}

const two = (n: number) => String(n).padStart(2, '0');

/** The time a storyboard set was made, read from its id ("vset-" + ms in base 36 + 4 characters). */
function setTime(setId: string): string {
  const m = /^vset-([0-9a-z]+)[0-9a-z]{4}$/.exec(setId);
  const ms = m ? parseInt(m[1], 36) : NaN;
  if (!Number.isFinite(ms) || ms <= 0) return '';
  const d = new Date(ms);
  return `${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/**
 * The picker's names of the storyboard sets: the direction's name and the time the set was made,
 * never the internal id; a set whose id tells no time is numbered, and equal names are told
 * apart by their place.
 */
export function storyboardSetLabels(setIds: string[], directions: Pick<Direction, 'id' | 'label'>[]): Record<string, string> {
  const base = setIds.map((prefix, i) => {
    const [directionId, ...rest] = prefix.split('-');
    const name = videoDirectionName(directions.find((d) => d.id === directionId)?.label ?? '');
    return `${name}｜${setTime(rest.join('-')) || `分镜表 ${i + 1}`}`;
  });
  return Object.fromEntries(setIds.map((id, i) => [id, base.filter((b) => b === base[i]).length > 1 ? `${base[i]}（${i + 1}）` : base[i]]));
}

/** The set shown: the chosen one when it exists, else the first. */
export function shownSetId(s: Pick<StudioState, 'cloneShots' | 'activeSetId'>): string {
  const ids = storyboardSetIds(s.cloneShots);
  return ids.includes(s.activeSetId) ? s.activeSetId : (ids[0] ?? '');
}

/** The shots of the shown set, by index. */
export function shownSetShots(s: Pick<StudioState, 'cloneShots' | 'activeSetId'>): CloneShot[] {
  const id = shownSetId(s);
  return s.cloneShots.filter((x) => shotSetPrefix(x.id) === id).sort((a, b) => a.index - b.index);
}

/** Folder and bare name of a saved path: "gallery/<folder>/<name>" keeps its folder, else the set folder. */
export function splitSavedPath(path: string): { category: string; name: string } {
  const norm = path.replace(/\\/g, '/');
  const name = norm.split('/').pop() ?? norm;
  const m = /^gallery\/([^/]+)\/[^/]+$/.exec(norm);
  return { category: m ? `gallery/${m[1]}` : VIDEO_SET_CATEGORY, name };
}

/** A file of the shop read back as a data address; "" when it cannot be read. */
export async function readLocalAsDataUrl(port: StudioPort, path: string, mime: string): Promise<string> {
  const shop = port.shop();
  if (!shop || !path) return '';
  const { category, name } = splitSavedPath(path);
  try {
    const bytes = await (shop.files ?? getShopFiles()).readFile(shop.rootPath, category, name);
    return `data:${mime};base64,${bytesToBase64(bytes)}`;
  } catch (e) {
    console.warn('[ImageToVideo] 读取本地文件失败:', path, e);
    return '';
  }
}
