import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);

import { Home } from './Home';
import { useStore } from '../../shell/store';

const show = () =>
  render(
    <AntApp>
      <MemoryRouter>
        <Home />
      </MemoryRouter>
    </AntApp>,
  );

describe('Home', () => {
  beforeEach(() => {
    fakeApi.calls = [];
    localStorage.clear();
    useStore.setState({ currentProject: { id: 1, name: '小店', rootPath: '/shops/a' }, pointsBalance: 321, subscription: { planName: '月套餐' } });
  });
  afterEach(() => cleanup());

  it('shows the shop, the balance, the plan and the five latest tasks with their points', async () => {
    fakeApi.handler = (_m, path) =>
      path.startsWith('/tasks/list')
        ? { tasks: Array.from({ length: 7 }, (_, i) => ({ id: i + 1, status: i === 0 ? 'running' : 'success', costPoints: 40, ...(i === 1 ? { pointsConsumed: 12 } : {}) })) }
        : {};
    show();
    expect(screen.getByText('小店')).toBeTruthy();
    expect(screen.getByText('📁 /shops/a')).toBeTruthy();
    expect(screen.getByText('月套餐')).toBeTruthy();
    const rows = await screen.findAllByTestId('home-task');
    expect(rows).toHaveLength(5);
    expect(rows[0].textContent).toContain('生成中');
    expect(rows[0].textContent).toContain('任务 #1');
    expect(rows[1].textContent).toContain('- 12珀币');
  });

  it('system initialisation keeps only the public models and stores the task types', async () => {
    localStorage.setItem('modelConfigs', '[{"id":1}]');
    fakeApi.handler = (_m, path) => {
      if (path === '/task-types') return { success: true, items: [{ id: 1, task_id: 'main_image', level_multiplier: 1 }] };
      if (path === '/admin/models')
        return {
          success: true,
          items: [
            { id: 1, model_name: 'a' },
            { id: 2, model_name: 'b', visibility_mode: 'public' },
            { id: 3, model_name: 'c', visibility_mode: 'private' },
          ],
        };
      return { tasks: [] };
    };
    show();
    fireEvent.click(screen.getByRole('button', { name: /系统初始化/ }));
    expect(await screen.findByText('系统初始化完成：2 个公开模型，1 个任务类型')).toBeTruthy();
    expect(useStore.getState().modelConfigs.map((m) => m.model_name)).toEqual(['a', 'b']);
    expect(useStore.getState().taskTypeConfigs.map((t) => t.task_id)).toEqual(['main_image']);
    expect(fakeApi.calls.find((c) => c.path === '/admin/models')!.params).toEqual({ is_active: true });
  });

  it('a failed initialisation says so', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    fakeApi.handler = (_m, path) => {
      if (path === '/task-types') throw refusal(502, {});
      return { success: true, items: [], tasks: [] };
    };
    show();
    fireEvent.click(screen.getByRole('button', { name: /系统初始化/ }));
    expect(await screen.findByText('系统初始化失败，请检查网络后重试')).toBeTruthy();
    expect(error.mock.calls.some((c) => c[0] === '系统初始化失败:')).toBe(true);
    error.mockRestore();
  });
});
