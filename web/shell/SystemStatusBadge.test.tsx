import '../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { http } from './apiClient';
import { useStore } from './store';
import { SystemStatusBadge } from './SystemStatusBadge';

const STATUS = {
  overall: 'error',
  summary: '任务队列无响应',
  celery_mode: 'celery',
  checks: {
    database: { status: 'ok', label: '数据库', message: '连接正常', latency_ms: 3 },
    celery: { status: 'warn', label: '任务队列', message: 'Worker 无活跃进程' },
    provider_gsrai: { status: 'ok', label: '服务商 GSRAI', message: '', providers: [{ name: 'G', status: 'ok', message: '', models: ['a', 'b'] }] },
  },
};

let calls = 0;
let answer: unknown = STATUS;
beforeEach(() => {
  calls = 0;
  answer = STATUS;
  http.defaults.adapter = async (config) => {
    calls += 1;
    return { status: 200, data: answer, statusText: '', headers: {}, config, request: {} };
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const queueWarnings = () =>
  [...document.querySelectorAll('.ant-modal-confirm-title')].filter((e) => e.textContent === '⚠️ 任务调度器异常').length;

function renderBadge() {
  return render(
    <AntApp>
      <SystemStatusBadge />
    </AntApp>,
  );
}

describe('SystemStatusBadge', () => {
  it('reads nothing before sign-in, once when the session is there, then only when the dialog asks', async () => {
    useStore.setState({ token: null, userInfo: null });
    renderBadge();
    expect(screen.getByTestId('system-status-chip').textContent).toContain('系统需注意');
    expect(calls).toBe(0);

    // Signing in while the header is already mounted.
    act(() => useStore.setState({ token: 'tok-1', userInfo: { id: 1, isAdmin: false } }));
    await waitFor(() => expect(screen.getByTestId('system-status-chip').textContent).toContain('⚠ 系统·任务队列离线'));
    expect(calls).toBe(1);
    await waitFor(() => expect(queueWarnings()).toBe(1));
    await act(async () => {
      fireEvent.click(screen.getByText('我知道了'));
    });
    // Other store changes are no reason to read again.
    act(() => useStore.setState({ userInfo: { id: 1, isAdmin: false, nickname: 'x' } as never }));
    expect(calls).toBe(1);

    fireEvent.click(screen.getByTestId('system-status-chip'));
    await waitFor(() => expect(calls).toBe(2));
    expect(screen.getByText('服务G')).toBeTruthy();
    expect(screen.getByText('(a, b)', { exact: false })).toBeTruthy();
    // An ordinary user gets no action buttons.
    expect(screen.queryByText('重启后台')).toBeNull();
    expect(screen.queryByRole('button', { name: '重 启' })).toBeNull();

    for (let i = 0; i < 2; i += 1) {
      await act(async () => {
        fireEvent.click(screen.getByRole('button', { name: /刷\s*新/ }));
      });
    }
    await waitFor(() => expect(calls).toBe(4));
    // A closed dialog may linger in the DOM while it animates out; a second one would make two.
    expect(queueWarnings()).toBeLessThanOrEqual(1);
  });

  it('shows a healthy service as 系统正常 on a start with a stored session, and reads again after the next sign-in', async () => {
    answer = { overall: 'ok', summary: '所有服务运行正常', celery_mode: 'local', checks: { database: { status: 'ok', label: '数据库', message: '正常' } } };
    useStore.setState({ token: 'stored', userInfo: { id: 1, isAdmin: false } });
    renderBadge();
    await waitFor(() => expect(screen.getByTestId('system-status-chip').textContent).toContain('系统正常'));
    expect(calls).toBe(1);

    act(() => useStore.setState({ token: null, userInfo: null }));
    expect(screen.getByTestId('system-status-chip').textContent).toContain('系统需注意');
    act(() => useStore.setState({ token: 'next', userInfo: { id: 2, isAdmin: false } }));
    await waitFor(() => expect(calls).toBe(2));
    await waitFor(() => expect(screen.getByTestId('system-status-chip').textContent).toContain('系统正常'));
  });

  it('gives administrators the component actions', async () => {
    useStore.setState({ token: 'tok-admin', userInfo: { id: 1, isAdmin: true } });
    renderBadge();
    fireEvent.click(screen.getByTestId('system-status-chip'));
    await screen.findByText('重启后台');
    expect(screen.getAllByRole('button', { name: /重\s*启/ }).length).toBeGreaterThanOrEqual(1);
  });
});
