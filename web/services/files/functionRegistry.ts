// The function pages with their gallery folders (from the route table), and the mapping of logical
// category paths ("gallery/zhutu-haibao/a") to the Chinese folders on disk.
import { galleryRows } from '../../shell/routeTable';

export interface FunctionEntry {
  route: string;
  label: string;
  galleryDir: string;
  entryKey: string;
}

export const FUNCTION_REGISTRY: readonly FunctionEntry[] = Object.freeze(
  galleryRows().map(({ path, entryKey, place }) => Object.freeze({ route: path, label: place.label, galleryDir: place.dir, entryKey })),
);

export const CATEGORY_FOLDER_NAMES: Readonly<Record<string, string>> = Object.freeze({
  gallery: '功能图',
  materials: '素材库',
  works: '作品库',
  drafts: '草稿',
  userData: '用户数据',
  videos: '视频',
});

export const ROUTE_TO_GALLERY_MAP: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FUNCTION_REGISTRY.map((e) => [e.route, e.galleryDir])),
);
export const ROUTE_TO_LABEL_MAP: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FUNCTION_REGISTRY.map((e) => [e.route, e.label])),
);
export const GALLERY_DIRS: readonly string[] = Object.freeze(
  FUNCTION_REGISTRY.map((e) => e.galleryDir).filter((d, i, all) => all.indexOf(d) === i),
);
export const GALLERY_DIR_TO_LABEL: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(FUNCTION_REGISTRY.map((e) => [e.galleryDir, e.label])),
);

/** Saving a file with one of these extensions never overwrites an existing file. */
export const MEDIA_EXTENSIONS: ReadonlySet<string> = new Set([
  '.png', '.jpg', '.jpeg', '.webp', '.gif', '.bmp', '.avif', '.svg',
  '.mp4', '.mov', '.webm', '.avi', '.mkv', '.m4v',
  '.mp3', '.wav', '.m4a', '.aac', '.flac', '.ogg',
  '.pdf', '.psd', '.ai', '.zip',
]);

/** Backslashes to "/", leading and trailing "/" removed. */
export function normalizeCategory(category: string): string {
  return String(category ?? '').replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
}

export function toPhysicalPath(logical: string): string {
  const norm = normalizeCategory(logical);
  if (!norm) return '';
  const segs = norm.split('/');
  const first = segs[0];
  if (Object.prototype.hasOwnProperty.call(CATEGORY_FOLDER_NAMES, first)) segs[0] = CATEGORY_FOLDER_NAMES[first];
  if (first === 'gallery' && segs.length > 1 && Object.prototype.hasOwnProperty.call(GALLERY_DIR_TO_LABEL, segs[1])) {
    segs[1] = GALLERY_DIR_TO_LABEL[segs[1]];
  }
  return segs.join('/');
}

export function getGalleryDirByRoute(route: string, fallback = 'quanneng-huitu'): string {
  return ROUTE_TO_GALLERY_MAP[route] ?? fallback;
}

export function getLabelByRoute(route: string, fallback = '其他'): string {
  return ROUTE_TO_LABEL_MAP[route] ?? fallback;
}

export function getLabelByGalleryPath(path: string, fallback = '其他'): string {
  const rest = normalizeCategory(path).replace(/^gallery\//, '');
  const first = rest.split('/')[0];
  const row = FUNCTION_REGISTRY.find((e) => e.galleryDir === first);
  return row ? row.label : fallback;
}
