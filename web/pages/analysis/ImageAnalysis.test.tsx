import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../generation/gallerySlot', () => ({ GalleryBrowser: () => null }));

import { useStore } from '../../shell/store';
import type { RunningTask } from '../../shell/store';
import { ImageAnalysis } from './ImageAnalysis';
import { CONVERSATIONS_KEY, TASK_KEY } from './imageAnalysis';

const task = (over: Partial<RunningTask>): RunningTask =>
  ({ id: 41, taskType: 'image_analysis', status: 'running', prompt: '看看', createdAt: Date.now(), ...over }) as RunningTask;

beforeEach(() => {
  fakeApi.handler = () => ({});
  sessionStorage.clear();
  useStore.setState({ runningTasks: [] });
});
afterEach(() => cleanup());

describe('image analysis conversation', () => {
  it('takes a finished task once, even when the store changes again before the page re-renders', async () => {
    sessionStorage.setItem(TASK_KEY, '41');
    useStore.setState({ runningTasks: [task({})] });
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);

    // The poller marks the task done, then records the report it saved, in one go.
    act(() => {
      useStore.setState({ runningTasks: [task({ status: 'success', resultData: { analysis: '一、主体\n答复' } })] });
      useStore.setState({ runningTasks: [task({ status: 'success', resultData: { analysis: '一、主体\n答复' }, savedPaths: ['a.md'] })] });
    });

    expect(await screen.findAllByTestId('conversation-entry')).toHaveLength(1);
    expect(JSON.parse(sessionStorage.getItem(CONVERSATIONS_KEY) ?? '[]')).toHaveLength(1);
  });
});
