import { beforeEach, describe, expect, it } from 'vitest';
import { listImages, type GalleryEntry } from '../../services/gallery/listImages';
import { deleteEntry, deleteMessage, imageSetNoun, placeEntries, placeMessage, type PanelEntry } from './galleryActions';
import { FakeGalleryFiles } from './testing/fakeGalleryFiles';
import { createVideoSet } from '../../services/saving';

const ROOT = '/shop';
const POSTER = 'gallery/zhutu-haibao';

let fs: FakeGalleryFiles;

function putSet(groupId: string, names: string[], folder = POSTER) {
  for (const n of names) fs.put(ROOT, folder, n, 'png:' + n);
  fs.put(
    ROOT,
    folder,
    `_set_${groupId}.json`,
    JSON.stringify({ groupId, title: `套图-${groupId}`, images: names.map((n, i) => ({ positionId: `p${i + 1}`, positionLabel: `第${i + 1}张`, fileName: n })) }),
  );
}

const list = (selectedCategory = 'zhutu-haibao', subPaths: Record<string, string> = {}) =>
  listImages({ rootPath: ROOT, tab: 'gallery', selectedCategory, subPaths }, { files: fs, getDisplayUrl: async () => 'blob:x' });

const byName = (entries: GalleryEntry[], name: string) => entries.find((e) => e.name === name)!;

beforeEach(() => {
  fs = new FakeGalleryFiles();
  fs.dirs.add('shop/gallery/zhutu-haibao/活动');
});

describe('placing entries into a folder', () => {
  it('moves three selected files in one tab and names the count and folder', async () => {
    for (const n of ['a.png', 'b.png', 'c.png']) fs.put(ROOT, 'gallery/quanneng-huitu', n);
    const entries = await list('quanneng-huitu');
    const files = entries.filter((e) => !e.isDir);
    expect(files).toHaveLength(3);
    const s = await placeEntries(files, ROOT, { root: ROOT, category: 'gallery/quanneng-huitu/活动' }, 'move', fs);
    expect(fs.names(ROOT, 'gallery/quanneng-huitu/活动')).toEqual(['a.png', 'b.png', 'c.png']);
    expect(fs.names(ROOT, 'gallery/quanneng-huitu')).toEqual([]);
    expect(placeMessage(s, 'move', '活动')).toBe('已移动 3 个文件到 “活动”');
  });

  it('moves a set with its manifest; a taken name gets a suffix and the manifest follows it', async () => {
    const FUKE = 'gallery/xiangqingye-fuke';
    putSet('insp-1-a', ['s1.png', 's2.png']);
    fs.put(ROOT, FUKE, 's2.png', 'older file');
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const s = await placeEntries([card], ROOT, { root: ROOT, category: FUKE }, 'move', fs);
    expect(placeMessage(s, 'move', '复刻')).toBe('已迁移 1 套套图（2 张图）到 “复刻”');
    expect(fs.names(ROOT, POSTER)).toEqual([]);
    const moved = fs.json(ROOT, FUKE, '_set_insp-1-a.json');
    expect(moved.images.map((i: { fileName: string }) => i.fileName)).toEqual(['s1.png', 's2-001.png']);
    // The listing finds the set whole in its new place, the older file untouched beside it.
    const again = (await list('xiangqingye-fuke')).find((e) => e.setKind === 'detail_set')!;
    expect(again.setImages!.map((m) => [m.name, m.exists])).toEqual([
      ['s1.png', true],
      ['s2-001.png', true],
    ]);
    expect(new TextDecoder().decode(await fs.readFile(ROOT, FUKE, 's2.png'))).toBe('older file');
  });

  it('leaves a set where it was when one member cannot be copied', async () => {
    putSet('insp-2-b', ['m1.png', 'm2.png', 'm3.png']);
    fs.failSave.add(fs.key(ROOT, `${POSTER}/活动`, 'm3.png'));
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const s = await placeEntries([card], ROOT, { root: ROOT, category: `${POSTER}/活动` }, 'move', fs);
    expect(s.sets).toBe(0);
    expect(s.failed).toBe(3);
    expect(placeMessage(s, 'move', '活动')).toBeNull();
    expect(fs.names(ROOT, POSTER)).toEqual(['_set_insp-2-b.json', 'm1.png', 'm2.png', 'm3.png']);
    expect(fs.names(ROOT, `${POSTER}/活动`)).toEqual([]);
  });

  it('leaves a set where it was when its manifest cannot be removed at the source', async () => {
    putSet('insp-3-c', ['k1.png']);
    fs.failDelete.add(fs.key(ROOT, POSTER, '_set_insp-3-c.json'));
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const s = await placeEntries([card], ROOT, { root: ROOT, category: `${POSTER}/活动` }, 'move', fs);
    expect(s.sets).toBe(0);
    expect(fs.names(ROOT, POSTER)).toEqual(['_set_insp-3-c.json', 'k1.png']);
    expect(fs.names(ROOT, `${POSTER}/活动`)).toEqual([]);
  });

  it('keeps a plain file in place when its source cannot be deleted, without a stray copy', async () => {
    fs.put(ROOT, 'gallery/quanneng-huitu', 'keep.png');
    fs.failDelete.add(fs.key(ROOT, 'gallery/quanneng-huitu', 'keep.png'));
    const [entry] = await list('quanneng-huitu');
    const s = await placeEntries([entry], ROOT, { root: ROOT, category: 'gallery/quanneng-huitu/活动' }, 'move', fs);
    expect(s.failed).toBe(1);
    expect(fs.names(ROOT, 'gallery/quanneng-huitu/活动')).toEqual([]);
    expect(fs.has(ROOT, 'gallery/quanneng-huitu', 'keep.png')).toBe(true);
  });

  it('skips files already in the target and copies across tabs without touching the source', async () => {
    fs.put(ROOT, 'gallery/quanneng-huitu', 'x.png');
    const [entry] = await list('quanneng-huitu');
    const same = await placeEntries([entry], ROOT, { root: ROOT, category: 'gallery/quanneng-huitu' }, 'move', fs);
    expect(same.skipped).toBe(1);
    const copied = await placeEntries([entry], ROOT, { root: ROOT, category: 'works/主图' }, 'copy', fs);
    expect(placeMessage(copied, 'copy', '主图')).toBe('已复制到 “主图”');
    expect(fs.has(ROOT, 'gallery/quanneng-huitu', 'x.png')).toBe(true);
    expect(fs.has(ROOT, 'works/主图', 'x.png')).toBe(true);
  });
});

describe('deleting', () => {
  it.each([
    ['gallery/zhutu-haibao', '主图海报套图'],
    ['gallery/xiangqingye-chaoneng', '详情页套图'],
    ['xiangqingye-linggan', '详情页套图'],
    ['gallery/zhutu-shengcheng/sub', '超能主图套图'],
    ['works/主图', '套图'],
  ])('a set in %s is a %s', (category, noun) => {
    expect(imageSetNoun(category)).toBe(noun);
  });

  it('deletes a set: files first, manifest last', async () => {
    putSet('insp-4-d', ['d1.png', 'd2.png']);
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const o = await deleteEntry(card, ROOT, fs);
    // A poster set is called one: the text says what went.
    expect(deleteMessage(o)).toBe('已删除主图海报套图（删除 2 个文件）');
    expect(fs.names(ROOT, POSTER)).toEqual([]);
    expect(fs.log.at(-1)).toBe('delete shop/gallery/zhutu-haibao/_set_insp-4-d.json');
  });

  it('reports a failed member delete as failed and keeps the manifest', async () => {
    putSet('insp-5-e', ['e1.png', 'e2.png']);
    fs.failDelete.add(fs.key(ROOT, POSTER, 'e2.png'));
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const o = await deleteEntry(card, ROOT, fs);
    expect(o.ok).toBe(false);
    expect(deleteMessage(o)).toMatch(/^删除失败: e2\.png: 删除文件失败/);
    expect(fs.names(ROOT, POSTER)).toEqual(['_set_insp-5-e.json', 'e2.png']);
  });

  it('reports a failed single delete as failed', async () => {
    fs.put(ROOT, 'materials/白底图', 'w.png');
    const [entry] = await listImages({ rootPath: ROOT, tab: 'materials', selectedCategory: '白底图' }, { files: fs, getDisplayUrl: async () => '' });
    fs.failDelete.add(fs.key(ROOT, 'materials/白底图', 'w.png'));
    const o = await deleteEntry(entry, ROOT, fs);
    expect(deleteMessage(o)).toBe('删除失败: 删除文件失败: w.png');
    expect(fs.has(ROOT, 'materials/白底图', 'w.png')).toBe(true);
  });

  it('takes a member out of its set and keeps the file; the last member takes the manifest along', async () => {
    putSet('insp-6-f', ['f1.png', 'f2.png']);
    const card = (await list()).find((e) => e.setKind === 'detail_set')!;
    const asMember = (i: number): PanelEntry => {
      const m = card.setImages![i];
      return { ...card, id: 'm' + i, name: m.name, path: m.path, setKind: undefined, setImages: undefined, memberOf: { set: card, positionId: m.positionId } };
    };
    expect(deleteMessage(await deleteEntry(asMember(0), ROOT, fs))).toBe('已从套图中移除');
    expect(fs.json(ROOT, POSTER, '_set_insp-6-f.json').images.map((s: { positionId: string }) => s.positionId)).toEqual(['p2']);
    expect(fs.has(ROOT, POSTER, 'f1.png')).toBe(true);
    await deleteEntry(asMember(1), ROOT, fs);
    expect(fs.has(ROOT, POSTER, '_set_insp-6-f.json')).toBe(false);
    expect(fs.names(ROOT, POSTER)).toEqual(['f1.png', 'f2.png']);
  });

  it('deletes a video set with its storyboard and audio-parameter files, manifest last', async () => {
    const MASS = 'gallery/mass-banchengpin';
    const [shot] = await createVideoSet([{ id: 'd-v-1', index: 1, title: '开场' }], { id: 'd', label: '演示' }, 'v', { rootPath: ROOT, shopName: '店', files: fs });
    fs.put(ROOT, MASS, shot.videoSetFiles.storyboardImage);
    fs.put(ROOT, 'gallery/tusheng-shipin', '套视频名-店-演示-001-完整成片.mp4');
    fs.put(ROOT, MASS, '别的.png');
    const set = (await list('mass-banchengpin')).find((e) => e.setKind === 'video_set')!;
    const o = await deleteEntry(set, ROOT, fs);
    expect(o).toMatchObject({ ok: true, deleted: 4 });
    expect(fs.names(ROOT, MASS)).toEqual(['别的.png']);
    expect(fs.names(ROOT, 'gallery/tusheng-shipin')).toEqual([]);
    expect(fs.log.at(-1)).toBe(`delete shop/${MASS}/_video_set_${shot.videoSetGroupId}.json`);
  });

  it('names the placeholders of a video set it skipped', () => {
    expect(deleteMessage({ kind: 'video_set', ok: true, deleted: 3, placeholders: 2 })).toBe('已删除视频套装（删除 3 个文件，跳过/失败 2 个占位）');
  });
});
