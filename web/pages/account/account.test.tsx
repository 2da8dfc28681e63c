import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../shell/settings', async (orig) => ({
  ...(await orig<typeof import('../../shell/settings')>()),
  getServiceAddress: () => 'http://127.0.0.1:47600',
}));

import { parseRechargeOptions, paymentSocketUrl, topupPay, topupPoints, discountText, isPaidMessage } from './recharge';
import { ledgerAmount, ledgerCsv } from './ledger';
import { strengthLevel, nicknameProblem } from './passwordStrength';
import { currentPlanText, elapsedText, expiryText } from './usage';
import { RechargeModal } from './components/RechargeModal';
import { AccountSettings } from './AccountSettings';
import { useStore } from '../../shell/store';

describe('recharge arithmetic', () => {
  it.each([
    [[50, '100', 0, -5], [50, 100]],
    ['[50,100]', [50, 100]],
    ['"[50,100]"', [50, 100]],
    ['"\\"[50,100]\\""', [50, 100]],
    ['200', [200]],
    ['50, x, 100', [50, 100]],
    ['50,-20,0,80.5', [50, 80.5]],
    ['', []],
    [null, []],
  ])('reads the options %j as %j', (input, expected) => {
    expect(parseRechargeOptions(input)).toEqual(expected);
  });

  it('prices a top-up with and without the discount', () => {
    expect(topupPay(100, 0.1, true).toFixed(2)).toBe('90.00');
    expect(topupPay(100, 0.1, false).toFixed(2)).toBe('100.00');
    expect(topupPay(33.33, 0.15, true)).toBe(28.33);
    expect(topupPoints(100, 25)).toBe(2500);
    expect(topupPoints(33.33, 25)).toBe(833);
    // The shown discount is what is taken off: 10 % off for a rate of 0.1, never the 90 % paid.
    expect([0.1, 0.01, 0.125, 0].map(discountText)).toEqual(['10', '1', '12.5', '0']);
  });

  it('derives the payment channel from the service address', () => {
    expect(paymentSocketUrl('http://127.0.0.1:47600', 'PV AB/1')).toBe('ws://127.0.0.1:47600/api/v1/payment/ws/PV%20AB%2F1');
    expect(paymentSocketUrl('https://svc.example.com/api/v2/', 'X')).toBe('wss://svc.example.com/api/v1/payment/ws/X');
    expect([isPaidMessage({ type: 'payment_paid' }), isPaidMessage({ status: 'PAID' }), isPaidMessage({ status: 'PENDING' })]).toEqual([true, true, false]);
  });
});

class FakeSocket {
  static all: FakeSocket[] = [];
  onmessage: ((e: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  closed = false;
  constructor(public url: string) {
    FakeSocket.all.push(this);
  }
  close() {
    this.closed = true;
  }
}

const PACK = {
  id: 3,
  name: '珀币资源包',
  planType: 'topup',
  payType: 'both',
  isActive: true,
  rechargeOptions: '"[50,100,200]"',
  defaultRecharge: 100,
  minRecharge: 50,
  discountRate: 0.1,
  pointsPerYuan: 25,
};

describe('RechargeModal', () => {
  let orders: Array<{ id: number; orderNo: string; status: string }>;
  beforeEach(() => {
    FakeSocket.all = [];
    vi.stubGlobal('WebSocket', FakeSocket);
    fakeApi.calls = [];
    orders = [];
    fakeApi.handler = (method, path, body) => {
      if (path === '/orders/plans') return { plans: [PACK, { id: 9, name: '下架套餐', isActive: false }], gateway_type: 'wechat' };
      if (path === '/orders/create') {
        orders.push({ id: 41, orderNo: 'PVX41', status: 'PENDING' });
        return { order: { id: 41, orderNo: 'PVX41' }, qr_url: '', gateway_mode: 'wechat_qr', amount: 90, points_award: 2500, echo: body };
      }
      if (path === '/orders/41/qr') return { qr_url: 'data:image/png;base64,AAAA' };
      if (path === '/orders/') return { orders };
      return {};
    };
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  async function buyPack(onSuccess: () => void, onClose: () => void) {
    render(
      <AntApp>
        <RechargeModal visible onClose={onClose} onSuccess={onSuccess} />
      </AntApp>,
    );
    fireEvent.click(await screen.findByText('珀币资源包'));
    expect(screen.queryByText('下架套餐')).toBeNull();
    expect(screen.getByTestId('topup-pay').textContent).toContain('¥90.00');
    fireEvent.click(screen.getByRole('button', { name: /立即购买/ }));
    await screen.findByText('等待支付');
    // The dialog opens the order's channel once it shows the order.
    await waitFor(() => expect(FakeSocket.all).toHaveLength(1));
  }

  it('sends the order as chosen and fetches the QR code when the answer has none', async () => {
    await buyPack(vi.fn(), vi.fn());
    const create = fakeApi.calls.find((c) => c.path === '/orders/create')!;
    expect(create.body).toEqual({ planId: 3, paymentMethod: 'wechat', planType: 'topup', quantity: 1, amount: 100, useDefaultDiscount: true });
    expect(fakeApi.calls.some((c) => c.path === '/orders/41/qr')).toBe(true);
    expect(screen.getByAltText('支付二维码').getAttribute('src')).toBe('data:image/png;base64,AAAA');
    expect(FakeSocket.all[0].url).toBe('ws://127.0.0.1:47600/api/v1/payment/ws/PVX41');
  });

  it('a channel message and a poll that both say PAID finish the order once', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const onSuccess = vi.fn();
    const onClose = vi.fn();
    await buyPack(onSuccess, onClose);
    const socket = FakeSocket.all[0];
    // The channel drops: polling starts; then the order is paid and both roads report it.
    act(() => socket.onerror?.());
    orders[0].status = 'PAID';
    await act(async () => {
      vi.advanceTimersByTime(5000);
      socket.onmessage?.({ data: JSON.stringify({ status: 'PAID' }) });
      await Promise.resolve();
    });
    await waitFor(() => expect(onSuccess).toHaveBeenCalledTimes(1));
    expect(screen.getAllByText('付款已到账！订阅/资源包已开通 🎉')).toHaveLength(1);
    expect(screen.getByText('已支付')).toBeTruthy();
    const polls = fakeApi.calls.filter((c) => c.path === '/orders/').length;
    await act(async () => {
      vi.advanceTimersByTime(1600);
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => {
      vi.advanceTimersByTime(10000);
    });
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(fakeApi.calls.filter((c) => c.path === '/orders/').length).toBe(polls);
  });

  it('stops polling after 300 s and leaves the order pending', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const onSuccess = vi.fn();
    await buyPack(onSuccess, vi.fn());
    act(() => FakeSocket.all[0].onclose?.());
    await act(async () => {
      vi.advanceTimersByTime(300000);
    });
    const polls = fakeApi.calls.filter((c) => c.path === '/orders/').length;
    expect(polls).toBeGreaterThanOrEqual(59);
    orders[0].status = 'PAID';
    await act(async () => {
      vi.advanceTimersByTime(20000);
    });
    expect(fakeApi.calls.filter((c) => c.path === '/orders/').length).toBe(polls);
    expect(onSuccess).not.toHaveBeenCalled();
    expect(screen.getByText('等待支付')).toBeTruthy();
  });

  it('refuses a plan that is misconfigured before asking the service', async () => {
    fakeApi.handler = (_m, path) => (path === '/orders/plans' ? { plans: [{ ...PACK, pointsPerYuan: null }] } : {});
    render(
      <AntApp>
        <RechargeModal visible onClose={vi.fn()} />
      </AntApp>,
    );
    fireEvent.click(await screen.findByText('珀币资源包'));
    expect(screen.getByText('未配置珀币兑换率(pointsPerYuan)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /立即购买/ }));
    expect(await screen.findByText('套餐配置错误: 未配置珀币兑换率(pointsPerYuan),请联系管理员')).toBeTruthy();
    expect(fakeApi.calls.some((c) => c.path === '/orders/create')).toBe(false);
  });
});

describe('points ledger', () => {
  const rows = [
    { id: 1, createdAt: '2024-02-29T06:05:09Z', kind: 'confirmed', pointsCost: 40, pointsRefunded: 0, taskId: 7, taskType: 'drawing', metadata: '{"pointsAfter":960}' },
    { id: 2, createdAt: '2024-02-29T06:06:00Z', kind: 'refunded', pointsCost: 0, pointsRefunded: 40, taskId: null, taskType: 'a,b', metadata: 'oops' },
    { id: 3, createdAt: '2024-02-29T06:07:00Z', kind: 'pending', pointsCost: 0, taskType: 'x' },
  ];

  it('shows amounts by kind', () => {
    expect(rows.map((r) => ledgerAmount(r).text)).toEqual(['-40', '+40', '-']);
  });

  it('exports a UTF-8 CSV with a byte-order mark, one line per row, commas kept out of the time', () => {
    const csv = ledgerCsv(rows);
    expect(csv.startsWith('\uFEFF时间,类型,金额,任务ID,用途\n')).toBe(true);
    const lines = csv.slice(1).split('\n');
    expect(lines).toHaveLength(4);
    expect(lines[1].split(',').slice(1)).toEqual(['扣款', '-40', '7', '绘图']);
    expect(lines[2].endsWith(',退补,+40,,"a,b"')).toBe(true);
    expect(lines[3].endsWith(',pending,,,x')).toBe(true);
  });
});

describe('account settings', () => {
  beforeEach(() => {
    fakeApi.calls = [];
    localStorage.clear();
    useStore.setState({ userInfo: { id: 5, username: 'u@example.com', email: 'u@example.com', isAdmin: false } });
  });
  afterEach(() => cleanup());

  it('a nickname change by a user who already has an e-mail sends only the nickname', async () => {
    localStorage.setItem('qz_email_prompted_v1', '1');
    fakeApi.handler = (method, path, body) => {
      if (path === '/users/profile' && method === 'GET') return { success: true, profile: { id: 5, email: 'u@example.com', nickname: '老王' } };
      if (path === '/users/profile' && method === 'PUT') return { success: true, profile: { id: 5, email: 'u@example.com', nickname: (body as { nickname: string }).nickname } };
      return {};
    };
    render(<AntApp><AccountSettings /></AntApp>);
    const nick = await screen.findByDisplayValue('老王');
    fireEvent.change(nick, { target: { value: '小王_2' } });
    fireEvent.click(screen.getByRole('button', { name: /保存修改/ }));
    expect(await screen.findByText('昵称修改成功')).toBeTruthy();
    expect(fakeApi.calls.find((c) => c.method === 'PUT')!.body).toEqual({ nickname: '小王_2' });
    expect(useStore.getState().userInfo?.nickname).toBe('小王_2');
    expect(localStorage.getItem('qz_email_prompted_v1')).toBeNull();
  });

  it('a user registered without a nickname saves a phone number alone; a cleared nickname is still refused', async () => {
    fakeApi.handler = (method, path, body) => {
      if (path === '/users/profile' && method === 'GET') return { success: true, profile: { id: 5, email: 'u@example.com' } };
      if (path === '/users/profile' && method === 'PUT') return { success: true, profile: { id: 5, email: 'u@example.com', ...(body as object) } };
      if (path === '/auth/check-phone') return { available: true };
      return {};
    };
    const view = render(<AntApp><AccountSettings /></AntApp>);
    // Typed once the profile has arrived (it fills the form).
    await screen.findByDisplayValue('u@example.com');
    const phone = await screen.findByPlaceholderText('请输入11位手机号(只能填一次,确认后不可更改)');
    fireEvent.change(phone, { target: { value: '13800000000' } });
    fireEvent.click(screen.getByRole('button', { name: /保存修改/ }));
    expect(await screen.findByText('手机号已完善')).toBeTruthy();
    expect(fakeApi.calls.find((c) => c.method === 'PUT')!.body).toEqual({ phone: '13800000000' });
    view.unmount();

    fakeApi.calls = [];
    fakeApi.handler = (method) => (method === 'GET' ? { success: true, profile: { id: 5, nickname: '老王' } } : {});
    render(<AntApp><AccountSettings /></AntApp>);
    fireEvent.change(await screen.findByDisplayValue('老王'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: /保存修改/ }));
    expect(await screen.findByText('请输入昵称')).toBeTruthy();
    expect(fakeApi.calls.some((c) => c.method === 'PUT')).toBe(false);
  });

  it('shows the service reasons of a refused save, joined', async () => {
    fakeApi.handler = (method, path) => {
      if (method === 'GET') return { success: true, profile: { id: 5, nickname: '老王' } };
      if (path === '/auth/check-phone') return { available: true };
      throw refusal(422, { detail: [{ msg: '手机号格式不正确' }, { msg: '请稍后再试' }] });
    };
    render(<AntApp><AccountSettings /></AntApp>);
    await screen.findByDisplayValue('老王');
    fireEvent.change(screen.getByPlaceholderText('请输入11位手机号(只能填一次,确认后不可更改)'), { target: { value: '13800000000' } });
    fireEvent.click(screen.getByRole('button', { name: /保存修改/ }));
    expect(await screen.findByText('手机号格式不正确; 请稍后再试')).toBeTruthy();
  });

  it.each([
    ['abc', '弱'],
    ['abcdefgh', '弱'],
    ['abcdefgH', '中等'],
    ['abcdefgH1', '良好'],
    ['abcdefgH1!', '强'],
    ['abcdefghijkL1', '强'],
  ])('rates %s as %s', (password, label) => {
    expect(strengthLevel(password).label).toBe(label);
  });

  it.each([
    ['', '请输入昵称'],
    ['a', '昵称至少2个字符'],
    ['x'.repeat(51), '昵称最多50个字符'],
    ['王 五', '昵称只能包含中英文、数字和下划线'],
    ['王五_ab1', ''],
  ])('checks the nickname %j', (name, problem) => {
    expect(nicknameProblem(name)).toBe(problem);
  });
});

describe('usage texts', () => {
  const now = new Date(2024, 1, 10, 12).getTime();
  it('names the current plan', () => {
    expect(currentPlanText('yearly', null)).toBe('年度套餐');
    expect(currentPlanText('month', null)).toBe('月套餐');
    expect(currentPlanText('enterprise', null)).toBe('enterprise');
    expect(currentPlanText('', { subscription: { plan: { name: '专业版' } } })).toBe('专业版');
    expect(currentPlanText('', null, '旧套餐')).toBe('旧套餐');
    expect(currentPlanText(undefined, null)).toBe('无订阅');
  });

  it('writes the expiry from the plan, its start, or the summary', () => {
    const d = (y: number, m: number, day: number) => new Date(y, m - 1, day, 12);
    expect(expiryText('monthly', d(2024, 3, 1).toISOString(), null, null, now)).toBe(d(2024, 3, 1).toLocaleDateString('zh-CN') + '（剩余 20 天）');
    expect(expiryText('monthly', '', d(2024, 1, 31).toISOString(), null, now)).toBe(d(2024, 2, 29).toLocaleDateString('zh-CN') + '（剩余 19 天）');
    expect(expiryText('yearly', null, d(2023, 1, 5).toISOString(), null, now)).toBe(d(2024, 1, 5).toLocaleDateString('zh-CN') + '（已到期）');
    expect(expiryText('', null, null, { subscription: { expires_display: '2024-05-01', remaining_days: 3 } }, now)).toBe('2024-05-01（剩余 3 天）');
    expect(expiryText('', null, null, { subscription: { expiresAt: '2024-05-01T10:00:00' } }, now)).toBe('2024-05-01');
    expect(expiryText('', null, null, null, now)).toBe('无订阅');
  });

  it('writes durations in seconds, or rounded minutes above a minute', () => {
    expect(elapsedText('2024-01-01T00:00:00Z', '2024-01-01T00:00:45Z')).toBe('45秒');
    expect(elapsedText('2024-01-01T00:00:00Z', '2024-01-01T00:01:00Z')).toBe('60秒');
    expect(elapsedText('2024-01-01T00:00:00Z', '2024-01-01T00:02:40Z')).toBe('3分');
    expect(elapsedText('2024-01-01T00:00:00Z', null)).toBe('-');
  });
});
