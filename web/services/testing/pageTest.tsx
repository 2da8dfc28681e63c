// One start for a page test that runs the page against the fake host kit and the fake service:
// a fresh fake host the kit's commands go to, object addresses, the shop folder state, both
// storages and the recorded service calls all start empty. The test file itself still mocks
// the kit and the client, e.g.
//   vi.mock('<path>/services/hostKit', () => fakeHostKitModule);
//   vi.mock('<path>/shell/apiClient', () => apiClientModule);
import { act, cleanup, render } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { useEffect, type ReactElement } from 'react';
import { vi } from 'vitest';
import { MemoryRouter } from 'react-router-dom';
import { __resetProjectFolderStateForTests } from '../files/ProjectFolderService';
import { fakeApi } from './fakeApi';
import { createFakeHost, type FakeHost } from './fakeHost';
import { installFakeHost } from './fakeHostKit';
import { installObjectUrls } from './objectUrl';
import { toMessageApi, useStore } from '../../shell/store';

/** Installs a fresh fake host and empties what an earlier test left; answers the host. */
export function startPageTest(): FakeHost {
  installObjectUrls();
  const host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  return host;
}

/** Unmounts what the test rendered and restores every spy, e.g. `afterEach(endPageTest)`. */
export async function endPageTest(): Promise<void> {
  cleanup();
  // A toast shown once the page has gone goes to the kit's own root: its render finishes while
  // the test's window still exists, not after the file's environment is torn down.
  await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  vi.restoreAllMocks();
}

/** The page's toasts go to the antd app around it, as the shell's frame binds them. */
function BindMessages() {
  const { message } = AntApp.useApp();
  useEffect(() => {
    useStore.getState().setMessageApi(toMessageApi(message));
    return () => useStore.getState().setMessageApi(null);
  }, [message]);
  return null;
}

/** Renders a page as the shell shows it: inside a router and the antd app, toasts bound. */
export function renderPage(page: ReactElement) {
  return render(
    <MemoryRouter>
      <AntApp>
        <BindMessages />
        {page}
      </AntApp>
    </MemoryRouter>,
  );
}
