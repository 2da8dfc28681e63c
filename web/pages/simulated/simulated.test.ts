import { beforeEach, describe, expect, it, vi } from 'vitest';

const saved: Array<{ root: string; url: string; category: string }> = [];
let saveFails = false;
vi.mock('../../services/files/saveImage', () => ({
  saveToWork: async (root: string, url: string, category: string) => {
    if (saveFails) throw new Error('disk full');
    saved.push({ root, url, category });
    return `${root}/works/${category}/work_1.png`;
  },
}));
const downloads: Array<{ name: string; size: number }> = [];
vi.mock('../../services/hostKit', () => ({
  isDesktopShell: () => false,
  invoke: async () => undefined,
  saveDownload: async (blob: Blob, name: string) => {
    downloads.push({ name, size: blob.size });
    return name;
  },
}));
vi.mock('../../services/files/downloadFile', () => ({ downloadFile: async () => new Uint8Array([137, 80, 78, 71]) }));
const toasts: string[] = [];
vi.mock('../../kits/generation/toast', () => ({ toast: (_k: string, t: string) => toasts.push(t) }));

import { downloadShown, saveShownToWorks } from './shared';
import { filterWardrobe } from './WardrobeLibrary';

beforeEach(() => {
  saved.length = 0;
  downloads.length = 0;
  toasts.length = 0;
  saveFails = false;
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('saving and downloading the shown image', () => {
  it('saves into works/其它 and says so only when it was saved', async () => {
    expect(await saveShownToWorks('/shops/s', 'http://img/r.png')).toBe(true);
    expect(saved).toEqual([{ root: '/shops/s', url: 'http://img/r.png', category: '其它' }]);
    saveFails = true;
    expect(await saveShownToWorks('/shops/s', 'http://img/r.png')).toBe(false);
    expect(await saveShownToWorks('', 'http://img/r.png')).toBe(false);
    expect(toasts).toEqual(['已保存到作品库', '保存失败', '请先选择项目目录']);
  });

  it('downloads the bytes under the page title and a timestamp', async () => {
    await downloadShown('http://img/r.png', '文生图');
    expect(toasts).toEqual(['开始下载图片']);
    expect(downloads).toHaveLength(1);
    expect(downloads[0].name).toMatch(/^文生图-\d{13}\.png$/);
    expect(downloads[0].size).toBe(4);
  });
});

it('filters wardrobe items by a case-insensitive name part', () => {
  expect(filterWardrobe('t恤').map((i) => i.id)).toEqual(['w2']);
  expect(filterWardrobe('  ').length).toBe(8);
  expect(filterWardrobe('包').map((i) => i.id)).toEqual(['w5', 'w6']);
});
