import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';
import { FakeDir } from '../testing/fakeDirHandle';
import { installObjectUrls } from '../testing/objectUrl';

const hostState = vi.hoisted(() => ({ desktop: true, host: null as unknown as { invoke: FakeHost['invoke'] } }));
vi.mock('../hostKit', () => ({
  isDesktopShell: () => hostState.desktop,
  invoke: (c: string, a?: Record<string, unknown>, b?: Uint8Array) => hostState.host.invoke(c, a, b),
  hostApiBase: () => undefined,
  convertFileSrc: (p: string) => 'asset://localhost/' + encodeURIComponent(p),
}));

import { GALLERY_DIRS, getLabelByGalleryPath, toPhysicalPath } from './functionRegistry';
import { ProjectFolderService, __resetProjectFolderStateForTests, displayCachePrefix, uniqueProjectFileName } from './ProjectFolderService';

let host: FakeHost;
const ROOT = '/shops/s1';

beforeEach(() => {
  host = createFakeHost();
  hostState.host = host;
  hostState.desktop = true;
  __resetProjectFolderStateForTests();
});

describe('category paths', () => {
  it.each([
    ['gallery\\baidi-tu\\', '功能图/白底图生成'],
    ['userData/staging', '用户数据/staging'],
    ['gallery/unknown', '功能图/unknown'],
    ['gallery/zhutu-haibao/a', '功能图/主图海报/a'],
    ['/works/服装/', '作品库/服装'],
    ['other/zhutu-haibao', 'other/zhutu-haibao'],
    ['', ''],
  ])('%s -> %s', (logical, physical) => expect(toPhysicalPath(logical)).toBe(physical));

  it('has 17 distinct gallery folders and labels them by path', () => {
    expect(GALLERY_DIRS).toHaveLength(17);
    expect(getLabelByGalleryPath('gallery/jubu-xiufu/x')).toBe('局部修复');
    expect(getLabelByGalleryPath('nope')).toBe('其他');
  });
});

describe('free names on the desktop', () => {
  it('numbers media names, overwrites other files, replaces empty names', async () => {
    host.put(ROOT, 'gallery/jubu-xiufu', 'a.png');
    host.put(ROOT, 'gallery/jubu-xiufu', 'a-001.png');
    host.put(ROOT, 'userData', 'notes.txt');
    const bytes = new Uint8Array([9, 9]);
    const p1 = await ProjectFolderService.saveFile(ROOT, 'gallery/jubu-xiufu', 'a.png', bytes);
    expect(p1).toBe(`${ROOT}/功能图/局部修复/a-002.png`);
    await ProjectFolderService.saveFile(ROOT, 'userData', 'notes.txt', bytes);
    expect(host.names(ROOT, 'userData')).toEqual(['notes.txt']);
    expect(Array.from(host.files.get(`${ROOT}/用户数据/notes.txt`)!)).toEqual([9, 9]);
    // a text result the seller paid for is numbered like a picture
    const p2 = await ProjectFolderService.saveFile(ROOT, 'userData', 'notes.txt', new Uint8Array([7]), { neverOverwrite: true });
    expect(p2).toBe(`${ROOT}/用户数据/notes-001.txt`);
    expect(Array.from(host.files.get(`${ROOT}/用户数据/notes.txt`)!)).toEqual([9, 9]);
    const p3 = await ProjectFolderService.saveFile(ROOT, 'userData', '/:*?"<>|', bytes);
    expect(p3).toMatch(/\/用户数据\/file_\d+$/);
    // The free-name probe asks file_exists; nothing is read whole.
    expect(host.calls.some((c) => c.command === 'read_file')).toBe(false);
  });

  it('strips forbidden characters and counts to 9999, then uses milliseconds', async () => {
    const taken = new Set(['x.png', ...Array.from({ length: 9999 }, (_, i) => `x-${String(i + 1).padStart(3, '0')}.png`)]);
    const name = await uniqueProjectFileName('x.png', async (c) => taken.has(c));
    expect(name).toMatch(/^x-\d{13}\.png$/);
    expect(await uniqueProjectFileName(' a:b?.PNG ', async (c) => c === 'ab.PNG')).toBe('ab-001.PNG');
    expect(await uniqueProjectFileName('.png', async () => true)).toBe('.png'); // no extension: never numbered
  });

  it('gives two saves of the same name at the same moment two names', async () => {
    const [a, b, c] = await Promise.all([
      ProjectFolderService.saveGalleryFile(ROOT, 'baidi-tu', 'r.png', new Uint8Array([1])),
      ProjectFolderService.saveGalleryFile(ROOT, 'baidi-tu', 'r.png', new Uint8Array([2])),
      ProjectFolderService.saveGalleryFile(ROOT, 'baidi-tu', 'r.png', new Uint8Array([3])),
    ]);
    expect(new Set([a, b, c]).size).toBe(3);
    expect(host.names(ROOT, 'gallery/baidi-tu')).toEqual(['r-001.png', 'r-002.png', 'r.png']);
  });

  it('names a batch as saves one after another would, writes it at once, and fails files alone', async () => {
    host.put(ROOT, 'gallery/baidi-tu', 'r.png');
    let inFlight = 0;
    let most = 0;
    const write = host.invoke;
    host.invoke = async (command, args, bytes) => {
      if (command !== 'save_file') return write(command, args, bytes);
      most = Math.max(most, ++inFlight);
      await new Promise((r) => setTimeout(r, 5));
      inFlight--;
      if ((args as { req: { file_name: string } }).req.file_name === 'bad.png') throw '写入文件失败: disk full';
      return write(command, args, bytes);
    };
    const files = [
      { name: 'r.png', bytes: new Uint8Array([1]) },
      { name: 'bad.png', bytes: new Uint8Array([2]) },
      { name: 'r.png', bytes: new Uint8Array([3]) },
      { name: 'n:ew.png', bytes: new Uint8Array([4]) },
    ];
    const results = await ProjectFolderService.saveGalleryFiles(ROOT, 'baidi-tu', files);
    expect(results.map((r) => (r.status === 'fulfilled' ? r.value.split('/').pop() : String((r.reason as Error).message)))).toEqual([
      'r-001.png',
      '写入文件失败: disk full',
      'r-002.png',
      'new.png',
    ]);
    expect(host.read(ROOT, 'gallery/baidi-tu', 'r-002.png')).toEqual(new Uint8Array([3]));
    expect(most).toBe(4);
  });

  it('keeps going after a failed save in the same folder', async () => {
    host.overrides.save_file = () => {
      throw '写入文件失败: disk full';
    };
    await expect(ProjectFolderService.saveGalleryFile(ROOT, 'baidi-tu', 'r.png', new Uint8Array([1]))).rejects.toThrow('写入文件失败: disk full');
    delete host.overrides.save_file;
    await expect(ProjectFolderService.saveGalleryFile(ROOT, 'baidi-tu', 'r.png', new Uint8Array([1]))).resolves.toContain('r.png');
  });

  it('sends the gallery folders, and tolerates an older host without ensure_project_dirs once', async () => {
    await ProjectFolderService.ensureProjectGalleryDirs(ROOT);
    const call = host.calls.find((c) => c.command === 'ensure_project_dirs')!;
    expect((call.args.dirs as string[])[0]).toBe('功能图/全能绘图');
    expect(call.args.dirs).toHaveLength(17);
    host.overrides.ensure_project_dirs = () => {
      throw 'Command ensure_project_dirs not found';
    };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await ProjectFolderService.ensureProjectGalleryDirs(ROOT);
    await ProjectFolderService.ensureProjectGalleryDirs(ROOT);
    expect(warn).toHaveBeenCalledTimes(1);
    host.overrides.ensure_project_dirs = () => {
      throw '创建目录失败: denied';
    };
    await expect(ProjectFolderService.ensureProjectGalleryDirs(ROOT)).rejects.toThrow('创建目录失败: denied');
    warn.mockRestore();
  });

  it('rethrows command failures with the command text and turns a failed listing into []', async () => {
    host.overrides.create_directory = () => {
      throw '目录已存在: a';
    };
    await expect(ProjectFolderService.createDirectory(ROOT, 'works', 'a')).rejects.toThrow('目录已存在: a');
    host.overrides.list_files = () => {
      throw '读取目录失败: not a directory';
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(ProjectFolderService.listProjectFiles(ROOT, 'works')).resolves.toEqual([]);
  });
});

describe('browser road', () => {
  let root: FakeDir;
  beforeEach(() => {
    hostState.desktop = false;
    root = new FakeDir('店铺A');
    __resetProjectFolderStateForTests(root);
  });

  it('writes under the physical folder, numbers names and lists them', async () => {
    const p1 = await ProjectFolderService.saveGalleryFile('', 'zhutu-haibao', 'a.png', new Uint8Array([1]));
    const p2 = await ProjectFolderService.saveGalleryFile('', 'zhutu-haibao', 'a.png', new Uint8Array([2]));
    expect([p1, p2]).toEqual(['gallery/zhutu-haibao/a.png', 'gallery/zhutu-haibao/a-001.png']);
    expect(root.at('功能图/主图海报/a-001.png')).toBeTruthy();
    const list = await ProjectFolderService.listGalleryFiles('', 'zhutu-haibao');
    expect(list.map((e) => e.name).sort()).toEqual(['a-001.png', 'a.png']);
    expect(Array.from(await ProjectFolderService.readFile('', 'gallery/zhutu-haibao', 'a-001.png'))).toEqual([2]);
  });

  it('lists a folder in the host’s order, whatever order the browser hands it over in', async () => {
    // Put in an order of its own; the host sorts by UTF-8 bytes (code points): "B" < "a" < "主" < "𠀋".
    for (const name of ['𠀋.png', 'a-001.png', '主图.png', 'B.png', 'a.png', '\uff01.png']) root.put(`gallery/custom/${name}`);
    const list = await ProjectFolderService.listProjectFiles('', 'gallery/custom');
    expect(list.map((e) => e.name)).toEqual(['B.png', 'a-001.png', 'a.png', '主图.png', '\uff01.png', '𠀋.png']);
  });

  it('uses an existing logical-spelling folder when no physical one exists', async () => {
    root.put('gallery/custom/old.png');
    const list = await ProjectFolderService.listProjectFiles('', 'gallery/custom');
    expect(list.map((e) => e.name)).toEqual(['old.png']);
  });

  it('forgets cached display addresses of the folder after a delete', async () => {
    root.put('功能图/局部修复/a.png');
    root.put('功能图/局部修复/b.png');
    const { revoke } = installObjectUrls();
    const a = await ProjectFolderService.getBrowserImageUrl('gallery/jubu-xiufu', 'a.png');
    const b = await ProjectFolderService.getBrowserImageUrl('gallery/jubu-xiufu', 'b.png');
    expect(a).toMatch(/^blob:/);
    expect(await ProjectFolderService.getBrowserImageUrl('gallery/jubu-xiufu', 'a.png')).toBe(a);
    await ProjectFolderService.deleteFile('', 'gallery/jubu-xiufu', 'a.png');
    expect(revoke).toHaveBeenCalledWith(a);
    expect(revoke).toHaveBeenCalledWith(b);
    expect(root.at('功能图/局部修复/a.png')).toBeUndefined();
  });

  it('a delete in one gallery tab leaves the other tabs’ display addresses alone', async () => {
    root.put('功能图/局部修复/a.png');
    root.put('功能图/主图海报/p.png');
    const { revoke } = installObjectUrls();
    const other = await ProjectFolderService.getBrowserImageUrl('gallery/zhutu-haibao', 'p.png');
    const own = await ProjectFolderService.getBrowserImageUrl('gallery/jubu-xiufu', 'a.png');
    await ProjectFolderService.deleteFile('', 'gallery/jubu-xiufu', 'a.png');
    expect(revoke).toHaveBeenCalledWith(own);
    expect(revoke).not.toHaveBeenCalledWith(other);
    expect(await ProjectFolderService.getBrowserImageUrl('gallery/zhutu-haibao', 'p.png')).toBe(other);
  });

  it.each([
    ['gallery/jubu-xiufu', 'a.png', 'gallery/jubu-xiufu|'],
    ['gallery/jubu-xiufu', 'sub/a.png', 'gallery/jubu-xiufu|sub/'],
    ['gallery', 'a.png', 'gallery|'],
  ])('a delete of %s | %s forgets the addresses beginning %j', (category, name, prefix) => {
    expect(displayCachePrefix(category, name)).toBe(prefix);
  });

  it('falls back to the service when removeEntry fails and reports the first error when both fail', async () => {
    root.put('功能图/局部修复/a.png');
    (root.at('功能图/局部修复') as FakeDir).failRemove = true;
    localStorage.setItem('qz_token', 'tok');
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ detail: '不允许删除该路径' }), { status: 403 }));
    vi.stubGlobal('fetch', fetchMock);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(ProjectFolderService.deleteFile('/r', 'gallery/jubu-xiufu', 'a.png')).rejects.toThrow('refused');
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('/api/v1/media/delete-file');
    expect(JSON.parse(init.body as string)).toEqual({ file_path: '/r/gallery/jubu-xiufu/a.png' });
    expect((init.headers as Record<string, string>).Authorization).toBe('Bearer tok');
    vi.unstubAllGlobals();
    localStorage.removeItem('qz_token');
  });

  it('renames folders by copying the tree and lists nested folders sorted', async () => {
    root.put('作品库/旧/a.png', new Uint8Array([5]));
    root.put('作品库/旧/子/b.png', new Uint8Array([6]));
    await ProjectFolderService.renameDirectory('', 'works', '旧', '新');
    expect(root.at('作品库/旧')).toBeUndefined();
    expect(Array.from((await ProjectFolderService.readFile('', 'works/新/子', 'b.png')))).toEqual([6]);
    expect(await ProjectFolderService.listSubdirs('', 'works')).toEqual(['新', '新/子']);
    await expect(ProjectFolderService.createDirectory('', 'works', '新')).rejects.toThrow('目录已存在: 新');
    await ProjectFolderService.deleteDirectoryRecursive('', 'works/新');
    expect(await ProjectFolderService.listSubdirs('', 'works')).toEqual([]);
  });
});
