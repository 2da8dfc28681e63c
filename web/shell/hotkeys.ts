// Window-wide keys: developer tools, reload, cache reset and the diagnostics dump.
import { clearConfigCaches } from './configCache';
import { invoke, isDesktopShell } from './host';
import { rejectionText } from '../services/rejectionText';
import { debugDumpPath } from './settings';

export interface HotkeyDeps {
  invoke: typeof invoke;
  isDesktop: () => boolean;
  reload: () => void;
  toast: { success: (text: string) => unknown; error: (text: string) => unknown } | null;
}

// The desktop kit's global namespace object; the host injects only its bridge object, so the
// dump reports false there as well.
const KIT_GLOBAL_NAME = '__PRAVEN_KIT__';

const defaultDeps = (): HotkeyDeps => ({ invoke, isDesktop: isDesktopShell, reload: () => window.location.reload(), toast: null });

/** The dump's text; the address carries neither query nor fragment (a reset link holds a token). */
export function buildDebugDump(): string {
  const root = document.getElementById('root');
  const hasKitGlobal = typeof (window as unknown as Record<string, unknown>)[KIT_GLOBAL_NAME] !== 'undefined';
  return [
    'URL: ' + window.location.origin + window.location.pathname,
    'UserAgent: ' + navigator.userAgent,
    'DesktopKitGlobal: ' + String(hasKitGlobal),
    'root: ' + (root ? root.innerHTML.slice(0, 200) : 'null'),
  ].join('\n');
}

export function handleGlobalHotkey(event: KeyboardEvent, deps: HotkeyDeps = defaultDeps()): void {
  const key = event.key;
  if (key === 'F12') {
    // The key's default must be cancelled while the event is dispatched, so it is cancelled
    // only where the host can take it; in a browser the browser keeps its own handling.
    if (deps.isDesktop()) event.preventDefault();
    deps.invoke('toggle_devtools').catch(() => {});
    return;
  }
  if (key === 'F5' || ((key === 'r' || key === 'R') && (event.ctrlKey || event.metaKey))) {
    event.preventDefault();
    deps.reload();
    return;
  }
  if (key === 'F9') {
    clearConfigCaches();
    deps.reload();
    return;
  }
  if (key === 'F10') {
    const content = buildDebugDump();
    void (async () => {
      try {
        const path = await debugDumpPath();
        await deps.invoke('save_text_file', { path, content });
        deps.toast?.success('调试信息已保存到桌面 debug_log.txt');
      } catch (error) {
        deps.toast?.error('保存失败: ' + rejectionText(error, String(error)));
      }
    })();
  }
}
