// Absolute location of a gallery entry, and showing it in the system's file manager.
import { invoke, isDesktopShell } from '../hostKit';
import { rejectionText } from '../rejectionText';
import { GALLERY_DIR_TO_LABEL, toPhysicalPath } from './functionRegistry';

export interface FileLocationEntry {
  tab?: string;
  category?: string;
  name?: string;
  path?: string;
  originalFilePath?: string;
}

const TAB_FOLDERS: Record<string, string> = { gallery: '功能图', works: '作品库', materials: '素材库' };

const isAbsolute = (p: string) => p.startsWith('/') || /^[A-Za-z]:\//.test(p);

export function resolveProjectFileLocation(rootPath: string, entry: FileLocationEntry): string {
  const root = String(rootPath ?? '').trim().replace(/\\/g, '/').replace(/\/+$/, '');
  const logical = String(entry.path ?? '').replace(/\\/g, '/').replace(/^\/+/, '');
  const segs = logical.split('/').filter(Boolean);
  if (segs.length >= 2 && TAB_FOLDERS[segs[0]]) {
    const second = segs[0] === 'gallery' ? GALLERY_DIR_TO_LABEL[segs[1]] ?? segs[1] : segs[1];
    return [root, TAB_FOLDERS[segs[0]], second, ...segs.slice(2)].join('/');
  }
  const original = String(entry.originalFilePath ?? '').replace(/\\/g, '/');
  if (original && isAbsolute(original)) {
    const prefix = root + '/';
    if (root && original.toLowerCase().startsWith(prefix.toLowerCase())) {
      const rest = original.slice(prefix.length);
      if (/^(gallery|materials|works)\//.test(rest)) return `${root}/${toPhysicalPath(rest)}`;
    }
    return original;
  }
  if (!logical) return '';
  return `${root}/${toPhysicalPath(logical)}`;
}

export async function openProjectFileLocation(rootPath: string, entry: FileLocationEntry): Promise<string> {
  const resolved = resolveProjectFileLocation(rootPath, entry);
  if (!resolved) throw new Error('无法确定文件的绝对路径');
  const info = {
    root: rootPath,
    tab: entry.tab,
    category: entry.category,
    name: entry.name,
    path: entry.path,
    originalFilePath: entry.originalFilePath,
    resolved,
    absolute: isAbsolute(resolved),
  };
  console.debug('[Gallery.openFileLocation] resolved input', info);
  if (isDesktopShell()) {
    try {
      await invoke('open_path', { path: resolved });
    } catch (e) {
      console.error('[Gallery.openFileLocation] open_path 失败', info, e);
      throw e instanceof Error ? e : new Error(rejectionText(e, '打开文件位置失败'));
    }
  } else {
    await navigator.clipboard?.writeText(resolved);
  }
  return resolved;
}

export const openGalleryFileLocation = openProjectFileLocation;
