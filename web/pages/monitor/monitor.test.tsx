import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../shell/settings', async (orig) => ({
  ...(await orig<typeof import('../../shell/settings')>()),
  getServiceAddress: () => 'http://127.0.0.1:47600',
}));

import { serverStatusLabel, taskDuration, typeLabel } from './monitorText';
import { TaskMonitor, MONITOR_POLL_MS } from './panels/TaskMonitor';
import { useInpaintCompletionToasts } from './inpaintCompletions';
import { ServerTaskMonitor } from './panels/ServerTaskMonitor';
import { __forgetRetryPricesForTests } from './taskRetry';
import { announcedByPage } from '../../services/tasks/pageAnnouncements';
import { useStore } from '../../shell/store';
import { TASK_CANCELLED_EVENT } from '../../services/tasks/taskCancelled';
import type { RunningTask } from '../../services/cloud/taskTypes';

const task = (fields: Partial<RunningTask>): RunningTask => ({
  id: 1,
  taskNo: 'DRAW-1',
  taskType: 'drawing',
  status: 'queued',
  prompt: '',
  submittedAt: Date.now(),
  ...fields,
});

describe('task words', () => {
  it.each([
    ['inpaint', '局部重绘'],
    ['drawing', '绘图'],
    ['main_image', '超能主图 · 生成主图'],
    ['image_analysis', '图片分析'],
    ['video_clone_shot', '商品视频 · 视频复刻镜头生成'],
    ['batch', '批量任务'],
    ['made_up_type', 'made_up_type'],
  ])('type %s reads %s', (type, label) => {
    expect(typeLabel(type)).toBe(label);
  });

  it.each([
    ['success', '已完成'],
    ['processing', '处理中'],
    ['queued', '排队中'],
    ['cancelled', '已取消'],
    ['odd', 'odd'],
  ])('service status %s reads %s', (status, label) => {
    expect(serverStatusLabel(status)).toBe(label);
  });
});

describe('durations', () => {
  const t0 = 1_700_000_000_000;
  it.each([
    [{ status: 'queued' }, t0 + 500000, '排队中'],
    [{ status: 'pending' }, t0 + 1000, '排队中'],
    [{ status: 'running' }, t0 + 59999, '59秒'],
    [{ status: 'running' }, t0 + 185000, '3分5秒'],
    [{ status: 'success', completedAt: t0 + 7500 }, t0 + 999999, '7秒'],
    [{ status: 'failed', completedAt: t0 + 2 * 3600000 + 7 * 60000 + 30000 }, t0, '2时7分'],
  ] as const)('%j at %d reads %s', (fields, now, text) => {
    expect(taskDuration(task({ ...fields, submittedAt: t0 } as Partial<RunningTask>), now)).toBe(text);
  });
});

class FakeSocket {
  static all: FakeSocket[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(public url: string) {
    FakeSocket.all.push(this);
  }
  close() {}
  push(msg: object) {
    this.onmessage?.({ data: JSON.stringify(msg) });
  }
}

describe('TaskMonitor', () => {
  beforeEach(() => {
    FakeSocket.all = [];
    vi.stubGlobal('WebSocket', FakeSocket);
    fakeApi.calls = [];
    fakeApi.handler = () => ({ status: 'running' });
    useStore.setState({ runningTasks: [] });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  /** The frame's inpaint notices, which run whether or not the monitor has loaded. */
  function Frame() {
    useInpaintCompletionToasts();
    return null;
  }
  const open = () => render(<AntApp><Frame /><TaskMonitor open onClose={() => {}} /></AntApp>);
  const rowOf = (id: string | number) => screen.getAllByTestId('local-task-row').find((r) => r.textContent!.includes('任务ID：' + id))!;

  it('a task queued for 95 s shows the queue warning but no time-out alarm; a timed-out one shows both marks', () => {
    useStore.setState({
      runningTasks: [
        task({ id: 1, submittedAt: Date.now() - 95000 }),
        task({ id: 2, status: 'running', timedout: true, submittedAt: Date.now() - 130000 }),
      ],
    });
    open();
    const queued = rowOf(1);
    expect(queued.textContent).toContain('排队中');
    expect(queued.textContent).toContain('任务排队超过30秒');
    expect(queued.textContent).not.toContain('超时告警');
    const late = rowOf(2);
    expect(late.textContent).toContain('超时告警');
    expect(late.textContent).toContain('⏱ 任务已超过 120 秒');
    expect(screen.getByText('运行: 2')).toBeTruthy();
  });

  it('polls the open records every 10 s, never a batch, and writes the results on success', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fakeApi.handler = (_m, path) =>
      path === '/tasks/5/poll' ? { status: 'success', resultLocalPaths: ['http://media/a.png', 'http://media/b.png'] } : { status: 'running' };
    useStore.setState({
      runningTasks: [
        task({ id: 5, taskType: 'inpaint', prompt: '把背景换成海边的日落景色，保留人物和衣服的全部细节不变' }),
        task({ id: 'batch-1', taskType: 'batch' }),
        task({ id: 12, taskType: 'batch' }),
        task({ id: 6, status: 'success' }),
      ],
    });
    open();
    await act(async () => {
      vi.advanceTimersByTime(MONITOR_POLL_MS);
    });
    // (the finished record's retry price is read from its service record, not polled)
    expect(fakeApi.calls.map((c) => c.path).filter((p) => p.endsWith('/poll'))).toEqual(['/tasks/5/poll']);
    const rec = useStore.getState().runningTasks.find((t) => t.id === 5)!;
    expect(rec.status).toBe('success');
    expect(rec.resultUrl).toBe('http://media/a.png');
    // the results come with the status, for the result saver (a record finished here is polled no more)
    expect(rec.resultData?.imageUrls).toEqual(['http://media/a.png', 'http://media/b.png']);
    expect(await screen.findByText('局部重绘完成: ' + '把背景换成海边的日落景色，保留人物和衣服的全部细节不变'.slice(0, 30))).toBeTruthy();
  });

  it('follows the first open task over the channel and maps its status words; an end is written with its results', async () => {
    fakeApi.handler = (_m, path) => (path === '/tasks/7/poll' ? { status: 'success', resultLocalPaths: ['http://media/seven.png'] } : { status: 'running' });
    useStore.setState({ runningTasks: [task({ id: 7 }), task({ id: '7', status: 'running' })] });
    open();
    const socket = FakeSocket.all[0];
    expect(socket.url).toBe('ws://127.0.0.1:47600/api/v1/tasks/ws/7');
    act(() => socket.push({ type: 'task_status', task_id: 7, status: 'RUNNING' }));
    let rec = useStore.getState().runningTasks[0];
    expect(rec.status).toBe('running');
    expect(typeof rec.processingStartedAt).toBe('number');
    // The channel's word of the end brings no pictures: the record is written by a poll, with them.
    act(() => socket.push({ type: 'task_status', task_id: 7, status: 'completed' }));
    await waitFor(() => expect(useStore.getState().runningTasks[0].status).toBe('success'));
    rec = useStore.getState().runningTasks[0];
    expect(rec.resultData?.imageUrls).toEqual(['http://media/seven.png']);
    expect(typeof rec.completedAt).toBe('number');
    act(() => socket.push({ type: 'task_status', task_id: 7, status: 'DISCONNECTED' }));
    expect(useStore.getState().runningTasks[0].status).toBe('success');
    // The text id "7" is another task and was left alone.
    expect(useStore.getState().runningTasks[1].status).toBe('running');
  });

  it('an inpaint task finished by the channel, then seen again by a poll, is announced once; the monitor need not be loaded', async () => {
    const prompt = '去掉左上角的水印并补全木纹桌面的纹理细节';
    useStore.setState({ runningTasks: [task({ id: 40, taskType: 'inpaint', prompt }), task({ id: 41, taskType: 'inpaint', status: 'success' })] });
    render(<AntApp><Frame /></AntApp>);
    const store = useStore.getState();
    // The channel (or the global poller) writes first, the monitor's own poll writes the same again.
    act(() => store.updateRunningTask(40, { status: 'running' }));
    act(() => store.updateRunningTask(40, { status: 'success', completedAt: Date.now() }));
    act(() => store.updateRunningTask(40, { status: 'success', resultUrl: 'http://media/r.png' }));
    act(() => store.updateRunningTask(41, { resultUrl: 'http://media/old.png' }));
    expect(await screen.findByText('局部重绘完成: ' + prompt)).toBeTruthy();
    expect(screen.getAllByText(/局部重绘完成/)).toHaveLength(1);
  });

  it('an inpaint whose editor tells its own end is not announced a second time', async () => {
    useStore.setState({ runningTasks: [task({ id: 44, taskType: 'inpaint', prompt: '换成大理石台面' }), task({ id: 45, taskType: 'inpaint', prompt: '去掉水印' })] });
    announcedByPage(44);
    render(<AntApp><Frame /><TaskMonitor open={false} onClose={() => {}} /></AntApp>);
    act(() => useStore.getState().updateRunningTask(44, { status: 'success' }));
    act(() => useStore.getState().updateRunningTask(45, { status: 'success' }));
    expect(await screen.findByText('局部重绘完成: 去掉水印')).toBeTruthy();
    expect(screen.queryByText('局部重绘完成: 换成大理石台面')).toBeNull();
  });

  it('removing a record drops it and fires the cancelled event with its id', () => {
    useStore.setState({ runningTasks: [task({ id: 31, status: 'failed' })] });
    const fired = vi.fn();
    const listener = (e: Event) => fired((e as CustomEvent).detail.taskId);
    window.addEventListener(TASK_CANCELLED_EVENT, listener);
    open();
    fireEvent.click(within(rowOf(31)).getByRole('button', { name: '移除' }));
    expect(useStore.getState().runningTasks).toEqual([]);
    expect(fired).toHaveBeenCalledWith(31);
    expect(screen.getByText('暂无运行中的任务')).toBeTruthy();
    window.removeEventListener(TASK_CANCELLED_EVENT, listener);
  });
});

describe('the 重试 of a finished task', () => {
  const retried = (id: number) => fakeApi.calls.filter((c) => c.method === 'POST' && c.path === `/tasks/${id}/retry`).length;
  beforeEach(() => {
    vi.stubGlobal('WebSocket', FakeSocket);
    fakeApi.calls = [];
    useStore.setState({ runningTasks: [] });
    __forgetRetryPricesForTests();
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  /** The service: task `id` recorded at `cost`; its retry answers `retryAnswer` (or throws it). */
  const service = (id: number, cost: number | undefined, retryAnswer: unknown = { success: true }) => {
    fakeApi.handler = (method, path) => {
      if (method === 'GET' && path === `/tasks/${id}`) return { task: { id, status: 'failed', ...(cost === undefined ? {} : { costPoints: cost }) } };
      if (path === `/tasks/${id}/retry`) {
        if (retryAnswer instanceof Error) throw retryAnswer;
        return retryAnswer;
      }
      if (path === `/tasks/${id}/poll`) return { status: 'queued' };
      if (path.startsWith('/tasks/list')) return { tasks: [{ id, taskType: 'drawing', status: 'failed', ...(cost === undefined ? {} : { costPoints: cost }) }] };
      return {};
    };
  };
  const openLocal = () => render(<AntApp><TaskMonitor open onClose={() => {}} /></AntApp>);
  const openServer = () => render(<AntApp><ServerTaskMonitor open onClose={() => {}} /></AntApp>);

  // The local row turns 排队中 at once (no 重试 left to press); the panel's row shows 重试 until the
  // service's list says otherwise, and there a late second press meets the button again.
  it.each([
    ['the local monitor', openLocal, '任务已重新提交', false],
    ['the service task panel', openServer, '任务已重试', true],
  ])('%s shows the recorded price before the click, and a double click retries once', async (_name, show, accepted, buttonStays) => {
    service(41, 30);
    useStore.setState({ runningTasks: [task({ id: 41, status: 'failed', errorMessage: '生成失败', completedAt: 1, save: { state: 'saved', paths: [], entryWritten: true, attempts: 1, at: 1 } })] });
    show();
    const button = await screen.findByRole('button', { name: /重试（30 珀币）/ });
    await vi.waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(button, { detail: 1 });
    fireEvent.click(button, { detail: 2 });
    expect(await screen.findByText(accepted)).toBeTruthy();
    // a late second press of the same double click, once the first run is over
    const again = screen.queryByRole('button', { name: /重试（30 珀币）/ });
    expect(!!again).toBe(buttonStays);
    if (again) fireEvent.click(again, { detail: 2 });
    await act(async () => new Promise((r) => setTimeout(r, 30)));
    expect(retried(41)).toBe(1);
    // the record is open again and its new result will be saved
    const record = useStore.getState().runningTasks[0];
    expect(record).toMatchObject({ status: 'queued', errorMessage: undefined, completedAt: undefined, save: undefined });
  });

  it('the service refusing the retry shows its reason and leaves the record as it was', async () => {
    service(42, 30, refusal(400, { detail: '积分不足：本次需要 30 珀币，当前可用 0 珀币' }));
    useStore.setState({ runningTasks: [task({ id: 42, status: 'failed' })] });
    openLocal();
    const button = await screen.findByRole('button', { name: /重试（30 珀币）/ });
    await vi.waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(button, { detail: 1 });
    expect(await screen.findByText('积分不足：本次需要 30 珀币，当前可用 0 珀币')).toBeTruthy();
    expect(useStore.getState().runningTasks[0].status).toBe('failed');
  });

  it('a cost once read is not asked again when the monitor opens again', async () => {
    service(44, 25);
    useStore.setState({ runningTasks: [task({ id: 44, status: 'cancelled' })] });
    openLocal();
    await screen.findByRole('button', { name: /重试（25 珀币）/ });
    cleanup();
    openLocal();
    await screen.findByRole('button', { name: /重试（25 珀币）/ });
    expect(fakeApi.calls.filter((c) => c.path === '/tasks/44')).toHaveLength(1);
  });

  it('without a price from the service the button cannot be pressed', async () => {
    service(43, undefined);
    useStore.setState({ runningTasks: [task({ id: 43, status: 'failed' })] });
    openServer();
    const button = await screen.findByRole('button', { name: /重试（\? 珀币）/ });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    cleanup();
    openLocal();
    await vi.waitFor(() => expect(fakeApi.calls.some((c) => c.path === '/tasks/43')).toBe(true));
    expect((screen.getByRole('button', { name: /重试（\? 珀币）/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(retried(43)).toBe(0);
  });
});
