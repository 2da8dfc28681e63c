import '../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router-dom';
import { App as AntApp } from 'antd';
import type { InternalAxiosRequestConfig } from 'axios';
import { http } from './apiClient';
import { useStore } from './store';
import { LoginPage } from './LoginPage';

type Answer = { status: number; data?: unknown; headers?: Record<string, string> };
let route: (config: InternalAxiosRequestConfig) => Answer;
const bodies: Record<string, unknown> = {};
const urls: string[] = [];

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  useStore.setState({ token: null, userInfo: null });
  http.defaults.adapter = async (config) => {
    urls.push(config.url ?? '');
    if (config.data) bodies[config.url ?? ''] = JSON.parse(config.data as string);
    const a = route(config);
    const response = { status: a.status, data: a.data, statusText: '', headers: a.headers ?? {}, config, request: {} };
    if (a.status >= 400) throw Object.assign(new Error('status ' + a.status), { isAxiosError: true, config, response });
    return response;
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

function renderLogin(entry = '/login', state?: unknown) {
  return render(
    <AntApp>
      <MemoryRouter initialEntries={[{ pathname: entry.split('#')[0], hash: entry.includes('#') ? '#' + entry.split('#')[1] : '', state }]}>
        <Routes>
          <Route path="/login" element={<LoginPage />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </AntApp>,
  );
}

const fill = (placeholder: string | RegExp, value: string) => fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

describe('sign-in', () => {
  it('stores the session from the answer and returns to the kept page', async () => {
    route = () => ({ status: 200, data: { access_token: 'tok', user: { id: 3, email: 'a@b.c' }, points: 120, subscription: null } });
    renderLogin('/login', { from: '/ecommerce/detail-page' });
    fill('请输入手机号或邮箱', 'a@b.c');
    fill('请输入密码', 'pw');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /登\s*录/ }));
    });
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe('/ecommerce/detail-page'));
    const s = useStore.getState();
    expect(s.token).toBe('tok');
    expect(localStorage.getItem('qz_token')).toBe('tok');
    expect(s.pointsBalance).toBe(120);
    expect(bodies['/auth/login']).toEqual({ username: 'a@b.c', password: 'pw' });
  });

  it.each([
    [{ status: 429, data: { detail: '请稍后再试' } }, '请稍后再试'],
    [{ status: 429, data: {} }, '登录失败'],
    [{ status: 400, data: { detail: [{ msg: '账号或密码错误' }] } }, '账号或密码错误'],
  ])('a refusal %j without a lock shows %s', async (answer, text) => {
    route = () => answer;
    renderLogin();
    fill('请输入手机号或邮箱', 'a@b.c');
    fill('请输入密码', 'pw');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /登\s*录/ }));
    });
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByText('账号已临时锁定')).toBeNull();
    expect(useStore.getState().token).toBeNull();
  });
});

describe('registration', () => {
  it('a whitelisted puzzle lets the form register without dragging; a taken e-mail is marked on the field', async () => {
    let taken = false;
    route = (config) => {
      if (config.url === '/auth/captcha') return { status: 200, data: { captcha_key: 'k1', background: '', slider: '', y: 0, whitelisted: true } };
      if (config.url === '/auth/check-email') return { status: 200, data: { available: true } };
      if (config.url === '/auth/register') return taken ? { status: 400, data: { detail: '该邮箱已被注册' } } : { status: 200, data: { success: true } };
      return { status: 404 };
    };
    renderLogin();
    await act(async () => {
      fireEvent.click(screen.getByRole('tab', { name: '注册' }));
    });
    expect(await screen.findByText('✓ 已通过环境校验')).toBeTruthy();
    fill('设置一个昵称，方便商家与您联系', '   ');
    fill(/可选,与手机号至少填一个/, 'new@example.com');
    fill('8-32位，必须包含大小写字母和数字', 'Abcdef12');
    fill('请再次输入密码', 'Abcdef12');
    fireEvent.click(screen.getByRole('checkbox'));
    const registerButton = () => screen.getByRole('button', { name: /注\s*册/ }) as HTMLButtonElement;
    // Held back while the e-mail is being checked.
    expect(registerButton().disabled).toBe(true);
    await waitFor(() => expect(registerButton().disabled).toBe(false));

    taken = true;
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /注\s*册/ }));
    });
    expect(await screen.findByText('该邮箱已被注册,请直接登录或使用其他邮箱')).toBeTruthy();

    taken = false;
    fill(/可选,与手机号至少填一个/, 'other@example.com');
    await waitFor(() => expect((screen.getByRole('button', { name: /注\s*册/ }) as HTMLButtonElement).disabled).toBe(false));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /注\s*册/ }));
    });
    expect(await screen.findByText('注册成功，请登录')).toBeTruthy();
    expect(bodies['/auth/register']).toEqual({ password: 'Abcdef12', captcha_key: 'k1', email: 'other@example.com' });
    await waitFor(() => expect((screen.getByPlaceholderText('请输入手机号或邮箱') as HTMLInputElement).value).toBe('other@example.com'));
  });
});

describe('password reset link', () => {
  it('checks the token of the fragment and reports an invalid link', async () => {
    route = (config) => (config.url?.startsWith('/auth/forgot-password/verify-token') ? { status: 200, data: { valid: false } } : { status: 404 });
    renderLogin('/login#/reset-password?token=a%2Bb');
    expect(await screen.findByText('该链接已失效或已被使用。请重新申请找回密码。')).toBeTruthy();
    // Decoded from the fragment, encoded again as one URI component.
    expect(urls).toContain('/auth/forgot-password/verify-token?token=a%2Bb');
  });
});
