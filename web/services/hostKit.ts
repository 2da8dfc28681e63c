// The services' road to the desktop host's page-side kit. The kit module is optional at build
// time (a browser-only build has none); without it every call takes the browser road.
export { invoke, isDesktopShell, hostApiBase } from '../shell/host';

interface KitExtras {
  convertFileSrc?: (absPath: string) => string;
}

const found = import.meta.glob<KitExtras>('../host/index.ts', { eager: true });
const kit: KitExtras = Object.values(found)[0] ?? {};

/** The local-file protocol address of an absolute path; "" without the host. */
export function convertFileSrc(absPath: string): string {
  return typeof kit.convertFileSrc === 'function' ? kit.convertFileSrc(absPath) : '';
}
