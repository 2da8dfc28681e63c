import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule } from '../testing/fakeApi';
import { createFakeHost } from '../testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../testing/fakeHostKit';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import type { RunningTask } from '../cloud/taskTypes';
import { GIVE_UP_MESSAGE, NEVER_ARRIVED_MESSAGE, __resetPollerForTests, applyAccount, mapPollStatus, promptKey, reconcile, runPollCycle } from './TaskPoller';
import { pollTask } from './pollTask';
import { whileInFlight } from './submitsInFlight';

const toasts: Array<{ type: string; content: string; key?: string; duration?: number }> = [];
const messageApi = {
  open: (o: { type: string; content: string; key?: string; duration?: number }) => toasts.push(o),
  warning: () => {},
  success: () => {},
  error: () => {},
  info: () => {},
};

const task = (over: Partial<RunningTask>): RunningTask => ({
  id: 1,
  taskNo: 'T-1',
  taskType: 'drawing',
  status: 'queued',
  prompt: '',
  submittedAt: Date.now(),
  ...over,
});

const tasks = () => useStore.getState().runningTasks;
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  __resetPollerForTests();
  toasts.length = 0;
  fakeApi.calls.length = 0;
  useStore.setState({
    runningTasks: [],
    pointsBalance: 100,
    resourcePack: 0,
    monthlyQuota: 0,
    monthlyConsumed: 0,
    pointsHistory: [],
    messageApi: messageApi as never,
    currentProject: { id: 's1', name: '店', rootPath: '/shop' },
  });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('status words', () => {
  it.each([
    ['success', 'success'], ['COMPLETED', 'success'], ['failed', 'failed'], ['Error', 'failed'],
    ['running', 'running'], ['processing', 'running'], ['pending', 'queued'], ['queued', 'queued'],
    ['cancelled', 'cancelled'], ['retrying', 'queued'], [undefined, 'queued'],
  ])('%s -> %s', (word, status) => expect(mapPollStatus(word)).toBe(status));
});

describe('poller cycle', () => {
  it('polls only numeric open tasks, never batch records, and sends nothing when there are none', async () => {
    useStore.setState({
      runningTasks: [
        task({ id: 'batch-1', taskType: 'batch' }),
        task({ id: 7, taskType: 'batch' }),
        task({ id: 'pending-1-1', status: 'pending', submittedAt: Date.now() }),
        task({ id: 3, status: 'success' }),
      ],
    });
    fakeApi.handler = () => ({ tasks: [] });
    await runPollCycle();
    expect(fakeApi.calls.filter((c) => c.path === '/tasks/batch-poll')).toHaveLength(0);

    useStore.getState().addRunningTask(task({ id: 12 }));
    useStore.getState().addRunningTask(task({ id: '13' }));
    fakeApi.handler = (_m, path) => (path === '/tasks/batch-poll' ? { results: [] } : { tasks: [] });
    await runPollCycle();
    const poll = fakeApi.calls.find((c) => c.path === '/tasks/batch-poll')!;
    expect(poll.body).toEqual({ ids: [12] });
  });

  it('polls more open tasks than one request may carry in several requests', async () => {
    useStore.setState({ runningTasks: Array.from({ length: 1203 }, (_, i) => task({ id: i + 1 })) });
    fakeApi.handler = (_m, path, body) =>
      path === '/tasks/batch-poll' ? { results: [{ task_id: (body as { ids: number[] }).ids[0], status: 'running' }], balance: 100 } : { tasks: [] };
    await runPollCycle();
    const sizes = fakeApi.calls.filter((c) => c.path === '/tasks/batch-poll').map((c) => (c.body as { ids: number[] }).ids.length);
    expect(sizes).toEqual([500, 500, 203]);
    expect(tasks().filter((t) => t.status === 'running').map((t) => t.id)).toEqual([1, 501, 1001]);
  });

  it('writes results into the records and saves nothing itself, planned or not', async () => {
    const host = createFakeHost();
    installFakeHost(host);
    useStore.setState({
      runningTasks: [
        task({ id: 1, prompt: '一只猫', taskType: 'drawing' }),
        task({ id: 2, prompt: 'p2', taskType: 'drawing', savePlan: { kind: 'picture', root: '', name: { route: '/drawing' } } }),
        task({ id: 3, taskType: 'image_analysis' }),
      ],
    });
    fakeApi.handler = (_m, path) =>
      path === '/tasks/batch-poll'
        ? {
            results: [
              { task_id: 1, status: 'completed', resultLocalPaths: '["http://m/a.png"]', base64Data: 'iVBOR' },
              { task_id: 2, status: 'success', result_local_paths: ['http://m/b.png'] },
              { task_id: 3, status: 'success', resultLocalPaths: ['报告正文'] },
              { task_id: 99, status: 'success' },
            ],
          }
        : { tasks: [] };
    await runPollCycle();
    await flush();
    const t1 = tasks().find((t) => t.id === 1)!;
    expect(t1.status).toBe('success');
    expect(t1.resultUrl).toBe('http://m/a.png');
    expect(t1.resultData).toEqual({ imageUrls: ['http://m/a.png'], base64Data: ['iVBOR'], analysis: 'http://m/a.png', directDownload: false });
    expect(tasks().find((t) => t.id === 3)!.resultData?.analysis).toBe('报告正文');
    expect(tasks().every((t) => t.status === 'success' && !t.resultData?.saved)).toBe(true);
    expect(host.files.size).toBe(0);
  });

  it('marks failures, shows the refund toast and keeps cancelled tasks closed', async () => {
    useStore.setState({ runningTasks: [task({ id: 5, pointsConsumed: 30 }), task({ id: 6 })] });
    fakeApi.handler = (_m, path) =>
      path === '/tasks/batch-poll'
        ? { results: [{ task_id: 5, status: 'FAILED', error: '内容违规' }, { task_id: 6, status: 'cancelled' }] }
        : { tasks: [] };
    await runPollCycle();
    expect(tasks().find((t) => t.id === 5)).toMatchObject({ status: 'failed', errorMessage: '内容违规' });
    expect(toasts).toContainEqual({ type: 'warning', content: '任务失败，已自动退还 30 珀币（内容违规）', key: 'refund-5', duration: 5 });
    expect(tasks().find((t) => t.id === 6)!.status).toBe('cancelled');
    fakeApi.calls.length = 0;
    await runPollCycle();
    expect(fakeApi.calls.some((c) => c.path === '/tasks/batch-poll')).toBe(false);
  });

  it('marks old open tasks as timed out and leaves records alone when the poll fails', async () => {
    useStore.setState({ runningTasks: [task({ id: 8, submittedAt: Date.now() - 121000, status: 'running' })] });
    fakeApi.handler = (_m, path) => {
      if (path === '/tasks/batch-poll') throw new Error('Network Error');
      return { tasks: [] };
    };
    await runPollCycle();
    expect(tasks()[0]).toMatchObject({ timedout: true, status: 'running' });
  });
});

describe('a planned task its page waited for itself', () => {
  it('is asked for once more, only for the account figures: the charge is told and nothing is recorded twice', async () => {
    const plan = { kind: 'file', root: '/shop', category: 'materials/白底图', fileName: 'm.png' } as const;
    useStore.setState({ runningTasks: [task({ id: 21, status: 'running', savePlan: plan })] });
    fakeApi.handler = (_m, path) => {
      if (path === '/tasks/21/poll') return { task_id: 21, status: 'success', base64Data: ['AAAA'] };
      if (path === '/tasks/batch-poll') return { results: [{ task_id: 21, status: 'success', base64Data: ['BBBB'] }], balance: 60 };
      return { tasks: [] };
    };
    const r = await pollTask(21, { preferWebSocket: false, intervalMs: 1 });
    expect(r.success).toBe(true);
    expect(tasks()[0]).toMatchObject({ status: 'success', resultData: { base64Data: ['AAAA'] } });

    await runPollCycle();
    const polls = fakeApi.calls.filter((c) => c.path === '/tasks/batch-poll');
    expect(polls.map((c) => c.body)).toEqual([{ ids: [21] }]);
    expect(useStore.getState().pointsBalance).toBe(60);
    expect(toasts).toEqual([{ type: 'info', content: '消耗 40 珀币', key: 'points-toast', duration: 2 }]);
    // The poll's own copy of the result does not overwrite what was recorded.
    expect(tasks()[0].resultData?.base64Data).toEqual(['AAAA']);

    await runPollCycle();
    expect(fakeApi.calls.filter((c) => c.path === '/tasks/batch-poll')).toHaveLength(1);
  });
});

describe('points toasts', () => {
  const acct = (o: Partial<Record<'balance' | 'resourcePack' | 'monthlyQuota' | 'monthlyConsumed', number>>) => ({
    balance: o.balance ?? null,
    pointsBalance: null,
    resourcePack: o.resourcePack ?? null,
    monthlyQuota: o.monthlyQuota ?? null,
    monthlyConsumed: o.monthlyConsumed ?? null,
  });

  it('announces a lower monthly remainder as a charge even when the balance is unchanged', () => {
    useStore.setState({ pointsBalance: 500, monthlyQuota: 1000, monthlyConsumed: 100 });
    applyAccount(acct({ balance: 500, monthlyQuota: 1000, monthlyConsumed: 140 }));
    expect(toasts).toEqual([{ type: 'info', content: '消耗 40 珀币', key: 'points-toast', duration: 2 }]);
    expect(useStore.getState().pointsHistory[0]).toMatchObject({ delta: -40, target: 'monthly', source: 'charge', reason: '消耗 40 珀币' });
    expect(localStorage.getItem('qz_points_balance')).toBe('500');
  });

  it('announces refunds, and ignores changes of 5000 or more', () => {
    applyAccount(acct({ balance: 130 }));
    expect(toasts.pop()).toEqual({ type: 'success', content: '退还 30 珀币', key: 'points-toast', duration: 3 });
    applyAccount(acct({ balance: 6130 }));
    expect(toasts).toHaveLength(0);
    expect(useStore.getState().pointsBalance).toBe(6130);
    expect(useStore.getState().pointsHistory).toHaveLength(1);
  });

  it('does nothing without a balance in the answer', () => {
    applyAccount(acct({ resourcePack: 50 }));
    expect(useStore.getState().resourcePack).toBe(0);
    expect(toasts).toHaveLength(0);
  });
});

describe('reconciliation', () => {
  const iso = (ms: number) => new Date(ms).toISOString();
  const longPrompt = '一只坐在窗台上的橘猫，阳光，胶片质感，高清细节';

  it('gives a lost submit the id of the task it became, with the server status', async () => {
    const t0 = Date.now() - 20000;
    useStore.setState({ runningTasks: [task({ id: 'pending-1-1', status: 'unconfirmed', prompt: longPrompt, submittedAt: t0 })] });
    fakeApi.handler = (_m, path, _b, params) => {
      expect(path).toBe('/tasks/list');
      expect(params).toEqual({ page: 1, page_size: 30 });
      return {
        tasks: [
          { id: 41, taskType: 'drawing', status: 'running', prompt: 'other prompt that is long enough', createdAt: iso(t0 + 9000) },
          { id: 42, taskType: 'drawing', status: 'processing', prompt: longPrompt, createdAt: iso(t0 + 10000) },
        ],
      };
    };
    await reconcile();
    expect(tasks()).toEqual([expect.objectContaining({ id: 42, reconciledFrom: 'pending-1-1', status: 'running' })]);
    expect(console.log).toHaveBeenCalledWith('[reconcile] 占位任务 pending-1-1 → 后端 #42 (running)，距离 10.0s');
  });

  it('pairs two identical prompts by the smallest time distance and skips taken ids and other types', async () => {
    const t0 = Date.now() - 60000;
    useStore.setState({
      runningTasks: [
        task({ id: 'pending-1-1', status: 'unconfirmed', prompt: longPrompt, submittedAt: t0 }),
        task({ id: 'pending-1-2', status: 'pending', prompt: longPrompt, submittedAt: t0 + 20000 }),
        task({ id: 50, status: 'queued' }),
      ],
    });
    fakeApi.handler = () => ({
      tasks: [
        { id: 50, taskType: 'drawing', status: 'queued', prompt: longPrompt, createdAt: iso(t0 + 1000) },
        { id: 51, taskType: 'main_image', status: 'queued', prompt: longPrompt, createdAt: iso(t0 + 1000) },
        { id: 52, taskType: 'drawing', status: 'queued', prompt: longPrompt, createdAt: iso(t0 + 21000) },
        { id: 53, taskType: 'drawing', status: 'queued', prompt: longPrompt, createdAt: iso(t0 + 2000) },
      ],
    });
    await reconcile();
    const ids = tasks().map((t) => [t.id, t.reconciledFrom]);
    expect(ids).toContainEqual([53, 'pending-1-1']);
    expect(ids).toContainEqual([52, 'pending-1-2']);
  });

  it('matches short prompts by type and time alone, reads times without a zone as local, and ignores far ones', async () => {
    const t0 = Date.now() - 5000;
    useStore.setState({ runningTasks: [task({ id: 'pending-9-1', status: 'unconfirmed', prompt: 'cat', submittedAt: t0 })] });
    const localText = (ms: number) => {
      const d = new Date(ms);
      const p = (n: number) => String(n).padStart(2, '0');
      return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}+0800`;
    };
    fakeApi.handler = () => ({
      tasks: [
        { id: 60, taskType: 'drawing', status: 'queued', prompt: 'dog', createdAt: iso(t0 - 31000) },
        { id: 61, taskType: 'drawing', status: 'success', prompt: 'dog', createdAt: localText(t0 + 3000), resultLocalPaths: ['http://m/x.png'] },
      ],
    });
    await reconcile();
    await flush();
    expect(tasks()[0]).toMatchObject({ id: 61, status: 'success', resultUrl: 'http://m/x.png' });
  });

  it('gives up after 300 s without a match, and leaves refused placeholders alone', async () => {
    useStore.setState({
      runningTasks: [
        task({ id: 'pending-2-1', status: 'unconfirmed', prompt: longPrompt, submittedAt: Date.now() - 301000 }),
        task({ id: 'pending-2-2', status: 'failed', errorMessage: '积分不足', submittedAt: Date.now() - 301000 }),
      ],
    });
    fakeApi.handler = () => ({ tasks: [] });
    await reconcile();
    expect(tasks()[0]).toMatchObject({ status: 'failed', errorMessage: GIVE_UP_MESSAGE });
    expect(tasks()[1]).toMatchObject({ status: 'failed', errorMessage: '积分不足' });
  });

  it('finds a placeholder by its idempotency key, wherever the task lies in time, and sends the keys along', async () => {
    const t0 = Date.now() - 20000;
    useStore.setState({
      runningTasks: [
        task({ id: 'pending-3-1', status: 'unconfirmed', prompt: longPrompt, submittedAt: t0, idempotencyKey: 'k1' }),
        task({ id: 'pending-3-2', status: 'unconfirmed', prompt: longPrompt, submittedAt: t0, idempotencyKey: 'k2' }),
      ],
    });
    fakeApi.handler = (_m, _p, _b, params) => {
      expect(params).toEqual({ page: 1, page_size: 30, idempotency_keys: 'k1,k2' });
      return {
        tasks: [
          // same prompt and time, but another request's key: never taken for either
          { id: 70, taskType: 'drawing', status: 'queued', prompt: longPrompt, createdAt: iso(t0), idempotencyKey: 'other' },
          { id: 71, taskType: 'drawing', status: 'queued', prompt: longPrompt, createdAt: iso(t0 - 600000), idempotencyKey: 'k2' },
        ],
      };
    };
    await reconcile();
    expect(tasks().map((t) => [t.id, t.reconciledFrom ?? null])).toEqual([
      ['pending-3-1', null],
      [71, 'pending-3-2'],
    ]);
  });

  it.each([
    ['sent 31 s ago, the service answers other keys', 31000, [{ id: 80, taskType: 'drawing', status: 'queued', prompt: 'x', createdAt: iso(Date.now()), idempotencyKey: 'other' }], false, NEVER_ARRIVED_MESSAGE],
    ['sent 31 s ago, the service holds no task at all', 31000, [], false, NEVER_ARRIVED_MESSAGE],
    ['sent 10 s ago: it may still be on its way', 10000, [], false, null],
    ['a service whose tasks carry no keys cannot tell', 31000, [{ id: 80, taskType: 'drawing', status: 'queued', prompt: 'x', createdAt: iso(Date.now()) }], false, null],
    ['its request still awaited by this window', 31000, [], true, null],
  ])('a keyed submit the service holds no task for: %s', async (_case, age, rows, inFlight, ended) => {
    const sentAt = Date.now() - age;
    useStore.setState({ runningTasks: [task({ id: 'pending-4-1', status: 'pending', prompt: longPrompt, submittedAt: sentAt - 500, sentAt, idempotencyKey: 'k9' })] });
    fakeApi.handler = () => ({ tasks: rows });
    let release = () => {};
    const held = inFlight ? whileInFlight('pending-4-1', () => new Promise<void>((r) => (release = r))) : null;
    await reconcile();
    release();
    await held;
    if (ended) expect(tasks()[0]).toMatchObject({ id: 'pending-4-1', status: 'failed', errorMessage: ended });
    else expect(tasks()[0]).toMatchObject({ id: 'pending-4-1', status: 'pending' });
  });

  it('builds prompt keys from collapsed white space, only for 20 characters or more', () => {
    expect(promptKey('  short  ')).toBe('');
    expect(promptKey('a  b\n\tc' + 'x'.repeat(200))).toBe(('a b c' + 'x'.repeat(200)).slice(0, 120));
  });
});
