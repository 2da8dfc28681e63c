import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeHost, type FakeHost } from '../testing/fakeHost';

const hostState = vi.hoisted(() => ({ host: null as unknown as { invoke: FakeHost['invoke'] } }));
vi.mock('../hostKit', () => ({
  isDesktopShell: () => true,
  invoke: (c: string, a?: Record<string, unknown>, b?: Uint8Array) => hostState.host.invoke(c, a, b),
  hostApiBase: () => undefined,
  convertFileSrc: (p: string) => p,
}));

// The PNG conversion needs a real canvas: here a picture's PNG is its own bytes.
vi.mock('./imageExif', () => ({
  fileToPngDataUrl: async (blob: Blob) => {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return 'data:image/png;base64,' + btoa(text);
  },
}));

import { __resetProjectFolderStateForTests } from './ProjectFolderService';
import { contentFingerprint, makeStagingId, normalizeToPersistableUrl, stageImage, stagedStamp, sweepStaging, STAGED_NAME, STAGING_PAGE_KEYS } from './stagingImageStore';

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

describe('staging one copy per photo', () => {
  const photo = (...bytes: number[]) => new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, ...bytes])]);
  const folder = (page: string) => host.names(ROOT, `用户数据/staging/${page}`);

  it('keeps one copy of a photo per page however often and however concurrently it is staged', async () => {
    const first = await stageImage(photo(1, 2, 3), ROOT, 'detail-page');
    const again = await Promise.all([1, 2, 3].map(() => stageImage(photo(1, 2, 3), ROOT, 'detail-page')));
    for (const s of again) expect(s).toEqual(first);
    expect(await normalizeToPersistableUrl('blob:x', photo(1, 2, 3), ROOT, 'detail-page')).toBe(first.url);
    expect(folder('detail-page')).toEqual([first.fileName]);
    expect(first.fileName).toMatch(STAGED_NAME);
    // Another photo, and the same photo for another page, each get their own file.
    const other = await stageImage(photo(9), ROOT, 'detail-page');
    const elsewhere = await stageImage(photo(1, 2, 3), ROOT, 'main-poster');
    expect(other.fileName).not.toBe(first.fileName);
    expect(folder('detail-page')).toHaveLength(2);
    expect(folder('main-poster')).toEqual([elsewhere.fileName]);
  });

  it('stages afresh beside a copy near its sweep, and beside a different picture of the same fingerprint', async () => {
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 7]);
    const print = contentFingerprint(bytes);
    const nearSweep = `${makeStagingId(Date.now() - 6.5 * DAY, print)}.png`;
    host.put(ROOT, '用户数据/staging/detail-page', nearSweep, bytes);
    const lookAlike = `${makeStagingId(Date.now() - DAY, print)}.png`;
    host.put(ROOT, '用户数据/staging/detail-page', lookAlike, new Uint8Array([0x89, 0x50, 0x4e, 0x47, 8]));
    const staged = await stageImage(new Blob([bytes]), ROOT, 'detail-page');
    expect([nearSweep, lookAlike]).not.toContain(staged.fileName);
    expect(folder('detail-page')).toHaveLength(3);
    expect(stagedStamp(staged.fileName)).toBeGreaterThan(Date.now() - DAY);
  });
});
