import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AxiosError, type AxiosAdapter, type InternalAxiosRequestConfig } from 'axios';

interface Seen {
  url?: string;
  authorization?: string;
}

async function setup(answer: (config: InternalAxiosRequestConfig) => { status: number; data?: unknown }) {
  vi.resetModules();
  const client = await import('./apiClient');
  const { useStore } = await import('./store');
  const seen: Seen[] = [];
  const adapter: AxiosAdapter = async (config) => {
    seen.push({ url: (config.baseURL ?? '') + config.url, authorization: config.headers.get('Authorization') as string | undefined });
    const { status, data } = answer(config);
    const response = { status, data, statusText: '', headers: {}, config, request: {} };
    if (status >= 400) {
      const error = Object.assign(new Error('Request failed with status code ' + status), { isAxiosError: true, config, response });
      throw error;
    }
    return response;
  };
  client.http.defaults.adapter = adapter;
  const warning = vi.fn();
  useStore.getState().setMessageApi({ warning, success: vi.fn(), error: vi.fn(), info: vi.fn() });
  return { client, useStore, seen, warning };
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('qzSchemaVersion', '2026-07-24-tasktype-no-fallback-multiplier-v1');
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('apiClient', () => {
  it('resolves to the body, sends the stored token and logs method and path only', async () => {
    localStorage.setItem('qz_token', 'tok-1');
    const { client, seen } = await setup(() => ({ status: 200, data: { valid: true } }));
    const log = vi.mocked(console.log);
    const body = await client.apiClient.get('/auth/forgot-password/verify-token?token=' + encodeURIComponent('s3cr3t+/'));
    expect(body).toEqual({ valid: true });
    expect(seen[0]).toMatchObject({ url: '/api/v1/auth/forgot-password/verify-token?token=s3cr3t%2B%2F', authorization: 'Bearer tok-1' });
    const lines = log.mock.calls.map((c) => c.join(' '));
    expect(lines).toContain('[API REQUEST] GET /auth/forgot-password/verify-token');
    expect(lines.join('\n')).not.toContain('s3cr3t');
    expect(lines.join('\n')).not.toContain('tok-1');
  });

  it('sends no Authorization header after sign-out', async () => {
    localStorage.setItem('qz_token', 'tok-1');
    const { client, useStore, seen } = await setup(() => ({ status: 200, data: {} }));
    // Signed out on the sign-in page itself: no page load follows.
    const original = location.pathname;
    history.replaceState(null, '', '/login');
    try {
      useStore.getState().logout();
    } finally {
      history.replaceState(null, '', original);
    }
    await client.apiClient.get('/auth/me');
    expect(seen[0].authorization).toBeUndefined();
  });

  it('ten parallel expired answers warn once and clear the token', async () => {
    localStorage.setItem('qz_token', 'tok-1');
    localStorage.setItem('qz_user_info', '{"id":1}');
    const { client, useStore, warning } = await setup(() => ({ status: 401, data: { detail: 'expired' } }));
    const results = await Promise.allSettled(Array.from({ length: 10 }, () => client.apiClient.get('/auth/me')));
    expect(results.every((r) => r.status === 'rejected' && (r.reason as { response: { status: number } }).response.status === 401)).toBe(true);
    expect(warning).toHaveBeenCalledTimes(1);
    expect(warning).toHaveBeenCalledWith('登录已过期,请重新登录');
    expect(useStore.getState().token).toBeNull();
    expect(localStorage.getItem('qz_token')).toBeNull();
    // The user record stays: only the token is dropped on expiry.
    expect(localStorage.getItem('qz_user_info')).toBe('{"id":1}');
  });

  it('a 401 to a request without a token is the caller’s answer, not an expiry', async () => {
    const { client, warning } = await setup(() => ({ status: 401, data: { detail: '用户名或密码错误' } }));
    const error = await client.apiClient.post('/auth/login', { username: 'a', password: 'b' }).catch((e) => e);
    expect(warning).not.toHaveBeenCalled();
    expect(client.errorDetail(error, '登录失败')).toBe('用户名或密码错误');
  });

  it('a 401 to a request sent with a token replaced since keeps the new session', async () => {
    localStorage.setItem('qz_token', 'tok-old');
    let answer!: (a: { status: number; data?: unknown }) => void;
    const { client, useStore, warning } = await setup(() => ({ status: 200, data: {} }));
    // The request leaves with the old token and is answered after a new sign-in.
    client.http.defaults.adapter = (config) =>
      new Promise((_, reject) => {
        answer = ({ status, data }) => reject(Object.assign(new Error('x'), { isAxiosError: true, config, response: { status, data, statusText: '', headers: {}, config, request: {} } }));
      });
    const late = client.apiClient.get('/auth/me').catch((e) => e);
    await new Promise((r) => setTimeout(r, 0));
    useStore.getState().setToken('tok-new');
    answer({ status: 401, data: { detail: 'expired' } });
    expect((await late).response.status).toBe(401);
    expect(warning).not.toHaveBeenCalled();
    expect(useStore.getState().token).toBe('tok-new');
    expect(localStorage.getItem('qz_token')).toBe('tok-new');
    // The same answer to a request of the current session is an expiry.
    const current = client.apiClient.get('/auth/me').catch((e) => e);
    await new Promise((r) => setTimeout(r, 0));
    answer({ status: 401, data: { detail: 'expired' } });
    await current;
    expect(warning).toHaveBeenCalledWith('登录已过期,请重新登录');
    expect(useStore.getState().token).toBeNull();
  });

  it('a 500 rejects and leaves the session alone', async () => {
    localStorage.setItem('qz_token', 'tok-1');
    const { client, useStore, warning } = await setup(() => ({ status: 500, data: { message: 'boom' } }));
    await expect(client.apiClient.get('/x')).rejects.toMatchObject({ response: { status: 500 } });
    expect(warning).not.toHaveBeenCalled();
    expect(useStore.getState().token).toBe('tok-1');
  });

  it.each([
    [{ detail: '密码长度至少8位' }, '密码长度至少8位'],
    [{ detail: [{ loc: ['body', 'x'], msg: '字段错误' }] }, '字段错误'],
    [{ detail: [{}] }, '默认'],
    [{ message: '服务忙' }, '服务忙'],
    [{ detail: { code: 1 } }, '默认'],
    [undefined, '默认'],
  ])('errorDetail of %j is %s', async (data, text) => {
    const { errorDetail } = await import('./apiClient');
    expect(errorDetail({ response: { data } }, '默认')).toBe(text);
  });

  it.each([
    ['a refusal whose detail is text', Object.assign(new Error('Request failed with status code 400'), { response: { data: { detail: '图片过大' } } }), '图片过大'],
    ['a refusal whose detail is a list', Object.assign(new Error('Request failed with status code 422'), { response: { data: { detail: [{ msg: 'x' }] } } }), 'Request failed with status code 422'],
    ['a host command rejecting with a string', '文件不存在', '文件不存在'],
    ['an Error without a response', new Error('网络中断'), '网络中断'],
    ['nothing to show', { response: { data: null } }, '默认'],
  ])('detailText of %s', async (_, error, text) => {
    const { detailText } = await import('./apiClient');
    expect(detailText(error, '默认')).toBe(text);
  });
});

describe('base address', () => {
  afterEach(() => {
    delete (window as { __PRAVEN_HOST__?: unknown }).__PRAVEN_HOST__;
  });

  it('is the page origin in a browser and the host’s service address in the desktop host', async () => {
    const browser = await setup(() => ({ status: 200, data: {} }));
    await browser.client.apiClient.get('/auth/me');
    expect(browser.seen[0].url).toBe('/api/v1/auth/me');

    (window as { __PRAVEN_HOST__?: unknown }).__PRAVEN_HOST__ = { apiBase: 'http://10.0.0.5:9000/', localFileBase: '' };
    const desktop = await setup(() => ({ status: 200, data: {} }));
    await desktop.client.apiClient.get('/auth/me');
    expect(desktop.seen[0].url).toBe('http://10.0.0.5:9000/api/v1/auth/me');
  });
});

describe('user record storage', () => {
  it('readUserInfo gives null for broken JSON', async () => {
    const { readUserInfo, saveUserInfo } = await import('./session');
    localStorage.setItem('qz_user_info', '{broken');
    expect(readUserInfo()).toBeNull();
    saveUserInfo({ id: 2, username: 'u' });
    expect(readUserInfo()).toEqual({ id: 2, username: 'u' });
  });
});

describe('transport failures', () => {
  it.each([
    ['no connection', () => new AxiosError('Network Error', 'ERR_NETWORK'), '网络错误：无法连接云端服务（请求 POST /tasks/drawing），请检查网络连接或服务是否已启动', 'ERR_NETWORK'],
    ['a time-out', () => new AxiosError('timeout of 180000ms exceeded', 'ECONNABORTED'), '请求超时：云端服务 180 秒内没有答复（请求 POST /tasks/drawing）', 'ECONNABORTED'],
    ['a bare 502', () => ({ status: 502, data: '<html>bad gateway</html>' }), '云端服务出错（HTTP 502，请求 POST /tasks/drawing），请稍后重试', undefined],
    ['a refusal with its reason', () => ({ status: 400, data: { detail: '余额不足' } }), 'Request failed with status code 400', undefined],
  ])('%s reaches the caller in Chinese, with its code kept', async (_name, make, message, code) => {
    const made = make();
    const { client } = await setup((config) => {
      if (made instanceof AxiosError) {
        made.config = config;
        throw made;
      }
      return made as { status: number; data?: unknown };
    });
    const error = (await client.apiClient.post('/tasks/drawing?x=1', {}).catch((e) => e)) as AxiosError;
    expect(error.message).toBe(message);
    expect(error.code).toBe(code);
    const { isNetworkError } = await import('../services/tasks/networkError');
    expect(isNetworkError(error)).toBe(code !== undefined);
  });
});
