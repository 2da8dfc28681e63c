// A stand-in for the host kit of the desktop shell, for page tests: every command goes to the
// fake host the test installs with installFakeHost. Use as
// vi.mock('<path>/services/hostKit', () => fakeHostKitModule).
import type { FakeHost } from './fakeHost';

let current: Pick<FakeHost, 'invoke'> | null = null;

/** The fake host the next commands go to. */
export function installFakeHost(host: Pick<FakeHost, 'invoke'>): void {
  current = host;
}

// Listeners of the host's video-command progress.
const progressListeners = new Set<(command: string, percent: number) => void>();

/** As the host reports how far a video command is. */
export function emitVideoProgress(command: string, percent: number): void {
  for (const l of [...progressListeners]) l(command, percent);
}

export const fakeHostKitModule = {
  isDesktopShell: () => true,
  invoke: (command: string, args?: Record<string, unknown>, bytes?: Uint8Array) => {
    if (!current) throw new Error('no fake host installed');
    return current.invoke(command, args, bytes);
  },
  hostApiBase: () => 'http://127.0.0.1:47600',
  convertFileSrc: (p: string) => 'asset://localhost' + encodeURIComponent(p),
  saveDownload: async () => '',
  onVideoProgress: async (command: string, handler: (percent: number) => void) => {
    const l = (c: string, p: number) => c === command && handler(p);
    progressListeners.add(l);
    return () => void progressListeners.delete(l);
  },
};
