import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule, refusal } from '../testing/fakeApi';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../shell/settings', async (orig) => ({
  ...(await orig<typeof import('../../shell/settings')>()),
  getServiceAddress: () => 'http://127.0.0.1:47600',
}));

import { normalizePollPaths, pollTask, HARD_LIMIT_TEXT } from './pollTask';
import { taskStream } from './TaskStream';

class FakeSocket {
  static all: FakeSocket[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  closed = false;
  constructor(
    public url: string,
    public protocols?: string[],
  ) {
    FakeSocket.all.push(this);
  }
  close() {
    this.closed = true;
  }
  send(msg: object) {
    this.onmessage?.({ data: JSON.stringify(msg) });
  }
}

beforeEach(() => {
  FakeSocket.all = [];
  localStorage.setItem('qz_token', 'tok-7');
  vi.stubGlobal('WebSocket', FakeSocket);
  vi.useFakeTimers();
  fakeApi.calls.length = 0;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  localStorage.removeItem('qz_token');
  taskStream.disconnect();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('pollTask', () => {
  it('ends on the channel message for its own task only', async () => {
    const p = pollTask(7);
    const ws = FakeSocket.all[0];
    expect(ws.url).toBe('ws://127.0.0.1:47600/api/v1/tasks/ws/7');
    // The channel answers the task's owner only: the socket signs in with the session's token.
    expect(ws.protocols).toEqual(['bearer', 'tok-7']);
    ws.onopen?.();
    ws.send({ type: 'task_status', task_id: 8, status: 'success' });
    ws.send({ type: 'task_status', task_id: '7', status: 'success' }); // another id by type
    ws.send({ type: 'task_status', task_id: 7, status: 'COMPLETED', resultLocalPaths: ['https://m/a.png', '分析文本'], resultBase64: ['', 'QQ=='] });
    await expect(p).resolves.toEqual({ success: true, imageUrls: ['https://m/a.png'], resultText: '分析文本', base64Data: ['QQ=='] });
    expect(ws.closed).toBe(true);
    expect(fakeApi.calls).toHaveLength(0);
  });

  it('falls back to polling after 5 s and ends on a failure or a 404', async () => {
    let round = 0;
    fakeApi.handler = () => {
      round++;
      if (round === 1) return { status: 'processing' };
      if (round === 2) throw new Error('Network Error');
      return { status: 'error', error: '显存不足' };
    };
    const p = pollTask(9, { intervalMs: 3000 });
    await vi.advanceTimersByTimeAsync(5000);
    expect(fakeApi.calls.map((c) => c.path)).toEqual(['/tasks/9/poll']);
    await vi.advanceTimersByTimeAsync(6000);
    await expect(p).resolves.toEqual({ success: false, error: '显存不足' });

    fakeApi.handler = () => {
      throw refusal(404, { detail: 'not found' });
    };
    await expect(pollTask(10, { preferWebSocket: false })).resolves.toEqual({ success: false, error: '任务不存在（可能已被清理）' });
  });

  it('gives up after two hours of failing polls', async () => {
    fakeApi.handler = () => {
      throw new Error('Network Error');
    };
    const p = pollTask(11, { preferWebSocket: false, intervalMs: 60000 });
    await vi.advanceTimersByTimeAsync(7200000 + 120000);
    await expect(p).resolves.toEqual({ success: false, error: HARD_LIMIT_TEXT });
  });

  it('sends one DISCONNECTED message on close and reconnects 30 s later; disconnect sends none', async () => {
    const seen: string[] = [];
    const off = taskStream.subscribe((m) => seen.push(m.status));
    taskStream.connect(3);
    FakeSocket.all[0].onclose?.();
    expect(seen).toEqual(['DISCONNECTED']);
    await vi.advanceTimersByTimeAsync(30000);
    expect(FakeSocket.all).toHaveLength(2);
    taskStream.disconnect();
    expect(seen).toEqual(['DISCONNECTED']);
    await vi.advanceTimersByTimeAsync(60000);
    expect(FakeSocket.all).toHaveLength(2);
    off();
  });

  it('splits result paths into images and text', () => {
    expect(normalizePollPaths('["/api/x.png","gallery/y.png","", "text"]', 'Zg==')).toEqual({
      imageUrls: ['/api/x.png', 'gallery/y.png'],
      resultText: 'text',
      base64Data: ['Zg=='],
    });
    expect(normalizePollPaths(undefined, undefined)).toEqual({});
  });
});
