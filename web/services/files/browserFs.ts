// Thin typing over the directory-handle interface, whose permission and picker calls
// are not in TypeScript's DOM library.

export type PermissionMode = 'read' | 'readwrite';
export type PermissionAnswer = 'granted' | 'denied' | 'prompt';

export interface DirHandle {
  kind: 'directory';
  name: string;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle>;
  removeEntry(name: string, options?: { recursive?: boolean }): Promise<void>;
  entries(): AsyncIterableIterator<[string, DirHandle | FileHandle]>;
  queryPermission?(d: { mode: PermissionMode }): Promise<PermissionAnswer>;
  requestPermission?(d: { mode: PermissionMode }): Promise<PermissionAnswer>;
}

export interface FileHandle {
  kind: 'file';
  name: string;
  getFile(): Promise<File>;
  createWritable(): Promise<{ write(data: BufferSource | Blob | string): Promise<void>; close(): Promise<void> }>;
}

export interface DirectoryPickerOptions {
  id?: string;
  mode?: PermissionMode;
  startIn?: string;
  [k: string]: unknown;
}

type PickerWindow = Window & { showDirectoryPicker?: (o?: DirectoryPickerOptions) => Promise<DirHandle> };

export function isBrowserFsSupported(): boolean {
  return typeof window !== 'undefined' && typeof (window as PickerWindow).showDirectoryPicker === 'function';
}

export function showDirectoryPicker(options?: DirectoryPickerOptions): Promise<DirHandle> {
  const w = window as PickerWindow;
  if (!w.showDirectoryPicker) return Promise.reject(new Error('showDirectoryPicker unavailable'));
  return w.showDirectoryPicker(options);
}

/** Queries the permission; a failing query counts as "prompt"; "prompt" is then requested. */
export async function ensurePermission(handle: DirHandle, mode: PermissionMode): Promise<boolean> {
  let state: PermissionAnswer = 'prompt';
  try {
    state = (await handle.queryPermission?.({ mode })) ?? 'granted';
  } catch {
    state = 'prompt';
  }
  if (state === 'granted') return true;
  if (state === 'prompt' && handle.requestPermission) {
    try {
      return (await handle.requestPermission({ mode })) === 'granted';
    } catch {
      return false;
    }
  }
  return false;
}

/** Follows the path segments (empty ones skipped) from a directory; null when one is missing. */
export async function walkDir(start: DirHandle, segments: string[], create: boolean): Promise<DirHandle | null> {
  let h = start;
  for (const seg of segments) {
    if (!seg) continue;
    try {
      h = await h.getDirectoryHandle(seg, { create });
    } catch {
      return null;
    }
  }
  return h;
}

/** Whether a directory holds a file or a folder of that name. */
export async function entryExists(dir: DirHandle, name: string): Promise<boolean> {
  try {
    await dir.getFileHandle(name);
    return true;
  } catch {
    /* not a file */
  }
  try {
    await dir.getDirectoryHandle(name);
    return true;
  } catch {
    return false;
  }
}
