// One display address per finished task of a page: the saved local file when there is one,
// else a temporary blob address.
import { useCallback, useEffect, useReducer } from 'react';

interface DisplayTask {
  id?: number | string;
  taskId?: number | string;
  status?: string;
  [k: string]: unknown;
}

// One table for the whole page, keyed "<namespace>:<task id>".
const blobCache = new Map<string, string>();
const shown = new Map<string, string>();
const resolvedLocal = new Map<string, string>();

const revokeIfBlob = (url: string | undefined) => {
  if (url && url.startsWith('blob:')) {
    try {
      URL.revokeObjectURL(url);
    } catch {
      /* ignore */
    }
  }
};

export function useTaskResultDisplay<T extends DisplayTask>({
  tasks,
  getLocalPath,
  resolveLocalUrl,
  hasResult,
  namespace = 'default',
}: {
  tasks: T[];
  getLocalPath: (t: T) => string | undefined | null;
  resolveLocalUrl: (path: string) => Promise<string>;
  hasResult: (t: T) => boolean;
  namespace?: string;
}) {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const idOf = (t: DisplayTask) => String(t.taskId ?? t.id ?? '');
  const key = useCallback((id: number | string) => `${namespace}:${String(id)}`, [namespace]);

  useEffect(() => {
    let cancelled = false;
    const live = new Set<string>();
    for (const t of tasks ?? []) {
      if (t.status !== 'success' || !hasResult(t)) continue;
      const k = key(idOf(t));
      live.add(k);
      const local = getLocalPath(t) || undefined;
      const current = shown.get(k);
      const needs = (local && resolvedLocal.get(k) !== local) || !current || (current.startsWith('blob:') && local);
      if (!needs) continue;
      void (async () => {
        let url: string | undefined;
        if (local) {
          try {
            url = await resolveLocalUrl(local);
            resolvedLocal.set(k, local);
          } catch (e) {
            console.warn('[useTaskResultDisplay] 本地图片 URL 解析失败，保留临时 blob 兜底:', e);
            url = blobCache.get(k);
          }
        } else {
          url = blobCache.get(k);
        }
        if (!cancelled && url) {
          shown.set(k, url);
          rerender();
        }
      })();
    }
    const prefix = `${namespace}:`;
    for (const k of [...blobCache.keys()]) {
      if (k.startsWith(prefix) && !live.has(k)) {
        revokeIfBlob(blobCache.get(k));
        blobCache.delete(k);
      }
    }
    for (const k of [...shown.keys()]) if (k.startsWith(prefix) && !live.has(k)) shown.delete(k);
    return () => {
      cancelled = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tasks, namespace]);

  const getTaskDisplayUrl = useCallback((t: T) => shown.get(key(idOf(t))) ?? blobCache.get(key(idOf(t))) ?? '', [key]);
  const setBlobUrl = useCallback(
    (taskId: number | string, bytes: Uint8Array | Blob, type = 'image/png') => {
      const k = key(taskId);
      const url = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes as BlobPart], { type }));
      const old = blobCache.get(k);
      if (old !== url) revokeIfBlob(old);
      blobCache.set(k, url);
      shown.set(k, url);
      rerender();
      return url;
    },
    [key],
  );
  const cacheBlob = useCallback(
    (taskId: number | string, url: string) => {
      const k = key(taskId);
      const old = blobCache.get(k);
      if (old && old !== url) revokeIfBlob(old);
      blobCache.set(k, url);
      rerender();
    },
    [key],
  );
  return { getTaskDisplayUrl, setBlobUrl, cacheBlob };
}
