import { describe, expect, it } from 'vitest';
import { MemoryShopFiles } from '../../services/gallery/testing/memoryShopFiles';
import type { SetSlot } from '../../services/gallery/setManifest';
import { upsertFusionSetManifest } from './fusionSetManifest';
import { proseOfAnswer, readFusionAnswer } from './analysisReader';

const ROOT = '/tmp/shop-fusion';
const FOLDER = 'rongru-beijing';
const CAT = 'gallery/rongru-beijing';
const FILE = '_set_fusion-1-abc.json';

describe('upsertFusionSetManifest', () => {
  const record = { title: '智能融图-通用-摇椅-复用背景-001', createdAt: '2026-01-02T03:04:05.000Z', storeName: '店', mode: 'reuse' };

  it('appends an unlisted slot, orders by imageSeq, then by position in numeric order', async () => {
    const fs = new MemoryShopFiles();
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', null, { ...record, images: [{ positionId: 'reuse_2', imageSeq: 2, status: 'queued' }] }, fs);
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', { positionId: 'reuse_1', imageSeq: 1, status: 'queued' }, record, fs);
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', { positionId: 'x_10' }, record, fs);
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', { positionId: 'x_2' }, record, fs);
    const stored = fs.json(ROOT, CAT, FILE);
    // entries without imageSeq count as 0 and come first, "x_2" before "x_10"
    expect(stored.images.map((s: SetSlot) => s.positionId)).toEqual(['x_2', 'x_10', 'reuse_1', 'reuse_2']);
    expect(stored.taskType).toBe('product_fusion');
    expect(stored.groupId).toBe('fusion-1-abc');
  });

  it('keeps the stored title and createdAt when no record is given', async () => {
    const fs = new MemoryShopFiles();
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', null, { ...record, images: [{ positionId: 'reuse_1', imageSeq: 1, status: 'queued', taskId: '7' }] }, fs);
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', { positionId: 'reuse_1', status: 'success', fileName: 'a.png' }, null, fs);
    const stored = fs.json(ROOT, CAT, FILE);
    expect(stored.title).toBe(record.title);
    expect(stored.createdAt).toBe(record.createdAt);
    expect(stored.mode).toBe('reuse');
    expect(stored.images[0]).toMatchObject({ positionId: 'reuse_1', imageSeq: 1, taskId: '7', status: 'success', fileName: 'a.png' });
  });

  it('records two results that arrive in the same tick', async () => {
    const fs = new MemoryShopFiles({ jitterMs: 5 });
    const slots = [1, 2].map((i) => ({ positionId: `reuse_${i}`, imageSeq: i, status: 'queued', fileName: '' }));
    await upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', null, { ...record, images: slots }, fs);
    await Promise.all(
      [2, 1].map((i) =>
        upsertFusionSetManifest(ROOT, FOLDER, 'fusion-1-abc', { positionId: `reuse_${i}`, status: 'success', fileName: `f${i}.png`, localPath: `${ROOT}/${CAT}/f${i}.png` }, null, fs),
      ),
    );
    const stored = fs.json(ROOT, CAT, FILE);
    expect(stored.images).toEqual([
      expect.objectContaining({ positionId: 'reuse_1', status: 'success', fileName: 'f1.png', localPath: `${ROOT}/${CAT}/f1.png` }),
      expect.objectContaining({ positionId: 'reuse_2', status: 'success', fileName: 'f2.png', localPath: `${ROOT}/${CAT}/f2.png` }),
    ]);
  });

  it('refuses a group id that could leave the folder', async () => {
    await expect(upsertFusionSetManifest(ROOT, FOLDER, '../x', null, record, new MemoryShopFiles())).rejects.toThrow('非法的套图 ID');
  });
});

describe('readFusionAnswer', () => {
  it('repairs single quotes and trailing commas', () => {
    const r = readFusionAnswer("【STRUCTURED_DATA】{'product': {'productName': '摇椅',}, 'fusionControls': {'angle': 'lock_45',},}");
    expect(r).toEqual({ product: { productName: '摇椅' }, fusionControls: { angle: 'lock_45' } });
  });

  it('takes a valid answer as it is, apostrophes included', () => {
    const record = {
      product: { productName: "kid's chair", category: '儿童家具', sellingPoints: ['稳固', "easy 'fold'"] },
      fusionPlan: { recommendMode: 'style', reasons: "it's cosy" },
      styleDNA: {},
      fusionControls: { angle: 'lock_front', tone: 'warm' },
    };
    expect(readFusionAnswer('分析如下\n【STRUCTURED_DATA】' + JSON.stringify(record) + '\n完')).toEqual(record);
  });

  it.each([
    ['no marker, braces inside strings', 'x {"product": {"productName": "a}b"}} y', { product: { productName: 'a}b' } }],
    ['a marker without an object after it', '{"fusionPlan": {"recommendMode": "reuse"}} STRUCTURED_DATA 无', { fusionPlan: { recommendMode: 'reuse' } }],
    ['an unclosed object salvaged by the tolerant reader', '【STRUCTURED_DATA】{"product": {"productName": "灯"}, "fusionControls": {"tone": "warm"}', { product: { productName: '灯' }, fusionControls: { tone: 'warm' } }],
  ])('%s', (_name, text, expected) => {
    expect(readFusionAnswer(text)).toMatchObject(expected);
  });

  it('answers null for prose and keeps the prose before the marker', () => {
    expect(readFusionAnswer('只有文字，没有结构')).toBeNull();
    expect(proseOfAnswer('前言\n【STRUCTURED_DATA】{"a":1}')).toBe('前言');
  });
});
