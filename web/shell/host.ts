// The shell's road to the desktop host's page-side kit. Resolved at build time: when the kit
// module is part of the build its functions are used, otherwise every call takes the browser road.
type HostModule = typeof import('./hostTypes');

const found = import.meta.glob<HostModule>('../host/index.ts', { eager: true });
const kit: Partial<HostModule> = Object.values(found)[0] ?? {};

export function isDesktopShell(): boolean {
  return typeof kit.isDesktopShell === 'function' ? kit.isDesktopShell() : false;
}

export function hostApiBase(): string | undefined {
  return typeof kit.hostApiBase === 'function' ? kit.hostApiBase() : undefined;
}

export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (typeof kit.invoke !== 'function') return Promise.reject('desktop host not available');
  return kit.invoke<T>(command, args);
}

export function shellOpen(url: string): Promise<void> {
  if (typeof kit.shellOpen !== 'function') return Promise.reject('desktop host not available');
  return Promise.resolve(kit.shellOpen(url));
}

export const appWindow = {
  hide: (): Promise<void> => (kit.appWindow ? Promise.resolve(kit.appWindow.hide()) : Promise.reject('no window')),
  close: (): Promise<void> => (kit.appWindow ? Promise.resolve(kit.appWindow.close()) : Promise.reject('no window')),
  onCloseRequested: (handler: (event: { preventDefault: () => void }) => void): Promise<() => void> =>
    kit.appWindow ? Promise.resolve(kit.appWindow.onCloseRequested(handler)) : Promise.reject('no window'),
};
