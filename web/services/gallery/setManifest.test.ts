import { describe, expect, it } from 'vitest';
import {
  findSetBySlot,
  findSlotFile,
  listSetHistory,
  loadSetManifest,
  naturalCompare,
  replaceSetManifest,
  sortSetSlots,
  toSourceImageRecord,
  updateSetManifest,
  type SetSlot,
} from './setManifest';
import { MemoryShopFiles } from './testing/memoryShopFiles';

const ROOT = '/shops/A';
const FOLDER = 'zhutu-haibao';
const CAT = 'gallery/zhutu-haibao';

function shuffled<T>(list: T[]): T[] {
  const copy = list.slice();
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}

describe('updateSetManifest under concurrent results', () => {
  it('records all 20 slots when they finish in random order at once', async () => {
    const fs = new MemoryShopFiles({ jitterMs: 4 });
    const slots: SetSlot[] = Array.from({ length: 20 }, (_, i) => ({
      positionId: `s${i + 1}`,
      positionLabel: `第${i + 1}张`,
      imageSeq: i + 1,
      status: 'queued',
      fileName: '',
      prompt: `p${i + 1}`,
      taskId: String(100 + i),
    }));
    const base = { title: 'T-001', storeName: '店', taskType: 'main_poster', images: slots };
    await updateSetManifest(ROOT, FOLDER, 'insp-1-abc', null, base, { files: fs });

    await Promise.all(
      shuffled(slots).map((s) =>
        updateSetManifest(
          ROOT,
          FOLDER,
          'insp-1-abc',
          { positionId: s.positionId, status: 'success', fileName: `T-001-x-${s.imageSeq}.png`, error: undefined },
          base,
          { files: fs },
        ),
      ),
    );
    const stored = fs.json(ROOT, CAT, '_set_insp-1-abc.json');
    expect(stored.images).toHaveLength(20);
    expect(stored.images.map((s: SetSlot) => s.positionId)).toEqual(slots.map((s) => s.positionId));
    for (const s of stored.images) {
      expect(s.status).toBe('success');
      expect(s.fileName).toMatch(/^T-001-x-\d+\.png$/);
      expect(s.prompt).toMatch(/^p\d+$/);
    }
  });

  it('keeps stored results when a page restarts and writes its fresh base again', async () => {
    const fs = new MemoryShopFiles();
    const queued = [1, 2, 3].map((n) => ({ positionId: `s${n}`, imageSeq: n, status: 'queued', fileName: '' }));
    const base = { title: 'T-001', taskType: 'main_poster', images: queued };
    await updateSetManifest(ROOT, FOLDER, 'g1', null, base, { files: fs });
    await updateSetManifest(ROOT, FOLDER, 'g1', { positionId: 's2', status: 'success', fileName: 'b.png' }, base, { files: fs });
    // after the restart the page only knows the queued slots; the stored success must survive
    await updateSetManifest(ROOT, FOLDER, 'g1', { positionId: 's3', status: 'failed', error: '无结果' }, base, { files: fs });
    const stored = fs.json(ROOT, CAT, '_set_g1.json');
    expect(stored.images.map((s: SetSlot) => [s.positionId, s.status])).toEqual([
      ['s1', 'queued'],
      ['s2', 'success'],
      ['s3', 'failed'],
    ]);
    expect(stored.images[1].fileName).toBe('b.png');
  });

  it('writes header fields from the base, then groupId, taskType and images', async () => {
    const fs = new MemoryShopFiles();
    fs.put(ROOT, CAT, '_set_g2.json', JSON.stringify({ groupId: 'g2', title: 'OLD', extra: 1, images: [{ positionId: 'a', fileName: 'a.png' }] }));
    await updateSetManifest(ROOT, FOLDER, 'g2', null, { groupId: 'ignored', createdAt: 'c', title: 'NEW', taskType: 'main_poster', images: [] }, { files: fs });
    const text = fs.text(ROOT, CAT, '_set_g2.json')!;
    expect(Object.keys(JSON.parse(text))).toEqual(['createdAt', 'title', 'groupId', 'taskType', 'images']);
    expect(JSON.parse(text).groupId).toBe('g2');
    expect(JSON.parse(text).images).toEqual([{ positionId: 'a', fileName: 'a.png' }]);
    expect(text).not.toContain('\n');
  });

  it.each([
    ['missing images', JSON.stringify({ groupId: 'g3' })],
    ['images not a list', JSON.stringify({ groupId: 'g3', images: { a: 1 } })],
    ['not JSON', '{"groupId": "g3", "images": [ {'],
  ])('rebuilds from the base when the stored file has %s', async (_label, content) => {
    const fs = new MemoryShopFiles();
    fs.put(ROOT, CAT, '_set_g3.json', content);
    await updateSetManifest(ROOT, FOLDER, 'g3', { positionId: 'p10', status: 'success', fileName: 'z.png' }, { images: [{ positionId: 'p2' }] }, { order: 'imageSeq', files: fs });
    const stored = fs.json(ROOT, CAT, '_set_g3.json');
    expect(stored.images.map((s: SetSlot) => s.positionId)).toEqual(['p2', 'p10']);
  });

  it('refuses group ids that would leave the folder', async () => {
    const fs = new MemoryShopFiles();
    for (const bad of ['../x', 'a/b', 'a\\b', '..', '', 'a:b']) {
      await expect(updateSetManifest(ROOT, FOLDER, bad, null, { images: [] }, { files: fs })).rejects.toThrow('非法的套图 ID');
      expect(await loadSetManifest(ROOT, FOLDER, bad, fs)).toBeNull();
    }
    expect(fs.files.size).toBe(0);
  });

  it('a failed write does not block the next one of the same set', async () => {
    const fs = new MemoryShopFiles();
    const original = fs.saveFile.bind(fs);
    let failNext = true;
    fs.saveFile = async (...args) => {
      if (failNext) {
        failNext = false;
        throw '磁盘已满';
      }
      return original(...args);
    };
    const first = updateSetManifest(ROOT, FOLDER, 'g4', { positionId: 'a', status: 'success', fileName: 'a.png' }, { images: [] }, { files: fs });
    const second = updateSetManifest(ROOT, FOLDER, 'g4', { positionId: 'b', status: 'success', fileName: 'b.png' }, { images: [] }, { files: fs });
    await expect(first).rejects.toBe('磁盘已满');
    await second;
    expect(fs.json(ROOT, CAT, '_set_g4.json').images.map((s: SetSlot) => s.positionId)).toEqual(['b']);
  });

  it('the whole-file replacement is ordered with merging writes', async () => {
    const fs = new MemoryShopFiles({ jitterMs: 3 });
    const a = updateSetManifest(ROOT, 'xiangqingye-chaoneng', 'dt-1', { positionId: 'x', fileName: 'x.png' }, { images: [] }, { files: fs });
    const b = replaceSetManifest(ROOT, 'xiangqingye-chaoneng', { groupId: 'dt-1', productTitle: '杯', images: [{ positionId: 'y', fileName: 'y.png', prompt: 'p' }] }, fs);
    const c = updateSetManifest(ROOT, 'xiangqingye-chaoneng', 'dt-1', { positionId: 'z', fileName: 'z.png' }, { productTitle: '杯', images: [] }, { files: fs });
    await Promise.all([a, b, c]);
    const stored = fs.json(ROOT, 'gallery/xiangqingye-chaoneng', '_set_dt-1.json');
    expect(stored.images.map((s: SetSlot) => s.positionId)).toEqual(['y', 'z']);
  });
});

describe('slot order', () => {
  it('sorts by imageSeq with missing counted as 0, ties in natural order', () => {
    const slots = [{ positionId: 'p10' }, { positionId: 'c', imageSeq: 2 }, { positionId: 'p2' }, { positionId: 'b', imageSeq: 1 }];
    expect(sortSetSlots(slots, 'imageSeq').map((s) => s.positionId)).toEqual(['p2', 'p10', 'b', 'c']);
  });

  it('sorts replica slots by the digits of their ids and keeps the stored order otherwise', () => {
    const slots = [{ positionId: 'page_10' }, { positionId: 'page_2' }, { positionId: 'cover' }, { positionId: 'page_1' }];
    expect(sortSetSlots(slots, 'positionDigits').map((s) => s.positionId)).toEqual(['page_1', 'page_2', 'page_10', 'cover']);
    expect(sortSetSlots(slots, 'stored')).toBe(slots);
  });

  it('natural compare treats digit runs as numbers', () => {
    expect(['a10', 'a2', 'a1b', 'b'].sort(naturalCompare)).toEqual(['a1b', 'a2', 'a10', 'b']);
  });

  it('keeps slots in the given order of their ids whatever order they finish in, others after them', async () => {
    const fs = new MemoryShopFiles({ jitterMs: 3 });
    const order = ['kv', 'scene', 'params'];
    await Promise.all(
      ['extra', 'params', 'kv', 'scene'].map((id) => updateSetManifest(ROOT, 'xiangqingye-chaoneng', 'dt-1', { positionId: id }, {}, { files: fs, positionOrder: order })),
    );
    expect(fs.json(ROOT, 'gallery/xiangqingye-chaoneng', '_set_dt-1.json').images.map((s: SetSlot) => s.positionId)).toEqual(['kv', 'scene', 'params', 'extra']);
  });

  it('follows the writer of the base when no order is given', async () => {
    const fs = new MemoryShopFiles();
    await updateSetManifest(ROOT, 'xiangqingye-fuke', 'repl-1', { positionId: 'page_1' }, { taskType: 'detail_page_replica', images: [{ positionId: 'page_12' }, { positionId: 'page_3' }] }, { files: fs });
    expect(fs.json(ROOT, 'gallery/xiangqingye-fuke', '_set_repl-1.json').images.map((s: SetSlot) => s.positionId)).toEqual(['page_1', 'page_3', 'page_12']);
  });
});

describe('source images and lookups', () => {
  it('never writes uploaded bytes into the manifest', () => {
    expect(toSourceImageRecord('product', 1, 'data:image/png;base64,QUJD')).toEqual({
      role: 'product',
      index: 1,
      type: 'data-url-upload',
      url: '',
      embedded: true,
      note: '用户本地上传图片，未在元数据中写入base64内容',
    });
    expect(toSourceImageRecord('reference', 2, 'blob:x').type).toBe('blob-upload');
    expect(toSourceImageRecord('reference', 3, 'https://a/b.png')).toEqual({ role: 'reference', index: 3, type: 'url', url: 'https://a/b.png' });
  });

  it('finds a set by slot, a slot file while it exists, and the newest 30 sets', async () => {
    const fs = new MemoryShopFiles();
    const cat = 'gallery/xiangqingye-linggan';
    for (let i = 0; i < 35; i++) {
      const id = `insp-${1000 + i}-a`;
      fs.put(ROOT, cat, `_set_${id}.json`, JSON.stringify({ groupId: id, images: [{ positionId: `k${i}`, fileName: `sub/f${i}.png` }] }));
    }
    fs.put(ROOT, cat, 'f3.png');
    expect((await findSetBySlot(ROOT, 'xiangqingye-linggan', 'k7', fs))?.groupId).toBe('insp-1007-a');
    expect(await findSetBySlot(ROOT, 'xiangqingye-linggan', 'nope', fs)).toBeNull();
    expect(await findSlotFile(ROOT, 'xiangqingye-linggan', 'insp-1003-a', 'k3', fs)).toEqual({
      fileName: 'f3.png',
      path: '/shops/A/gallery/xiangqingye-linggan/f3.png',
    });
    expect(await findSlotFile(ROOT, 'xiangqingye-linggan', 'insp-1004-a', 'k4', fs)).toBeNull();
    const history = await listSetHistory(ROOT, 'xiangqingye-linggan', 30, fs);
    expect(history).toHaveLength(30);
    expect(history[0].groupId).toBe('insp-1034-a');
    expect(history[29].groupId).toBe('insp-1005-a');
  });
});
