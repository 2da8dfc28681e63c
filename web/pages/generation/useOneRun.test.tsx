import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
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
    expect(screen.getByRole('button').textContent).toBe('生成');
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
    expect(container.textContent).toBe('a');
    await a.open();
    await runA;
    expect(container.textContent).toBe('');
  });
});
