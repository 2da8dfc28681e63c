// The readable names of saved files: cleaned name parts, and the name a set member is saved under
// ("<function>-<group>-p01-<label>-<shop>.png") before it is made free among the folder's names.
import { GALLERY_DIR_TO_LABEL, ROUTE_TO_LABEL_MAP, normalizeCategory } from './functionRegistry';

/** Name part: forbidden characters to "-", no white space, single "-", at most 40 characters. */
export function cleanNamePart(text: string | undefined | null, fallback = '未命名'): string {
  const out = String(text ?? '')
    .replace(/[\\/:*?"<>|]/g, '-')
    .replace(/\s+/g, '')
    .replace(/-+/g, '-')
    .replace(/^-+|-+$/g, '');
  return (out || fallback).slice(0, 40);
}

export function cleanPageLabel(label: string | undefined | null, pageIndex?: number): string {
  let out = String(label ?? '').replace(/第\d+页\s*/g, '');
  const cut = out.search(/[｜|]/);
  if (cut >= 0) out = out.slice(0, cut);
  out = out.replace(/[^A-Za-z0-9\u4e00-\u9fff_-]/g, '');
  if (!out && pageIndex !== undefined && pageIndex !== null) out = `page${pageIndex}`;
  return out.slice(0, 20);
}

/** The function's name in file names: by route, else by the folder's first part. */
export function labelFor(route: string | undefined, subDir: string | undefined): string {
  if (route && ROUTE_TO_LABEL_MAP[route]) return ROUTE_TO_LABEL_MAP[route];
  if (subDir) {
    const first = normalizeCategory(subDir).replace(/^gallery\//, '').split('/')[0];
    if (GALLERY_DIR_TO_LABEL[first]) return GALLERY_DIR_TO_LABEL[first];
  }
  return '其他';
}

export const FORBIDDEN_RUNS = /[\\/:*?"<>|\r\n]+/g;

export interface GroupMemberNameOptions {
  route?: string;
  subDir?: string;
  storeName?: string;
  uniqueGroupPrefix?: string;
  pageIndex?: number;
  pageLabel?: string;
}

/**
 * The name a save of a set member takes before it is made free among the folder's names
 * ("<function>-<group>-p01-<label>-<shop>.png"); '' without a shop name or group.
 */
export function groupMemberFileName(opts: GroupMemberNameOptions, ext = '.png'): string {
  if (!opts.storeName || !opts.uniqueGroupPrefix) return '';
  const group = opts.uniqueGroupPrefix.replace(/[^A-Za-z0-9_-]/g, '').slice(0, 16);
  let page = '';
  if (opts.pageIndex !== undefined && opts.pageIndex !== null) {
    page = '-p' + String(opts.pageIndex).padStart(2, '0');
    // An unlabelled page still gets its "page<n>" part, so set members stay told apart by name.
    const pl = cleanPageLabel(opts.pageLabel, opts.pageIndex);
    if (pl) page += '-' + pl;
  }
  return `${cleanNamePart(labelFor(opts.route, opts.subDir))}-${group}${page}-${cleanNamePart(opts.storeName)}${ext}`.replace(FORBIDDEN_RUNS, '').trim();
}
