import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../services/tasks/submitTask', async (orig) => ({ ...(await orig<object>()), submitTask: vi.fn(), prepareImage: vi.fn() }));
vi.mock('../../services/tasks/pollTask', async (orig) => ({ ...(await orig<object>()), pollTask: vi.fn() }));
vi.mock('./generation', async (orig) => ({ ...(await orig<object>()), submitTryonPicture: vi.fn() }));

import { useStore, TRYON_DEFAULTS } from '../../shell/store';
import { prepareImage, submitTask } from '../../services/tasks/submitTask';
import { pollTask } from '../../services/tasks/pollTask';
import { submitTryonPicture } from './generation';
import { FolderBatchRunner, type BatchItem } from './batchRunner';
import { applyScan, clearBatch, interruptOrphanRows, runFolderBatch, setSwitch, useTryonBatch } from './folderBatch';
import type { FolderScanResult } from './folderScan';
import type { TryonTask } from './state';

const items = (n: number): BatchItem[] => Array.from({ length: n }, (_, i) => ({ name: `p${i + 1}.png`, productUrl: `u${i}`, position: i }));

describe('FolderBatchRunner', () => {
  it.each([
    [41, [20, 40]],
    [40, [20]],
    [20, []],
  ])('%i items pause after %j submits', async (n, expected) => {
    const pausesAfter: number[] = [];
    let submitted = 0;
    let slices = 0;
    const out = await new FolderBatchRunner().run(items(n), {
      submit: async () => ++submitted,
      sleep: async () => {
        if (slices++ % 8 === 0) pausesAfter.push(submitted);
      },
    });
    expect(out.ok).toBe(n);
    expect(pausesAfter).toEqual(expected);
    expect(slices).toBe(expected.length * 8);
  });

  it('acts on a cancel during a pause within one 100 ms slice', async () => {
    vi.useFakeTimers();
    try {
      const runner = new FolderBatchRunner();
      let submitted = 0;
      const running = runner.run(items(30), { submit: async () => ++submitted });
      await vi.advanceTimersByTimeAsync(250); // inside the pause after the 20th
      expect(submitted).toBe(20);
      runner.cancel();
      await vi.advanceTimersByTimeAsync(100);
      const out = await running;
      expect(out).toMatchObject({ cancelled: true, ok: 20, attempted: 20 });
    } finally {
      vi.useRealTimers();
    }
  });

  it('stops at once on a balance refusal and goes on after any other error', async () => {
    const out = await new FolderBatchRunner().run(items(10), {
      submit: async (_, i) => {
        if (i === 2) throw new Error('请求超时');
        if (i === 6) throw new Error('积分不足');
        return i + 1;
      },
    });
    expect(out).toMatchObject({ attempted: 7, ok: 5, stoppedByBalance: true, cancelled: false });
    expect(out.failed).toEqual([
      { index: 2, name: 'p3.png', error: '请求超时', abortedByBalance: false },
      { index: 6, name: 'p7.png', error: '积分不足', abortedByBalance: true },
    ]);
  });
});

const scanOf = (n: number): FolderScanResult => ({
  images: Array.from({ length: n }, (_, i) => ({ name: `商品${i + 1}.png`, url: `asset://localhost/f/商品${i + 1}.png`, size: 10, filePath: `/f/商品${i + 1}.png` })),
  skipped: [],
  folderLabel: '/f',
});

const drawing = { modelId: 'm', ratio: '3:4', resolution: '1K' };
const rows = () => useStore.getState().tryonState.tasks as TryonTask[];

describe('folder batch run', () => {
  const notify = vi.fn();
  beforeEach(() => {
    useStore.getState().setTryonState({ ...TRYON_DEFAULTS, pairingMode: 'multi_product', modelSource: 'none', tasks: [] });
    clearBatch();
    notify.mockReset();
    vi.mocked(submitTryonPicture).mockReset();
    vi.mocked(submitTask).mockReset();
    vi.mocked(pollTask).mockReset();
    vi.mocked(prepareImage).mockReset();
  });
  afterEach(() => clearBatch());

  it('stops on "积分不足" at the 7th and marks the untried rows', async () => {
    applyScan(scanOf(10));
    let n = 0;
    vi.mocked(submitTryonPicture).mockImplementation(async () => {
      if (++n === 7) throw new Error('积分不足');
      return 100 + n;
    });
    const out = await runFolderBatch({ models: [], drawing, languageModel: '', notify });
    expect(out).toMatchObject({ attempted: 7, ok: 6, stoppedByBalance: true });
    expect(rows().slice(0, 6).every((r) => r.taskId !== undefined)).toBe(true);
    expect(rows()[6]).toMatchObject({ status: 'failed', error: '积分不足' });
    expect(rows().slice(7).map((r) => r.error)).toEqual(['余额不足，未提交', '余额不足，未提交', '余额不足，未提交']);
    expect(notify).toHaveBeenLastCalledWith('error', '余额/积分不足，已在提交 7 张后停止（成功 6，失败 1）');
    expect(useTryonBatch.getState().resultLine).toBe('余额不足停止：成功 6，失败/未提交 4');
  });

  it('keeps each row on its own scanned image when one is switched off', async () => {
    applyScan(scanOf(5));
    setSwitch('商品2.png', false);
    const prompts: string[] = [];
    vi.mocked(submitTryonPicture).mockImplementation(async (prompt, assets) => {
      prompts.push(prompt + '|' + assets[0].url);
      return prompts.length;
    });
    await runFolderBatch({ models: [], drawing, languageModel: '', notify });
    const third = rows().find((r) => r.productName === '商品3.png')!;
    expect(third).toMatchObject({ productIndex: 2, productUrl: 'asset://localhost/f/商品3.png', taskId: 2 });
    expect(prompts[1]).toContain('图1（商品图第 3 张）');
    expect(prompts[1].endsWith('|asset://localhost/f/商品3.png')).toBe(true);
    expect(rows().find((r) => r.productName === '商品2.png')).toMatchObject({ status: 'failed', error: '已关闭，未提交', productIndex: -1 });
    expect(notify).toHaveBeenCalledWith('info', '已跳过 1 张关闭的任务（4 张待提交）');
  });

  it('uploads a reused model photo once for the run and sends its address with every picture', async () => {
    useStore.getState().setTryonState({ modelSource: 'uploaded' });
    applyScan(scanOf(3));
    const model = { id: 'model-1', url: 'http://127.0.0.1:9/shop/m.png', name: 'm', role: 'model' as const };
    vi.mocked(prepareImage).mockResolvedValue('https://store/m-uploaded.png');
    const sent: string[] = [];
    vi.mocked(submitTryonPicture).mockImplementation(async (_, assets) => {
      sent.push(assets.map((a) => `${a.type}:${a.url}`).join(' '));
      return sent.length;
    });
    const out = await runFolderBatch({ models: [model], drawing, languageModel: '', notify });
    expect(out).toMatchObject({ ok: 3 });
    expect(vi.mocked(prepareImage).mock.calls).toEqual([[model.url, drawing.modelId]]);
    expect(sent).toEqual([1, 2, 3].map((i) => `product:asset://localhost/f/商品${i}.png style:https://store/m-uploaded.png`));
  });

  it('starts nothing when the model photo cannot be uploaded', async () => {
    useStore.getState().setTryonState({ modelSource: 'uploaded' });
    applyScan(scanOf(3));
    vi.mocked(prepareImage).mockRejectedValue(new Error('上传失败：服务未返回地址'));
    const out = await runFolderBatch({ models: [{ id: 'model-1', url: 'http://127.0.0.1:9/shop/m.png', name: 'm', role: 'model' }], drawing, languageModel: '', notify });
    expect(out).toBeNull();
    expect(submitTryonPicture).not.toHaveBeenCalled();
    expect(notify).toHaveBeenCalledWith('error', '模特图上传失败，批量未开始：上传失败：服务未返回地址');
    expect(rows().some((r) => r.status === 'queued')).toBe(false);
  });

  it('aborts before drawing when the model DNA answer is empty', async () => {
    useStore.getState().setTryonState({ modelSource: 'ai_reference', analysisText: '' });
    applyScan(scanOf(3));
    vi.mocked(submitTask).mockResolvedValue({ taskId: 9, pointsConsumed: 1 });
    vi.mocked(pollTask).mockResolvedValue({ success: true, resultText: '   ' });
    const model = { id: 'model-1', url: 'https://x/m.png', name: 'm', role: 'model' as const };
    const out = await runFolderBatch({ models: [model], drawing, languageModel: 'lang', notify });
    expect(out).toBeNull();
    expect(submitTryonPicture).not.toHaveBeenCalled();
    expect(notify).toHaveBeenCalledWith('error', '模特 DNA 分析未返回文本，批量已中止');
    expect(vi.mocked(pollTask).mock.calls[0][1]).toMatchObject({ preferWebSocket: false, timeoutMs: 180000 });
    expect(vi.mocked(submitTask).mock.calls[0][0]).toMatchObject({ images: ['https://x/m.png'], extra: { business_scene: 'ecommerce_model_tryon_batch_dna' } });
    expect(useTryonBatch.getState().progress).toBeNull();
  });

  it('keeps no inline data or blob address of the rows in local storage', async () => {
    const scan = scanOf(2);
    scan.images[0].url = 'blob:http://x/1';
    applyScan(scan);
    vi.mocked(submitTryonPicture).mockResolvedValue(5);
    await runFolderBatch({ models: [], drawing, languageModel: '', notify });
    expect(rows()[0].productUrl).toBe('blob:http://x/1');
    const stored = JSON.parse(localStorage.getItem('qz_tryon_page_state') || '{}');
    expect(stored.tasks[0].productUrl).toBe('');
    expect(stored.tasks[1].productUrl).toBe('asset://localhost/f/商品2.png');
  });

  it('after a reload mid-run, the rows the run had not submitted end as interrupted; while it runs nothing changes', async () => {
    applyScan(scanOf(5));
    let n = 0;
    vi.mocked(submitTryonPicture).mockImplementation(() => (++n <= 2 ? Promise.resolve(200 + n) : new Promise(() => undefined)));
    void runFolderBatch({ models: [], drawing, languageModel: '', notify });
    await vi.waitFor(() => expect(rows().filter((r) => r.taskId !== undefined)).toHaveLength(2));
    interruptOrphanRows();
    expect(rows().filter((r) => r.error === '已中断')).toEqual([]);

    // A reload leaves the rows in the page memory and no run.
    useTryonBatch.setState({ runner: null });
    interruptOrphanRows();
    expect(rows().map((r) => [r.status === 'failed' ? 'failed' : 'waits', r.taskId ?? null, r.error ?? null])).toEqual([
      ['waits', 201, null],
      ['waits', 202, null],
      ['failed', null, '已中断'],
      ['failed', null, '已中断'],
      ['failed', null, '已中断'],
    ]);
  });

  it('after a reload mid-run, a row whose submit got out follows its task, a refused one shows why, and only the rows never sent are interrupted', async () => {
    applyScan(scanOf(5));
    let n = 0;
    // The 3rd submit's request is out (the task store holds it under the row's key) when the
    // reload cuts it off; the 5th never started.
    vi.mocked(submitTryonPicture).mockImplementation((_p, _a, _d, _m, key) => {
      n += 1;
      if (n <= 2) return Promise.resolve(200 + n);
      useStore.getState().addRunningTask({ id: `pending-1-${n}`, taskNo: 'x', taskType: 'model_tryon', prompt: '', submittedAt: Date.now(), sentAt: Date.now(), idempotencyKey: key, status: 'pending' });
      return new Promise(() => undefined);
    });
    void runFolderBatch({ models: [], drawing, languageModel: '', notify });
    await vi.waitFor(() => expect(n).toBe(3));
    expect(new Set(rows().map((r) => r.submitKey)).size).toBe(5);
    expect(vi.mocked(submitTryonPicture).mock.calls.map((c) => c[4])).toEqual(rows().slice(0, 3).map((r) => r.submitKey));
    // as if the 4th row had been refused, its refusal kept in the store but cut off before its row heard it
    useStore.getState().addRunningTask({ id: 'pending-1-4', taskNo: 'x', taskType: 'model_tryon', prompt: '', submittedAt: Date.now(), idempotencyKey: rows()[3].submitKey, status: 'failed', errorMessage: '积分不足' });

    useTryonBatch.setState({ runner: null });
    interruptOrphanRows();
    expect(rows().map((r) => [r.status === 'failed' ? 'failed' : 'waits', r.taskId ?? null, r.error ?? null])).toEqual([
      ['waits', 201, null],
      ['waits', 202, null],
      ['waits', 'pending-1-3', null],
      ['failed', null, '积分不足'],
      ['failed', null, '已中断'],
    ]);
  });

  it('after a reload that cut a submit off before its request went out, that row is interrupted and its placeholder ends', async () => {
    applyScan(scanOf(2));
    vi.mocked(submitTryonPicture).mockImplementation((_p, _a, _d, _m, key) => {
      useStore.getState().addRunningTask({ id: 'pending-2-1', taskNo: 'x', taskType: 'model_tryon', prompt: '', submittedAt: Date.now(), idempotencyKey: key, status: 'pending' });
      return new Promise(() => undefined);
    });
    void runFolderBatch({ models: [], drawing, languageModel: '', notify });
    await vi.waitFor(() => expect(submitTryonPicture).toHaveBeenCalled());
    useTryonBatch.setState({ runner: null });
    interruptOrphanRows();
    expect(rows().map((r) => [r.status, r.error])).toEqual([
      ['failed', '已中断'],
      ['failed', '已中断'],
    ]);
    expect(useStore.getState().runningTasks.find((t) => t.id === 'pending-2-1')).toMatchObject({ status: 'failed', errorMessage: '已中断' });
  });
});
