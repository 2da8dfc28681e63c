import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { App as AntApp } from 'antd';
import type { ReactNode } from 'react';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);

import { useStore } from '../../shell/store';
import type { FusionSlot } from './state';
import { fusionMemory } from './testing/fusionMemory';
import { useFusionSlots } from './runs';

const shown: Array<[string, string]> = [];
vi.spyOn(AntApp, 'useApp').mockReturnValue({
  message: {
    success: (t: string) => shown.push(['success', t]),
    error: (t: string) => shown.push(['error', t]),
    warning: (t: string) => shown.push(['warning', t]),
    info: (t: string) => shown.push(['info', t]),
  },
} as never);

afterEach(() => cleanup());

describe('fusion submit refusals', () => {
  it.each([
    ['all refused', 2, []],
    ['one refused', 1, [['success', '已提交 1 张,结果到达后自动显示']]],
  ])('%s: the slots carry the service reason and no green notice counts zero', async (_, refused, success) => {
    shown.length = 0;
    useStore.setState({ runningTasks: [], currentProject: null } as never);
    useStore.getState().setProductFusionTasks([]);
    let n = 0;
    fakeApi.handler = (method, path) => {
      if (method !== 'POST' || !path.startsWith('/tasks/')) return {};
      if (n++ < refused) throw refusal(402, { detail: '珀币不足，请充值' });
      return { task_id: 900 + n, points_consumed: 5 };
    };
    const wrapper = ({ children }: { children: ReactNode }) => <AntApp>{children}</AntApp>;
    const { result } = renderHook(() => useFusionSlots(fusionMemory(), 'draw-a'), { wrapper });
    await act(async () => {
      await result.current.generate();
    });
    const slots = useStore.getState().productFusionState.tasks as FusionSlot[];
    expect(slots.filter((s) => s.status === 'failed').map((s) => s.error)).toEqual(Array(refused).fill('珀币不足，请充值'));
    expect(shown.filter(([k]) => k === 'success')).toEqual(success);
    expect(shown.some(([k, t]) => k === 'error' && t.includes('珀币不足，请充值'))).toBe(true);
  }, 30000);
});
