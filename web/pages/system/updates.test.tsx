import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { configure, act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

// Heavy pages under a loaded machine take longer than the default second to settle.
configure({ asyncUtilTimeout: 8000 });

vi.mock('../../shell/apiClient', () => apiClientModule);

import { ClientUpdate } from './ClientUpdate';
import { AdminPublishUpdate } from '../admin/AdminPublishUpdate';
import { SystemStatus } from '../admin/SystemStatus';
import { installerSize } from '../../services/system/updates';
import { UPDATE_UPLOAD_TARGET } from '../../shell/settings';

beforeEach(() => {
  fakeApi.calls.length = 0;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const versions = (latest: string | Error) => (_m: string, path: string) => {
  if (path === '/ambercove/update/info') return { current_version: '0.1.0' };
  if (path === '/ambercove/update/check') {
    if (latest instanceof Error) throw latest;
    return { version: latest, date: '2026-12-01', body: '第一行\n第二行', download_url: 'http://127.0.0.1/media/u.exe', history: [{ version: '1.1.0', date: '2026-11-01' }] };
  }
  return {};
};

describe('client update page', () => {
  it('announces a newer version with its notes, address and history', async () => {
    fakeApi.handler = versions('1.2.0');
    render(<AntApp><ClientUpdate /></AntApp>);
    await screen.findByText('新版本 v1.2.0 发布');
    expect(screen.getByText('发布时间：2026-12-01')).toBeTruthy();
    expect(screen.getByText('http://127.0.0.1/media/u.exe')).toBeTruthy();
    expect(screen.getByText('v1.1.0 (2026-11-01)')).toBeTruthy();
    expect(screen.getByText('无下载链接')).toBeTruthy();
    expect(screen.getByText('已连接')).toBeTruthy();
  });

  it('says the running version is the newest when they are equal', async () => {
    fakeApi.handler = versions('0.1.0');
    render(<AntApp><ClientUpdate /></AntApp>);
    await screen.findByText('当前已是最新版本');
    expect(screen.getByText('你使用的 v0.1.0 已是最新版本')).toBeTruthy();
    expect(screen.queryByText(/新版本 v/)).toBeNull();
  });

  it('tells a failed check apart', async () => {
    fakeApi.handler = versions(new Error('Network Error'));
    render(<AntApp><ClientUpdate /></AntApp>);
    await screen.findByText('无法连接到更新服务器，请稍后再试');
    expect(screen.getByText('请检查网络连接或稍后重试')).toBeTruthy();
    expect(screen.getByText('未连接')).toBeTruthy();
  });
});

describe('publishing a version', () => {
  it('sends the form as multipart and offers the manual copy when the cloud sync is not configured', async () => {
    fakeApi.handler = (m, path) => {
      if (path === '/ambercove/update/info') return { current_version: '0.1.0' };
      if (path === '/ambercove/update/files') return { files: [] };
      if (path === '/ambercove/update/publish') return { success: true, version: '1.2.0', download_url: 'http://h/media/x.exe', cloud_sync: '未配置' };
      return {};
    };
    const view = render(<AntApp><AdminPublishUpdate /></AntApp>);
    fireEvent.change(screen.getByPlaceholderText('例: 1.0.0'), { target: { value: '1.2.0' } });
    const input = view.container.querySelector('input[type=file]') as HTMLInputElement;
    await act(async () => fireEvent.change(input, { target: { files: [new File([new Uint8Array([77, 90])], 'setup.exe')] } }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '发布更新' })));
    await screen.findByText('版本 v1.2.0 发布完成');
    const body = fakeApi.calls.find((c) => c.path === '/ambercove/update/publish')!.body as FormData;
    expect(body).toBeInstanceOf(FormData);
    expect(body.get('version')).toBe('1.2.0');
    expect(String(body.get('date'))).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect((body.get('file') as File).name).toBe('setup.exe');
    expect(screen.getByText('云端同步：未配置')).toBeTruthy();
    expect(screen.getByText('手动同步到云端')).toBeTruthy();
    expect(screen.getByText(`scp {安装包路径} ${UPDATE_UPLOAD_TARGET}`)).toBeTruthy();
  });

  it.each([
    [512, '512B'],
    [1536, '1.5KB'],
    [5 * 1024 * 1024 + 100 * 1024, '5.1MB'],
  ])('shows %d bytes as %s', (n, text) => expect(installerSize(n)).toBe(text));
});

describe('system status page', () => {
  const STATUS = {
    overall: 'warn',
    summary: '部分服务需要注意',
    checks: {
      provider_local: { status: 'ok', label: '本地生成服务', base_url: 'http://127.0.0.1:1' },
      stuck_tasks: { status: 'warn', label: '卡住的任务', count: 2, tasks: [{ id: 4, type: 'drawing', prompt: 'p' }] },
      disk: { status: 'ok', label: '磁盘' },
      database: { status: 'ok', label: '数据库 (MySQL)', latency_ms: 1 },
      beat: { status: 'ok', label: '定时任务 (Beat)', latency_ms: 5, heartbeat: { healthy: true, last_beat_ago_seconds: 3 } },
      celery: { status: 'ok', label: '任务队列', queues: { drawing_queue: 7, default_queue: 0 } },
    },
  };

  it('shows the checks in the page order and asks before clearing stuck tasks', async () => {
    fakeApi.handler = (_m, path) => {
      if (path === '/system/status') return STATUS;
      if (path === '/system/cloud_health') throw refusal(403, { detail: '需要管理员权限' });
      if (path === '/system/clear/stuck-tasks') return { success: false, message: '清理未完成' };
      return {};
    };
    const view = render(<AntApp><SystemStatus /></AntApp>);
    await screen.findByText('部分服务需要注意', { selector: 'span' });
    const order = [...view.container.querySelectorAll('[data-testid^=check-]')].map((e) => e.getAttribute('data-testid'));
    expect(order).toEqual(['check-database', 'check-celery', 'check-beat', 'check-disk', 'check-provider_local', 'check-stuck_tasks']);
    expect(screen.queryByTestId('cloud-health')).toBeNull();
    expect(screen.getByText('drawing: 7 | default: 0')).toBeTruthy();
    expect(screen.getByText('3 秒前')).toBeTruthy();
    expect(within(screen.getByTestId('check-beat')).queryByText('5 ms')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '清理卡住任务' }));
    expect((await screen.findAllByText('确认清理卡住任务？')).length).toBeGreaterThan(0);
    expect(screen.getAllByText('将 2 个卡在 PENDING 状态超过 30 分钟的任务标记为失败。').length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('button', { name: /^确\s?认$/ }));
    expect((await screen.findAllByText('操作失败')).length).toBeGreaterThan(0);
    expect(screen.getAllByText('清理未完成').length).toBeGreaterThan(0);
  });

  it('offers a retry when the status cannot load', async () => {
    fakeApi.handler = () => {
      throw refusal(500, { detail: '服务不可用' });
    };
    render(<AntApp><SystemStatus /></AntApp>);
    await screen.findByText('获取系统状态失败');
    expect(screen.getByText('服务不可用')).toBeTruthy();
  });
});
