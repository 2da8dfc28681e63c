// Directory handles granted in a browser survive reloads in IndexedDB ("keyval-store"/"keyval").
import { get, set, del } from 'idb-keyval';

const KEY_PREFIX = 'projectFs:dirHandle:';

export const handleKey = (id: string | number) => KEY_PREFIX + String(id);

export async function saveHandle(id: string | number, handle: unknown): Promise<void> {
  await set(handleKey(id), handle);
}

export async function loadHandle<T = FileSystemDirectoryHandle>(id: string | number): Promise<T | null> {
  try {
    const h = await get(handleKey(id));
    return (h ?? null) as T | null;
  } catch {
    return null;
  }
}

export async function removeHandle(id: string | number): Promise<void> {
  try {
    await del(handleKey(id));
  } catch {
    /* a missing entry is fine */
  }
}
