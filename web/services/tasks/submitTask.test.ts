import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule, refusal } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../files/displayUrl', () => ({ knownFileServerPort: async () => 47531 }));
const decode = vi.hoisted(() => ({ broken: false }));
vi.mock('../files/imageExif', () => ({
  fileToPngDataUrl: async () => {
    if (decode.broken) throw new Error('「a.jpg」无法读取图片：文件不是图片或已损坏');
    return 'data:image/png;base64,QUJD';
  },
}));

import { useStore } from '../../shell/store';
import { submitTask, sizeFieldsOf, configureHostPatterns } from './submitTask';
import { submitDrawing, resolveDrawingSize, ratioOfSize } from './drawingSubmit';
import { refusalNotice, submitAll } from './submitAll';
import { submitBatchItems } from './submitBatch';
import { preparationText, submitProgressOf, submitProgressText } from './submitProgress';

const toasts: string[] = [];
const tasks = () => useStore.getState().runningTasks;
const posts = () => fakeApi.calls.filter((c) => c.method === 'POST');

beforeEach(() => {
  toasts.length = 0;
  fakeApi.calls.length = 0;
  localStorage.clear();
  useStore.setState({
    runningTasks: [],
    messageApi: { error: (t: string) => toasts.push(t), warning: (t: string) => toasts.push(t), success: () => {}, info: () => {} } as never,
  });
  configureHostPatterns({ runningHub: [], storage: ['media.example.com'] });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('single submit', () => {
  it('turns the placeholder into the service task', async () => {
    fakeApi.handler = (_m, path, body) => {
      expect(path).toBe('/tasks/drawing');
      expect(body).toMatchObject({ prompt: 'p', taskType: 'drawing', count: 1, width: 800, height: 600 });
      return { task_id: 77, points_consumed: 12 };
    };
    const r = await submitTask({ taskType: 'drawing', prompt: 'p', width: 800, height: 600 });
    expect(r).toEqual({ taskId: 77, pointsConsumed: 12 });
    expect(tasks()).toEqual([expect.objectContaining({ id: 77, status: 'queued', pointsConsumed: 12, taskType: 'drawing' })]);
  });

  it('leaves a network failure unconfirmed and tags the error with the placeholder id', async () => {
    fakeApi.handler = () => {
      throw new Error('Network Error');
    };
    const err = await submitTask({ taskType: 'drawing', prompt: 'p' }).catch((e) => e);
    expect(tasks()).toHaveLength(1);
    expect(tasks()[0].status).toBe('unconfirmed');
    expect(err.__qzpTempId).toBe(tasks()[0].id);
    expect(String(tasks()[0].id)).toMatch(/^pending-\d+-\d+$/);
  });

  it('marks its record once the request goes out, not while the pictures are still being prepared', async () => {
    let sentBefore: unknown = 'not asked';
    fakeApi.handler = (_m, path) => {
      if (path === '/materials/upload-base64') {
        sentBefore = tasks()[0].sentAt;
        return { url: 'https://media.example.com/u.png' };
      }
      expect(tasks()[0].sentAt).toEqual(expect.any(Number));
      return { task_id: 78 };
    };
    await submitTask({ taskType: 'drawing', prompt: 'p', images: ['data:image/png;base64,QUJD'] });
    expect(sentBefore).toBeUndefined();
    expect(tasks()[0]).toMatchObject({ id: 78, sentAt: expect.any(Number) });
  });

  it('refuses a local picture that does not decode before anything is uploaded or charged', async () => {
    decode.broken = true;
    vi.stubGlobal('fetch', async () => ({ blob: async () => new Blob([new Uint8Array([0xff, 0xd8, 0x00])], { type: 'image/jpeg' }) }));
    try {
      await expect(submitTask({ taskType: 'image_analysis', prompt: 'p', images: ['http://127.0.0.1:47531/shop/a.jpg'] })).rejects.toThrow('无法读取图片');
    } finally {
      decode.broken = false;
      vi.unstubAllGlobals();
    }
    expect(posts()).toEqual([]);
    expect(tasks()).toEqual([]);
    expect(toasts).toEqual(['图片准备失败：「a.jpg」无法读取图片：文件不是图片或已损坏']);
  });

  it.each([
    [{ detail: '积分不足' }, '积分不足'],
    [{ detail: [{ loc: ['body', 'prompt'], msg: 'required' }, { loc: ['body', 'w'], msg: 'bad' }] }, '参数验证失败: body.prompt: required; body.w: bad'],
    [{ detail: { code: 7 } }, '请求失败: {"code":7}'],
    [{ message: 'm' }, 'm'],
    ['plain text', 'plain text'],
    [null, '请求失败: 500'],
  ])('refusal %j fails the placeholder with %j', async (data, text) => {
    fakeApi.handler = () => {
      throw refusal(500, data);
    };
    await expect(submitTask({ taskType: 'drawing', prompt: 'p' })).rejects.toThrow(text);
    expect(tasks()[0]).toMatchObject({ status: 'failed', errorMessage: text });
  });

  it('fails an unknown task type after preparing, with the registry text', async () => {
    await expect(submitTask({ taskType: 'text2img', prompt: 'p' })).rejects.toThrow('[unifiedSubmit] 未知任务类型: "text2img"，请在 TASK_API_MAP 中注册');
    expect(tasks()[0].status).toBe('failed');
  });

  it('refuses images inside extra, removes the placeholder and shows the preparation toast', async () => {
    await expect(submitTask({ taskType: 'drawing', prompt: 'p', extra: { images: ['a'] } })).rejects.toThrow();
    expect(tasks()).toHaveLength(0);
    expect(toasts).toEqual(['图片准备失败：[unifiedSubmit] images 是核心图片字段，请使用 submitTask({ images })，禁止放入 extra.images']);
  });

  it('sends image_analysis with count 3 as one request with count 1 and the images as a list', async () => {
    fakeApi.handler = (_m, path) => (path === '/materials/upload-base64' ? { url: 'https://media.example.com/u1.png' } : { task_id: 5 });
    await submitTask({ taskType: 'image_analysis', prompt: 'p', count: 3, images: ['data:image/png;base64,QUJD'] });
    const submit = posts().find((c) => c.path === '/prompts/image-analysis')!;
    expect(submit.body).toMatchObject({ count: 1, images: ['https://media.example.com/u1.png'], image_data_urls: ['data:image/png;base64,QUJD'] });
    expect(posts().filter((c) => c.path === '/tasks/submit/batch')).toHaveLength(0);
  });

  it('names the uploaded address in the prompt wherever a prepared reference appears, single and batch', async () => {
    const a = 'data:image/png;base64,QUFB';
    const b = 'data:image/png;base64,QkJC';
    fakeApi.handler = (_m, path, body) => {
      if (path === '/materials/upload-base64') {
        const data = String((body as { data_url?: string }).data_url);
        return { url: data.includes('QUFB') ? 'https://media.example.com/a.png' : 'https://media.example.com/b.png' };
      }
      return path === '/tasks/submit/batch' ? { batch_id: 'b1', task_ids: [1, 2] } : { task_id: 9 };
    };
    const prompt = `衣服取自 [ref:${a}]，背景取自 [ref:${b}]`;
    const refs = [{ url: a, type: 'style', weight: 0.7 }, { url: b, type: 'style', weight: 0.7 }];
    await submitTask({ taskType: 'drawing', prompt, images: [a], extra: { image_url: a, reference_images: refs } });
    const single = posts().find((c) => c.path === '/tasks/drawing')!.body as { prompt: string };
    expect(single.prompt).toBe('衣服取自 [ref:https://media.example.com/a.png]，背景取自 [ref:https://media.example.com/b.png]');
    await submitTask({ taskType: 'drawing', prompt, count: 2, extra: { reference_images: refs } });
    const batch = posts().find((c) => c.path === '/tasks/submit/batch')!.body as { items: Array<{ prompt: string }> };
    expect(batch.items.map((i) => i.prompt)).toEqual([single.prompt, single.prompt]);
  });

  it('sends a batch of different items, one per size, each with its own size fields', async () => {
    fakeApi.handler = (_m, path) => (path === '/tasks/submit/batch' ? { batch_id: 'b7', task_ids: [11, 12] } : {});
    const r = await submitTask({
      taskType: 'drawing',
      prompt: '杯子',
      width: 1024,
      height: 1024,
      count: 2,
      batchName: '批量绘图 2尺寸',
      batchItems: [
        { width: 1024, height: 1024, size: '1024x1024', aspect_ratio: '1:1', resolution: '1K' },
        { width: 3840, height: 2160, size: '3840x2160', aspect_ratio: '16:9', resolution: '2K' },
      ],
    });
    const body = posts().find((c) => c.path === '/tasks/submit/batch')!.body as { items: Array<Record<string, unknown>>; batch_name: string };
    expect(body.batch_name).toBe('批量绘图 2尺寸');
    expect(body.items.map((i) => [i.prompt, i.width, i.height, i.aspect_ratio])).toEqual([
      ['杯子', 1024, 1024, '1:1'],
      ['杯子', 3840, 2160, '16:9'],
    ]);
    expect(r).toMatchObject({ batchId: 'b7', taskIds: [11, 12] });
  });

  it('uploads one blob once when two submissions prepare it at the same moment', async () => {
    fakeApi.handler = async (_m, path) => {
      if (path === '/materials/upload-base64') {
        await new Promise((r) => setTimeout(r, 5));
        return { url: 'https://media.example.com/once.png' };
      }
      return { task_id: Math.floor(Math.random() * 1e6) };
    };
    vi.stubGlobal('fetch', vi.fn(async () => new Response(new Uint8Array([1, 2]))));
    await Promise.all([
      submitTask({ taskType: 'drawing', prompt: 'a', model: 'm', images: ['blob:x/1'] }),
      submitTask({ taskType: 'drawing', prompt: 'b', model: 'm', images: ['blob:x/1'] }),
    ]);
    vi.unstubAllGlobals();
    expect(posts().filter((c) => c.path === '/materials/upload-base64')).toHaveLength(1);
    const bodies = posts().filter((c) => c.path === '/tasks/drawing').map((c) => c.body as Record<string, unknown>);
    expect(bodies.map((b) => b.reference_images)).toEqual([
      [{ url: 'https://media.example.com/once.png', type: 'style', weight: 0.7 }],
      [{ url: 'https://media.example.com/once.png', type: 'style', weight: 0.7 }],
    ]);
  });

  it('uploads an address once per submission, so every field names the same uploaded address', async () => {
    let n = 0;
    fakeApi.handler = (_m, path) => {
      if (path === '/materials/upload-base64') return { url: `https://media.example.com/up-${++n}.png` };
      return path === '/tasks/submit/batch' ? { batch_id: 'b2', task_ids: [5, 6] } : { task_id: 8 };
    };
    vi.stubGlobal('fetch', vi.fn(async () => new Response(new Uint8Array([1, 2]))));
    const local = 'blob:x/seller-photo';
    await submitTask({
      taskType: 'drawing',
      prompt: `主体 [ref:${local}]`,
      model: 'm',
      images: [local],
      extra: { image_url: local, reference_images: [{ url: local, type: 'product', weight: 1 }] },
    });
    const body = posts().find((c) => c.path === '/tasks/drawing')!.body as Record<string, unknown>;
    expect(n).toBe(1);
    const one = 'https://media.example.com/up-1.png';
    expect(body.image_url).toBe(one);
    expect(body.reference_images).toEqual([{ url: one, type: 'product', weight: 1 }]);
    expect(body.prompt).toContain(`[ref:${one}]`);

    await submitBatchItems({
      taskType: 'drawing',
      items: [
        { prompt: 'a', model: 'm', images: [local], options: { image_url: local } },
        { prompt: 'b', model: 'm', options: { reference_images: [local] } },
      ],
    });
    vi.unstubAllGlobals();
    expect(n).toBe(2);
    const items = (posts().find((c) => c.path === '/tasks/submit/batch')!.body as { items: Array<Record<string, unknown>> }).items;
    const two = 'https://media.example.com/up-2.png';
    expect([items[0].image_url, (items[0].images as string[])[0], (items[1].reference_images as Array<{ url: string }>)[0].url]).toEqual([two, two, two]);
  });

  it('renews an expired storage address from the upload cache and refuses one without a cached picture', async () => {
    fakeApi.handler = (_m, path, body) => {
      if (path === '/materials/upload-base64') return { url: 'https://media.example.com/first.png' };
      if (path === '/materials/check-cas') return { alive: (body as { cos_url: string }).cos_url === 'never' };
      return { task_id: 1 };
    };
    await submitTask({ taskType: 'drawing', prompt: 'a', images: ['data:image/png;base64,QUJD'] });
    fakeApi.handler = (_m, path) => {
      if (path === '/materials/check-cas') return { alive: false };
      if (path === '/materials/upload-base64') return { url: 'https://media.example.com/renewed.png' };
      return { task_id: 2 };
    };
    await submitTask({ taskType: 'drawing', prompt: 'b', images: ['https://media.example.com/first.png'] });
    const body = posts().filter((c) => c.path === '/tasks/drawing').pop()!.body as Record<string, unknown>;
    expect(body.reference_images).toEqual([{ url: 'https://media.example.com/renewed.png', type: 'style', weight: 0.7 }]);
    await expect(submitTask({ taskType: 'drawing', prompt: 'c', images: ['https://media.example.com/unknown.png'] })).rejects.toThrow(
      '商品图已失效,请重新添加商品图 (https://media.example.com/unknown.png...)',
    );
  });

  it('reshapes inpaint bodies', async () => {
    fakeApi.handler = (_m, path) => (path === '/materials/upload-base64' ? { url: 'https://media.example.com/x.png' } : { task_id: 3 });
    await submitTask({ taskType: 'inpaint', prompt: '去掉水印', images: ['data:image/png;base64,QUJD'], mask: 'TUFTSw==' });
    const body = posts().find((c) => c.path === '/tasks/submit/inpaint')!.body as Record<string, unknown>;
    expect(body.mask_prompt).toBe('去掉水印');
    expect(body).not.toHaveProperty('prompt');
    expect(body).not.toHaveProperty('count');
    expect(body).not.toHaveProperty('reference_images');
    expect(body.image_url).toBe('data:image/png;base64,QUJD');
    expect(body.mask_image).toBe('TUFTSw==');
  });
});

describe('idempotency keys', () => {
  const keysOf = () => posts().map((c) => c.headers?.['Idempotency-Key'] as string | undefined);

  it('sends one key per intended task, records it on the task and keeps a given key', async () => {
    fakeApi.handler = () => ({ task_id: 1 + posts().length });
    await submitTask({ taskType: 'drawing', prompt: 'a' });
    await submitTask({ taskType: 'drawing', prompt: 'b' });
    await submitTask({ taskType: 'drawing', prompt: 'c', idempotencyKey: 'k-given' });
    await submitTask({ taskType: 'drawing', prompt: 'd', count: 2 });
    const keys = keysOf();
    expect(keys.every((k) => typeof k === 'string' && k.length >= 16 || k === 'k-given')).toBe(true);
    expect(new Set(keys).size).toBe(4);
    expect(keys[2]).toBe('k-given');
    expect(tasks().find((t) => t.prompt === 'c')?.idempotencyKey).toBe('k-given');
  });

  it('keeps the key on a placeholder whose answer was lost, for the lookup', async () => {
    fakeApi.handler = () => {
      throw new Error('Network Error');
    };
    await submitTask({ taskType: 'drawing', prompt: 'p' }).catch(() => undefined);
    expect(tasks()[0].idempotencyKey).toBe(keysOf()[0]);
  });
});

describe('batch submit', () => {
  it('keeps the placeholder as a batch record and adds the batch tasks', async () => {
    fakeApi.handler = (_m, path, body) => {
      expect(path).toBe('/tasks/submit/batch');
      expect((body as { items: unknown[] }).items).toHaveLength(3);
      return { batch_id: 'batch-9', task_ids: [11, 12, 13], points_consumed: 30 };
    };
    const r = await submitTask({ taskType: 'drawing', prompt: 'p', count: 3 });
    expect(r).toEqual({ taskId: 11, pointsConsumed: 30, batchId: 'batch-9', taskIds: [11, 12, 13] });
    expect(tasks().map((t) => [t.id, t.taskType, t.taskNo])).toEqual([
      ['batch-9', 'batch', 'BATCH-batch-9'],
      [11, 'drawing', 'DRAWING-11'],
      [12, 'drawing', 'DRAWING-12'],
      [13, 'drawing', 'DRAWING-13'],
    ]);
  });
});

describe('size fields', () => {
  it.each([
    [{ ratio: '16:9', resolution: '4k' }, false, { width: 3840, height: 2160, size: '3840x2160', imageSize: '4K', resolution: '4K', aspect_ratio: '16:9' }],
    [{ ratio: '1:3', resolution: '4K' }, false, { size: '1280x3840' }],
    [{ ratio: '16:9', resolution: '4K' }, true, { size: '1280x720', resolution: '1K' }],
    [{ ratio: 'auto', resolution: '2K' }, false, { imageSize: '2K' }],
    [{ ratio: '1:1', resolution: '2K', customWidth: 500, customHeight: 400 }, false, { width: 500, height: 400 }],
  ])('%j (1K only: %s)', (sv, oneK, expected) => {
    const out = sizeFieldsOf(sv, oneK);
    expect(out).toMatchObject(expected);
    if (sv.ratio === 'auto') expect(out).not.toHaveProperty('size');
  });

  it('resolves drawing sizes for a configured model', () => {
    localStorage.setItem(
      'modelConfigs',
      JSON.stringify([{ id: 1, model_name: 'draw-1', model_type: 'drawing', param_definitions: [{ name: 'ratio', options: ['1:1'] }] }]),
    );
    expect(resolveDrawingSize('draw-1', { ratio: '3:4', resolution: '2K' })).toEqual({ width: 1728, height: 2304, size: '1728x2304' });
    expect(resolveDrawingSize('draw-1', { ratio: '7:3', resolution: '2K' })).toEqual({ width: 2048, height: 2048 });
    expect(resolveDrawingSize('nope', { ratio: '3:4' })).toEqual({ width: 1024, height: 1024 });
    expect(ratioOfSize(1200, 1600)).toBe('3:4');
  });
});

describe('submitDrawing', () => {
  it('submits n variations and keeps the accepted ids', async () => {
    let n = 0;
    fakeApi.handler = (_m, _p, body) => {
      n++;
      if ((body as { prompt: string }).prompt.endsWith('(variation 2)')) throw refusal(400, { detail: '积分不足' });
      return { task_id: 100 + n };
    };
    const ids = await submitDrawing('p', { sizeValue: { ratio: '1:1', resolution: '1K' } }, 3);
    const prompts = posts().map((c) => (c.body as { prompt: string }).prompt);
    expect(prompts.sort()).toEqual(['p (variation 1)', 'p (variation 2)', 'p (variation 3)']);
    expect(ids).toHaveLength(2);
  });

  it('keeps a lost answer under its placeholder and rejects with the reason when all were refused', async () => {
    fakeApi.handler = (_m, _p, body) => {
      if ((body as { prompt: string }).prompt.endsWith('(variation 1)')) throw new Error('Network Error');
      throw refusal(400, { detail: '积分不足：本次需要 40 珀币，当前可用 0 珀币' });
    };
    const ids = await submitDrawing('p', {}, 2);
    expect(ids).toEqual([expect.stringMatching(/^pending-/)]);
    fakeApi.handler = () => {
      throw refusal(400, { detail: '积分不足：本次需要 40 珀币，当前可用 0 珀币' });
    };
    await expect(submitDrawing('p', {}, 2)).rejects.toThrow('积分不足：本次需要 40 珀币，当前可用 0 珀币');
  });
});

describe('submitAll', () => {
  it.each([
    [0, 3, '', ''],
    [1, 1, '积分不足', '提交失败：积分不足'],
    [4, 4, '积分不足', '提交失败：积分不足（4 个任务均未提交）'],
    [1, 4, '模型维护中', '1/4 个任务提交失败：模型维护中'],
  ])('%i of %i refused (%s) reads %j', (refused, total, reason, text) => {
    expect(refusalNotice(refused, total, reason)).toBe(text);
  });

  it('publishes how many of the batch the service accepted while the answers come in', async () => {
    const held: Array<(answer: unknown) => void> = [];
    fakeApi.handler = (_m, _p, body) => {
      if ((body as { prompt: string }).prompt === 'refused') throw refusal(400, { detail: '模型维护中' });
      return new Promise((r) => held.push(r));
    };
    const batch = submitAll(['a', 'refused', 'b', 'c'], (prompt) => ({ taskType: 'drawing', prompt }));
    await vi.waitFor(() => expect(held).toHaveLength(3));
    expect(submitProgressText(submitProgressOf())).toBe('已提交 0/4');
    held[0]({ task_id: 1 });
    held[2]({ task_id: 3 });
    await vi.waitFor(() => expect(submitProgressOf()).toEqual({ accepted: 2, settled: 3, total: 4 }));
    expect(submitProgressOf('/another-page')).toBeNull();
    held[1]({ task_id: 2 });
    const outcome = await batch;
    expect(outcome.accepted.map((a) => a.taskId)).toEqual([1, 2, 3]);
    expect(submitProgressOf(), 'nothing left once the batch has its answers').toBeNull();
  });

  it('names the step and count while the pictures of an analysis are uploaded', async () => {
    const held: Array<(answer: unknown) => void> = [];
    fakeApi.handler = (_m, path) => (path === '/materials/upload-base64' ? new Promise((r) => held.push(r)) : { task_id: 5 });
    const pictures = ['data:image/png;base64,QQ==', 'data:image/png;base64,Qg==', 'data:image/png;base64,Qw=='];
    const run = submitTask({ taskType: 'image_analysis', prompt: 'p', images: pictures });
    await vi.waitFor(() => expect(held).toHaveLength(1));
    expect(preparationText()).toBe('正在准备并上传图片 0/3');
    held.shift()!({ url: 'https://media.example.com/1.png' });
    await vi.waitFor(() => expect(preparationText()).toBe('正在准备并上传图片 1/3'));
    await vi.waitFor(() => expect(held).toHaveLength(1));
    held.shift()!({ url: 'https://media.example.com/2.png' });
    await vi.waitFor(() => expect(held).toHaveLength(1));
    held.shift()!({ url: 'https://media.example.com/3.png' });
    await run;
    expect(preparationText(), 'nothing shown once the task is sent').toBe('');
  });
});

