import { describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { useStore } from '../../shell/store';
import { useGlobalTaskSync } from './useGlobalTaskSync';

describe('useGlobalTaskSync', () => {
  it('follows an unknown id with a queued record and calls back once when it finishes', () => {
    useStore.setState({ runningTasks: [] });
    const onSuccess = vi.fn();
    const { result, unmount } = renderHook(() => useGlobalTaskSync());
    act(() => result.current.bind(42, { onSuccess, taskType: 'drawing', prompt: 'x'.repeat(150) }));
    const rec = useStore.getState().runningTasks[0];
    expect(rec).toMatchObject({ id: 42, taskNo: 'RT-42', status: 'queued', taskType: 'drawing' });
    expect(rec.prompt).toHaveLength(100);
    act(() => useStore.getState().updateRunningTask(42, { status: 'success' }));
    act(() => useStore.getState().updateRunningTask(42, { resultUrl: 'u' }));
    expect(onSuccess).toHaveBeenCalledTimes(1);
    unmount();
  });

  it('matches a bound id as text and reports failures', () => {
    useStore.setState({ runningTasks: [{ id: 7, taskNo: 'T', taskType: 'drawing', status: 'failed', prompt: '', submittedAt: 1 }] });
    const onFail = vi.fn();
    const { result } = renderHook(() => useGlobalTaskSync());
    act(() => result.current.bind('7', { onFail }));
    expect(onFail).toHaveBeenCalledWith(expect.objectContaining({ id: 7 }));
    expect(useStore.getState().runningTasks).toHaveLength(1);
  });

  it('follows a placeholder id to the task it is reconciled to, without adding a record', () => {
    useStore.setState({ runningTasks: [{ id: 'pending-5-1', taskNo: 'T', taskType: 'main_image', status: 'unconfirmed', prompt: '', submittedAt: 1 }] });
    const onSuccess = vi.fn();
    const { result } = renderHook(() => useGlobalTaskSync());
    act(() => result.current.bind('pending-5-1', { onSuccess }));
    act(() => useStore.getState().updateRunningTask('pending-5-1', { id: 90, reconciledFrom: 'pending-5-1', status: 'success' }));
    expect(onSuccess).toHaveBeenCalledWith(expect.objectContaining({ id: 90 }));
    act(() => result.current.bind('pending-6-1', { onSuccess }));
    expect(useStore.getState().runningTasks).toHaveLength(1);
  });
});
