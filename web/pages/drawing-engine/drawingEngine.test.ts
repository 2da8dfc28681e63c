import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClientModule, fakeApi } from '../../services/testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../services/files/displayUrl', () => ({ knownFileServerPort: async () => 47531 }));

import { useStore } from '../../shell/store';
import { submitTask } from '../../services/tasks/submitTask';
import { priceSubmissions } from '../../services/tasks/pricing';
import { BATCH_SIZE_PRESETS, allowedMode, editedFileName, enginePrompt, engineSubmissions, localEstimate, modeAllowed, modeLabel, type EngineRequest } from './engineModel';
import { COMMON_NEGATIVES, buildAutoNegativePrompt, baseAfterEdit, decorate, decorationOf, drawScenePart, withOutpaintWording, DECORATOR_SCENES, LIGHT_WORDS, QUALITY_WORDS } from './tools/promptEnhancer';
import { uploadPageReference, uploadToPresignedUrl } from './tools/presignedUpload';
import { toCanvasPoint } from './tools/MaskCanvas';
import { recordFinished } from './useResultSaving';

const request = (over: Partial<EngineRequest> = {}): EngineRequest => ({
  mode: 'text2img',
  prompt: '杯子',
  model: 'nano-banana-2',
  width: 1024,
  height: 1024,
  aspectRatio: '1:1',
  references: [],
  negativePrompt: '模糊',
  advanced: { steps: 30, cfgScale: 7.5, sampler: 'euler', seed: 42, quantity: 1, denoiseStrength: 0.6 },
  submitAdvanced: false,
  outpaint: { top: 0, bottom: 0, left: 128, right: 128 },
  quantity: 1,
  ...over,
});

beforeEach(() => {
  fakeApi.calls.length = 0;
  useStore.setState({ runningTasks: [] });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('the prompt a generation sends', () => {
  it('resolves "@N" against the reference pictures and warns in its own words for those it lacks', () => {
    expect(enginePrompt({ prompt: '把 @1 放进 @3 的场景，参考 @4', referenceUrls: ['u1', 'u2'], viewLabels: ['俯视'] })).toEqual({
      text: '把 [ref:u1] 放进 @3 的场景，参考 @4，俯视',
      warning: '提示词引用解析警告：@3 引用无效：参考图列表中不存在第 3 张图片（共 2 张）；@4 引用无效：参考图列表中不存在第 4 张图片（共 2 张）',
    });
    expect(enginePrompt({ prompt: '杯子 @1', referenceUrls: [], creativeResult: '杯子 @1', viewLabels: [] })).toEqual({
      text: '杯子 @1',
      warning: '提示词引用解析警告：@1 引用无效：参考图列表中不存在第 1 张图片（共 0 张）',
    });
    expect(enginePrompt({ prompt: '杯子', referenceUrls: ['u1'], viewLabels: [] })).toEqual({ text: '杯子', warning: '' });
  });
});

describe('modes and estimates', () => {
  it('names each mode in the summary in Chinese', () => {
    expect((['text2img', 'inpaint', 'outpaint', 'removebg'] as const).map(modeLabel)).toEqual(['文生图', '重绘', '扩图', '背景移除']);
  });

  it('leaves a mode the model cannot run for the first one it can', () => {
    expect(modeAllowed('inpaint', ['text2img', 'img2img'])).toBe(false);
    expect(allowedMode('inpaint', ['text2img', 'img2img'])).toBe('removebg');
    expect(allowedMode('inpaint', ['outpainting'])).toBe('outpaint');
    expect(allowedMode('inpaint', ['inpainting'])).toBe('inpaint');
  });

  it.each([
    ['text2img', 2048, 2048, 1, 20],
    ['removebg', 1024, 1024, 1, 20],
    ['outpaint', 3840, 2160, 2, 80],
    ['inpaint', 1919, 1080, 3, 50],
  ] as const)('estimates %s at %i×%i ×%i as %i', (mode, w, h, q, points) => {
    expect(localEstimate(mode, w, h, q)).toBe(points);
  });
});

describe('engine submissions', () => {
  it('sends an inpaint with the mask, the picture as a data URL and the prompt as mask_prompt only', async () => {
    const picture = 'data:image/png;base64,QUJD';
    fakeApi.handler = (_m, path) => (path === '/materials/upload-base64' ? { url: 'https://media.example.com/p.png' } : { task_id: 3 });
    const [sub] = engineSubmissions(request({ mode: 'inpaint', references: [{ id: 'r', url: picture, type: 'product', weight: 1 }], mask: 'data:image/png;base64,TUFTSw==' }));
    await submitTask(sub);
    const body = fakeApi.calls.find((c) => c.path === '/tasks/submit/inpaint')!.body as Record<string, unknown>;
    expect(body).toMatchObject({ mask_prompt: '杯子', mask_image: 'data:image/png;base64,TUFTSw==', image_url: picture, mask_tool: 'brush' });
    for (const k of ['prompt', 'count', 'reference_images', 'denoise_strength']) expect(body).not.toHaveProperty(k);
  });

  it('always sends the outpaint amounts and the advanced fields only with the switch', () => {
    const off = engineSubmissions(request({ mode: 'outpaint', references: [{ id: 'r', url: 'https://x/a.png', type: 'product', weight: 1 }] }))[0];
    expect(off.billing_task_id).toBe('outpaint');
    expect(off.extra).toMatchObject({ outpaint_left: 128, outpaint_right: 128, outpaint_top: 0, outpaint_bottom: 0, image_url: 'https://x/a.png' });
    expect(off.extra).not.toHaveProperty('steps');
    expect(off.extra).not.toHaveProperty('negative_prompt');
    const on = engineSubmissions(request({ submitAdvanced: true }))[0];
    expect(on.extra).toMatchObject({ steps: 30, cfg_scale: 7.5, sampler: 'euler', seed: 42, negative_prompt: '模糊' });
    expect(engineSubmissions(request({ quantity: 3 }))).toHaveLength(3);
  });

  it('makes three sizes one batch call of three items, each of its own size, priced item by item', async () => {
    const sizes = ['1:1|1K', '16:9|2K', '4:3|1K'].map((k) => BATCH_SIZE_PRESETS.find((p) => p.key === k)!);
    const subs = engineSubmissions(request({ sizes }));
    expect(subs).toHaveLength(1);
    expect(subs[0].batchName).toBe('批量绘图 3尺寸');
    fakeApi.handler = () => ({ batch_id: 'b1', task_ids: [1, 2, 3] });
    await submitTask(subs[0]);
    const body = fakeApi.calls.find((c) => c.path === '/tasks/submit/batch')!.body as { items: Array<Record<string, unknown>> };
    expect(body.items.map((i) => `${i.width}x${i.height}`)).toEqual(['1024x1024', '3840x2160', '1024x768']);
    const perSize = sizes.map((s) => priceSubmissions([{ taskType: 'drawing', model: 'nano-banana-2', width: s.width, height: s.height, extra: { resolution: s.resolution } }]).total);
    expect(priceSubmissions(subs).total).toBe(perSize.reduce((a, b) => a + b, 0));
  });

  it('names an edited copy after the address, without separators or climbing', () => {
    expect(editedFileName('http://127.0.0.1:9/%2Fshop%2F..%2Fa%2Fshoe.jpg?x=1')).toBe('shoe_edited.jpg');
    expect(editedFileName('http://h/img/..%5C..evil.png')).toBe('evil_edited.png');
    expect(editedFileName('data:image/png;base64,AAAA')).toMatch(/_edited\.png$/);
    expect(editedFileName('http://h/')).toBe('image_edited.png');
  });
});

describe('prompt tools', () => {
  it('decorates 写实 + 产品 as base, style suffix, two scene words, a light and a quality word', () => {
    const part = drawScenePart('产品');
    const text = decorate('白色陶瓷杯', decorationOf('写实', part));
    const m = /^白色陶瓷杯，photorealistic, ultra detailed, professional photography, high resolution，([^，]+)，([^，]+)，([^，]+)，([^，]+)$/.exec(text);
    expect(m).not.toBeNull();
    const [, a, b, light, quality] = m!;
    expect(DECORATOR_SCENES.产品).toContain(a);
    expect(DECORATOR_SCENES.产品).toContain(b);
    expect(a).not.toBe(b);
    expect(LIGHT_WORDS).toContain(light);
    expect(QUALITY_WORDS).toContain(quality);
  });

  it('takes an edited decorated prompt as the new base', () => {
    const d = decorationOf('动漫', '人像摄影，浅景深，逆光，锐利');
    expect(baseAfterEdit(`杯子，${d}`, '杯子', d)).toBe('杯子');
    expect(baseAfterEdit(`杯子，${d}，红色`, '杯子', d)).toBe(`杯子，${d}，红色`);
  });

  it('cuts the negative prompt at 15 entries and appends the outpaint wording once', () => {
    expect(buildAutoNegativePrompt('gpt-image-2')).toBe(COMMON_NEGATIVES.slice(0, 15).join('，'));
    const once = withOutpaintWording('海边');
    expect(once.added).toBe(true);
    expect(withOutpaintWording(once.prompt)).toEqual({ prompt: once.prompt, added: false });
  });

  it('sends a page-only reference under its final address, as a data URL after a refused upload', async () => {
    const img = { src: 'asset://local/ref-1.png', naturalWidth: 10, naturalHeight: 10 } as HTMLImageElement;
    const encode = async () => ({ blob: new Blob(['x']), dataUrl: 'data:image/png;base64,eA==' });
    const presign = async () => ({ presigned_url: 'http://up/put/1', final_url: 'https://media.example.com/r1.png' });
    const puts: string[] = [];
    const ok = await uploadPageReference('asset://local/ref-1.png', { images: () => [img], encode, presign, put: async (u) => (puts.push(u), { success: true }) });
    expect(ok).toBe('https://media.example.com/r1.png');
    expect(puts).toEqual(['http://up/put/1']);
    const refused = await uploadPageReference('asset://local/ref-1.png', { images: () => [img], encode, presign, put: async () => ({ success: false, error: '上传失败: HTTP 403' }) });
    expect(refused).toBe('data:image/png;base64,eA==');
    expect(await uploadPageReference('https://x/a.png', { images: () => [img] })).toBe('https://x/a.png');
    expect(await uploadPageReference('', { images: () => [{ src: '' } as HTMLImageElement] })).toBe('');
  });

  it('puts the bytes with their type and reads the status', async () => {
    const seen: Array<{ method?: string; type?: string }> = [];
    const answers = [new Response('', { status: 200 }), new Response('', { status: 403 })];
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (_u, init) => {
      seen.push({ method: init?.method, type: (init?.headers as Record<string, string>)['Content-Type'] });
      const next = answers.shift();
      if (!next) throw new TypeError('network down');
      return next;
    });
    expect(await uploadToPresignedUrl('http://up/1', new Uint8Array([1]))).toEqual({ success: true });
    expect(await uploadToPresignedUrl('http://up/1', new Uint8Array([1]))).toEqual({ success: false, error: '上传失败: HTTP 403' });
    expect(await uploadToPresignedUrl('http://up/1', new Uint8Array([1]))).toEqual({ success: false, error: '上传失败: 网络错误' });
    expect(seen[0]).toEqual({ method: 'PUT', type: 'image/png' });
  });

  it('paints at 4× on a 2000-px image shown at 500 px', () => {
    expect(toCanvasPoint(350, 225, { left: 100, top: 100, width: 500, height: 500 }, 2000, 2000)).toEqual({ x: 1000, y: 500 });
  });
});

describe('a result item is complete once', () => {
  it('a batch completes on its last child, whatever the order, with every picture; a repeat adds nothing', () => {
    const progress = new Map();
    const item = { id: 'batch-9-merged', images: [], taskIds: [1, 2, 3], taskStatuses: { 1: 'pending', 2: 'pending', 3: 'pending' } };
    expect(recordFinished(progress, item, 3, ['c.png']).complete).toBe(false);
    expect(recordFinished(progress, item, 3, ['c.png'])).toEqual({ complete: false, images: ['c.png'] });
    expect(recordFinished(progress, item, 1, ['a.png']).complete).toBe(false);
    expect(recordFinished(progress, item, 2, ['b.png'])).toEqual({ complete: true, images: ['c.png', 'a.png', 'b.png'] });
  });

  it('children finished before a reload count, and a single task is complete at once', () => {
    const progress = new Map();
    const restored = { id: 'batch-4-merged', images: ['a.png'], taskIds: [1, 2], taskStatuses: { 1: 'success', 2: 'pending' } };
    expect(recordFinished(progress, restored, 2, ['b.png'])).toEqual({ complete: true, images: ['a.png', 'b.png'] });
    expect(recordFinished(progress, { id: 'task-1', images: [] }, 7, ['x.png'])).toEqual({ complete: true, images: ['x.png'] });
  });
});
