import { afterEach, describe, expect, it, vi } from 'vitest';

async function freshModule() {
  vi.resetModules();
  return import('./afterFirstPaint');
}

afterEach(() => {
  Object.defineProperty(document, 'readyState', { value: 'complete', configurable: true });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('afterFirstPaint', () => {
  const setReadyState = (state: DocumentReadyState) =>
    Object.defineProperty(document, 'readyState', { value: state, configurable: true });

  it.each([
    ['a loaded page', () => {}],
    ['a page still loading', () => {
      setReadyState('loading');
    }],
  ])('holds start-up work for two frames of %s, runs it in queue order, then later work at once', async (_name, before) => {
    before();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    const { afterFirstPaint } = await freshModule();
    const ran: string[] = [];
    const drawn = () => new Promise((r) => setTimeout(r, 0));
    afterFirstPaint(() => ran.push('config'));
    const cancel = afterFirstPaint(() => ran.push('dropped'));
    afterFirstPaint(() => ran.push('poller'));
    cancel();
    if (document.readyState !== 'complete') {
      expect(frames).toHaveLength(0); // no frame is counted before the page's load
      setReadyState('complete');
      window.dispatchEvent(new Event('load'));
    }

    frames.shift()!(0);
    frames.shift()!(16);
    expect(ran).toEqual([]); // the second frame is not drawn yet
    await drawn();
    expect(ran).toEqual(['config', 'poller']);

    afterFirstPaint(() => ran.push('sign-in'));
    expect(ran).toEqual(['config', 'poller', 'sign-in']);
    expect(frames).toHaveLength(0);
  });

  const setVisibility = (state: DocumentVisibilityState) =>
    Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });

  const hideNow = () => setVisibility('hidden');
  const hideLater = () => {
    setVisibility('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
  };
  it.each([
    ['hidden from the start', hideNow, () => {}],
    ['hidden before its first frame', () => {}, hideLater],
  ])('does not wait for frames a page %s never draws; a failing job does not stop the rest', async (_name, before, turn) => {
    before();
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { afterFirstPaint } = await freshModule();
    const ran: string[] = [];
    afterFirstPaint(() => {
      throw new Error('boom');
    });
    afterFirstPaint(() => ran.push('status'));
    turn();
    await new Promise((r) => setTimeout(r, 10));
    expect(ran).toEqual(['status']);
    expect(error).toHaveBeenCalledWith(expect.stringContaining('启动任务失败'), expect.any(Error));
    setVisibility('visible');
  });
});
