import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule, refusal } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../files/displayUrl', () => ({ knownFileServerPort: async () => 47531 }));
vi.mock('../files/imageExif', () => ({ fileToPngDataUrl: async () => 'data:image/png;base64,QUJD' }));

import { useStore } from '../../shell/store';
import { submitBatchItems } from './submitBatch';

const tasks = () => useStore.getState().runningTasks;
const toasts: string[] = [];

beforeEach(() => {
  toasts.length = 0;
  fakeApi.calls.length = 0;
  localStorage.clear();
  useStore.setState({
    runningTasks: [],
    messageApi: { error: (t: string) => toasts.push(t), warning: (t: string) => toasts.push(t), success: () => {}, info: () => {} } as never,
  });
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('batch of different items', () => {
  it('posts one item per entry, uploads each entry’s images and leaves one batch record', async () => {
    let posted: any;
    fakeApi.handler = (_m, path, body) => {
      if (path === '/materials/upload-base64') return { url: `https://media.example.com/${fakeApi.calls.length}.png` };
      posted = body;
      return { batch_id: 'batch-4', task_ids: [41, 42, 43], points_consumed: 9 };
    };
    const r = await submitBatchItems({
      taskType: 'drawing',
      batchName: '上新',
      items: [
        { prompt: 'a', width: 800, height: 800, model: 'nano-banana-2', options: { steps: 20, negative_prompt: 'blur' } },
        { prompt: 'b', width: 1024, height: 1280, model: 'nano-banana-1', options: { steps: 30, image_url: 'data:image/png;base64,QUJD' } },
        { prompt: 'c', sizeValue: { ratio: '16:9', resolution: '2k' }, model: 'nano-banana-2' },
      ],
    });
    expect(r).toEqual({ taskId: 41, pointsConsumed: 9, batchId: 'batch-4', taskIds: [41, 42, 43] });
    expect(posted.batch_name).toBe('上新');
    expect(posted.items.map((i: any) => [i.prompt, i.width, i.height, i.model, i.steps])).toEqual([
      ['a', 800, 800, 'nano-banana-2', 20],
      ['b', 1024, 1280, 'nano-banana-1', 30],
      ['c', 2048, 1152, 'nano-banana-2', undefined],
    ]);
    expect(posted.items[0].negative_prompt).toBe('blur');
    expect(posted.items[1].image_url).toMatch(/^https:\/\/media\.example\.com\//);
    expect(posted.items[1].image_data_urls).toEqual(['data:image/png;base64,QUJD']);
    expect(posted.items.every((i: any) => i.taskType === 'drawing')).toBe(true);

    const batch = tasks().filter((t) => t.taskType === 'batch');
    expect(batch).toEqual([expect.objectContaining({ id: 'batch-4', taskNo: 'BATCH-batch-4', status: 'queued', pointsConsumed: 9, prompt: 'a' })]);
    expect(tasks().filter((t) => t.taskType === 'drawing').map((t) => [t.id, t.prompt])).toEqual([
      [41, 'a'],
      [42, 'b'],
      [43, 'c'],
    ]);
  });

  it('fails the placeholder with the service reason', async () => {
    fakeApi.handler = () => {
      throw refusal(400, { detail: '积分不足' });
    };
    await expect(submitBatchItems({ taskType: 'drawing', items: [{ prompt: 'a' }] })).rejects.toThrow('积分不足');
    expect(tasks()).toEqual([expect.objectContaining({ status: 'failed', errorMessage: '积分不足' })]);
  });

  it('drops the placeholder and posts nothing when an image cannot be prepared', async () => {
    fakeApi.handler = (_m, path) => (path === '/materials/upload-base64' ? {} : { batch_id: 'x' });
    await expect(
      submitBatchItems({ taskType: 'drawing', items: [{ prompt: 'a' }, { prompt: 'b', images: ['data:image/png;base64,QUJD'] }] }),
    ).rejects.toThrow('上传失败');
    expect(tasks()).toEqual([]);
    expect(toasts[0]).toMatch(/^图片准备失败：/);
    expect(fakeApi.calls.some((c) => c.path === '/tasks/submit/batch')).toBe(false);
  });
});
