import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';

const hostState = vi.hoisted(() => ({ host: null as unknown as { invoke: FakeHost['invoke'] } }));
vi.mock('../hostKit', () => ({
  isDesktopShell: () => true,
  invoke: (c: string, a?: Record<string, unknown>, b?: Uint8Array) => hostState.host.invoke(c, a, b),
  hostApiBase: () => undefined,
  convertFileSrc: (p: string) => p,
}));

import { __resetProjectFolderStateForTests } from './ProjectFolderService';
import { makeStagingId, normalizeToPersistableUrl, stagedStamp, sweepStaging, STAGING_PAGE_KEYS } from './stagingImageStore';

let host: FakeHost;
const ROOT = '/shop';
const DAY = 86400000;

beforeEach(() => {
  host = createFakeHost();
  hostState.host = host;
  __resetProjectFolderStateForTests();
});

describe('staging sweep', () => {
  it('removes staged files older than 7 days and nothing else', async () => {
    const old = makeStagingId(Date.now() - 8 * DAY);
    const young = makeStagingId(Date.now() - 6 * DAY);
    const whiteOld = makeStagingId(Date.now() - 9 * DAY);
    for (const name of [`${old}.png`, `${young}.png`, 'foo.png', 'photo-1.png', '0-abcdef.txt']) host.put(ROOT, '用户数据/staging/detail-page', name);
    host.put(ROOT, '用户数据/staging/white-bg', `${whiteOld}.png`);
    host.overrides.list_files = (a) => {
      if (a.category === '用户数据/staging/compare') throw '读取目录失败: boom';
      return host.names(String(a.root_path), String(a.category)).map((name) => ({ name, size: 1, is_dir: false }));
    };
    expect(await sweepStaging(ROOT)).toBe(2);
    expect(host.names(ROOT, '用户数据/staging/detail-page')).toEqual(['0-abcdef.txt', `${young}.png`, 'foo.png', 'photo-1.png'].sort());
    expect(host.names(ROOT, '用户数据/staging/white-bg')).toEqual([]);
    expect(STAGING_PAGE_KEYS).toHaveLength(22);
    expect(await sweepStaging('')).toBe(0);
  });

  it('reads stamps only from staged names', () => {
    const id = makeStagingId(1700000000000);
    expect(stagedStamp(`${id}.png`)).toBe(1700000000000);
    expect(stagedStamp('photo-1.png')).toBe(0);
    expect(stagedStamp('abc.png')).toBe(0);
  });

  it('keeps remote addresses and passes on without a blob', async () => {
    const blob = new Blob([new Uint8Array([1])]);
    expect(await normalizeToPersistableUrl('https://x/y.png', blob, ROOT, 'detail-page')).toBe('https://x/y.png');
    expect(await normalizeToPersistableUrl('blob:z', null, ROOT, 'detail-page')).toBe('blob:z');
  });
});
