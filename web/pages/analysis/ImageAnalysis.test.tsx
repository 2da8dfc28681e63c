import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../generation/gallerySlot', () => ({ GalleryBrowser: () => null }));

import { useStore } from '../../shell/store';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { ImageAnalysis } from './ImageAnalysis';
import { CONVERSATIONS_KEY, IMAGE_KEY, TASK_KEY } from './imageAnalysis';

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
      useStore.setState({ runningTasks: [task({ status: 'success', resultData: { analysis: '一、主体\n答复', saved: true, savedPaths: ['a.md'] } })] });
    });

    expect(await screen.findAllByTestId('conversation-entry')).toHaveLength(1);
    expect(JSON.parse(sessionStorage.getItem(CONVERSATIONS_KEY) ?? '[]')).toHaveLength(1);
  });

  it.each([
    ['a turn without a picture is priced as the text generation it sends', null, '分析对话（10 珀币）'],
    ['a turn with a picture is priced as an image analysis', 'data:image/png;base64,iVBORw0KGgo=', '分析对话（5 珀币）'],
  ])('%s', async (_name, picture, label) => {
    if (picture) sessionStorage.setItem(IMAGE_KEY, JSON.stringify(picture));
    useStore.setState({
      modelConfigs: [{ id: 3, model_name: 'llm-a', model_type: 'language', is_default: true, billing_mode: 'per_call', base_cost: 5 }],
      taskTypeConfigs: [
        { id: 2, task_id: 'image_analysis', task_name: '图片分析', primary_model_type: 'llm', level_multiplier: 1 },
        { id: 6, task_id: 'text_generation', task_name: '文本生成', primary_model_type: 'llm', level_multiplier: 2 },
      ],
    } as never);
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);
    expect((await screen.findByTestId('analysis-submit')).textContent?.replace(/\s/g, '')).toBe(label.replace(/\s/g, ''));
  });
});
