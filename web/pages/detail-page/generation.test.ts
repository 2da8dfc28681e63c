import { beforeEach, describe, expect, it, vi } from 'vitest';

const submitted: unknown[] = [];
vi.mock('../../services/tasks/submitTask', () => ({
  submitTask: vi.fn(async (sub: unknown) => {
    submitted.push(sub);
    return { taskId: submitted.length, pointsConsumed: 0 };
  }),
  prepareImage: vi.fn(async (u: string) => u),
}));

// Screens finish when the test says so; each result is a small inline picture.
const finish = new Map<number | string, (r: unknown) => void>();
vi.mock('../../services/tasks/pollTask', () => ({
  pollTask: vi.fn((id: number | string) => new Promise((resolve) => finish.set(id, resolve))),
}));
const saves: Array<Record<string, any>> = [];
vi.mock('../../services/files/saveImage', () => ({
  saveImage: vi.fn(async (o: Record<string, any>) => {
    saves.push(o);
    return `/shop/功能图/超能详情/file-p${o.pageIndex}.png`;
  }),
}));

import { DEFAULT_FONT_CONFIG } from '../../presets/fontConfig';
import { setShopFiles } from '../../services/gallery/shopFiles';
import { MemoryShopFiles } from '../../services/gallery/testing/memoryShopFiles';
import { defaultAdvancedOptions } from '../generation/advancedOptions';
import { runGeneration, screenSubmission, type ScreenContext, type SetRunIO } from './generation';
import { emptyBrief, initialDetailParams, parseSuperAnalysis } from './prompts';

function context(over: Partial<ScreenContext> = {}): ScreenContext {
  return {
    params: { ...initialDetailParams(), structure: ['kv', 'scene', 'params'], ratio: '3:4', resolution: '2K', drawingModel: '' },
    analysis: parseSuperAnalysis('{"product":{"productName":"风扇"}}'),
    analysisText: '',
    productImages: ['data:image/png;base64,AAAA'],
    brandImageUrl: '',
    fontConfig: { ...DEFAULT_FONT_CONFIG, enabled: false },
    advancedOptions: defaultAdvancedOptions(),
    drawingModelLocked: false,
    groupId: 'dt-1700000000000-abc123',
    ...over,
  };
}

const io: SetRunIO = { root: '', shopName: '', updateSlot: () => {}, replaceSlots: () => {}, persist: () => {}, reloadGallery: () => {} };

describe('super detail generation', () => {
  beforeEach(() => {
    submitted.length = 0;
    saves.length = 0;
    finish.clear();
  });

  it('refuses a run whose screen prompt carries analysis-layer text before anything is submitted', async () => {
    const ctx = context();
    const a = ctx.analysis!;
    const echoed = { ...a, directions: { ...a.directions, scene: { ...emptyBrief('方向key必须全覆盖：kv,scene'), textStrategy: '【STRUCTURED_DATA】' } } };
    await expect(runGeneration({ ...ctx, analysis: echoed }, io, () => {})).rejects.toThrow('超能详情/scene 包含分析层内部条款「方向key必须全覆盖」，已阻止提交');
    expect(submitted).toHaveLength(0);
  });

  it('sends the drawn size, the size choice and the set fields with every screen', () => {
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1001, model_name: 'nano-banana-2', model_type: 'image', is_active: true }]));
    const sub = screenSubmission(context({ params: { ...context().params, drawingModel: '1001' } }), 'kv', 'p');
    expect(sub).toMatchObject({ taskType: 'detail_page_generate', width: 1728, height: 2304, sizeValue: { ratio: '3:4', resolution: '2K' } });
    expect(sub.extra).toMatchObject({ position_id: 'kv', position_label: '首屏KV', group_id: 'dt-1700000000000-abc123', aspect_ratio: '3:4', image_url: 'data:image/png;base64,AAAA' });
    expect(screenSubmission(context({ drawingModelLocked: true, params: { ...context().params, drawingModel: '1001' } }), 'kv', 'p').model).toBeUndefined();
  });

  it('numbers a set\'s files by screen and writes its set file in screen order with labels, whatever order the screens finish in', async () => {
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1001, model_name: 'nano-banana-2', model_type: 'image', is_active: true }]));
    const fs = new MemoryShopFiles();
    setShopFiles(fs);
    try {
      const ctx = context({ params: { ...context().params, drawingModel: '1001' } });
      const shop: SetRunIO = { ...io, root: '/shop', shopName: '详情店' };
      let finalized = 0;
      const onFinalized = () => (finalized += 1);
      window.addEventListener('detail-page-set-finalized', onFinalized);
      const run = runGeneration(ctx, shop, () => {});
      await vi.waitFor(() => expect(finish.size).toBe(3));
      // The last screen finishes first, the first last.
      for (const id of [3, 2, 1]) {
        finish.get(id)!({ success: true, imageUrls: ['data:image/png;base64,AAAA'] });
        await vi.waitFor(() => expect(saves).toHaveLength(4 - id));
      }
      expect((await run).succeeded).toBe(3);
      window.removeEventListener('detail-page-set-finalized', onFinalized);
      expect(finalized).toBe(1);
      expect(saves.map((o) => [o.pageIndex, o.pageLabel, o.metadata.position_id])).toEqual([
        [3, '参数页', 'params'],
        [2, '场景A', 'scene'],
        [1, '首屏KV', 'kv'],
      ]);
      for (const o of saves) {
        expect(o).toMatchObject({ uniqueGroupPrefix: ctx.groupId, storeName: '详情店' });
        expect(o.metadata.model).toBe('nano-banana-2');
      }
      const manifest = fs.json('/shop', 'gallery/xiangqingye-chaoneng', `_set_${ctx.groupId}.json`);
      expect(manifest.images.map((e: Record<string, string>) => [e.positionId, e.positionLabel, e.fileName])).toEqual([
        ['kv', '首屏KV', 'file-p1.png'],
        ['scene', '场景A', 'file-p2.png'],
        ['params', '参数页', 'file-p3.png'],
      ]);
    } finally {
      setShopFiles(null);
      localStorage.removeItem('modelConfigs');
    }
  });
});
