// A render as the browser runs it, outside the test library's act(): React commits, the browser
// paints, and only then the passive effects run and may render again. `act()` runs them all
// before a test looks, so a frame that shows a stale value is never seen there; here every text a
// frame showed is recorded, read once the commit's task has ended (a mutation observer's turn).
import { App as AntApp } from 'antd';
import type { ReactElement } from 'react';
import { createRoot } from 'react-dom/client';
import { MemoryRouter } from 'react-router-dom';

type ActFlag = { IS_REACT_ACT_ENVIRONMENT?: boolean };

export interface PaintedRender {
  /** Every distinct text `read` gave, in the order the frames showed them. */
  seen: string[];
  /** Waits `ms` of real time, the page going on by itself. */
  wait: (ms: number) => Promise<void>;
  unmount: () => void;
}

/** Renders `page` as the shell shows it (router, antd app) and records what `read` finds in each frame. */
export function renderPainted(page: ReactElement, read: () => string): PaintedRender {
  const flags = globalThis as ActFlag;
  const before = flags.IS_REACT_ACT_ENVIRONMENT;
  flags.IS_REACT_ACT_ENVIRONMENT = false;
  const seen: string[] = [];
  const record = () => {
    const text = read();
    if (seen[seen.length - 1] !== text) seen.push(text);
  };
  const observer = new MutationObserver(record);
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  const container = document.body.appendChild(document.createElement('div'));
  const root = createRoot(container);
  root.render(
    <MemoryRouter>
      <AntApp>{page}</AntApp>
    </MemoryRouter>,
  );
  return {
    seen,
    wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    unmount: () => {
      observer.disconnect();
      root.unmount();
      container.remove();
      flags.IS_REACT_ACT_ENVIRONMENT = before;
    },
  };
}
