// The function pages, their gallery folders, and the mapping of logical category
// paths ("gallery/zhutu-haibao/a") to the Chinese folders on disk.

export interface FunctionEntry {
  route: string;
  label: string;
  galleryDir: string;
  entryKey: string;
}

export const FUNCTION_REGISTRY: readonly FunctionEntry[] = Object.freeze([
  { route: '/all-power-drawing', label: '全能绘图', galleryDir: 'quanneng-huitu', entryKey: 'all_power_drawing' },
  { route: '/drawing-engine', label: '绘图引擎', galleryDir: 'huitu-yingqing', entryKey: 'drawing_engine' },
  { route: '/ecommerce/model-tryon', label: '模特与展示', galleryDir: 'zhineng-huanzhuang', entryKey: 'model_tryon' },
  { route: '/ecommerce/main-image', label: '超能主图', galleryDir: 'zhutu-shengcheng', entryKey: 'main_image' },
  { route: '/ecommerce/main-poster', label: '主图海报', galleryDir: 'zhutu-haibao', entryKey: 'main_poster' },
  { route: '/ecommerce/change-bg', label: '智能融图', galleryDir: 'rongru-beijing', entryKey: 'product_fusion' },
  { route: '/ecommerce/model-library', label: '模特系统', galleryDir: 'shengcheng-mote', entryKey: 'model_library' },
  { route: '/ecommerce/detail-page', label: '超能详情', galleryDir: 'xiangqingye-chaoneng', entryKey: 'detail_page' },
  { route: '/ecommerce/detail-inspiration', label: '详情页-灵感', galleryDir: 'xiangqingye-linggan', entryKey: 'detail_inspiration' },
  { route: '/ecommerce/detail-replica', label: '详情页-复刻', galleryDir: 'xiangqingye-fuke', entryKey: 'detail_replica' },
  { route: '/ecommerce/detail-replace', label: '详情页-替换', galleryDir: 'xiangqingye-tihuan', entryKey: 'detail_replace' },
  { route: '/ecommerce/feature-image', label: '买家秀', galleryDir: 'maijiaxiu-shengcheng', entryKey: 'feature_image' },
  { route: '/ecommerce/expand', label: '智能拓图', galleryDir: 'zhineng-tuotu', entryKey: 'expand' },
  { route: '/ecommerce/inpaint', label: '局部修复', galleryDir: 'jubu-xiufu', entryKey: 'inpaint' },
  { route: '/ecommerce/white-background', label: '白底图生成', galleryDir: 'baidi-tu', entryKey: 'white_background' },
  { route: '/media/image-to-video', label: '商品视频', galleryDir: 'tusheng-shipin', entryKey: 'image_to_video' },
  { route: '/media/mass', label: 'MASS-半成品', galleryDir: 'mass-banchengpin', entryKey: 'mass' },
].map((e) => Object.freeze(e)));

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
