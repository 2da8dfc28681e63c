import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useOneRun } from './useOneRun';

afterEach(cleanup);

function held() {
  let open!: () => void;
  const gate = new Promise<void>((r) => (open = r));
  return { gate, open: () => act(async () => open()) };
}

// A button that starts one paid run per click; `starts` counts the runs begun.
function PaidButton({ work, starts }: { work: () => Promise<void>; starts: string[] }) {
  const guard = useOneRun('test-page', 'generate');
  return (
    <button
      disabled={guard.busy}
      onClick={() =>
        void guard.run(async () => {
          starts.push('run');
          await work();
        })
      }
    >
      {guard.busy ? '生成中' : '生成'}
    </button>
  );
}

describe('one run per click', () => {
  it('starts one run for a double click and for a second mount while it is in flight, and frees the button when answered', async () => {
    const starts: string[] = [];
    const { gate, open } = held();
    const first = render(<PaidButton work={() => gate} starts={starts} />);
    const button = screen.getByRole('button');
    // Two clicks before any render: the disabled flag has not reached the DOM yet.
    act(() => {
      button.click();
      button.click();
    });
    expect(starts).toEqual(['run']);
    first.unmount();
    render(<PaidButton work={() => gate} starts={starts} />);
    const again = screen.getByRole('button');
    expect(again.textContent).toBe('生成中');
    again.removeAttribute('disabled');
    fireEvent.click(again);
    expect(starts).toEqual(['run']);
    await open();
    await waitFor(() => expect(screen.getByRole('button').textContent).toBe('生成'));
    fireEvent.click(screen.getByRole('button'));
    expect(starts).toEqual(['run', 'run']);
  });

  it('frees the action after a failed run, and holds parts apart', async () => {
    const log: string[] = [];
    let api!: ReturnType<typeof useOneRun>;
    function Probe() {
      api = useOneRun('test-page', 'regenerate');
      return <span>{['a', 'b'].filter((p) => api.busyOf(p)).join(',')}</span>;
    }
    const { container } = render(<Probe />);
    await act(async () => {
      await expect(api.run(() => Promise.reject(new Error('提交失败')))).rejects.toThrow('提交失败');
    });
    expect(api.busy).toBe(false);
    const a = held();
    let runA!: Promise<unknown>;
    await act(async () => {
      runA = api.run(async () => { log.push('a'); await a.gate; }, 'a');
      void api.run(async () => void log.push('b'), 'b');
      void api.run(async () => void log.push('a again'), 'a');
    });
    expect(log).toEqual(['a', 'b']);
    await waitFor(() => expect(container.textContent).toBe('a'));
    await a.open();
    await act(async () => void (await runA));
    expect(container.textContent).toBe('');
  });

  it('ignores the second press of a double click, even one delivered after the first run ended', async () => {
    const starts: string[] = [];
    render(<PaidButton work={async () => undefined} starts={starts} />);
    const button = screen.getByRole('button');
    fireEvent.click(button, { detail: 1 });
    await waitFor(() => expect(button.textContent).toBe('生成'));
    // A loaded machine hands over the second press late, when the button is free again.
    fireEvent.click(button, { detail: 2 });
    fireEvent.click(button, { detail: 3 });
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(starts).toEqual(['run']);
    // A later single click is a new run; a key press (no pointer count) is one too.
    fireEvent.click(button, { detail: 1 });
    await waitFor(() => expect(button.textContent).toBe('生成'));
    fireEvent.click(button, { detail: 0 });
    await waitFor(() => expect(starts).toEqual(['run', 'run', 'run']));
    await waitFor(() => expect(button.textContent).toBe('生成'));
  });

  it('keeps the button busy until the answered run has been painted', async () => {
    const starts: string[] = [];
    const { gate, open } = held();
    const frames: FrameRequestCallback[] = [];
    const raf = globalThis.requestAnimationFrame;
    globalThis.requestAnimationFrame = (cb) => (frames.push(cb), frames.length);
    const shown = Object.getOwnPropertyDescriptor(document, 'visibilityState');
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    try {
      render(<PaidButton work={() => gate} starts={starts} />);
      fireEvent.click(screen.getByRole('button'), { detail: 1 });
      await open();
      await act(async () => new Promise((r) => setTimeout(r, 20)));
      // Answered, but no frame yet: still held, a click starts nothing.
      expect(screen.getByRole('button').textContent).toBe('生成中');
      screen.getByRole('button').removeAttribute('disabled');
      fireEvent.click(screen.getByRole('button'), { detail: 1 });
      expect(starts).toEqual(['run']);
      await act(async () => frames.splice(0).forEach((cb) => cb(0)));
      await waitFor(() => expect(screen.getByRole('button').textContent).toBe('生成'));
    } finally {
      globalThis.requestAnimationFrame = raf;
      if (shown) Object.defineProperty(document, 'visibilityState', shown);
      else delete (document as { visibilityState?: string }).visibilityState;
    }
  });
});
