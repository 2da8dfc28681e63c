import { Component, Suspense, type ReactNode } from 'react';
import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

async function freshModules() {
  vi.resetModules();
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
  const { deferredComponent } = await import('./deferred');
  const { afterFirstPaint } = await import('./afterFirstPaint');
  // The mounted interface queues its own start-up work (which starts the wait), then the first
  // frame and the one after it come, then the task the queued work runs in.
  const paint = async () => {
    afterFirstPaint(() => {});
    await act(async () => {
      frames.shift()?.(0);
      frames.shift()?.(0);
      await new Promise((r) => setTimeout(r, 0));
    });
  };
  return { deferredComponent, paint };
}

class Boundary extends Component<{ children: ReactNode }, { failed: string | null }> {
  state = { failed: null as string | null };
  static getDerivedStateFromError(error: Error) {
    return { failed: error.message };
  }
  render() {
    return this.state.failed ? <p>{'加载失败：' + this.state.failed}</p> : this.props.children;
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('deferredComponent', () => {
  it('fetches its code once the first frame is out, before anything shows it, and only once', async () => {
    const { deferredComponent, paint } = await freshModules();
    const load = vi.fn(async () => ({ open }: { open: boolean }) => (open ? <p>对话框</p> : null));
    const Dialog = deferredComponent(load);
    expect(load).not.toHaveBeenCalled();
    await paint();
    expect(load).toHaveBeenCalledTimes(1);
    render(
      <Suspense fallback={<p>加载中</p>}>
        <Dialog open />
      </Suspense>,
    );
    expect(await screen.findByText('对话框')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('a failed early fetch is not kept: the first render fetches again and shows the component', async () => {
    const { deferredComponent, paint } = await freshModules();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const load = vi.fn(async () => {
      if (fail) throw new Error('网络中断');
      return () => <p>对话框</p>;
    });
    const Dialog = deferredComponent(load);
    await paint(); // the early fetch fails
    expect(load).toHaveBeenCalledTimes(1);
    const shown = (
      <Boundary>
        <Suspense fallback={<p>加载中</p>}>
          <Dialog />
        </Suspense>
      </Boundary>
    );
    fail = false;
    const first = render(shown);
    expect(await screen.findByText('对话框')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
    first.unmount();
  });
});

describe('useOpenedOnce', () => {
  it('keeps a dialog out of the tree until it is first opened, then keeps it for its closing', async () => {
    const { useOpenedOnce } = await import('./deferred');
    const mounted: boolean[] = [];
    function Holder({ open }: { open: boolean }) {
      const shown = useOpenedOnce(open);
      mounted.push(shown);
      return shown ? <p>{open ? '打开' : '关闭中'}</p> : null;
    }
    const view = render(<Holder open={false} />);
    view.rerender(<Holder open={false} />);
    expect(screen.queryByText('打开')).toBeNull();
    view.rerender(<Holder open />);
    expect(screen.getByText('打开')).toBeTruthy();
    view.rerender(<Holder open={false} />);
    expect(screen.getByText('关闭中')).toBeTruthy();
    expect(mounted.slice(0, 2)).toEqual([false, false]);
  });
});
