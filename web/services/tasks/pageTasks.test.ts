import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClientModule } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
const saves = vi.hoisted(() => ({ fn: vi.fn(async (_o: unknown) => ['/shop/功能图/全能绘图/by-poller.png']) }));
vi.mock('../files/saveImage', () => ({ batchSaveImages: (o: unknown) => saves.fn(o) }));

import { useStore } from '../../shell/store';
import type { RunningTask } from '../cloud/taskTypes';
import { __resetPollerForTests } from './TaskPoller';
import { leavePage, markShownByPage, saveLeftTasks, tasksToRebind } from './pageTasks';
import { __resetClaimsForTests } from './resultSaveClaims';

const task = (over: Partial<RunningTask>): RunningTask => ({
  id: 1, taskNo: 'T-1', taskType: 'text2img', status: 'queued', prompt: 'p', submittedAt: Date.now(), page: 'free', ...over,
});
const record = (id: RunningTask['id']) => useStore.getState().runningTasks.find((t) => t.id === id)!;

beforeEach(() => {
  __resetPollerForTests();
  __resetClaimsForTests();
  saves.fn.mockClear();
  useStore.setState({ runningTasks: [], currentProject: { id: 's', name: '店', rootPath: '/shop' }, messageApi: null });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('re-binding a page\'s tasks', () => {
  it('takes the page\'s unshown tasks, and leaves shown ones, refusals, batches and other pages', () => {
    useStore.setState({
      runningTasks: [
        task({ id: 1 }),
        task({ id: 2, status: 'success' }),
        task({ id: 3, shownByPage: true }),
        task({ id: 'pending-1-1', status: 'failed', errorMessage: '积分不足' }),
        task({ id: 'pending-1-2', status: 'unconfirmed' }),
        task({ id: 4, page: 'other' }),
        task({ id: 'b-1', taskType: 'batch' }),
        task({ id: 5, status: 'cancelled' }),
      ],
    });
    expect(tasksToRebind('free').map((t) => t.id)).toEqual([1, 2, 'pending-1-2']);
    markShownByPage(2);
    expect(tasksToRebind('free').map((t) => t.id)).toEqual([1, 'pending-1-2']);
  });
});

describe('tasks a reset took off the page', () => {
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('are saved once when they end, never re-bound; failures are closed; other pages and kept tasks stay', async () => {
    useStore.setState({
      runningTasks: [task({ id: 21, page: 'reset-a' }), task({ id: 22, page: 'reset-a' }), task({ id: 23, page: 'reset-a' }), task({ id: 24, page: 'reset-b' })],
    });
    const save = vi.fn(async (t: RunningTask) => [`/shop/${String(t.id)}.png`]);
    saveLeftTasks('reset-a', save);
    leavePage([21, 22, 24, undefined]);
    expect(tasksToRebind('reset-a').map((t) => t.id)).toEqual([23]);

    useStore.getState().updateRunningTask(21, { status: 'success', resultData: { imageUrls: ['u'] } });
    useStore.getState().updateRunningTask(22, { status: 'failed', errorMessage: '失败' });
    useStore.getState().updateRunningTask(23, { status: 'success', resultData: { imageUrls: ['u'] } });
    useStore.getState().updateRunningTask(24, { status: 'success', resultData: { imageUrls: ['u'] } });
    await flush();
    expect(save.mock.calls.map(([t]) => t.id)).toEqual([21]);
    expect(record(21).shownByPage).toBe(true);
    expect(record(22).shownByPage).toBe(true);
    expect(record(23).shownByPage).toBeFalsy();
    expect(record(24).shownByPage).toBeFalsy();

    // later changes of the list and the page opened again save nothing more
    useStore.getState().updateRunningTask(23, { taskNo: 'T-23' });
    saveLeftTasks('reset-a', save);
    await flush();
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('a save that came back empty (no shop) is tried again when the page is opened next', async () => {
    useStore.setState({ runningTasks: [task({ id: 31, page: 'reset-c', leftPage: true, status: 'success', resultData: { imageUrls: ['u'] } })] });
    const save = vi.fn(async () => [] as string[]);
    saveLeftTasks('reset-c', save);
    await flush();
    useStore.getState().updateRunningTask(31, { taskNo: 'T-31' });
    await flush();
    expect(save).toHaveBeenCalledTimes(1);
    expect(record(31).shownByPage).toBeFalsy();
    const saved = vi.fn(async () => ['/shop/31.png']);
    saveLeftTasks('reset-c', saved);
    await flush();
    expect(saved).toHaveBeenCalledTimes(1);
    expect(record(31).shownByPage).toBe(true);
  });
});
