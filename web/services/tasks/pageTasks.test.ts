import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
const saves = vi.hoisted(() => ({ fn: vi.fn(async (_o: unknown) => ['/shop/功能图/全能绘图/by-poller.png']) }));
vi.mock('../files/saveImage', () => ({ batchSaveImages: (o: unknown) => saves.fn(o) }));

import { useStore } from '../../shell/store';
import type { RunningTask } from '../cloud/taskTypes';
import { __resetPollerForTests, runPollCycle } from './TaskPoller';
import { leavePage, markShownByPage, saveLeftTasks, savePageResultOnce, tasksToRebind } from './pageTasks';
import { __resetClaimsForTests, claimResultSave, markSavedByPage, releaseResultSave } from './resultSaveClaims';

const task = (over: Partial<RunningTask>): RunningTask => ({
  id: 1, taskNo: 'T-1', taskType: 'text2img', status: 'queued', prompt: 'p', submittedAt: Date.now(), page: 'free', ...over,
});
const record = (id: RunningTask['id']) => useStore.getState().runningTasks.find((t) => t.id === id)!;
const successAnswer = (id: number) => ({ results: [{ task_id: id, status: 'success', resultLocalPaths: ['http://m/r.png'] }] });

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

describe('saving a result exactly once', () => {
  it('shows what was saved before a reload without saving again', async () => {
    useStore.setState({ runningTasks: [task({ id: 7, status: 'success', resultData: { imageUrls: ['u'], saved: true, savedPaths: ['/shop/a.png'] } })] });
    const save = vi.fn(async () => ['/shop/b.png']);
    expect(await savePageResultOnce(record(7), save)).toEqual(['/shop/a.png']);
    expect(save).not.toHaveBeenCalled();
  });

  it('two saves of one task at the same time (its row and its reset) write one file', async () => {
    useStore.setState({ runningTasks: [task({ id: 13, status: 'success', resultData: { imageUrls: ['u'] } })] });
    let finish!: () => void;
    const save = vi.fn(() => new Promise<string[]>((r) => (finish = () => r(['/shop/e.png']))));
    const first = savePageResultOnce(record(13), save);
    const second = savePageResultOnce(record(13), save);
    finish();
    expect(await Promise.all([first, second])).toEqual([['/shop/e.png'], ['/shop/e.png']]);
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('saves and records when nobody holds the save, once for two reports', async () => {
    useStore.setState({ runningTasks: [task({ id: 8, status: 'success', resultData: { imageUrls: ['u'] } })] });
    const save = vi.fn(async () => ['/shop/c.png']);
    expect(await savePageResultOnce(record(8), save)).toEqual(['/shop/c.png']);
    expect(await savePageResultOnce(record(8), save)).toEqual(['/shop/c.png']);
    expect(save).toHaveBeenCalledTimes(1);
    expect(record(8).resultData).toMatchObject({ saved: true, savedPaths: ['/shop/c.png'] });
  });

  it('waits for the poller when it saves first (after a restart), and shows the poller\'s file', async () => {
    // After a restart no page claim exists: the poller saves the types it saves by itself.
    useStore.setState({ runningTasks: [task({ id: 9 })] });
    fakeApi.handler = (_m, path) => (path === '/tasks/batch-poll' ? successAnswer(9) : { tasks: [] });
    let finishSave!: () => void;
    saves.fn.mockImplementationOnce(() => new Promise((r) => (finishSave = () => r(['/shop/功能图/全能绘图/by-poller.png']))));
    await runPollCycle();
    const pageSave = vi.fn(async () => ['/shop/page.png']);
    const shown = savePageResultOnce(record(9), pageSave);
    finishSave();
    expect(await shown).toEqual(['/shop/功能图/全能绘图/by-poller.png']);
    expect(pageSave).not.toHaveBeenCalled();
    expect(saves.fn).toHaveBeenCalledTimes(1);
  });

  it('saves itself when the poller gives its claim back without a file', async () => {
    useStore.setState({ runningTasks: [task({ id: 10, status: 'success', resultData: { imageUrls: ['u'] } })] });
    expect(claimResultSave(10)).toBe(true);
    const pageSave = vi.fn(async () => ['/shop/d.png']);
    const shown = savePageResultOnce(record(10), pageSave);
    releaseResultSave(10);
    expect(await shown).toEqual(['/shop/d.png']);
  });

  it('keeps the poller away from a result the page claimed, text2img included', async () => {
    useStore.setState({ runningTasks: [task({ id: 11 }), task({ id: 12, page: undefined })] });
    markSavedByPage(11);
    fakeApi.handler = (_m, path) =>
      path === '/tasks/batch-poll'
        ? { results: [...successAnswer(11).results, { task_id: 12, status: 'success', resultLocalPaths: ['http://m/s.png'] }] }
        : { tasks: [] };
    await runPollCycle();
    await new Promise((r) => setTimeout(r, 0));
    expect(saves.fn).toHaveBeenCalledTimes(1);
    expect(saves.fn.mock.calls[0][0]).toMatchObject({ inputs: ['http://m/s.png'], route: '/text2img' });
    expect(record(11).resultData?.saved).toBeUndefined();
  });
});

describe('tasks a reset took off the page', () => {
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('are saved once when they end, never re-bound; failures are closed; other pages and kept tasks stay', async () => {
    useStore.setState({
      runningTasks: [task({ id: 21, page: 'reset-a' }), task({ id: 22, page: 'reset-a' }), task({ id: 23, page: 'reset-a' }), task({ id: 24, page: 'reset-b' })],
    });
    const save = vi.fn(async (t: RunningTask) => savePageResultOnce(t, async () => [`/shop/${String(t.id)}.png`]));
    saveLeftTasks('reset-a', save);
    leavePage([21, 22, 24, undefined]);
    expect(tasksToRebind('reset-a').map((t) => t.id)).toEqual([23]);

    useStore.getState().updateRunningTask(21, { status: 'success', resultData: { imageUrls: ['u'] } });
    useStore.getState().updateRunningTask(22, { status: 'failed', errorMessage: '失败' });
    useStore.getState().updateRunningTask(23, { status: 'success', resultData: { imageUrls: ['u'] } });
    useStore.getState().updateRunningTask(24, { status: 'success', resultData: { imageUrls: ['u'] } });
    await flush();
    expect(save.mock.calls.map(([t]) => t.id)).toEqual([21]);
    expect(record(21)).toMatchObject({ shownByPage: true, resultData: { savedPaths: ['/shop/21.png'] } });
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
