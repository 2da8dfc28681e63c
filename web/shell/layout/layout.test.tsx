import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../apiClient', () => apiClientModule);

import { formatQuotaTooltip } from './quotaTooltip';
import { addMonths, formatAge } from './dates';
import { NotificationCenter, NOTICE_REFRESH_MS } from './NotificationCenter';
import { ANNOUNCEMENT_CHANGED_EVENT, POPPED_KEY, SEEN_KEY } from './notices';
import { UpdateBanner, KIT_GLOBAL_NAME } from './UpdateBanner';
import { useStore } from '../store';

const local = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h, 0, 0);

describe('formatQuotaTooltip', () => {
  const now = local(2024, 2, 10).getTime();
  it.each([
    {
      name: 'a monthly plan started 31 January expires the last day of February, with no reset line',
      args: ['monthly', null, 3000, 500, local(2024, 1, 31), 1] as const,
      lines: ['月度额度：2,500/3,000', '重置日期：无', '到期：' + local(2024, 2, 29).toLocaleDateString('zh-CN') + '（剩余 19 天）'],
    },
    {
      name: 'a yearly plan without an expiry expires a year after its start and resets a month after it',
      args: ['yearly', '', 8000, 0, local(2024, 1, 31), 1] as const,
      lines: [
        '月度额度：8,000/8,000',
        '重置日期：' + local(2024, 2, 29).toLocaleDateString('zh-CN'),
        '到期：' + local(2025, 1, 31).toLocaleDateString('zh-CN') + '（剩余 356 天）',
      ],
    },
    {
      name: 'several months ordered show a reset date even for a monthly plan; overuse shows 0 left',
      args: ['month', local(2024, 5, 1).toISOString(), 1000, 1200, local(2024, 2, 1), 3] as const,
      lines: ['月度额度：0/1,000', '重置日期：' + local(2024, 3, 1).toLocaleDateString('zh-CN'), '到期：' + local(2024, 5, 1).toLocaleDateString('zh-CN') + '（剩余 81 天）'],
    },
    {
      name: 'without start and expiry nothing is set',
      args: ['yearly', 'not a date', 100, 0, undefined, 1] as const,
      lines: ['月度额度：100/100', '重置日期：未设置', '到期时间：未设置'],
    },
    {
      name: 'a past expiry is marked expired',
      args: ['monthly', local(2024, 2, 1).toISOString(), 100, 0, null, 1] as const,
      lines: ['月度额度：100/100', '重置日期：无', '到期：' + local(2024, 2, 1).toLocaleDateString('zh-CN') + '（已到期）'],
    },
  ])('$name', ({ args, lines }) => {
    expect((formatQuotaTooltip as (...a: unknown[]) => string)(...args, now).split('\n')).toEqual(lines);
  });
});

describe('dates', () => {
  it('adds months keeping the day, clamped to the month end', () => {
    expect(addMonths(local(2023, 1, 31), 1).getDate()).toBe(28);
    expect(addMonths(local(2024, 1, 31), 1).getDate()).toBe(29);
    expect(addMonths(local(2024, 3, 31), 1).getMonth()).toBe(3);
    expect(addMonths(local(2024, 12, 15), 2).getFullYear()).toBe(2025);
  });

  it('writes the age of a notice', () => {
    const now = local(2024, 2, 29, 14).getTime();
    expect(formatAge(new Date(now - 59000).toISOString(), now)).toBe('刚刚');
    expect(formatAge(new Date(now - 5 * 60000).toISOString(), now)).toBe('5 分钟前');
    expect(formatAge(new Date(now - 3 * 3600000).toISOString(), now)).toBe('3 小时前');
    expect(formatAge(local(2024, 2, 3, 9).toISOString(), now)).toBe(local(2024, 2, 3, 9).toLocaleString('zh-CN', { month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hour12: false }));
  });
});

const notice = (id: number, minutesAgo: number, extra: Record<string, unknown> = {}) => ({
  id,
  title: '公告' + id,
  content: '内容' + id,
  type: 'public',
  level: 'info',
  active: true,
  createdAt: new Date(Date.now() - minutesAgo * 60000).toISOString(),
  ...extra,
});

describe('NotificationCenter', () => {
  let publicList: unknown[];
  let alerts: unknown[];

  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem('qz_token', 't');
    fakeApi.calls = [];
    publicList = [];
    alerts = [];
    fakeApi.handler = (_m, path) => {
      if (path === '/admin/announcements/active') return { success: true, items: publicList };
      if (path === '/admin/announcements/admin-alerts') return { success: true, items: alerts };
      return {};
    };
    useStore.setState({ userInfo: { id: 1, isAdmin: false }, token: 't' });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const show = () => render(<AntApp><NotificationCenter /></AntApp>);
  const flush = () => act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });

  it('pops the newest unread public notice once; opening the bell stops the others from popping', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    publicList = [notice(1, 10), notice(2, 1)];
    show();
    await flush();
    expect((await screen.findByTestId('notice-popup')).textContent).toContain('公告2');
    expect(JSON.parse(localStorage.getItem(POPPED_KEY)!)).toEqual([2]);

    fireEvent.click(screen.getByTestId('notice-bell'));
    expect(JSON.parse(localStorage.getItem(POPPED_KEY)!).sort()).toEqual([1, 2]);
    expect(screen.queryByTestId('notice-popup')).toBeNull();
    // The drawer mounts when the bell is first pressed.
    fireEvent.click(await screen.findByRole('button', { name: 'Close' }));
    await act(async () => {
      vi.advanceTimersByTime(6000);
    });
    expect(screen.queryByTestId('notice-popup')).toBeNull();
    // Neither was opened, so both are still unread.
    expect(localStorage.getItem(SEEN_KEY)).toBeNull();
  });

  it('an ordinary user never asks for the alerts; an administrator gets both lists and the alert box', async () => {
    show();
    await flush();
    expect(fakeApi.calls.map((c) => c.path)).toEqual(['/admin/announcements/active']);
    cleanup();

    fakeApi.calls = [];
    useStore.setState({ userInfo: { id: 1, isAdmin: true } });
    alerts = [notice(9, 2, { type: 'admin_alert', level: 'error', title: '队列告警' })];
    show();
    await flush();
    expect(fakeApi.calls.map((c) => c.path).sort()).toEqual(['/admin/announcements/active', '/admin/announcements/admin-alerts']);
    fireEvent.click(screen.getByTestId('notice-bell'));
    expect(await screen.findByText('系统有 1 条管理员告警，请及时处理')).toBeTruthy();
  });

  it('reloads every 30 s and on the change event, and only with a stored token', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    show();
    await flush();
    expect(fakeApi.calls).toHaveLength(1);
    await act(async () => {
      vi.advanceTimersByTime(NOTICE_REFRESH_MS);
    });
    expect(fakeApi.calls).toHaveLength(2);
    act(() => {
      window.dispatchEvent(new Event(ANNOUNCEMENT_CHANGED_EVENT));
    });
    expect(fakeApi.calls).toHaveLength(3);
    localStorage.removeItem('qz_token');
    await act(async () => {
      vi.advanceTimersByTime(NOTICE_REFRESH_MS);
    });
    expect(fakeApi.calls).toHaveLength(3);
  });

  it('shows titles and contents as text, and reading one marks it seen', async () => {
    publicList = [notice(5, 3, { title: '<img src=x onerror=alert(1)>', content: '第一行\n<script>x()</script>' })];
    localStorage.setItem(POPPED_KEY, '[5]');
    const { container } = show();
    await flush();
    fireEvent.click(screen.getByTestId('notice-bell'));
    fireEvent.click((await screen.findAllByTestId('notice-entry'))[0]);
    expect(document.querySelector('img[src="x"]')).toBeNull();
    expect(document.querySelector('script')).toBeNull();
    expect(document.body.textContent).toContain('第一行\n<script>x()</script>');
    expect(JSON.parse(localStorage.getItem(SEEN_KEY)!)).toEqual([5]);
    expect(container).toBeTruthy();
  });
});

describe('UpdateBanner', () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    delete (window as unknown as Record<string, unknown>)[KIT_GLOBAL_NAME];
  });

  it('renders nothing without the desktop kit, as in the host', async () => {
    vi.useFakeTimers();
    const { container } = render(<UpdateBanner />);
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    expect(container.innerHTML).toBe('');
  });

  it('checks 3 s after mount through the kit updater and offers the new version', async () => {
    vi.useFakeTimers();
    const check = vi.fn(async () => ({ version: '1.2.0', currentVersion: '1.1.0', body: '修复问题', date: '2026-01-01' }));
    (window as unknown as Record<string, unknown>)[KIT_GLOBAL_NAME] = { updater: { check, downloadAndInstall: vi.fn() } };
    render(<UpdateBanner />);
    await act(async () => {
      vi.advanceTimersByTime(2900);
    });
    expect(check).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(200);
    });
    expect(check).toHaveBeenCalledTimes(1);
    expect(screen.getByText('发现新版本 v1.2.0')).toBeTruthy();
    expect(screen.getByText('发布时间: 2026-01-01')).toBeTruthy();
  });
});
