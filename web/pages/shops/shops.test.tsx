import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import '../../services/testing/domShims';

// The host's command road, faked per test: each command name maps to a handler.
const host = vi.hoisted(() => ({ desktop: true, commands: {} as Record<string, (args: any, bytes?: Uint8Array) => unknown>, calls: [] as Array<[string, any]> }));
vi.mock('../../shell/host', () => ({
  isDesktopShell: () => host.desktop,
  hostApiBase: () => undefined,
  invoke: async (cmd: string, args?: any, bytes?: Uint8Array) => {
    host.calls.push([cmd, args]);
    const h = host.commands[cmd];
    if (!h) throw `Command ${cmd} not found`;
    return h(args, bytes);
  },
}));
const get = vi.hoisted(() => vi.fn());
vi.mock('../../shell/apiClient', async (orig) => ({ ...(await orig<object>()), apiClient: { get: (...a: unknown[]) => get(...a) } }));

import { useStore } from '../../shell/store';
import {
  buildShopRootPath,
  buildWebProjectMeta,
  cleanShopCategory,
  createLocalProject,
  describeProjectMeta,
  getPresetCategories,
  importLocalProject,
  listLocalProjects,
  updateLocalProject,
} from './localProjects';
import { createShop, enterShop } from './shopActions';
import ProjectsPage from './ProjectsPage';

function nativeShop() {
  const saved: Record<string, string> = {};
  host.commands = {
    create_project_structure: () => null,
    ensure_project_dirs: () => null,
    file_exists: () => false,
    save_file: ({ req }: any, bytes?: Uint8Array) => {
      const path = `${req.root_path}/${req.category}/${req.file_name}`;
      saved[path] = new TextDecoder().decode(bytes);
      return path;
    },
    pick_folder: () => '/home/u/shops',
    is_valid_project_root: ({ path }: any) => path === '/home/u/shops/杯子_家居',
  };
  return saved;
}

beforeEach(() => {
  localStorage.clear();
  host.desktop = true;
  host.calls = [];
  host.commands = {};
  get.mockReset();
  useStore.setState({ currentProject: null });
});
afterEach(() => cleanup());

describe('shop list', () => {
  it.each([
    ['C:\\shops\\', 'A', '服装', 'C:\\shops\\A_服装'],
    ['/home/u/shops', 'A', undefined, '/home/u/shops/A'],
    ['/home/u/shops//', 'A', '../../etc', '/home/u/shops/A_etc'],
    ['/s', 'A', ' .. ', '/s/A'],
    ['/s', 'A', 'a/b:c\n', '/s/A_abc'],
  ])('buildShopRootPath(%j, %j, %j) = %j', (folder, name, category, expected) => {
    expect(buildShopRootPath(folder, name, category)).toBe(expected);
  });

  it('cleans service categories before they name a folder', () => {
    expect(cleanShopCategory('..')).toBe('');
    expect(cleanShopCategory('.服装.')).toBe('服装');
  });

  it('adds an existing folder once and names an entry without a last segment', async () => {
    const a = await importLocalProject('/shops/A店');
    expect(a.name).toBe('A店');
    expect(await importLocalProject('/shops/A店')).toEqual(a);
    expect((await importLocalProject('/shops/B/')).name).toBe('未命名店铺');
    expect(await listLocalProjects()).toHaveLength(2);
  });

  it('updates fields, removes emptied ones and rejects unknown ids', async () => {
    const p = await createLocalProject({ name: 'X', description: 'd', category: '家居', rootPath: '/x' });
    expect(p).toMatchObject({ userId: 0, platform: 'taobao' });
    const q = await updateLocalProject(p.id, { name: 'Y', description: undefined });
    expect(q.name).toBe('Y');
    expect('description' in q).toBe(false);
    await expect(updateLocalProject(12345, { name: 'Z' })).rejects.toThrow('店铺不存在');
    const ids = new Set((await Promise.all([1, 2, 3].map(() => createLocalProject({ name: 'n', rootPath: '/n' })))).map((x) => x.id));
    expect(ids.size).toBe(3);
  });

  it('reads an unparsable list as empty', async () => {
    localStorage.setItem('qz_projects', '{bad');
    expect(await listLocalProjects()).toEqual([]);
  });

  it('takes category labels from name, code or id and survives a failing call', async () => {
    get.mockResolvedValueOnce({ categories: [{ name: '服装' }, { code: 'home' }, { id: 7 }, null] });
    expect((await getPresetCategories()).map((c) => c.value)).toEqual(['服装', 'home', '7']);
    get.mockRejectedValueOnce(new Error('down'));
    expect(await getPresetCategories()).toEqual([]);
  });

  it('writes and reads both forms of projectMeta.json', () => {
    const text = buildWebProjectMeta({ id: 5, userId: 0, name: 'N', platform: 'jd', category: '', rootPath: '/r', createdAt: '', updatedAt: '' }, new Date(0));
    expect(text).toBe('{\n  "projectId": 5,\n  "name": "N",\n  "rootPath": "/r",\n  "platform": "jd",\n  "category": "",\n  "createdAt": "1970-01-01T00:00:00.000Z",\n  "version": "1.0"\n}');
    expect(describeProjectMeta({ galleryDirs: [], rootPath: '/r', version: '1.0' })).toEqual({ name: '未知', platform: 'taobao', category: '', version: '1.0' });
    expect(describeProjectMeta(null)).toBeNull();
  });
});

describe('creating and entering shops', () => {
  it('creates the tree, writes the web metadata and selects the shop', async () => {
    const saved = nativeShop();
    const result = await createShop({ name: '杯子', folder: '/home/u/shops/', category: '家居', platform: 'jd' });
    expect(result.ok).toBe(true);
    expect(host.calls.map((c) => c[0]).slice(0, 2)).toEqual(['create_project_structure', 'ensure_project_dirs']);
    expect(host.calls[0][1]).toEqual({ root_path: '/home/u/shops/杯子_家居' });
    const meta = JSON.parse(saved['/home/u/shops/杯子_家居/userData/projectMeta.json']);
    expect(meta).toMatchObject({ name: '杯子', platform: 'jd', category: '家居', rootPath: '/home/u/shops/杯子_家居', version: '1.0' });
    expect(useStore.getState().currentProject).toMatchObject({ name: '杯子', rootPath: '/home/u/shops/杯子_家居', id: meta.projectId });
  });

  it('in the host a failed folder tree is a failed creation: nothing is added or selected', async () => {
    nativeShop();
    host.commands.create_project_structure = () => {
      throw '创建作品分类 服装 失败: Permission denied';
    };
    expect(await createShop({ name: 'A', folder: '/ro' })).toEqual({ ok: false, message: '创建失败: 创建作品分类 服装 失败: Permission denied' });
    expect(await listLocalProjects()).toEqual([]);
    expect(useStore.getState().currentProject).toBeNull();
  });

  it('in a browser preview the entry is still added and selected', async () => {
    host.desktop = false;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await createShop({ name: 'A', folder: '/x' });
    warn.mockRestore();
    expect(result.ok).toBe(true);
    expect(await listLocalProjects()).toHaveLength(1);
    expect(useStore.getState().currentProject?.name).toBe('A');
  });

  it('refuses to open a shop whose folder is gone or empty', async () => {
    nativeShop();
    expect(await enterShop({ id: 1, name: 'A', rootPath: '' })).toMatchObject({ ok: false });
    expect(await enterShop({ id: 1, name: 'A', rootPath: '/home/u/shops/gone' })).toEqual({
      ok: false,
      message: '店铺目录不存在或不是有效的店铺目录：/home/u/shops/gone',
    });
    expect(useStore.getState().currentProject).toBeNull();
    expect(await enterShop({ id: 2, name: 'B', rootPath: '/home/u/shops/杯子_家居' })).toEqual({ ok: true });
    expect(useStore.getState().currentProject).toMatchObject({ id: 2, rootPath: '/home/u/shops/杯子_家居' });
  });
});

describe('ProjectsPage', () => {
  function renderPage() {
    return render(
      <MemoryRouter initialEntries={['/projects']}>
        <Routes>
          <Route path="/projects" element={<ProjectsPage />} />
          <Route path="/home" element={<div>HOME</div>} />
        </Routes>
      </MemoryRouter>,
    );
  }

  it('creates a shop through the folder picker, lists it and enters it', async () => {
    nativeShop();
    get.mockResolvedValue({ categories: [{ name: '家居' }] });
    renderPage();
    expect(await screen.findByText('还没有店铺，点击右上角新建店铺开始吧！')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '新建店铺' }));
    fireEvent.change(await screen.findByPlaceholderText('例如：苹果 iPhone 15 主图'), { target: { value: '杯子' } });
    fireEvent.click(screen.getByRole('button', { name: /选择/ }));
    await waitFor(() => expect((screen.getByPlaceholderText('点击「选择」或手工输入店铺存放目录的完整路径') as HTMLInputElement).value).toBe('/home/u/shops'));
    expect(screen.getByTestId('shop-path-preview').textContent).toBe('📁 实际店铺路径：/home/u/shops/杯子');
    fireEvent.click(screen.getByRole('button', { name: '创 建' }));
    expect(await screen.findByText('店铺创建成功！')).toBeTruthy();
    expect(await screen.findByText('📁 /home/u/shops/杯子')).toBeTruthy();
    expect(screen.getAllByText('淘宝').some((e) => e.classList.contains('ant-tag'))).toBe(true);

    // the folder on disk is not a shop folder in this fake, so entering is refused
    fireEvent.click(screen.getByRole('button', { name: '进入店铺' }));
    expect(await screen.findByText('店铺目录不存在或不是有效的店铺目录：/home/u/shops/杯子')).toBeTruthy();
    host.commands.is_valid_project_root = () => true;
    fireEvent.click(screen.getByRole('button', { name: '进入店铺' }));
    expect(await screen.findByText('HOME')).toBeTruthy();
  });

  it('shows the failure of the folder tree instead of success', async () => {
    nativeShop();
    host.commands.create_project_structure = () => {
      throw '创建 videos 失败: No space left on device';
    };
    get.mockResolvedValue({ categories: [] });
    renderPage();
    fireEvent.click(await screen.findByRole('button', { name: '新建店铺' }));
    fireEvent.change(await screen.findByPlaceholderText('例如：苹果 iPhone 15 主图'), { target: { value: 'A' } });
    fireEvent.change(screen.getByPlaceholderText('点击「选择」或手工输入店铺存放目录的完整路径'), { target: { value: '/full' } });
    fireEvent.click(screen.getByRole('button', { name: '创 建' }));
    expect(await screen.findByText('创建失败: 创建 videos 失败: No space left on device')).toBeTruthy();
    expect(screen.queryByText('店铺创建成功！')).toBeNull();
    expect(await listLocalProjects()).toEqual([]);
  });
});
