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

import { DEFAULT_FONT_CONFIG } from '../../presets/fontConfig';
import { defaultAdvancedOptions } from '../../kits/generation/advancedOptions';
import { runGeneration, screenSubmission, type ScreenContext, type SetRunIO } from './generation';
import { runSetHeader, screenSavePlan } from './screenTasks';
import { useStore } from '../../shell/store';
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

  it('submits each screen with the plan its file and set entry are saved by, as at the click', () => {
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1001, model_name: 'nano-banana-2', model_type: 'image', is_active: true }]));
    useStore.setState({ currentProject: { id: 1, rootPath: '/shop', name: '详情店' } } as never);
    try {
      const ctx = context({ params: { ...context().params, drawingModel: '1001', productTitle: '风扇' } });
      const header = runSetHeader(ctx);
      const plan = screenSavePlan(ctx, 'scene', 'p2', { index: 2 }, header);
      expect(plan).toMatchObject({
        kind: 'setMember',
        name: { route: '/ecommerce/detail-page', storeName: '详情店', uniqueGroupPrefix: ctx.groupId, pageIndex: 2, pageLabel: '场景A' },
        metadata: { prompt: 'p2', model: 'nano-banana-2', ratio: '3:4', position_id: 'scene', group_id: ctx.groupId },
        set: { folder: 'xiangqingye-chaoneng', groupId: ctx.groupId, slot: { positionId: 'scene', positionLabel: '场景A', prompt: 'p2' }, positionOrder: ['kv', 'scene', 'params'] },
      });
      expect(plan.set.header).toMatchObject({ groupId: ctx.groupId, productTitle: '风扇', productImages: ['data:image/png;base64,AAAA'], params: { structure: ['kv', 'scene', 'params'] } });
      expect(plan.set).toMatchObject({ bare: true });
      expect(plan.set.keepHeader).toBeUndefined();
      // A regenerated screen keeps the header its set file has.
      const again = screenSavePlan(ctx, 'kv', 'p', { index: 1, regenerate: true }).set;
      expect(again).toMatchObject({ keepHeader: true });
      expect(again.bare).toBeUndefined();
      expect(screenSubmission(ctx, 'kv', 'p', { index: 1 }, plan).savePlan).toBe(plan);
    } finally {
      localStorage.removeItem('modelConfigs');
    }
  });
});
