import '../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from 'react-router-dom';
import { Suspense, lazy } from 'react';
import { App } from './App';
import { ShownPage, pageComponent } from './AppRoutes';
import { ErrorBoundary } from './ErrorBoundary';
import { useStore } from './store';

let seenLocation = '';
function Spy() {
  const l = useLocation();
  seenLocation = l.pathname + l.hash;
  return null;
}

function renderApp(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <App />
      <Spy />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  sessionStorage.clear();
  useStore.setState({ token: null, userInfo: null, currentProject: null });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('session guard of the frame', () => {
  it('keeps the asked page (without query) and shows the sign-in page', async () => {
    renderApp('/ecommerce/main-image?x=1');
    expect(sessionStorage.getItem('qz_login_redirect')).toBe('/ecommerce/main-image');
    expect(seenLocation).toBe('/login');
    expect(await screen.findByPlaceholderText('请输入手机号或邮箱')).toBeTruthy();
  });

  it('forwards a password-reset link to the sign-in page with the fragment unchanged', async () => {
    renderApp('/#/reset-password?token=a%2Bb');
    expect(seenLocation).toBe('/login#/reset-password?token=a%2Bb');
    expect(await screen.findByText('重置密码')).toBeTruthy();
    expect(sessionStorage.getItem('qz_login_redirect')).toBeNull();
  });

  it.each(['/login', '/projects'])('renders %s without a token', (path) => {
    renderApp(path);
    expect(seenLocation).toBe(path);
    expect(sessionStorage.getItem('qz_login_redirect')).toBeNull();
  });
});

describe('routes of the frame', () => {
  it('"/" leads to the shop list and a page that is not built yet says so', async () => {
    useStore.setState({ token: 't', userInfo: { id: 1 }, currentProject: { id: 1, name: 's', rootPath: '/s' } });
    renderApp('/');
    expect(seenLocation).toBe('/projects');
    cleanup();
    // Every route of the table has its page now; a page missing from the build still says so.
    const Missing = pageComponent({ path: '/ecommerce/not-built', page: 'NotBuiltPage', guard: 'shop' });
    render(
      <MemoryRouter>
        <Suspense fallback={null}>
          <Missing />
        </Suspense>
      </MemoryRouter>,
    );
    expect(await screen.findByText('该页面暂未开放')).toBeTruthy();
    expect(screen.getByText('此功能（/ecommerce/not-built）在当前版本中尚不可用。')).toBeTruthy();
  });
});

describe('the page on screen', () => {
  it('names the new page on the document only once it has rendered, not while its code loads', async () => {
    document.documentElement.dataset.page = 'ProjectsPage';
    let arrive: (m: { default: () => JSX.Element }) => void = () => {};
    const Late = lazy(() => new Promise<{ default: () => JSX.Element }>((ok) => (arrive = ok)));
    render(
      <Suspense fallback={<p>页面加载中</p>}>
        <ShownPage page="EcommerceMainImage">
          <Late />
        </ShownPage>
      </Suspense>,
    );
    expect(screen.getByText('页面加载中')).toBeTruthy();
    expect(document.documentElement.dataset.page).toBe('ProjectsPage');
    arrive({ default: () => <p>商品上下文</p> });
    expect(await screen.findByText('商品上下文')).toBeTruthy();
    expect(document.documentElement.dataset.page).toBe('EcommerceMainImage');
  });
});

describe('error screen of a page', () => {
  function Broken(): JSX.Element {
    throw new Error('坏掉的页面');
  }
  function Go() {
    const navigate = useNavigate();
    return <button onClick={() => navigate('/good')}>去别的页面</button>;
  }
  function Frame() {
    const location = useLocation();
    return (
      <>
        <Go />
        <ErrorBoundary resetKey={location.pathname}>
          <Routes>
            <Route path="/bad" element={<Broken />} />
            <Route path="/good" element={<div>好的页面</div>} />
          </Routes>
        </ErrorBoundary>
      </>
    );
  }

  it('goes when another page opens', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <MemoryRouter initialEntries={['/bad']}>
        <Frame />
      </MemoryRouter>,
    );
    expect(screen.getByText('页面渲染异常')).toBeTruthy();
    expect(screen.getByText('坏掉的页面')).toBeTruthy();
    // The whole screen follows once its code is in, with its ways out.
    expect(await screen.findByRole('button', { name: '复制错误信息' })).toBeTruthy();
    expect(screen.getByText('坏掉的页面')).toBeTruthy();
    fireEvent.click(screen.getByText('去别的页面'));
    expect(await screen.findByText('好的页面')).toBeTruthy();
    expect(screen.queryByText('页面渲染异常')).toBeNull();
  });
});
