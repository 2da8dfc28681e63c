import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const ensureProjectGalleryDirs = vi.fn(async (_root: string) => {});
const attachDesktopFs = vi.fn((_id: unknown, _root: string) => ({}));
const attachBrowserFs = vi.fn(async (_id: unknown): Promise<unknown> => ({}));

vi.mock('../services/files/ProjectFolderService', () => ({
  ProjectFolderService: { ensureProjectGalleryDirs, ensureBrowserHandle: async () => true },
}));
vi.mock('../services/files/projectFs', () => ({ attachDesktopFs, attachBrowserFs }));

import { useStore } from './store';

const shop = { id: 7, name: '店', rootPath: '/home/u/shop' };
const w = window as unknown as Record<string, unknown>;

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  delete w.__PRAVEN_HOST__;
  delete w.showDirectoryPicker;
  vi.restoreAllMocks();
});

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('choosing a shop', () => {
  it('stores it, repairs its gallery folders and attaches the desktop adapter in the host', async () => {
    w.__PRAVEN_HOST__ = { apiBase: 'http://127.0.0.1:1', localFileBase: '' };
    useStore.getState().setCurrentProject(shop);
    await settle();
    expect(JSON.parse(localStorage.getItem('qz_current_project')!)).toEqual(shop);
    expect(ensureProjectGalleryDirs).toHaveBeenCalledWith('/home/u/shop');
    expect(attachDesktopFs).toHaveBeenCalledWith(7, '/home/u/shop');
    expect(attachBrowserFs).not.toHaveBeenCalled();
  });

  it('says so in a browser without the directory interface', async () => {
    useStore.getState().setCurrentProject(shop);
    await settle();
    expect(console.warn).toHaveBeenCalledWith('[projectFs] 当前浏览器不支持本地文件访问 API，图库功能不可用。');
    expect(attachBrowserFs).not.toHaveBeenCalled();
  });

  it('re-sets a copy once the browser adapter is attached, and logs a cancelled pick', async () => {
    w.showDirectoryPicker = () => {};
    useStore.getState().setCurrentProject(shop);
    const before = useStore.getState().currentProject;
    await settle();
    await settle();
    expect(attachBrowserFs).toHaveBeenCalledWith(7);
    expect(useStore.getState().currentProject).toEqual(shop);
    expect(useStore.getState().currentProject).not.toBe(before);

    attachBrowserFs.mockRejectedValueOnce(Object.assign(new Error('cancel'), { name: 'AbortError' }));
    useStore.getState().setCurrentProject({ ...shop, id: 8 });
    await settle();
    await settle();
    expect(console.warn).toHaveBeenCalledWith('[projectFs] 用户取消了目录授权');
  });

  it('clearing the shop removes the stored record and attaches nothing', async () => {
    localStorage.setItem('qz_current_project', JSON.stringify(shop));
    useStore.getState().setCurrentProject(null);
    await settle();
    expect(localStorage.getItem('qz_current_project')).toBeNull();
    expect(attachDesktopFs).not.toHaveBeenCalled();
    expect(ensureProjectGalleryDirs).not.toHaveBeenCalled();
  });
});
