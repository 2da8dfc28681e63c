// Settings of the web interface. The service address has a build default (where the run script
// starts the stand-in); inside the desktop host the host's own setting wins.
import { desktopDir, hostApiBase, isDesktopShell } from './host';

const env = (import.meta as unknown as { env?: Record<string, string | undefined> }).env ?? {};

export const DEFAULT_SERVICE_ADDRESS: string = env.VITE_PRAVEN_API_BASE || 'http://127.0.0.1:47600';

function trimSlash(text: string): string {
  return text.replace(/\/+$/, '');
}

/** The cloud service address inside the desktop host; "" in a plain browser. */
export function getDesktopApiBase(): string {
  if (!isDesktopShell()) return '';
  const fromHost = hostApiBase();
  return trimSlash(fromHost && fromHost.trim() ? fromHost.trim() : DEFAULT_SERVICE_ADDRESS);
}

/** Absolute service address in either mode (browser: the page's own origin). */
export function getServiceAddress(): string {
  const desktop = getDesktopApiBase();
  if (desktop) return desktop;
  return typeof window !== 'undefined' ? window.location.origin : DEFAULT_SERVICE_ADDRESS;
}

export const OFFICIAL_SITE_URL: string = env.VITE_PRAVEN_SITE_URL || 'https://praven.example.com/';
export const OFFICIAL_SITE_NAME = '琥珀湾图创';
export const HELP_DOC_URL: string = env.VITE_PRAVEN_HELP_URL || 'https://praven.example.com/help';

/** Provider service addresses of the built-in model rows. */
export const PROVIDER_BASE_URLS: Record<string, string> = {
  gsrai: env.VITE_PROVIDER_GSRAI || 'https://api.gsrai.example.com',
  memefast: env.VITE_PROVIDER_MEMEFAST || 'https://api.memefast.example.com',
  volcengine: env.VITE_PROVIDER_VOLCENGINE || 'https://ark.volcengine.example.com/api/v3',
  aliyun: env.VITE_PROVIDER_ALIYUN || 'https://dashscope.aliyun.example.com',
};

/** The F10 dump file: "debug_log.txt" in the user's desktop folder. */
export async function debugDumpPath(): Promise<string> {
  const dir = await desktopDir();
  return trimSlash(dir) + '/debug_log.txt';
}

/** Where an administrator copies a published installer by hand when the cloud sync did not
 *  run: login, server and folder, as the copy command takes them. */
export const UPDATE_UPLOAD_TARGET: string = env.VITE_PRAVEN_UPDATE_UPLOAD_TARGET || 'deploy@updates.praven.example.com:/srv/ambercove/updates/';
