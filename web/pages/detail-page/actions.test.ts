import { afterEach, describe, expect, it, vi } from 'vitest';

const toasts = vi.hoisted(() => [] as Array<[string, string]>);
vi.mock('../../kits/generation/toast', () => ({ toast: (kind: string, text: string) => toasts.push([kind, text]) }));

import { MemoryShopFiles } from '../../services/gallery/testing/memoryShopFiles';
import { loadSetManifest, replaceSetManifest } from '../../services/gallery/setManifest';
import { setShopFiles } from '../../services/gallery/shopFiles';
import { deleteSlot, type PageEnv } from './actions';
import { GALLERY_FOLDER, emptyFullState, type DetailState } from './state';
import type { ResultSlot } from '../../kits/generation/sets';

const ROOT = '/shops/s1';
const GID = 'xq-1700000000000-abc123';

const screen = (n: number): ResultSlot => ({ positionId: `screen_${n}`, positionLabel: `第${n}屏`, taskId: n, status: 'success', versions: [{ url: `https://cdn/${n}.png`, createdAt: '' }], currentVersion: 0 });

function pageWith(files: MemoryShopFiles): { env: PageEnv; state: () => DetailState } {
  setShopFiles(files);
  let state = { ...emptyFullState(), taskGroupId: GID, tasks: [screen(1), screen(2)] } as unknown as DetailState;
  const port = { get: () => state, set: (p: unknown) => (state = { ...state, ...(typeof p === 'function' ? p(state) : p) }) };
  return { env: { port, root: ROOT, shopName: '店', screenContext: () => ({}) as never, urlOf: () => '' } as PageEnv, state: () => state };
}

afterEach(() => {
  toasts.length = 0;
  setShopFiles(null);
});

describe('deleting a screen of a super detail set', () => {
  it('takes its entry out of the set file', async () => {
    const files = new MemoryShopFiles();
    await replaceSetManifest(ROOT, GALLERY_FOLDER, { groupId: GID, productTitle: '保温杯', images: [1, 2].map((n) => ({ positionId: `screen_${n}`, fileName: `f${n}.png`, status: 'success' })) }, files);
    const { env, state } = pageWith(files);
    await deleteSlot(env, 'screen_1');
    expect((await loadSetManifest(ROOT, GALLERY_FOLDER, GID, files))?.images.map((s) => s.positionId)).toEqual(['screen_2']);
    expect(state().tasks.map((s) => s.positionId)).toEqual(['screen_2']);
    expect(toasts).toEqual([['success', '已删除']]);
  });

  it('says the set was not updated, with the reason, when the set file cannot be written', async () => {
    const files = new MemoryShopFiles();
    await replaceSetManifest(ROOT, GALLERY_FOLDER, { groupId: GID, images: [1, 2].map((n) => ({ positionId: `screen_${n}`, status: 'success' })) }, files);
    files.saveFile = () => Promise.reject(new Error('磁盘已满'));
    const { env } = pageWith(files);
    await deleteSlot(env, 'screen_1');
    expect(toasts).toEqual([['error', '已删除图片，但套图未更新：写入套图文件失败：磁盘已满']]);
  });
});
