// A 401 to a submit goes through the client's expiry handling like every other call.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AxiosAdapter } from 'axios';
import { http } from '../../shell/apiClient';
import { useStore } from '../../shell/store';
import { submitTask } from './submitTask';

const original = http.defaults.adapter;
afterEach(() => {
  http.defaults.adapter = original;
});

describe('submit with an expired sign-in', () => {
  it('clears the session, shows the expiry toast and fails with the service text', async () => {
    const warnings: string[] = [];
    localStorage.setItem('qz_token', 'expired-token');
    useStore.setState({
      token: 'expired-token',
      runningTasks: [],
      messageApi: { warning: (t: string) => warnings.push(t), success: () => {}, error: () => {}, info: () => {} },
    });
    const adapter: AxiosAdapter = async (config) => {
      expect(config.headers.Authorization).toBe('Bearer expired-token');
      const error = Object.assign(new Error('Request failed with status code 401'), {
        config,
        isAxiosError: true,
        response: { status: 401, data: { detail: '登录已失效' }, headers: {}, config, statusText: '' },
      });
      throw error;
    };
    http.defaults.adapter = adapter;
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await expect(submitTask({ taskType: 'drawing', prompt: 'p' })).rejects.toThrow('登录已失效');
    expect(warnings).toContain('登录已过期,请重新登录');
    expect(localStorage.getItem('qz_token')).toBeNull();
    expect(useStore.getState().token).toBeNull();
    expect(useStore.getState().runningTasks[0]).toMatchObject({ status: 'failed', errorMessage: '登录已失效' });
  });
});
