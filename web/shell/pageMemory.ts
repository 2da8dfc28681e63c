// Page memory (chosen fields of a page kept in session storage across navigation) and the page
// reset that clears it together with every page's stored state.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { RUNNING_TASKS_KEY, TRYON_DEFAULTS, useStore } from './store';

export const NAV_RELOAD_FLAG = '__nav_reload_flag__';

export const PAGE_SESSION_PREFIXES: readonly string[] = Object.freeze([
  'detailPage:',
  'detail_page_',
  'mainImage:',
  'main_image_',
  'allpower:',
  'poster:',
  'mainPoster:',
  'modelTryon:',
  'buyerShow:',
  'imageToVideo:',
  'changebg:',
  'inpaint:',
  'inspiration:',
  'detailReplica:',
  'detailReplace:',
  'productFusion:',
  'pm_',
]);

export const PAGE_LOCAL_KEYS: readonly string[] = Object.freeze([
  'qz_main_image_state',
  'qz_tryon_page_state',
  'qz_model_system_state',
  'qz_product_fusion_tasks',
  'qz_buyer_show_tasks',
  'qz_white_bg_tasks',
  'qz_analysis_cost',
  'qz_reference_images',
  'qz_running_tasks',
]);

export interface PageResetOptions {
  global?: boolean;
  pageKeys?: string[];
  sessionPrefixes?: string[];
  sessionKeys?: string[];
  localKeys?: string[];
}

export function pmKey(pageKey: string): string {
  return pageKey.startsWith('pm_') ? pageKey : 'pm_' + pageKey;
}

const distinct = (list: (string | undefined | null)[]) => [...new Set(list.filter((x): x is string => Boolean(x)))];

export function clearPagePersistence(options: PageResetOptions = {}): void {
  const global = options.global !== false;
  try {
    const prefixes = distinct([...(global ? PAGE_SESSION_PREFIXES : []), ...(options.sessionPrefixes ?? [])]);
    const keys = new Set([...(options.sessionKeys ?? []), ...(options.pageKeys ?? []).map(pmKey)]);
    const sessionNames: string[] = [];
    for (let i = 0; i < sessionStorage.length; i += 1) {
      const name = sessionStorage.key(i);
      if (name != null) sessionNames.push(name);
    }
    for (const name of sessionNames) {
      if (name === NAV_RELOAD_FLAG) continue;
      if (keys.has(name) || prefixes.some((p) => name.startsWith(p))) sessionStorage.removeItem(name);
    }
    for (const key of distinct([...(global ? PAGE_LOCAL_KEYS : []), ...(options.localKeys ?? [])])) {
      localStorage.removeItem(key);
    }
  } catch {
    /* storage unavailable: nothing more to clear */
  }
}

export function markNavReload(): void {
  try {
    sessionStorage.setItem(NAV_RELOAD_FLAG, '1');
  } catch {
    /* ignored */
  }
}

export function isNavReload(): boolean {
  try {
    return sessionStorage.getItem(NAV_RELOAD_FLAG) === '1';
  } catch {
    return false;
  }
}

export function consumeNavReload(): boolean {
  try {
    const set = sessionStorage.getItem(NAV_RELOAD_FLAG) === '1';
    if (set) sessionStorage.removeItem(NAV_RELOAD_FLAG);
    return set;
  } catch {
    return false;
  }
}

export function pageReset(options: PageResetOptions = {}): void {
  clearPagePersistence(options);
  // The try-on photos live in the session, the analysis made of them in the store's memory: when
  // the photos go, the inputs go with them, or the old analysis would meet new photos. Its result
  // rows stay, as the store's other page rows do.
  if (options.global !== false) useStore.setState((st) => ({ tryonState: { ...TRYON_DEFAULTS, tasks: st.tryonState.tasks } }));
  // Cloud tasks keep running: the followed list must survive a reset (and a crash right after it),
  // or their results would never be picked up again.
  try {
    const tasks = useStore.getState().runningTasks;
    localStorage.setItem(RUNNING_TASKS_KEY, JSON.stringify(tasks));
  } catch {
    /* storage full: the list is stored again at its next change */
  }
  markNavReload();
}

// ---- one page's reset ---------------------------------------------------------------------

export interface PageScope {
  pageKeys?: string[];
  sessionPrefixes?: string[];
  sessionKeys?: string[];
  localKeys?: string[];
  /** Local-storage keys of the page by their beginning (a page's own template library). */
  localPrefixes?: string[];
}

// Scopes reset since the seller last touched the window: a timed save, a queued state updater or a
// page effect that runs after the reset must not write the old (or the emptied) state back.
const quietScopes: PageScope[] = [];
const SELLER_INPUT = ['pointerdown', 'mousedown', 'keydown', 'click', 'input', 'change', 'drop', 'paste'];

function inScope(scope: PageScope, key: string): boolean {
  return (
    (scope.sessionKeys ?? []).includes(key) ||
    (scope.localKeys ?? []).includes(key) ||
    (scope.pageKeys ?? []).some((k) => pmKey(k) === key) ||
    [...(scope.sessionPrefixes ?? []), ...(scope.localPrefixes ?? [])].some((p) => p !== '' && key.startsWith(p))
  );
}

function removeLocalByPrefix(prefixes: string[]): void {
  const wanted = prefixes.filter((p) => p !== '');
  if (!wanted.length) return;
  try {
    const names: string[] = [];
    for (let i = 0; i < localStorage.length; i += 1) {
      const name = localStorage.key(i);
      if (name != null && wanted.some((p) => name.startsWith(p))) names.push(name);
    }
    for (const name of names) localStorage.removeItem(name);
  } catch {
    /* storage unavailable */
  }
}

function liftQuiet(): void {
  quietScopes.length = 0;
  for (const type of SELLER_INPUT) window.removeEventListener(type, liftQuiet, true);
}

/** Whether a page may store `key` now: not between its reset and the seller's next input. */
export function pageWriteAllowed(key: string): boolean {
  return !quietScopes.some((scope) => inScope(scope, key));
}

/** Stores a page's JSON value unless its reset is still settling; a full storage is ignored. */
export function writePageJson(key: string, value: unknown, storage: Storage = sessionStorage): void {
  if (!pageWriteAllowed(key)) return;
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    /* full storage: the state is simply not kept */
  }
}

/**
 * Resets one page: removes its keys only (other pages keep theirs) and then keeps them removed
 * until the seller's next input, so nothing queued before or caused by the reset writes them back.
 * `keep` holds values the reset itself sets (stored as JSON, and not overwritten by older writes).
 * The page cancels its own timers that would change its state before calling this.
 */
export function resetPage(scope: PageScope, keep: Record<string, unknown> = {}): void {
  clearPagePersistence({ ...scope, global: false });
  removeLocalByPrefix(scope.localPrefixes ?? []);
  const scoped: PageScope = { ...scope, sessionKeys: [...(scope.sessionKeys ?? []), ...Object.keys(keep)] };
  try {
    for (const [key, value] of Object.entries(keep)) sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    /* full storage */
  }
  if (quietScopes.length === 0) for (const type of SELLER_INPUT) window.addEventListener(type, liftQuiet, true);
  quietScopes.push(scoped);
}

// A reload a page's reset asked for: the start-up then leaves every other page as it was. The
// mark holds the time it was set, so an F5 long after a reload that never happened clears all.
const ONE_PAGE_RELOAD_FLAG = '__one_page_reload__';
const ONE_PAGE_RELOAD_MS = 10000;

/** Resets one page and reloads the window for it (the page's runs live in the window). */
export function resetPageAndReload(scope: PageScope, reload: () => void = () => window.location.reload()): void {
  resetPage(scope);
  try {
    sessionStorage.setItem(ONE_PAGE_RELOAD_FLAG, String(Date.now()));
  } catch {
    /* without the mark the reload clears every page, as an F5 does */
  }
  reload();
}

/**
 * The start-up's part of a reload: every page's state is cleared (an F5), unless the reload is
 * the one a page's reset asked for just before, which has cleared that page itself.
 */
export function resetAfterReload(now: number = Date.now()): 'all' | 'one page' {
  let asked = NaN;
  try {
    asked = Number(sessionStorage.getItem(ONE_PAGE_RELOAD_FLAG));
    sessionStorage.removeItem(ONE_PAGE_RELOAD_FLAG);
  } catch {
    /* unreadable: an F5 */
  }
  if (now - asked >= 0 && now - asked < ONE_PAGE_RELOAD_MS) return 'one page';
  pageReset();
  return 'all';
}

// ---- the hook ---------------------------------------------------------------------------------

export type FieldPair<T = any> = [T, (value: T) => void];

export interface PageMemoryOptions {
  resetToInitial?: Record<string, unknown>;
  beforeRestore?: (stored: Record<string, unknown>) => Record<string, unknown>;
  clearOnReset?: 'all' | string[];
  clearOnReload?: 'all' | string[];
  persistOnUnmount?: boolean;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value == null || typeof value !== 'object' || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function isFileObject(value: unknown): boolean {
  return (typeof File !== 'undefined' && value instanceof File) || (typeof Blob !== 'undefined' && value instanceof Blob);
}

const URL_FIELDS = ['url', 'imageUrl', 'previewUrl', 'resultUrl'];
const VANISHED = Symbol('vanished');

function clean(value: unknown): unknown {
  if (isFileObject(value)) return VANISHED;
  if (Array.isArray(value)) return value.map(clean).filter((v) => v !== VANISHED);
  if (value != null && typeof value === 'object' && isPlainObject(value)) {
    const hasLocal = Boolean(value.localPath) || Boolean(value.savedPath);
    const out: Record<string, unknown> = {};
    for (const [key, entry] of Object.entries(value)) {
      if (isFileObject(entry)) continue;
      if (hasLocal && URL_FIELDS.includes(key) && typeof entry === 'string' && entry.startsWith('blob:')) continue;
      const cleaned = clean(entry);
      if (cleaned !== VANISHED) out[key] = cleaned;
    }
    return out;
  }
  return value;
}

function readEntry(key: string): Record<string, unknown> | null {
  try {
    const raw = sessionStorage.getItem(key);
    if (!raw) return null;
    const parsed = JSON.parse(raw);
    return isPlainObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

function persistNow(pageKey: string, fields: Record<string, FieldPair>): void {
  const key = pmKey(pageKey);
  const stored: Record<string, unknown> = readEntry(key) ?? {};
  for (const [name, pair] of Object.entries(fields)) {
    const value = pair[0];
    // An emptied field keeps its last stored value.
    if (value === '' || (Array.isArray(value) && value.length === 0)) continue;
    const cleaned = clean(value);
    if (cleaned === VANISHED || cleaned === undefined) continue;
    stored[name] = cleaned;
  }
  if (!pageWriteAllowed(key)) return;
  try {
    sessionStorage.setItem(key, JSON.stringify(stored));
    const images = Array.isArray(stored.images) ? stored.images.length : 0;
    console.log(
      '[persistNow] saved ' + Object.keys(stored).length + ' keys, images=' + images + ', selectedDrawingModel=' + String(stored.selectedDrawingModel),
    );
  } catch {
    /* full storage: the page simply is not remembered */
  }
}

function restore(pageKey: string, fields: Record<string, FieldPair>, options: PageMemoryOptions): boolean {
  const key = pmKey(pageKey);
  try {
    if (isNavReload()) {
      sessionStorage.removeItem(key);
      for (const [name, value] of Object.entries(options.resetToInitial ?? {})) fields[name]?.[1](value);
      consumeNavReload();
      return true;
    }
    const raw = sessionStorage.getItem(key);
    if (raw == null) {
      console.log('[restore] ' + pageKey + ': raw=null');
      return false;
    }
    let stored = JSON.parse(raw) as Record<string, unknown>;
    if (options.beforeRestore) stored = options.beforeRestore(stored);
    const skip = options.clearOnReset ?? options.clearOnReload;
    for (const [name, [current, setter]] of Object.entries(fields)) {
      if (skip === 'all' || (Array.isArray(skip) && skip.includes(name))) continue;
      const value = stored?.[name];
      if (value === undefined || value === null) continue;
      console.log('[restore] ' + pageKey + ': setting ' + name + '=' + String(JSON.stringify(value)).slice(0, 60));
      if (name === 'assets' && Array.isArray(value)) {
        setter(
          value.map((a: Record<string, unknown>) => ({
            id: a?.id,
            url: a?.url ?? '',
            name: a?.name,
            type: a?.type ?? 'style',
          })),
        );
      } else if (isPlainObject(current) && isPlainObject(value)) {
        const merged: Record<string, unknown> = { ...current };
        for (const [k, v] of Object.entries(value)) if (v !== undefined && v !== null) merged[k] = v;
        setter(merged);
      } else {
        setter(value);
      }
    }
  } catch {
    /* a broken entry is ignored */
  }
  return false;
}

/**
 * Keeps the given fields of a page in session storage and restores them when the page mounts
 * again; after a page reset the next page to mount starts from `resetToInitial` instead.
 */
export function usePageMemory(pageKey: string, fields: Record<string, FieldPair>, options: PageMemoryOptions = {}): void {
  const fieldsRef = useRef(fields);
  fieldsRef.current = fields;
  const reloadAtMount = useRef<boolean | null>(null);
  const restored = useRef(false);

  // Restore before the first save so the stored entry is not overwritten by initial values.
  useLayoutEffect(() => {
    reloadAtMount.current = restore(pageKey, fieldsRef.current, options);
    restored.current = true;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pageKey]);

  useEffect(() => {
    if (!restored.current || isNavReload()) return;
    persistNow(pageKey, fieldsRef.current);
  });

  useEffect(
    () => () => {
      if (options.persistOnUnmount === false || reloadAtMount.current) return;
      persistNow(pageKey, fieldsRef.current);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [pageKey],
  );
}
