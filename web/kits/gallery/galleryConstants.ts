// Tabs, categories and stored settings of the gallery panel.
import { FUNCTION_REGISTRY } from '../../services/files/functionRegistry';
import { VIDEO_SETS_VIEW } from '../../services/gallery/listImages';

export type PanelTab = 'gallery' | 'materials' | 'works' | 'other';

export const ALL = '全部';
export const VIDEO_SET_CATEGORY_LABEL = '视频套装';
export { VIDEO_SETS_VIEW };

export const TAB_LABELS: Record<PanelTab, string> = {
  gallery: '功能图',
  materials: '素材库',
  works: '作品库',
  other: '其它',
};

export const MATERIAL_CATEGORIES = ['模特', '白底图', '背景素材', '主体素材'] as const;
export const WORK_CATEGORIES = ['服装', '家居', '家电', '3C', '母婴', '其它', '节日图', '海报图', '应用场景图', '主图'] as const;

export interface CategoryOption {
  label: string;
  value: string;
}

export function categoryOptions(tab: PanelTab, withVideoSets = false): CategoryOption[] {
  if (tab === 'gallery') {
    const list: CategoryOption[] = [{ label: '全部功能图', value: ALL }];
    for (const row of FUNCTION_REGISTRY) list.push({ label: row.label, value: row.galleryDir });
    if (withVideoSets) list.push({ label: VIDEO_SET_CATEGORY_LABEL, value: VIDEO_SETS_VIEW });
    return list;
  }
  if (tab === 'materials') return [...MATERIAL_CATEGORIES, ALL].map((c) => ({ label: c, value: c }));
  if (tab === 'works') return [...WORK_CATEGORIES, ALL].map((c) => ({ label: c, value: c }));
  return [{ label: ALL, value: ALL }];
}

/** The category a tab starts with. */
export function initialCategory(tab: PanelTab, defaultCategory?: string, currentFunctionDir?: string): string {
  if (defaultCategory) return defaultCategory;
  if (tab === 'gallery' && currentFunctionDir) return currentFunctionDir;
  return ALL;
}

/** Set folder -> the page that reloads the set. */
export function setLoadRoute(folder: string): string {
  switch (folder) {
    case 'zhutu-haibao':
      return '/ecommerce/main-poster';
    case 'xiangqingye-fuke':
      return '/ecommerce/detail-replica';
    case 'xiangqingye-tihuan':
      return '/ecommerce/detail-replace';
    case 'xiangqingye-linggan':
      return '/ecommerce/detail-inspiration';
    default:
      return '/ecommerce/detail-page';
  }
}

export const SILENT_MODE_KEY = 'qz_whitebg_silent_mode';
export const EXTRA_PATHS_KEY = 'qz_extra_gallery_paths';
export const EDIT_PROMPT_KEY = 'gallery_edit_prompt';
export const EDIT_METADATA_KEY = 'gallery_edit_metadata';

export function readSilentMode(): boolean {
  try {
    return localStorage.getItem(SILENT_MODE_KEY) === 'true';
  } catch {
    return false;
  }
}

export function writeSilentMode(on: boolean): void {
  try {
    localStorage.setItem(SILENT_MODE_KEY, on ? 'true' : 'false');
  } catch {
    /* storage full: the toggle still holds for this session */
  }
}

export function readExtraPaths(): string[] {
  try {
    const parsed = JSON.parse(localStorage.getItem(EXTRA_PATHS_KEY) || '[]');
    return Array.isArray(parsed) ? parsed.filter((p): p is string => typeof p === 'string' && p.length > 0) : [];
  } catch {
    return [];
  }
}

export function writeExtraPaths(paths: string[]): void {
  try {
    localStorage.setItem(EXTRA_PATHS_KEY, JSON.stringify(paths));
  } catch {
    /* storage full */
  }
}

/** Folder names: what the file systems we write to refuse. */
const BAD_FOLDER_CHARS = /[\\/:*?"<>|\r\n]/;
export const BAD_FOLDER_MESSAGE = '文件夹名不能含 / \\ : * ? " < > |';

export function folderNameProblem(name: string, emptyMessage: string): string | null {
  const trimmed = name.trim();
  if (!trimmed) return emptyMessage;
  if (BAD_FOLDER_CHARS.test(trimmed)) return BAD_FOLDER_MESSAGE;
  if (trimmed === '.' || trimmed === '..') return BAD_FOLDER_MESSAGE;
  return null;
}

/** Names "in double quotes" in messages use the Chinese quotation marks. */
export const quoted = (name: string) => `“${name}”`;
