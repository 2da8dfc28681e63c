// The services' road to the desktop host's page-side kit. The kit module is optional at build
// time (a browser-only build has none); without it every call takes the browser road.
export { invoke, isDesktopShell, hostApiBase, onVideoProgress } from '../shell/host';

interface KitExtras {
  convertFileSrc?: (absPath: string) => string;
  saveDownload?: (blob: Blob, name: string) => Promise<string>;
}

const found = import.meta.glob<KitExtras>('../host/index.ts', { eager: true });
const kit: KitExtras = Object.values(found)[0] ?? {};

/** The local-file protocol address of an absolute path; "" without the host. */
export function convertFileSrc(absPath: string): string {
  return typeof kit.convertFileSrc === 'function' ? kit.convertFileSrc(absPath) : '';
}

/**
 * Offers a file to the user as a download: in the desktop host it is written into the Downloads
 * folder and this resolves once it is there (rejects with the reason otherwise); in a browser the
 * browser's download takes over.
 */
export function saveDownload(blob: Blob, name: string): Promise<string> {
  if (typeof kit.saveDownload === 'function') return kit.saveDownload(blob, name);
  return Promise.reject(new Error('下载失败: 本版本没有下载功能'));
}
