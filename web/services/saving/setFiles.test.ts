import { describe, expect, it } from 'vitest';
import { MemoryShopFiles } from '../gallery/testing/memoryShopFiles';
import { loadSetManifest, replaceSetManifest, updateSetManifest, type SetManifestBase, type SetSlot } from '../gallery/setManifest';
import type { ShopFiles } from '../gallery/shopFiles';
import { SetFileFailure, clearVideoSetMember, moveSetFile, removeSetEntry, writeRunEntries, writeSetEntry, type SetFileRef } from './setFiles';
import { updateVideoSetStatus } from '../gallery/videoSetManifest';

const ROOT = '/shops/s1';
const GID = 'xq-1700000000000-abc123';

const slot = (n: number, extra: Partial<SetSlot> = {}): SetSlot => ({ positionId: `screen_${n}`, positionLabel: `第${n}屏`, fileName: `f${n}.png`, prompt: `画 ${n}`, taskId: String(n), status: 'success', ...extra });

/** A shop holding one set file: its header and the given entries, as a run wrote it. */
function shopWith(folder: string, header: SetManifestBase, images: SetSlot[], options: { jitterMs?: number } = {}) {
  const files = new MemoryShopFiles(options);
  const ready = replaceSetManifest(ROOT, folder, { ...header, groupId: GID, images }, files);
  return { files, ready };
}

const fileText = async (files: ShopFiles, folder: string) => JSON.stringify(await loadSetManifest(ROOT, folder, GID, files));

// Each page's own write of a set file, through the saver's helper and as the page wrote it before.
interface PageWrite {
  name: string;
  folder: string;
  header: SetManifestBase;
  stored: SetSlot[];
  now: (files: ShopFiles) => Promise<unknown>;
  before: (files: ShopFiles) => Promise<unknown>;
}

const detailHeader: SetManifestBase = { createdAt: '2026-12-01T00:00:00.000Z', productTitle: '保温杯', params: { ratio: '3:4', platform: 'taobao' } };
const worksEntry = { ...slot(2), fileName: 'new2.png', error: undefined, updatedAt: '2026-12-17T00:00:00.000Z' };
const worksHeader: SetManifestBase = { groupId: GID, createdAt: '2026-12-17T00:00:00.000Z', productTitle: '保温杯 新', params: { ratio: '3:4' } };

const fusionRecord: SetManifestBase = { groupId: GID, title: '智能融图-通用-摇椅-复用背景-001', createdAt: '2026-01-02T03:04:05.000Z', storeName: '店', mode: 'reuse' };
const fusionRun: SetSlot[] = [2, 1, 3].map((n) => ({ positionId: `reuse_${n}`, positionLabel: `融合${n}`, fileName: '', prompt: '融合', imageSeq: n, setTitle: '摇椅', taskId: String(n), status: n === 3 ? 'failed' : 'queued', ...(n === 3 ? { error: '提交失败' } : {}) }));

const inspoHeader: SetManifestBase = { title: '灵感套图-001', createdAt: '2026-12-01T00:00:00.000Z', storeName: '店', taskType: 'detail_page_inspiration', params: { ratio: '3:4' } };
const inspoRun = [1, 2].map((n) => slot(n, { positionId: `pos0${n}`, imageSeq: n, setTitle: '灵感套图-001', status: n === 1 ? 'success' : 'queued' }));
const noPicture = { positionId: 'pos02', positionLabel: '第2屏', imageSeq: 2, setTitle: '灵感套图-001', status: 'failed', error: '无结果' };
const inpainted = { positionId: 'pos01', positionLabel: '第1屏', fileName: 'pos01-重绘.png', prompt: '画 1', imageSeq: 1, setTitle: '灵感套图-001', status: 'success', error: undefined };

const posterHeader: SetManifestBase = { title: '保温杯海报', createdAt: '2026-12-01T00:00:00.000Z', platform: 'taobao', taskType: 'main_poster' };
const posterRun = [1, 2].map((n) => slot(n, { positionId: `pos0${n}`, imageSeq: n, status: 'queued', fileName: '' }));
const posterWorks = { positionId: 'pos02', fileName: 'f2.png', prompt: '画 2', taskId: '2', imageSeq: 2, setTitle: '保温杯海报', status: 'success', error: undefined };
const posterWorksBase: SetManifestBase = { groupId: GID, title: '保温杯海报-作品', platform: 'taobao', taskType: 'main_poster', images: [] };

const PAGE_WRITES: PageWrite[] = [
  {
    name: 'poster: a direction whose result has no picture',
    folder: 'zhutu-haibao',
    header: posterHeader,
    stored: posterRun,
    now: (files) => writeSetEntry({ root: ROOT, folder: 'zhutu-haibao', groupId: GID, entry: { positionId: 'pos01', status: 'failed', error: '无结果' }, header: { taskType: 'main_poster' }, keepHeader: true, files }),
    before: (files) => updateSetManifest(ROOT, 'zhutu-haibao', GID, { positionId: 'pos01', status: 'failed', error: '无结果' }, { taskType: 'main_poster' }, { keepStoredHeader: true, files }),
  },
  {
    name: 'poster: a direction saved to the works',
    folder: 'zhutu-haibao',
    header: posterHeader,
    stored: posterRun,
    now: (files) => writeSetEntry({ root: ROOT, folder: 'zhutu-haibao', groupId: GID, entry: posterWorks, header: posterWorksBase, files }),
    before: (files) => updateSetManifest(ROOT, 'zhutu-haibao', GID, posterWorks, posterWorksBase, { files }),
  },
  {
    name: 'inspiration: a screen whose result has no picture',
    folder: 'xiangqing-linggan',
    header: inspoHeader,
    stored: inspoRun,
    now: (files) => writeSetEntry({ root: ROOT, folder: 'xiangqing-linggan', groupId: GID, entry: noPicture, header: { groupId: GID, taskType: 'detail_page_inspiration', title: '新' }, keepHeader: true, files }),
    before: (files) => updateSetManifest(ROOT, 'xiangqing-linggan', GID, noPicture, { groupId: GID, taskType: 'detail_page_inspiration', title: '新' }, { keepStoredHeader: true, files }),
  },
  {
    name: 'inspiration: an inpainted picture of a set not shown',
    folder: 'xiangqing-linggan',
    header: inspoHeader,
    stored: inspoRun,
    now: (files) => writeSetEntry({ root: ROOT, folder: 'xiangqing-linggan', groupId: GID, entry: inpainted, header: { groupId: GID, taskType: 'detail_page_inspiration' }, keepHeader: true, files }),
    before: async (files) => updateSetManifest(ROOT, 'xiangqing-linggan', GID, inpainted, (await loadSetManifest(ROOT, 'xiangqing-linggan', GID, files))!, { files }),
  },
  ...[
    ['fusion: a run\'s slots at the click, one member saved already', [slot(1, { positionId: 'reuse_1', imageSeq: 1 })]],
    ['fusion: a run\'s slots at the click, a file with no entry yet', []],
  ].map(([name, stored]) => ({
    name: name as string,
    folder: 'rongru-beijing',
    header: { title: '旧', taskType: 'product_fusion' },
    stored: stored as SetSlot[],
    now: (files: ShopFiles) => writeRunEntries({ root: ROOT, folder: 'rongru-beijing', groupId: GID, header: { ...fusionRecord, taskType: 'product_fusion' }, entries: fusionRun, order: 'imageSeq', files }),
    before: (files: ShopFiles) => updateSetManifest(ROOT, 'rongru-beijing', GID, null, { ...fusionRecord, images: fusionRun, taskType: 'product_fusion' }, { order: 'imageSeq', keepStoredHeader: false, files }),
  })),
  {
    name: 'super detail: a screen saved to the works',
    folder: 'xiangqing-taotu',
    header: detailHeader,
    stored: [slot(1), slot(2, { status: 'failed', error: '生成失败' }), slot(3)],
    now: (files) => writeSetEntry({ root: ROOT, folder: 'xiangqing-taotu', groupId: GID, header: worksHeader, entry: worksEntry, order: 'stored', files }),
    before: (files) => updateSetManifest(ROOT, 'xiangqing-taotu', GID, worksEntry, { ...worksHeader, images: [] }, { order: 'stored', files }),
  },
  {
    name: 'super detail: a screen deleted',
    folder: 'xiangqing-taotu',
    header: detailHeader,
    stored: [slot(1), slot(2), slot(3)],
    now: (files) => removeSetEntry(ROOT, 'xiangqing-taotu', GID, 'screen_2', files),
    before: async (files) => {
      const stored = (await loadSetManifest(ROOT, 'xiangqing-taotu', GID, files))!;
      await replaceSetManifest(ROOT, 'xiangqing-taotu', { ...stored, groupId: GID, images: stored.images.filter((s) => s.positionId !== 'screen_2') }, files);
    },
  },
  // The gallery's writes, as its panel made them itself before (a file whose own field order the set keeps).
  {
    name: 'gallery: a member taken out of its set by its label',
    folder: 'zhutu-haibao/活动',
    header: posterHeader,
    stored: [slot(1), slot(2), slot(3)],
    now: (files) => removeSetEntry(ROOT, 'gallery/zhutu-haibao/活动', GID, (s) => s.positionId === '第2张' || s.positionLabel === '第2屏', files),
    before: async (files) => {
      const parsed = JSON.parse(new TextDecoder().decode(await files.readFile(ROOT, 'gallery/zhutu-haibao/活动', `_set_${GID}.json`)));
      const next = parsed.images.filter((s: SetSlot) => !(s.positionId === '第2张' || s.positionLabel === '第2屏'));
      await files.saveFile(ROOT, 'gallery/zhutu-haibao/活动', `_set_${GID}.json`, new TextEncoder().encode(JSON.stringify({ ...parsed, images: next })));
    },
  },
];

describe('a page\'s own set file writes, through the saver', () => {
  it.each(PAGE_WRITES)('$name: the file holds what the page wrote before', async (w) => {
    const a = shopWith(w.folder, w.header, w.stored);
    const b = shopWith(w.folder, w.header, w.stored);
    await Promise.all([a.ready, b.ready]);
    await w.now(a.files);
    await w.before(b.files);
    expect(await fileText(a.files, w.folder)).toBe(await fileText(b.files, w.folder));
  });

  it('deletes the set file when its last screen is deleted', async () => {
    const { files, ready } = shopWith('xiangqing-taotu', detailHeader, [slot(1)]);
    await ready;
    await removeSetEntry(ROOT, 'xiangqing-taotu', GID, 'screen_1', files);
    expect(await loadSetManifest(ROOT, 'xiangqing-taotu', GID, files)).toBeNull();
  });

  it('keeps the entry of a screen finishing while another screen is deleted', async () => {
    for (let round = 0; round < 10; round++) {
      const { files, ready } = shopWith('xiangqing-taotu', detailHeader, [slot(1), slot(2, { status: 'queued', fileName: '' })], { jitterMs: 4 });
      await ready;
      await Promise.all([
        removeSetEntry(ROOT, 'xiangqing-taotu', GID, 'screen_1', files),
        writeSetEntry({ root: ROOT, folder: 'xiangqing-taotu', groupId: GID, header: {}, keepHeader: true, entry: { positionId: 'screen_2', status: 'success', fileName: 'f2.png' }, files }),
      ]);
      const file = (await loadSetManifest(ROOT, 'xiangqing-taotu', GID, files))!;
      expect(file.images.map((s) => [s.positionId, s.status])).toEqual([['screen_2', 'success']]);
      expect(file.productTitle).toBe('保温杯');
    }
  });

  it('tells the seller what failed when the set file cannot be written', async () => {
    const { files, ready } = shopWith('xiangqing-taotu', detailHeader, [slot(1), slot(2)]);
    await ready;
    files.saveFile = () => Promise.reject(new Error('磁盘已满'));
    files.deleteFile = () => Promise.reject(new Error('拒绝访问'));
    const entry = writeSetEntry({ root: ROOT, folder: 'xiangqing-taotu', groupId: GID, header: {}, keepHeader: true, entry: { positionId: 'screen_1' }, files });
    await expect(entry).rejects.toThrow(new SetFileFailure('写入套图文件失败：磁盘已满'));
    await expect(removeSetEntry(ROOT, 'xiangqing-taotu', GID, 'screen_1', files)).rejects.toThrow('写入套图文件失败：磁盘已满');
  });
});

describe('the gallery\'s set file writes, through the saver', () => {
  const MASS = 'gallery/mass-banchengpin';
  const ref = (groupId: string, over: Partial<SetFileRef> = {}): SetFileRef => ({ root: ROOT, category: MASS, name: `_video_set_${groupId}.json`, groupId, video: true, ...over });

  it('keeps a field order of its own when a member is taken out, and names a file that is not there', async () => {
    const files = new MemoryShopFiles();
    files.put(ROOT, 'gallery/zhutu-haibao', `_set_${GID}.json`, JSON.stringify({ groupId: GID, title: '套图', images: [slot(1), slot(2)] }));
    expect(await removeSetEntry(ROOT, 'gallery/zhutu-haibao', GID, (s) => s.fileName === 'f1.png', files)).toBe(true);
    expect(files.text(ROOT, 'gallery/zhutu-haibao', `_set_${GID}.json`)).toBe(JSON.stringify({ groupId: GID, title: '套图', images: [slot(2)] }));
    expect(await removeSetEntry(ROOT, 'gallery/zhutu-haibao', 'gone-1', 'screen_1', files)).toBe(false);
  });

  it('moves a set file with its renamed members, written there before it leaves', async () => {
    const files = new MemoryShopFiles();
    const text = JSON.stringify({ groupId: GID, title: '套图', images: [slot(1), slot(2, { localPath: '/shops/s1/功能图/x/f2.png' })] });
    files.put(ROOT, 'gallery/zhutu-haibao', `_set_${GID}.json`, text);
    await moveSetFile({ root: ROOT, category: 'gallery/zhutu-haibao', name: `_set_${GID}.json`, groupId: GID, video: false }, { root: ROOT, category: 'gallery/xiangqingye-fuke' }, new Map([['f2.png', 'f2-001.png']]), files);
    expect(files.text(ROOT, 'gallery/zhutu-haibao', `_set_${GID}.json`)).toBeUndefined();
    expect(files.text(ROOT, 'gallery/xiangqingye-fuke', `_set_${GID}.json`)).toBe(text.replaceAll('f2.png', 'f2-001.png'));
  });

  it('keeps the saver\'s video member written while the gallery clears another', async () => {
    for (let round = 0; round < 10; round++) {
      const files = new MemoryShopFiles({ jitterMs: 4 });
      const groupId = `vs-${round}`;
      const manifest = {
        schema: 'ambercove.video_set.v1',
        groupId,
        shots: [1, 2].map((n) => ({ shotId: `s${n}`, files: { storyboardImage: `k${n}.png`, shotVideo: '' }, statuses: { storyboardImage: 'success', shotVideo: 'pending' } })),
      };
      files.put(ROOT, MASS, `_video_set_${groupId}.json`, JSON.stringify(manifest));
      await Promise.all([
        clearVideoSetMember(ref(groupId), 'k1.png', files),
        updateVideoSetStatus(groupId, 's2', 'shotVideo', 'success', { fileName: 'c2.mp4' }, { rootPath: ROOT, files }),
      ]);
      const after = files.json(ROOT, MASS, `_video_set_${groupId}.json`);
      expect(after.shots.map((s: { files: Record<string, string> }) => [s.files.storyboardImage, s.files.shotVideo])).toEqual([['', ''], ['k2.png', 'c2.mp4']]);
    }
  });
});
