import { isDesktopShell, shellOpen } from './host';

/** Opens an outside address: the system's handler in the desktop host, a new window elsewhere. */
export async function openExternal(url: string): Promise<void> {
  if (!url) return;
  if (isDesktopShell()) {
    try {
      await shellOpen(url);
      return;
    } catch (error) {
      console.warn('[openExternal] shell open 失败，回退 window.open:', error);
    }
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
