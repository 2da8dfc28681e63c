// The page side of the desktop host. Inside the host, the host injects one bridge object,
// `window.__PRAVEN_HOST__`, before any page script runs; everything here goes through it. In a
// plain browser there is no bridge: `isDesktopShell()` is false, commands reject, and events stay
// inside the page.

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}
export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

interface HostBridge {
  readonly apiBase: string;
  readonly localFileBase: string;
  invoke(command: string, args?: unknown, bytes?: Uint8Array): Promise<unknown>;
  kit(facility: string, op: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<() => Promise<void> | void>;
}

declare global {
  interface Window {
    __PRAVEN_HOST__?: HostBridge;
  }
}

const CLOSE_REQUESTED = 'praven://close-requested';
const LOCAL_FILE_BASE = 'asset://localhost/';

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__PRAVEN_HOST__;
}

function requireBridge(what: string): HostBridge {
  const b = bridge();
  if (!b) throw `${what}: not running in the desktop host`;
  return b;
}

/** True when the page runs inside the desktop host. */
export function isDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** The cloud service address the host was started with (undefined in a browser). */
export function hostApiBase(): string | undefined {
  return bridge()?.apiBase;
}

/**
 * Calls a named command of the host. Resolves with the command's JSON result (an ArrayBuffer for
 * the byte answers of `read_file` and `download_bytes`); rejects with the command's error text as
 * a plain string. `bytes` travel as the binary body beside the arguments (the content of
 * `save_file`, whose `req` then carries the other fields).
 */
export async function invoke<T = unknown>(command: string, args?: Record<string, unknown>, bytes?: Uint8Array): Promise<T> {
  const b = bridge();
  if (!b) throw `Command ${command} not found`;
  return (await (bytes ? b.invoke(command, args ?? {}, bytes) : b.invoke(command, args ?? {}))) as T;
}

async function kit<T = unknown>(facility: string, op: string, args?: Record<string, unknown>): Promise<T> {
  return (await requireBridge(`${facility}.${op}`).kit(facility, op, args ?? {})) as T;
}

// Listeners of a page without the host (browser mode).
const localListeners = new Map<string, Set<EventHandler>>();

/** Listens for an event emitted by the page or by the host; resolves with the function that stops it. */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const b = bridge();
  if (b) {
    const stop = await b.listen(event, handler as EventHandler);
    return () => {
      void Promise.resolve(stop()).catch(() => {});
    };
  }
  let set = localListeners.get(event);
  if (!set) localListeners.set(event, (set = new Set()));
  set.add(handler as EventHandler);
  return () => {
    set!.delete(handler as EventHandler);
  };
}

/** Emits an event to every listener (through the host when there is one). */
export async function emit(event: string, payload?: unknown): Promise<void> {
  const b = bridge();
  if (b) {
    await b.kit('event', 'emit', { event, payload: payload ?? null });
    return;
  }
  for (const h of [...(localListeners.get(event) ?? [])]) {
    try {
      h({ event, payload });
    } catch (e) {
      console.error(e);
    }
  }
}

const VIDEO_PROGRESS = 'praven://video-progress';

interface VideoProgress {
  command: string;
  percent: number;
}

/**
 * Follows how far a video command of the host is while it runs (`compose_final_video`,
 * `assemble_videos`, `mix_video_audio`): `handler` gets the percentage each time it rises, 100 once
 * the result is written. Resolves with the function that stops it. In a browser nothing comes.
 */
export function onVideoProgress(command: string, handler: (percent: number) => void): Promise<UnlistenFn> {
  return listen<VideoProgress>(VIDEO_PROGRESS, ({ payload }) => {
    if (payload?.command === command && Number.isFinite(payload.percent)) handler(payload.percent);
  });
}

export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

/** The window "main". Only hide and the read-only queries are granted to the page. */
export const appWindow = {
  label: 'main',
  show: () => kit<void>('window', 'show'),
  hide: () => kit<void>('window', 'hide'),
  close: () => kit<void>('window', 'close'),
  destroy: () => kit<void>('window', 'destroy'),
  minimize: () => kit<void>('window', 'minimize'),
  title: () => kit<string>('window', 'title'),
  isVisible: () => kit<boolean>('window', 'is_visible'),
  isFocused: () => kit<boolean>('window', 'is_focused'),
  isMinimized: () => kit<boolean>('window', 'is_minimized'),
  isMaximized: () => kit<boolean>('window', 'is_maximized'),
  innerSize: () => kit<PhysicalSize>('window', 'inner_size'),
  outerSize: () => kit<PhysicalSize>('window', 'outer_size'),
  scaleFactor: () => kit<number>('window', 'scale_factor'),
  /**
   * While registered, a click on the window's close button is held and handed to `handler`. When
   * the handler does not call `preventDefault()`, the window closes after it returns.
   */
  async onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    const b = requireBridge('window.onCloseRequested');
    const stop = await b.listen(CLOSE_REQUESTED, async () => {
      let prevented = false;
      const ev: CloseRequestedEvent = {
        preventDefault: () => {
          prevented = true;
        },
        isPreventDefault: () => prevented,
      };
      try {
        await handler(ev);
      } catch (e) {
        console.error('[host] close request handler failed:', e);
      }
      await b.kit('event', 'close_request_done', { proceed: !prevented }).catch(() => {});
    });
    return () => {
      void Promise.resolve(stop()).catch(() => {});
    };
  },
};

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** The host's file or folder chooser; null when the user cancels. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return kit<string | string[] | null>('dialog', 'open', { ...options });
}

/** Opens an http(s) or mailto address with the system's default handler. */
export function shellOpen(url: string): Promise<void> {
  return kit<void>('shell', 'open', { path: url });
}

/** The local-file URL of an absolute path (served only inside the folders the host serves). */
export function convertFileSrc(absPath: string): string {
  return LOCAL_FILE_BASE + encodeURIComponent(absPath);
}

/** The user's desktop folder; rejects when the host knows none (or outside the host). */
export async function desktopDir(): Promise<string> {
  const dir = await kit<string | null>('path', 'resolve_directory', { directory: 'desktop' });
  if (!dir) throw 'desktop folder not available';
  return dir;
}

const DOWNLOAD_FINISHED = 'praven://download-finished';
// A download the host never reports (it did not start) ends as a failure after this long.
const DOWNLOAD_TIMEOUT_MS = 60000;

interface DownloadFinished {
  url: string;
  name: string;
  ok: boolean;
  path?: string;
  error?: string;
}

/**
 * Offers `blob` as a file named `name`. In the desktop host the host writes it into the user's
 * Downloads folder (a free name, never over an existing file) and this resolves with the written
 * path only once the file is there; it rejects with the reason when the file could not be written.
 * In a browser the browser's own download takes over and this resolves with the name.
 */
export async function saveDownload(blob: Blob, name: string): Promise<string> {
  const url = URL.createObjectURL(blob);
  const click = () => {
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  };
  if (!bridge()) {
    click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    return name;
  }
  let stop: UnlistenFn | undefined;
  try {
    return await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('下载未完成：桌面端没有开始保存 ' + name)), DOWNLOAD_TIMEOUT_MS);
      void listen<DownloadFinished>(DOWNLOAD_FINISHED, ({ payload }) => {
        if (payload.url !== url) return;
        clearTimeout(timer);
        if (payload.ok && payload.path) resolve(payload.path);
        else reject(new Error('下载失败: ' + (payload.error || name)));
      }).then((s) => {
        stop = s;
        click();
      }, (e) => {
        clearTimeout(timer);
        reject(e instanceof Error ? e : new Error(String(e)));
      });
    });
  } finally {
    stop?.();
    URL.revokeObjectURL(url);
  }
}
