import '../../services/testing/domShims';
import { afterEach, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { MemoryRouter } from 'react-router-dom';
import { App as AntApp } from 'antd';
import { LoginRoute, preloadLoginPage } from './lazyLoginPage';

afterEach(cleanup);

// The start waits for the chunk, then renders: the page must come in that first pass, never a
// loading step in its place (the lazy page alone would show one even with its chunk there).
it('renders the fetched sign-in page in the first pass, without its fallback', async () => {
  await preloadLoginPage();
  let fallbacks = 0;
  function Fallback() {
    fallbacks += 1;
    return null;
  }
  render(
    <MemoryRouter initialEntries={['/login']}>
      <AntApp>
        <Suspense fallback={<Fallback />}>
          <LoginRoute />
        </Suspense>
      </AntApp>
    </MemoryRouter>,
  );
  expect(screen.getByPlaceholderText('请输入手机号或邮箱')).toBeTruthy();
  expect(fallbacks).toBe(0);
});
