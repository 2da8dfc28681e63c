import { afterEach, describe, expect, it, vi } from 'vitest';
import { appWindow, convertFileSrc, emit, hostApiBase, invoke, isDesktopShell, listen, saveDownload, shellOpen } from './index';

type Handler = (e: { event: string; payload: unknown }) => void;

// A stand-in for the bridge object the host injects: records kit calls, keeps listeners.
function fakeBridge() {
  const listeners = new Map<string, Set<Handler>>();
  const kitCalls: Array<[string, string, unknown]> = [];
  const bridge = {
    apiBase: 'http://127.0.0.1:5555',
    localFileBase: 'asset://localhost/',
    invoke: vi.fn(async (command: string, args: unknown) => {
      if (command === 'app_version') return '0.1.0';
      throw `Command ${command} not found` + (args ? '' : '');
    }),
    kit: vi.fn(async (facility: string, op: string, args: unknown) => {
      kitCalls.push([facility, op, args]);
      if (facility === 'window' && op !== 'hide') throw `window.${op} not allowed by the permission set`;
      return null;
    }),
    listen: vi.fn(async (event: string, h: Handler) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(h);
      return () => void listeners.get(event)!.delete(h);
    }),
    fire(event: string, payload: unknown = null) {
      for (const h of listeners.get(event) ?? []) h({ event, payload });
    },
  };
  Object.defineProperty(window, '__PRAVEN_HOST__', { value: bridge, configurable: true });
  return { bridge, kitCalls };
}

afterEach(() => {
  delete (window as { __PRAVEN_HOST__?: unknown }).__PRAVEN_HOST__;
});

describe('without the host (browser mode)', () => {
  it('is not the desktop shell, has no host address, and commands reject with the not-found text', async () => {
    expect(isDesktopShell()).toBe(false);
    expect(hostApiBase()).toBeUndefined();
    await expect(invoke('ensure_project_dirs', { root_path: '/x' })).rejects.toBe(
      'Command ensure_project_dirs not found',
    );
    await expect(shellOpen('https://example.com')).rejects.toMatch(/not running in the desktop host/);
  });

  it('keeps events inside the page', async () => {
    const seen: unknown[] = [];
    const stop = await listen<number>('tick', (e) => seen.push(e.payload));
    await emit('tick', 1);
    stop();
    await emit('tick', 2);
    expect(seen).toEqual([1]);
  });
});

describe('inside the host', () => {
  it('reads the marker and the injected service address', () => {
    fakeBridge();
    expect(isDesktopShell()).toBe(true);
    expect(hostApiBase()).toBe('http://127.0.0.1:5555');
  });

  it('passes commands with an argument object and keeps the rejection text as it is', async () => {
    const { bridge } = fakeBridge();
    await expect(invoke('app_version')).resolves.toBe('0.1.0');
    expect(bridge.invoke).toHaveBeenCalledWith('app_version', {});
    await expect(invoke('List_files', { root_path: '/a' })).rejects.toBe('Command List_files not found');
  });

  it('hides through the kit, and refused window operations reject', async () => {
    const { kitCalls } = fakeBridge();
    await expect(appWindow.hide()).resolves.toBeNull();
    await expect(appWindow.close()).rejects.toMatch(/not allowed/);
    expect(kitCalls.map(([f, o]) => `${f}.${o}`)).toEqual(['window.hide', 'window.close']);
  });

  it.each([
    ['prevents the close', true, false],
    ['lets the close go on', false, true],
  ])('a close request whose handler %s answers proceed=%s', async (_name, prevent, proceed) => {
    const { bridge, kitCalls } = fakeBridge();
    let called = 0;
    await appWindow.onCloseRequested(async (ev) => {
      called++;
      if (prevent) ev.preventDefault();
    });
    bridge.fire('praven://close-requested');
    await vi.waitFor(() => expect(kitCalls.some(([, o]) => o === 'close_request_done')).toBe(true));
    expect(called).toBe(1);
    expect(kitCalls.find(([, o]) => o === 'close_request_done')?.[2]).toEqual({ proceed });
  });

  it('a close handler that throws still answers the held close', async () => {
    const { bridge, kitCalls } = fakeBridge();
    await appWindow.onCloseRequested(() => {
      throw new Error('dialog failed');
    });
    bridge.fire('praven://close-requested');
    await vi.waitFor(() => expect(kitCalls.some(([, o]) => o === 'close_request_done')).toBe(true));
  });
});

describe('saveDownload inside the host', () => {
  // The page's links are clicked for real; the host's answer is fired by the test.
  function offered() {
    let n = 0;
    URL.createObjectURL = vi.fn(() => 'blob:app://localhost/' + ++n);
    URL.revokeObjectURL = vi.fn();
    const clicked: Array<{ href: string; name: string }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, name: this.download });
    });
    return clicked;
  }
  afterEach(() => vi.restoreAllMocks());

  it('resolves with the written path only when the host reports this download, then stops listening', async () => {
    const { bridge } = fakeBridge();
    const clicked = offered();
    let settled = false;
    const p = saveDownload(new Blob(['x']), 'main-image-1-0.png').then((v) => ((settled = true), v));
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    expect(clicked[0]).toEqual({ href: 'blob:app://localhost/1', name: 'main-image-1-0.png' });
    // Another download's answer is not this one's.
    bridge.fire('praven://download-finished', { url: 'blob:app://localhost/9', name: 'x.png', ok: true, path: '/d/x.png' });
    await new Promise((r) => setTimeout(r, 10));
    expect(settled).toBe(false);
    bridge.fire('praven://download-finished', { url: 'blob:app://localhost/1', name: 'main-image-1-0.png', ok: true, path: '/d/main-image-1-0 (1).png' });
    await expect(p).resolves.toBe('/d/main-image-1-0 (1).png');
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:app://localhost/1');
    bridge.fire('praven://download-finished', { url: 'blob:app://localhost/1', ok: true, path: '/again' });
  });

  it('rejects with the host\'s reason when the file could not be written', async () => {
    const { bridge } = fakeBridge();
    const clicked = offered();
    const p = saveDownload(new Blob(['x']), 'a.png');
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    bridge.fire('praven://download-finished', { url: clicked[0].href, name: 'a.png', ok: false, error: '磁盘已满' });
    await expect(p).rejects.toThrow('下载失败: 磁盘已满');
  });
});

describe('convertFileSrc', () => {
  it.each([
    ['/tmp/shop/a.png', 'asset://localhost/%2Ftmp%2Fshop%2Fa.png'],
    ['/home/u/店铺/功能图/x 1.png', 'asset://localhost/%2Fhome%2Fu%2F%E5%BA%97%E9%93%BA%2F%E5%8A%9F%E8%83%BD%E5%9B%BE%2Fx%201.png'],
    ['/a/b?c#d%e', 'asset://localhost/%2Fa%2Fb%3Fc%23d%25e'],
  ])('encodes %s as one URL component', (path, url) => {
    expect(convertFileSrc(path)).toBe(url);
  });
});
