// Display addresses of stored files: the host's local file server on the desktop,
// blob addresses of granted folders in a browser.
import { convertFileSrc, invoke, isDesktopShell } from '../hostKit';
import { ProjectFolderService } from './ProjectFolderService';
import { toPhysicalPath } from './functionRegistry';

let portPromise: Promise<number> | null = null;
const displayCache = new Map<string, string>();

function fileServerPort(): Promise<number> {
  if (!portPromise) {
    portPromise = invoke<number>('get_file_server_port').catch((e) => {
      portPromise = null;
      throw e;
    });
  }
  return portPromise;
}

/** The local file server's port once known (for telling its addresses apart), else null. */
export async function knownFileServerPort(): Promise<number | null> {
  if (!isDesktopShell()) return null;
  try {
    return await fileServerPort();
  } catch {
    return null;
  }
}

const serverUrl = (port: number, path: string) => `http://127.0.0.1:${port}/${encodeURIComponent(path)}`;

export async function getLocalFileUrl(absolutePath: string): Promise<string> {
  if (!isDesktopShell()) return absolutePath;
  const port = await fileServerPort();
  return serverUrl(port, absolutePath.replace(/\\/g, '/'));
}

export interface DisplayUrlArgs {
  rootPath: string;
  tab: 'gallery' | 'materials' | 'works' | 'other' | string;
  category: string;
  fileName: string;
  extraRootPath?: string;
  subPath?: string;
}

export async function getDisplayUrl(args: DisplayUrlArgs): Promise<string> {
  const fileName = String(args.fileName ?? '').split(/[\\/]/).pop() ?? '';
  const root = (args.tab === 'other' && args.extraRootPath ? args.extraRootPath : args.rootPath ?? '').replace(/\\/g, '/');
  let categoryPath = ['gallery', 'materials', 'works'].includes(args.tab) ? `${args.tab}/${args.category}` : args.category;
  if (args.subPath) categoryPath += `/${args.subPath}`;
  if (isDesktopShell()) {
    const key = `${root}|${categoryPath}|${args.fileName}`;
    try {
      const abs = await invoke<string>('resolve_file_path', { root_path: root, category: categoryPath, file_name: fileName });
      const cached = displayCache.get(key);
      if (cached) return cached;
      const url = serverUrl(await fileServerPort(), abs);
      displayCache.set(key, url);
      return url;
    } catch (e) {
      console.warn('[getDisplayUrl] read_file 失败:', e);
    }
  }
  try {
    return await ProjectFolderService.getBrowserImageUrl(categoryPath, args.fileName);
  } catch {
    return '';
  }
}

const LOGICAL_LIBRARIES = new Set(['gallery', 'materials', 'works']);

export interface SavedFilePlace {
  rootPath: string;
  /** The page's save folder as a logical category path ("gallery/<dir>"), for paths that name none. */
  category: string;
}

/**
 * The display address of a file a page keeps the path of: the save's answer (absolute on the
 * desktop, "<category>/<name>" in a browser) or a gallery entry's path ("<root>/gallery/<dir>/<name>",
 * whose folder on disk is another). Desktop: the local file server; browser: the file read back
 * from the shop's folder. "" when it cannot be shown.
 */
export async function savedFileUrl(path: string, place: SavedFilePlace): Promise<string> {
  const root = (place.rootPath ?? '').replace(/\\/g, '/').replace(/\/+$/, '');
  const norm = path.replace(/\\/g, '/');
  const rel = root && norm.startsWith(root + '/') ? norm.slice(root.length + 1) : norm;
  const slash = rel.lastIndexOf('/');
  const logical = slash > 0 && LOGICAL_LIBRARIES.has(rel.split('/')[0]);
  if (isDesktopShell()) return getLocalFileUrl(logical && root ? `${root}/${toPhysicalPath(rel)}` : path);
  return ProjectFolderService.getBrowserImageUrl(logical ? rel.slice(0, slash) : place.category, rel.slice(slash + 1));
}

export function clearBlobUrlCache(): void {
  for (const url of displayCache.values()) {
    if (url.startsWith('blob:')) {
      try {
        URL.revokeObjectURL(url);
      } catch {
        /* ignore */
      }
    }
  }
  displayCache.clear();
}

export function getUrlFromAbsolutePath(path: string): string {
  return isDesktopShell() ? convertFileSrc(path) : '';
}

/** For tests: forget the asked port and the cached addresses. */
export function __resetDisplayUrlStateForTests() {
  portPromise = null;
  displayCache.clear();
}
