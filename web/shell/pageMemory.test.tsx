import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { clearPagePersistence, consumeNavReload, isNavReload, pageReset, pmKey, resetAfterReload, resetPage, resetPageAndReload, usePageMemory, writePageJson } from './pageMemory';
import { useStore } from './store';

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('page reset', () => {
  it('pmKey adds the prefix once', () => {
    expect(pmKey('crop')).toBe('pm_crop');
    expect(pmKey('pm_crop')).toBe('pm_crop');
  });

  it('a non-global reset removes only the named page memory', () => {
    sessionStorage.setItem('pm_crop', '{}');
    sessionStorage.setItem('pm_compare', '{}');
    sessionStorage.setItem('mainPoster:x', '1');
    localStorage.setItem('qz_buyer_show_tasks', '{}');
    clearPagePersistence({ global: false, pageKeys: ['crop'] });
    expect(sessionStorage.getItem('pm_crop')).toBeNull();
    expect(sessionStorage.getItem('pm_compare')).toBe('{}');
    expect(sessionStorage.getItem('mainPoster:x')).toBe('1');
    expect(localStorage.getItem('qz_buyer_show_tasks')).toBe('{}');
  });

  it('a global reset clears every page but keeps the running tasks stored', () => {
    useStore.setState({ runningTasks: [{ id: 7, taskNo: 'X', taskType: 'drawing', status: 'running', prompt: '', submittedAt: 1 }] });
    sessionStorage.setItem('pm_crop', '{}');
    sessionStorage.setItem('detailPage:a', '1');
    sessionStorage.setItem('other', '1');
    localStorage.setItem('qz_running_tasks', '[]');
    localStorage.setItem('qz_main_image_state', '{}');
    localStorage.setItem('qz_token', 't');
    pageReset({ pageKeys: ['crop'], localKeys: ['extra_key'] });
    expect(sessionStorage.getItem('pm_crop')).toBeNull();
    expect(sessionStorage.getItem('detailPage:a')).toBeNull();
    expect(sessionStorage.getItem('other')).toBe('1');
    expect(localStorage.getItem('qz_main_image_state')).toBeNull();
    expect(localStorage.getItem('qz_token')).toBe('t');
    expect(JSON.parse(localStorage.getItem('qz_running_tasks')!).map((t: { id: number }) => t.id)).toEqual([7]);
    expect(isNavReload()).toBe(true);
    expect(consumeNavReload()).toBe(true);
    expect(consumeNavReload()).toBe(false);
  });
});

function Page({ initialPrompt = '', onRender }: { initialPrompt?: string; onRender?: (v: { prompt: string; images: unknown[]; opts: Record<string, unknown> }) => void }) {
  const [prompt, setPrompt] = useState(initialPrompt);
  const [images, setImages] = useState<unknown[]>([]);
  const [opts, setOpts] = useState<Record<string, unknown>>({ ratio: '1:1', quality: 'high' });
  usePageMemory('crop', { prompt: [prompt, setPrompt], images: [images, setImages], opts: [opts, setOpts] }, { resetToInitial: { prompt: 'fresh' } });
  onRender?.({ prompt, images, opts });
  return (
    <div>
      <button onClick={() => setPrompt('')}>clear</button>
      <button onClick={() => setImages([{ url: 'blob:x', localPath: '用户数据/staging/crop/x.png' }, { url: 'blob:y' }])}>images</button>
      <span data-testid="prompt">{prompt}</span>
    </div>
  );
}

describe('usePageMemory', () => {
  it('comes back with the last non-empty values and merges stored objects into current ones', () => {
    const first = render(<Page initialPrompt="abc" />);
    act(() => first.getByText('images').click());
    act(() => first.getByText('clear').click());
    first.unmount();
    const stored = JSON.parse(sessionStorage.getItem('pm_crop')!);
    expect(stored.prompt).toBe('abc');
    expect(stored.images).toEqual([{ localPath: '用户数据/staging/crop/x.png' }, { url: 'blob:y' }]);

    sessionStorage.setItem('pm_crop', JSON.stringify({ ...stored, opts: { ratio: '3:4' } }));
    let seen: { prompt: string; opts: Record<string, unknown> } | undefined;
    const second = render(<Page onRender={(v) => (seen = v)} />);
    expect(second.getByTestId('prompt').textContent).toBe('abc');
    expect(seen?.opts).toEqual({ ratio: '3:4', quality: 'high' });
    second.unmount();
  });

  it('after a reset the next page starts from its initial values, the visit after restores again', () => {
    sessionStorage.setItem('pm_crop', JSON.stringify({ prompt: 'old' }));
    pageReset({ pageKeys: ['other'] });
    const afterReset = render(<Page />);
    expect(afterReset.getByTestId('prompt').textContent).toBe('fresh');
    afterReset.unmount();
    expect(isNavReload()).toBe(false);
    const next = render(<Page />);
    expect(next.getByTestId('prompt').textContent).toBe('fresh');
    next.unmount();
  });
});

describe('one page reset', () => {
  // A page with page memory, a parameter written by a queued updater and a record saved 2 s after
  // each change: the three roads by which an old state came back after a reset.
  function Page() {
    const [prompt, setPrompt] = useState('abc');
    const [params, setParams] = useState({ ratio: '3:4' });
    const [record, setRecord] = useState({ images: ['a.png'] });
    usePageMemory('crop', { prompt: [prompt, setPrompt] });
    const patchParams = (patch: object) =>
      setParams((cur) => {
        const next = { ...cur, ...patch };
        writePageJson('crop:params', next);
        return next;
      });
    useEffect(() => {
      const t = setTimeout(() => writePageJson('crop:record', record), 2000);
      return () => clearTimeout(t);
    }, [record]);
    const reset = () => {
      patchParams({ quality: 'high' });
      setRecord({ images: [] });
      setPrompt('x');
      resetPage({ pageKeys: ['crop'], sessionPrefixes: ['crop:'] }, { 'crop:params': { ratio: '1:1' } });
    };
    return (
      <>
        <button onClick={reset}>重置</button>
        <button onClick={() => patchParams({ ratio: '16:9' })}>16:9</button>
        <span data-testid="state">{JSON.stringify(params)}</span>
      </>
    );
  }

  it('leaves none of the page keys but the kept ones 3 s later, other pages untouched, and stores again after the next input', () => {
    vi.useFakeTimers();
    try {
      sessionStorage.setItem('pm_compare', '{"layout":"four-grid"}');
      sessionStorage.setItem('detailPage:fullState', '{"tasks":[]}');
      const page = render(<Page />);
      act(() => void fireEvent.click(page.getByText('16:9')));
      act(() => void vi.advanceTimersByTime(2500));
      expect(sessionStorage.getItem('crop:record')).not.toBeNull();
      expect(sessionStorage.getItem('pm_crop')).not.toBeNull();

      act(() => void page.getByText('重置').click());
      act(() => void vi.advanceTimersByTime(3000));
      const left = Object.keys(sessionStorage).filter((k) => k.startsWith('crop:') || k === 'pm_crop');
      expect(left).toEqual(['crop:params']);
      expect(JSON.parse(sessionStorage.getItem('crop:params')!)).toEqual({ ratio: '1:1' });
      expect(sessionStorage.getItem('pm_compare')).toBe('{"layout":"four-grid"}');
      expect(sessionStorage.getItem('detailPage:fullState')).toBe('{"tasks":[]}');
      expect(isNavReload()).toBe(false);

      act(() => void fireEvent.click(page.getByText('16:9')));
      expect(JSON.parse(sessionStorage.getItem('crop:params')!).ratio).toBe('16:9');
      expect(sessionStorage.getItem('pm_crop')).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('a reload a page reset asks for', () => {
  beforeEach(() => {
    sessionStorage.setItem('pm_image-to-video', '{}');
    sessionStorage.setItem('imageToVideo:productImages', '[]');
    sessionStorage.setItem('pm_crop', '{"x":1}');
    localStorage.setItem('main_image_tpl_ab_ctr', 'mine');
  });

  it('clears the page, and the start-up after it leaves every other page as it was', () => {
    const reload = vi.fn();
    resetPageAndReload({ pageKeys: ['image-to-video'], sessionPrefixes: ['imageToVideo:'] }, reload);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(sessionStorage.getItem('pm_image-to-video')).toBeNull();
    expect(sessionStorage.getItem('imageToVideo:productImages')).toBeNull();
    expect(resetAfterReload()).toBe('one page');
    expect(sessionStorage.getItem('pm_crop')).toBe('{"x":1}');
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBe('mine');
    // the mark is used up: the seller's own F5 afterwards clears every page
    expect(resetAfterReload()).toBe('all');
    expect(sessionStorage.getItem('pm_crop')).toBeNull();
  });

  it('an F5 long after a reload that never came clears every page', () => {
    const at = Date.now();
    resetPageAndReload({ pageKeys: ['image-to-video'] }, () => {});
    expect(resetAfterReload(at + 60000)).toBe('all');
    expect(sessionStorage.getItem('pm_crop')).toBeNull();
    expect(isNavReload()).toBe(true);
  });

  it('a page scope names local keys by their beginning', () => {
    localStorage.setItem('main_image_active_analysis_key', 'k');
    localStorage.setItem('other_image_tpl', 'x');
    resetPage({ localPrefixes: ['main_image_'] });
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBeNull();
    expect(localStorage.getItem('main_image_active_analysis_key')).toBeNull();
    expect(localStorage.getItem('other_image_tpl')).toBe('x');
    writePageJson('main_image_tpl_ab_ctr', 'old', localStorage);
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBeNull();
  });
});
