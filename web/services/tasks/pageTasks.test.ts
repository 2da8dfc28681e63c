import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClientModule } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);

import { useStore } from '../../shell/store';
import type { RunningTask } from '../cloud/taskTypes';
import { __resetPollerForTests } from './TaskPoller';
import { leavePage, markShownByPage, tasksToRebind } from './pageTasks';

const task = (over: Partial<RunningTask>): RunningTask => ({
  id: 1, taskNo: 'T-1', taskType: 'text2img', status: 'queued', prompt: 'p', submittedAt: Date.now(), page: 'free', ...over,
});
const record = (id: RunningTask['id']) => useStore.getState().runningTasks.find((t) => t.id === id)!;

beforeEach(() => {
  __resetPollerForTests();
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
  it('are never re-bound, also once they end; other pages and tasks kept on the page stay', () => {
    useStore.setState({
      runningTasks: [task({ id: 21, page: 'reset-a' }), task({ id: 22, page: 'reset-a' }), task({ id: 23, page: 'reset-a' }), task({ id: 24, page: 'reset-b' })],
    });
    leavePage([21, 22, 24, undefined]);
    expect(tasksToRebind('reset-a').map((t) => t.id)).toEqual([23]);
    useStore.getState().updateRunningTask(21, { status: 'success', resultData: { imageUrls: ['u'] } });
    useStore.getState().updateRunningTask(22, { status: 'failed', errorMessage: '失败' });
    expect(tasksToRebind('reset-a').map((t) => t.id)).toEqual([23]);
    expect(record(24).leftPage).toBe(true);
    expect(tasksToRebind('reset-b')).toEqual([]);
  });
});
