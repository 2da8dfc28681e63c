import { beforeEach, describe, expect, it, vi } from 'vitest';
import { addImageMetadata } from '../../../services/files/pngMetadata';
import { readImageMetadata } from '../../../services/files/metadataStore';
import { MemoryShopFiles } from '../../../services/gallery/testing/memoryShopFiles';
import { installObjectUrls } from '../../../services/testing/objectUrl';
import { encodePng } from '../../../services/testing/pngFixture';
import {
  checkInpaintFolder,
  createSetRunTracker,
  detectImageFormat,
  getDirectionTemplate,
  getOwnDirectionTemplate,
  getStructurePreset,
  groupIdOrFresh,
  inPresetOrder,
  loadSetFromManifest,
  persistableSlot,
  readSetHistoryRows,
  restoredSlot,
  savedFolderOf,
  slotMenuItems,
  slotsOfLoadedSet,
  submittedSlots,
  setMemberPath,
  setPageKeys,
  writtenMemberFile,
  type ResultSlot,
} from '.';

const ROOT = '/shop';
const FOLDER = 'xiangqingye-chaoneng';
const CAT = 'gallery/xiangqingye-chaoneng';

describe('set kit', () => {
  beforeEach(() => {
    localStorage.clear();
    installObjectUrls();
  });

  it('tells image formats by their first bytes, with the caller choosing the fallback', () => {
    const cases: Array<[number[], 'png' | 'jpeg', string]> = [
      [[137, 80, 78, 71], 'jpeg', 'png'],
      [[255, 216, 255], 'png', 'jpeg'],
      [[71, 73, 70], 'png', 'png'],
      [[71, 73, 70], 'jpeg', 'jpeg'],
      [[], 'png', 'png'],
    ];
    for (const [bytes, fallback, want] of cases) expect(detectImageFormat(Uint8Array.from(bytes), fallback)).toBe(want);
  });

  it('stores slots without transient flags or blob addresses and restores them safely', () => {
    const slot: ResultSlot = {
      positionId: 'kv',
      positionLabel: '首屏KV',
      taskId: 7,
      status: 'success',
      currentVersion: 1,
      regenerating: true,
      generatingVideo: true,
      versions: [
        { url: 'blob:x/1', createdAt: 'a' },
        { url: 'http://cdn/a.png', localPath: '/shop/功能图/超能详情/a.png', createdAt: 'b' },
        { url: 'http://cdn/b.png', createdAt: 'c' },
      ],
    };
    const stored = JSON.parse(JSON.stringify(persistableSlot(slot)));
    expect(stored.regenerating).toBeUndefined();
    expect(stored.generatingVideo).toBeUndefined();
    expect(stored.versions.map((v: { url: string }) => v.url)).toEqual(['', '', 'http://cdn/b.png']);
    const back = restoredSlot(stored)!;
    expect(back.currentVersion).toBe(1);
    expect(back.versions[1].localPath).toBe('/shop/功能图/超能详情/a.png');
    expect(restoredSlot({ ...stored, currentVersion: 9 })!.currentVersion).toBe(2);
    expect(restoredSlot({ positionLabel: 'x' })).toBeNull();
  });

  it('voids older runs and compares followed ids as text', () => {
    const t = createSetRunTracker();
    const a = t.start();
    const b = t.start();
    expect(t.isCurrent(a)).toBe(false);
    expect(t.isCurrent(b)).toBe(true);
    t.follow(12);
    expect(t.isFollowed('12')).toBe(true);
    t.unfollow('12');
    expect(t.isFollowed(12)).toBe(false);
  });

  it('accepts only narrow group ids and makes a fresh one otherwise', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(groupIdOrFresh('dt-1-abc', 'dt-')).toBe('dt-1-abc');
    for (const bad of ['../x', 'a/b', '', 'a b', 42]) expect(groupIdOrFresh(bad, 'dt-')).toMatch(/^dt-\d{13}-[a-z0-9]+$/);
    warn.mockRestore();
  });

  it('accepts inpaint results only in the set folder, logical or physical', () => {
    expect(checkInpaintFolder('gallery/xiangqingye-chaoneng', FOLDER)).toEqual({ ok: true });
    expect(checkInpaintFolder(savedFolderOf('/shop/功能图/超能详情/a_inpaint_1.png', ROOT), FOLDER)).toEqual({ ok: true });
    expect(checkInpaintFolder('gallery/jubu-xiufu', FOLDER)).toEqual({ ok: false, folder: 'gallery/jubu-xiufu' });
  });

  it('looks presets and templates up with the classic fallback', () => {
    expect(getStructurePreset('nope').id).toBe('classic');
    expect(getOwnDirectionTemplate('super', 'compare')).toBeUndefined();
    expect(getDirectionTemplate('super', 'compare')).toMatchObject({ type: '产品对比', goal: '降低选择成本' });
    expect(getDirectionTemplate('control', 'compare')?.goal).toBe('通过同维度对比突出本产品相比普通同类产品的优势');
    expect(inPresetOrder('super', ['params', 'kv', 'ghost', 'kv'])).toEqual(['kv', 'params']);
  });

  it('reads a set back from its manifest: a blob per readable entry, labels and ids filled in', async () => {
    const files = new MemoryShopFiles();
    const png = addImageMetadata(encodePng({ width: 2, height: 2, pixels: new Uint8Array(16) }), { prompt: '首屏提示词' });
    files.put(ROOT, CAT, 'a.png', png);
    files.put(ROOT, CAT, 'b.jpg', Uint8Array.from([255, 216, 1, 2]));
    files.put(ROOT, 'gallery/other', 'secret.png', png);
    const manifest = {
      groupId: 'dt-1-abc',
      images: [
        { positionId: 'kv', positionLabel: '首屏KV', fileName: 'a.png', prompt: 'p1' },
        { fileName: 'sub/../b.jpg' },
        { positionId: 'gone', fileName: 'missing.png' },
        { positionId: 'escape', fileName: '../other/secret.png' },
      ],
    };
    files.put(ROOT, CAT, '_set_dt-1-abc.json', JSON.stringify(manifest));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const loaded = await loadSetFromManifest({ root: ROOT, folder: FOLDER, groupId: 'dt-1-abc', files });
    warn.mockRestore();
    expect(loaded!.slots.map((s) => [s.positionId, s.positionLabel, s.taskId, s.status])).toEqual([
      ['kv', '首屏KV', 0, 'success'],
      ['pos-1', '位置 2', 0, 'success'],
    ]);
    expect(loaded!.slots[0].versions[0].localPath).toBe('/shop/功能图/超能详情/a.png');
    expect(loaded!.slots[0].versions[0].url).toMatch(/^blob:/);
    expect(readImageMetadata('/shop/gallery/xiangqingye-chaoneng/a.png')?.prompt).toBe('首屏提示词');
    expect(await loadSetFromManifest({ root: ROOT, folder: FOLDER, groupId: '../x', files })).toBeNull();
  });
});

describe('a member file written before a reload', () => {
  const ref = { root: ROOT, folder: FOLDER, groupId: 'dt-1-abc', positionId: 'kv' };
  const png = (meta: Record<string, string>) => addImageMetadata(encodePng({ width: 2, height: 2, pixels: new Uint8Array(16) }), meta);

  it.each([
    ['the slot\'s own file, whatever extension was planned', { group_id: 'dt-1-abc', position_id: 'kv' }, 'set-首屏-001.jpg', 'set-首屏-001.png'],
    ['a file of another set under the same name', { group_id: 'dt-2-xyz', position_id: 'kv' }, 'set-首屏-001.png', ''],
    ['a file of another position', { group_id: 'dt-1-abc', position_id: 'scene' }, 'set-首屏-001.png', ''],
    ['no file at all', null, 'set-首屏-001.png', ''],
  ])('%s', async (_name, meta, planned, expected) => {
    const files = new MemoryShopFiles();
    if (meta) files.put(ROOT, CAT, 'set-首屏-001.png', png(meta));
    expect(await writtenMemberFile(ref, planned, files)).toBe(expected);
  });

  it('names the member under the folder\'s physical path', () => {
    expect(setMemberPath('/shop/', FOLDER, 'a.png')).toBe('/shop/功能图/超能详情/a.png');
  });
});

describe('what a set page shows of a loaded or listed set', () => {
  beforeEach(() => installObjectUrls());

  it('turns every manifest entry into a slot: read files as they are, the rest with why they are empty', async () => {
    const files = new MemoryShopFiles();
    files.put(ROOT, CAT, 'a.png', encodePng({ width: 2, height: 2, pixels: new Uint8Array(16) }));
    const stored = { layoutId: 'kept' };
    files.put(
      ROOT,
      CAT,
      '_set_dt-2-abc.json',
      JSON.stringify({
        groupId: 'dt-2-abc',
        images: [
          { positionId: 'hero', fileName: 'a.png', taskId: '7', layout: stored },
          { positionId: 'overview', positionLabel: '总览', fileName: 'gone.png' },
          { positionId: 'scene1', status: 'running', taskId: '9' },
          { status: 'failed', error: '余额不足' },
        ],
      }),
    );
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const loaded = await loadSetFromManifest({ root: ROOT, folder: FOLDER, groupId: 'dt-2-abc', files });
    warn.mockRestore();
    const slots = slotsOfLoadedSet(loaded!);
    expect(slots.map((s) => [s.positionId, s.positionLabel, s.taskId, s.status, s.error, s.versions.length])).toEqual([
      ['hero', '位置 1', '7', 'success', undefined, 1],
      ['overview', '总览', '', 'failed', '图片缺失', 0],
      ['scene1', '位置 3', '9', 'queued', '该位置为空', 0],
      ['pos-3', '位置 4', '', 'failed', '余额不足', 0],
    ]);
    expect(slots[0].layout).toEqual(stored);
    // an entry without a stored layout gets the one the plan gives its position
    expect(slots[1].layout).toBeTruthy();
  });

  it('lists the sets of several folders newest first, a group found twice only once', async () => {
    const files = new MemoryShopFiles();
    const put = (cat: string, groupId: string, createdAt: string, title?: string) =>
      files.put(ROOT, cat, `_set_${groupId}.json`, JSON.stringify({ groupId, createdAt, title, images: [{ positionId: 'a' }, { positionId: 'b' }] }));
    put('gallery/zhutu-haibao', 'mp-1-aaaaaa', '2026-01-02T00:00:00.000Z', '旧套图');
    put('gallery/zhutu-haibao', 'mp-2-bbbbbb', '2026-03-01T00:00:00.000Z');
    put(CAT, 'mp-1-aaaaaa', '2026-05-01T00:00:00.000Z', '另一目录的同一套');
    put(CAT, 'dt-3-cccccc', '2026-02-01T00:00:00.000Z', '详情');
    const rows = await readSetHistoryRows(ROOT, ['zhutu-haibao', FOLDER], 30, files);
    expect(rows.map((r) => [r.id, r.title, r.folder, r.shortId, r.tag])).toEqual([
      ['mp-2-bbbbbb', '未命名', 'zhutu-haibao', 'bbbbbb', '2 张'],
      ['dt-3-cccccc', '详情', FOLDER, 'cccccc', '2 张'],
      ['mp-1-aaaaaa', '旧套图', 'zhutu-haibao', 'aaaaaa', '2 张'],
    ]);
  });

  it('offers on a card what its status allows', () => {
    const keys = (status: string) => slotMenuItems({ status }).map((i) => (i && 'key' in i ? i.key : ''));
    expect(keys('success')).toEqual(['full', 'inpaint', 'edit', 'meta', 'regen', 'delete']);
    expect(keys('failed')).toEqual(['full', 'regen', 'delete']);
    expect(keys('queued')).toEqual(['full', 'delete']);
    expect(slotMenuItems({ status: 'failed' })[1]).toMatchObject({ label: '重试（重新生成）' });
    expect(slotMenuItems({ status: 'running' })[0]).toMatchObject({ disabled: true });
    // A page that knows one regeneration's price names it on the paid items.
    const regen = (status: string) => slotMenuItems({ status }, 40).find((i) => i && 'key' in i && i.key === 'regen');
    expect(regen('success')).toMatchObject({ label: '重新生成（40 珀币）' });
    expect(regen('failed')).toMatchObject({ label: '重试（重新生成）（40 珀币）' });
  });

  it('starts a run with a queued slot per accepted submission and a failed one per refusal', () => {
    const planned = [
      { positionId: 'a', positionLabel: 'A', imageSeq: 1, prompt: 'pa' },
      { positionId: 'b', positionLabel: 'B', imageSeq: 2, prompt: 'pb' },
    ];
    expect(submittedSlots(planned, new Map([[1, 42]])).map((s) => [s.positionId, s.taskId, s.status, s.error])).toEqual([
      ['a', '', 'failed', '提交失败'],
      ['b', 42, 'queued', undefined],
    ]);
  });
});

describe('the stored names of a set page', () => {
  // Sessions stored before must be found again, and instances of older builds still heard.
  it.each([
    ['mainPoster:', 'mainPoster:tasks', 'mainPoster:params', 'mainPoster:productImages', 'mainPoster:styleImages', 'mainPoster:state-updated', 'mainPoster-set-finalized'],
    ['inspiration:', 'inspiration:tasks', 'inspiration:params', 'inspiration:productImages', 'inspiration:styleImages', 'inspiration:state-updated', 'inspiration-set-finalized'],
  ])('%s keeps its keys and events', (prefix, tasks, params, productImages, styleImages, stateEvent, finalizedEvent) => {
    expect(setPageKeys(prefix)).toEqual({ prefix, tasks, params, productImages, styleImages, stateEvent, finalizedEvent });
  });
});
