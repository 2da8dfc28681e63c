import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { App as AntApp } from 'antd';
import { RequireAdmin, RequireEntry, RequireProject } from './guards';
import { useStore } from './store';
import { useFeatureSwitches } from './featureSwitches';
import { ROUTES, isEntryOpen, entryBadge } from './routeTable';
import { buildMenuItems } from './menu';
import { menuOpenKeys } from './AppLayout';

function Where() {
  const location = useLocation();
  return <div data-testid="where">{location.pathname + '|' + JSON.stringify(location.state ?? null)}</div>;
}

function renderAt(path: string, element: JSX.Element, routePath = path) {
  return render(
    <AntApp>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path={routePath} element={element} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </AntApp>,
  );
}

beforeEach(() => {
  useStore.setState({ token: 't', currentProject: null, userInfo: { id: 1, isAdmin: false } });
  useFeatureSwitches.setState({ map: {}, received: false });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('route table', () => {
  it('holds every route once, with the guards of the table', () => {
    const paths = ROUTES.map((r) => r.path);
    expect(new Set(paths).size).toBe(paths.length);
    expect(ROUTES).toHaveLength(56);
    const guard = (p: string) => ROUTES.find((r) => r.path === p)?.guard;
    expect([guard('/login'), guard('/projects'), guard('/account')]).toEqual(['none', 'none', 'none']);
    expect([guard('/drawing-engine'), guard('/admin/points'), guard('/model-config')]).toEqual(['admin', 'admin', 'admin']);
    expect(guard('/ecommerce/main-image')).toBe('shop');
  });
});

describe('RequireProject', () => {
  it('sends a page that needs a shop to /projects with where it came from', () => {
    renderAt('/ecommerce/main-image', <RequireProject><div>page</div></RequireProject>);
    expect(screen.getByTestId('where').textContent).toBe('/projects|{"from":"/ecommerce/main-image"}');
  });

  it('renders once a shop is chosen', () => {
    useStore.setState({ currentProject: { id: 1, name: 's', rootPath: '/s' } });
    renderAt('/ecommerce/main-image', <RequireProject><div>page</div></RequireProject>);
    expect(screen.getByText('page')).toBeTruthy();
  });
});

describe('RequireAdmin', () => {
  it('refuses an ordinary user with the toast and goes to /', async () => {
    useStore.setState({ currentProject: { id: 1, name: 's', rootPath: '/s' } });
    renderAt('/admin/points', <RequireAdmin><div>admin page</div></RequireAdmin>);
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/|null'));
    expect(screen.queryByText('admin page')).toBeNull();
    expect(await screen.findByText('无权访问：该功能仅限管理员使用')).toBeTruthy();
  });

  it('treats a missing user record as refused', async () => {
    useStore.setState({ userInfo: null });
    renderAt('/admin/points', <RequireAdmin><div>admin page</div></RequireAdmin>);
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/|null'));
  });

  it('renders for an administrator', () => {
    useStore.setState({ userInfo: { id: 1, isAdmin: true } });
    renderAt('/admin/points', <RequireAdmin><div>admin page</div></RequireAdmin>);
    expect(screen.getByText('admin page')).toBeTruthy();
  });
});

describe('RequireEntry', () => {
  it('renders before the first answer, closes a switched-off entry afterwards', async () => {
    const page = <RequireEntry path="/ecommerce/main-image"><div>main image</div></RequireEntry>;
    const first = renderAt('/ecommerce/main-image', page);
    expect(screen.getByText('main image')).toBeTruthy();
    first.unmount();
    useFeatureSwitches.setState({ map: { main_image: false }, received: true });
    renderAt('/ecommerce/main-image', page);
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/home|null'));
    expect(await screen.findByText('该功能暂未开放')).toBeTruthy();
  });
});

describe('feature switches and menu', () => {
  it.each([
    [{ main_image: true }, false, '/ecommerce/main-image', true],
    [{ main_image: true }, false, '/ecommerce/main-poster', true],
    [{ main_poster: true }, false, '/ecommerce/main-image', false],
    [{ main_poster: true }, false, '/ecommerce/main-poster', true],
    [{}, false, '/ecommerce/inpaint', false],
    [{}, true, '/ecommerce/inpaint', true],
    [{}, false, '/materials', true],
  ])('map %j admin=%s: %s open=%s', (map, isAdmin, route, open) => {
    expect(isEntryOpen(route, map, isAdmin)).toBe(open);
  });

  const labels = (items: ReturnType<typeof buildMenuItems>): string[] =>
    items.flatMap((item) => {
      const it = item as { label?: unknown; children?: ReturnType<typeof buildMenuItems> };
      const own = typeof it.label === 'string' ? [it.label] : it.label ? [String((it.label as { props: { children: unknown } }).props.children)] : [];
      return [...own, ...(it.children ? labels(it.children) : [])];
    });

  it('an ordinary user sees only open entries and no administrator group', () => {
    const items = labels(buildMenuItems({ ready: true, isAdmin: false, map: { main_image: true } }));
    expect(items).toContain('  超能主图');
    expect(items).toContain('  主图海报');
    expect(items).not.toContain('  买家秀');
    expect(items).not.toContain('开发工具');
    expect(items).not.toContain('任务管理');
  });

  it('an administrator sees every entry, closed ones marked', () => {
    const items = labels(buildMenuItems({ ready: true, isAdmin: true, map: { main_image: true } }));
    expect(items).toContain('  超能主图');
    expect(items).toContain('  买家秀  🔵待开放');
    expect(items).toContain('开发工具');
    expect(entryBadge('/ecommerce/main-image', { main_image: true }, true)).toBeNull();
    expect(entryBadge('/ecommerce/main-image', {}, false)).toBeNull();
  });

  it('without a shop the groups say so and are disabled; 首页 stays clickable for its hint', () => {
    const items = buildMenuItems({ ready: false, isAdmin: true, map: {} }) as { key: string; label: unknown; disabled?: boolean; children?: { key: string; disabled?: boolean }[] }[];
    const text = (label: unknown) => {
      const view = render(<>{label as JSX.Element}</>);
      const out = view.container.textContent;
      view.unmount();
      return out;
    };
    const quick = items.find((i) => i.key === 'ecommerce-quick')!;
    expect(text(quick.label)).toBe('电商快捷（请先选择店铺）');
    expect(quick.disabled).toBe(true);
    expect(quick.children).toBeUndefined();
    const dev = items.find((i) => i.key === 'dev-tools')!;
    expect(text(dev.label)).toBe('开发工具（请先选择店铺）');
    const enabled = dev.children!.filter((c) => !c.disabled).map((c) => c.key);
    expect(enabled).toEqual(['/points-history', '/admin/system-status']);
    expect(items.find((i) => i.key === '/home')!.disabled).toBeFalsy();
  });

  it.each([
    // open keys, ready, admin → shown open
    [['ecommerce-quick', 'assets-manage', 'dev-tools'], true, true, ['ecommerce-quick', 'assets-manage', 'dev-tools']],
    [['ecommerce-quick', 'assets-manage'], false, true, ['dev-tools']],
    [['ecommerce-quick', 'assets-manage', 'dev-tools'], false, false, []],
  ])('open keys %j ready=%s admin=%s show %j', (keys, ready, admin, shown) => {
    expect(menuOpenKeys(keys, ready, admin)).toEqual(shown);
  });
});
