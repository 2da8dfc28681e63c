// The shell's road to the desktop host's page-side kit.
import * as kit from '../host';

export { isDesktopShell, hostApiBase, invoke, shellOpen, appWindow } from '../host';

/** The user's desktop folder (host only), when the kit offers it. */
export function desktopDir(): Promise<string> {
  const fn = (kit as unknown as Record<string, unknown>).desktopDir;
  if (typeof fn !== 'function') return Promise.reject('desktop folder not available');
  return Promise.resolve((fn as () => Promise<string> | string)());
}
