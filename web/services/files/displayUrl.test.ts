import { beforeEach, describe, expect, it, vi } from 'vitest';

const hostState = vi.hoisted(() => ({ desktop: true }));
vi.mock('../hostKit', () => ({
  isDesktopShell: () => hostState.desktop,
  invoke: async (command: string) => {
    if (command === 'get_file_server_port') return 47531;
    throw `Command ${command} not found`;
  },
  convertFileSrc: (p: string) => p,
}));

import { ProjectFolderService } from './ProjectFolderService';
import { savedFileUrl, __resetDisplayUrlStateForTests } from './displayUrl';

const ROOT = '/home/me/店铺';
const PLACE = { rootPath: ROOT, category: 'gallery/rongru-beijing' };
const served = (path: string) => 'http://127.0.0.1:47531/' + encodeURIComponent(path);

beforeEach(() => {
  __resetDisplayUrlStateForTests();
  vi.restoreAllMocks();
});

describe('the display address of a kept file path', () => {
  it.each([
    ['a save answer, absolute on disk', `${ROOT}/功能图/智能融图/融图-001-店.png`, `${ROOT}/功能图/智能融图/融图-001-店.png`],
    ['a gallery entry path, whose folder on disk has its Chinese name', `${ROOT}/gallery/rongru-beijing/融图-001-店.png`, `${ROOT}/功能图/智能融图/融图-001-店.png`],
    ['a logical path below the shop', 'works/主图/work_1.png', `${ROOT}/作品库/主图/work_1.png`],
    ['a path with backslashes', 'C:\\店铺\\功能图\\x.png', 'C:\\店铺\\功能图\\x.png'],
    ['a file outside the shop whose folder is called gallery', '/tmp/gallery/x.png', '/tmp/gallery/x.png'],
  ])('desktop: %s goes to the local file server', async (_, path, onDisk) => {
    hostState.desktop = true;
    expect(await savedFileUrl(path, PLACE)).toBe(served(onDisk.replace(/\\/g, '/')));
  });

  it.each([
    ['a save answer names its folder', 'gallery/rongru-beijing/融图-001-店.png', 'gallery/rongru-beijing', '融图-001-店.png'],
    ['a gallery entry path below the shop', `${ROOT}/gallery/zhutu/a.png`, 'gallery/zhutu', 'a.png'],
    ['a materials answer without a sub-folder', 'materials/裁切_5.png', 'materials', '裁切_5.png'],
    ['a bare name is looked for in the page folder', 'b.png', 'gallery/rongru-beijing', 'b.png'],
    ['an absolute path names no folder of the shop', '/elsewhere/c.png', 'gallery/rongru-beijing', 'c.png'],
  ])('browser: %s', async (_, path, category, name) => {
    hostState.desktop = false;
    const read = vi.spyOn(ProjectFolderService, 'getBrowserImageUrl').mockResolvedValue('blob:x');
    expect(await savedFileUrl(path, PLACE)).toBe('blob:x');
    expect(read).toHaveBeenCalledWith(category, name);
  });
});
