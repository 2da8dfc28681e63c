import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '../../shell/store';
import { REFINE_SETTINGS } from '../../presets/drawing';
import { drawingSubmissions } from '../../services/tasks/drawingSubmit';
import { __resetClaimsForTests } from '../../services/tasks/resultSaveClaims';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { buildBasePrompt, buildRefineRequest, insertMention, resolveAssetReferences, typedMentionAt } from './prompts/drawingPrompt';
import { __resetMaterializedForTests, materialize, startRun } from './generation';
import type { GenCtx } from './state';

const assets = [
  { id: 'a', url: 'https://media.example.com/a.png', type: 'style' },
  { id: 'b', url: 'https://media.example.com/b.png', type: 'style' },
];

describe('free drawing prompt', () => {
  it('resolves asset references and warns about one that has no asset, leaving it in place', () => {
    const r = resolveAssetReferences('把@1的衣服穿到@2身上，背景参考@3', assets);
    expect(r.text).toBe('把[ref:https://media.example.com/a.png]的衣服穿到[ref:https://media.example.com/b.png]身上，背景参考@3');
    expect(r.warnings).toEqual(['@3 引用无效：素材列表中不存在第 3 个素材']);
  });

  it('adds the layout and view lines, none for the general layout', () => {
    expect(buildBasePrompt('城堡', '场景设定图', ['main_view', 'perspective_view'])).toBe('城堡\n[布局类型: 场景设定图]\n[视角/视图要求: 主视图, 多视角/透视]');
    expect(buildBasePrompt('杯子', '通用绘图', [])).toBe('杯子');
  });

  it('asks the language model with exactly the default four requirement lines', () => {
    const text = buildRefineRequest('白色陶瓷杯', { ...REFINE_SETTINGS });
    const lines = text.split('\n');
    const start = lines.indexOf('润饰要求：') + 1;
    expect(lines.slice(start, lines.indexOf('', start))).toHaveLength(4);
    expect(text.startsWith('你是一位专业的 AI 绘图提示词优化专家。\n\n请根据以下润饰要求')).toBe(true);
    expect(text.endsWith('\n\n用户原始提示词：白色陶瓷杯')).toBe(true);
  });

  it.each([
    ['', '@', 1, 0],
    ['图 ', '图 @', 3, 2],
    ['图', '图@', 2, -1],
    ['a', 'a@', 2, -1],
    ['x_', 'x_@', 3, -1],
    ['a b', 'a @b', 3, 2],
    ['ab', 'a@b', 2, -1],
    ['', '@@', 2, -1],
    ['', 'x', 1, -1],
  ])('typing %j → %j opens the popup at %j: %j', (before, after, caret, expected) => {
    expect(typedMentionAt(before, after, caret)).toBe(expected);
  });

  it('writes the chosen reference in place of the typed "@"', () => {
    expect(insertMention('参考@的颜色', 2, 2)).toEqual({ text: '参考@2 的颜色', caret: 5 });
  });
});

describe('free drawing run', () => {
  beforeEach(() => {
    __resetMaterializedForTests();
    __resetClaimsForTests();
    useStore.setState({ runningTasks: [] });
    vi.spyOn(console, 'log').mockImplementation(() => {});
  });

  it('sends nine variations and names the set after shop, model and size', async () => {
    const subs = drawingSubmissions('白色陶瓷杯', { modelId: 'm1', sizeValue: { ratio: '1:1', resolution: '1K' }, taskType: 'all_power_drawing' }, 9);
    expect(subs.map((s) => s.prompt)).toEqual(Array.from({ length: 9 }, (_, i) => `白色陶瓷杯 (variation ${i + 1})`));
    const ctx = await startRun({ rootPath: '/shops/s', storeName: '琥珀小店', model: 'nano-banana-2', sizeString: '1024x1024', basePrompt: 'p', taskIds: [], serialOf: async () => 1 });
    expect(ctx.setTitle).toBe('超能-琥珀小店-nano-banana-2-1024x1024-001');
    expect(ctx.pngMetadata).toEqual({ prompt: 'p', model: 'nano-banana-2', size: '1024x1024' });
    expect(ctx.groupPrefix).toMatch(/^draw-[0-9a-z]+-[0-9a-z]{4}$/);
  });

  it('saves results in arrival order, two pictures of a task as two serials, and a repeat or reload saves nothing more', async () => {
    const ctx: GenCtx = {
      taskIds: [1, 2],
      handledTaskIds: [],
      saveRootPath: '/shops/s',
      sizeString: '1024x1024',
      pngMetadata: { prompt: 'p', model: 'm', size: '1024x1024' },
      groupPrefix: 'draw-x-abcd',
      setTitle: '超能-店-m-1024x1024-001',
      nextSerial: 1,
    };
    let serial = 1;
    const names: string[] = [];
    const deps = {
      takeSerial: () => serial++,
      storeName: '店',
      save: vi.fn(async (o: { fileName?: string }) => {
        names.push(o.fileName!);
        return `/shops/s/功能图/全能绘图/${o.fileName}`;
      }),
      display: async (p: string) => `http://127.0.0.1:1/${p}`,
      fetchForDisplay: async (u: string) => ({ displayUrl: `blob:${u}`, imageData: new Uint8Array([1]) }),
    };
    const task = (id: number, urls: string[]): RunningTask => ({ id, taskNo: `DRAW-${id}`, taskType: 'all_power_drawing', status: 'success', prompt: 'p', submittedAt: 0, resultData: { imageUrls: urls } });
    const t2 = task(2, ['https://r/2.png']);
    const t1 = task(1, ['https://r/1a.png', 'https://r/1b.png']);
    useStore.setState({ runningTasks: [t2, t1] });

    await materialize(t2, ctx, deps);
    const got = await materialize(t1, ctx, deps);
    expect(names).toEqual(['超能-店-m-1024x1024-001-结果-001.png', '超能-店-m-1024x1024-001-结果-002.png', '超能-店-m-1024x1024-001-结果-003.png']);
    expect(got?.displayUrls).toEqual(['http://127.0.0.1:1//shops/s/功能图/全能绘图/超能-店-m-1024x1024-001-结果-002.png', 'http://127.0.0.1:1//shops/s/功能图/全能绘图/超能-店-m-1024x1024-001-结果-003.png']);

    expect(await materialize(t1, ctx, deps)).toBeNull();
    // A reload: a fresh page module, the store still holds what was saved.
    __resetMaterializedForTests();
    const again = await materialize(useStore.getState().runningTasks.find((t) => t.id === 1)!, ctx, deps);
    expect(again?.savedPaths).toHaveLength(2);
    expect(deps.save).toHaveBeenCalledTimes(3);
  });
});
