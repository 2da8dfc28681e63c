// Per-shop file adapters, attached when a shop is chosen and read through getProjectFs.
import { convertFileSrc, isDesktopShell } from '../hostKit';
import {
  type DirHandle,
  type DirectoryPickerOptions,
  ensurePermission,
  entryExists,
  isBrowserFsSupported,
  showDirectoryPicker,
  walkDir,
} from './browserFs';
import { loadHandle, removeHandle, saveHandle } from './handleStore';
import { joinLocal } from './ProjectFolderService';

export { isBrowserFsSupported };

export interface ProjectFsEntry {
  name: string;
  isDir: boolean;
  size: number;
  modifiedAt: number;
}

export interface ProjectFs {
  kind: 'desktop' | 'browser';
  listDir(rel: string): Promise<ProjectFsEntry[]>;
  readFileAsUrl(rel: string): Promise<string>;
  exists(rel: string): Promise<boolean>;
  getRootLabel(): string;
}

const adapters = new Map<string, ProjectFs>();

/** The kit's own file facility, when the host exposes one; the host build enables none. */
interface KitFs {
  readDir(path: string): Promise<Array<{ name: string; isDirectory?: boolean }>>;
  stat(path: string): Promise<{ size?: number; mtime?: number }>;
  exists(path: string): Promise<boolean>;
}

function kitFs(): KitFs | null {
  const host = (globalThis as { __PRAVEN_HOST__?: { fs?: KitFs } }).__PRAVEN_HOST__;
  return host?.fs ?? null;
}

export function createDesktopFs(rootPath: string): ProjectFs {
  if (!rootPath) throw new Error('rootPath is required');
  const full = (rel: string) => (rel ? joinLocal(rootPath, rel.replace(/^[\\/]+/, '')) : rootPath);
  return {
    kind: 'desktop',
    async listDir(rel) {
      const fs = kitFs();
      if (!fs) return [];
      try {
        const entries = await fs.readDir(full(rel));
        return Promise.all(
          entries.map(async (e) => {
            let size = 0;
            let modifiedAt = 0;
            try {
              const st = await fs.stat(joinLocal(full(rel), e.name));
              size = Number(st.size) || 0;
              modifiedAt = Number(st.mtime) || 0;
            } catch {
              /* a failing status query gives 0 */
            }
            return { name: e.name, isDir: Boolean(e.isDirectory), size, modifiedAt };
          }),
        );
      } catch {
        return [];
      }
    },
    async readFileAsUrl(rel) {
      return convertFileSrc(full(rel));
    },
    async exists(rel) {
      const fs = kitFs();
      if (!fs) return false;
      try {
        return await fs.exists(full(rel));
      } catch {
        return false;
      }
    },
    getRootLabel: () => rootPath,
  };
}

const walkNoCreate = (root: DirHandle, rel: string) => walkDir(root, rel.replace(/\\/g, '/').split('/'), false);

export function createBrowserFs(root: DirHandle): ProjectFs {
  const split = (rel: string): [string, string] => {
    const norm = rel.replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
    const i = norm.lastIndexOf('/');
    return i < 0 ? ['', norm] : [norm.slice(0, i), norm.slice(i + 1)];
  };
  return {
    kind: 'browser',
    async listDir(rel) {
      const dir = await walkNoCreate(root, rel);
      if (!dir) return [];
      const out: ProjectFsEntry[] = [];
      for await (const [name, h] of dir.entries()) {
        if (h.kind === 'directory') out.push({ name, isDir: true, size: 0, modifiedAt: 0 });
        else {
          const f = await h.getFile().catch(() => null);
          out.push({ name, isDir: false, size: f?.size ?? 0, modifiedAt: f?.lastModified ?? 0 });
        }
      }
      return out;
    },
    async readFileAsUrl(rel) {
      const [dirPath, name] = split(rel);
      const dir = await walkNoCreate(root, dirPath);
      try {
        if (!dir || !name) throw new Error();
        const file = await (await dir.getFileHandle(name)).getFile();
        return URL.createObjectURL(file);
      } catch {
        throw new Error('File not found: ' + rel);
      }
    },
    async exists(rel) {
      const [dirPath, name] = split(rel);
      if (!name) return true;
      const dir = await walkNoCreate(root, dirPath);
      if (!dir) return false;
      return entryExists(dir, name);
    },
    getRootLabel: () => root.name,
  };
}

export function attachDesktopFs(id: string | number, rootPath: string): ProjectFs {
  const fs = createDesktopFs(rootPath);
  adapters.set(String(id), fs);
  return fs;
}

export async function attachBrowserFs(id: string | number, pickerOptions?: DirectoryPickerOptions): Promise<ProjectFs> {
  if (!isBrowserFsSupported()) {
    const err = new Error('当前浏览器不支持本地文件访问 API。请使用 Chrome / Edge 浏览器，或安装桌面客户端。');
    err.name = 'BROWSER_FS_UNSUPPORTED';
    throw err;
  }
  let handle = await loadHandle<DirHandle>(id);
  if (handle && !(await ensurePermission(handle, 'read'))) handle = null;
  if (!handle) {
    handle = await showDirectoryPicker({ id: `ambercove-store-${id}`, mode: 'read', startIn: 'documents', ...pickerOptions });
    await saveHandle(id, handle).catch(() => undefined);
  }
  const fs = createBrowserFs(handle);
  adapters.set(String(id), fs);
  return fs;
}

export async function ensureProjectFs(id: string | number, rootPath: string): Promise<ProjectFs | null> {
  const existing = adapters.get(String(id));
  if (existing) return existing;
  if (isDesktopShell()) return attachDesktopFs(id, rootPath);
  if (!isBrowserFsSupported()) return null;
  try {
    return await attachBrowserFs(id);
  } catch {
    return null;
  }
}

export const getProjectFs = (id: string | number): ProjectFs | null => adapters.get(String(id)) ?? null;
export const detachProjectFs = (id: string | number) => void adapters.delete(String(id));

export async function clearStoredHandle(id: string | number): Promise<void> {
  detachProjectFs(id);
  await removeHandle(id);
}
