// Five-minute caches of the configuration lists in local storage ("qz_cache_" + name).

export const CACHE_PREFIX = 'qz_cache_';
export const CACHE_TTL_MS = 300000;

interface CacheEntry<T> {
  data: T;
  timestamp: number;
  ttl: number;
}

export function writeCache<T>(name: string, data: T, ttl: number = CACHE_TTL_MS): void {
  try {
    const entry: CacheEntry<T> = { data, timestamp: Date.now(), ttl };
    localStorage.setItem(CACHE_PREFIX + name, JSON.stringify(entry));
  } catch {
    console.warn('[Cache] 写入失败: ' + name);
  }
}

export function readCache<T = unknown>(name: string): T | null {
  try {
    const raw = localStorage.getItem(CACHE_PREFIX + name);
    if (raw == null) return null;
    const entry = JSON.parse(raw) as CacheEntry<T>;
    if (Date.now() - entry.timestamp > entry.ttl) {
      localStorage.removeItem(CACHE_PREFIX + name);
      return null;
    }
    return entry.data ?? null;
  } catch {
    return null;
  }
}

export function clearConfigCaches(): void {
  try {
    const keys: string[] = [];
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key && key.startsWith(CACHE_PREFIX)) keys.push(key);
    }
    for (const key of keys) localStorage.removeItem(key);
  } catch {
    /* ignored */
  }
}
