import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));

import { useStore } from '../../shell/store';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { ImageAnalysis } from './ImageAnalysis';
import { CONVERSATIONS_KEY, FEATURE_KEY, IMAGE_KEY, TASK_KEY, TEMPLATE_ID_KEY } from './imageAnalysis';
import { FEATURE_TEMPLATES_KEY, addCustomTemplate, deleteCustomTemplate, listCustomTemplates } from '../../services/templates/featureTemplateStore';

const task = (over: Partial<RunningTask>): RunningTask =>
  ({ id: 41, taskType: 'image_analysis', status: 'running', prompt: '看看', createdAt: Date.now(), ...over }) as RunningTask;

beforeEach(() => {
  fakeApi.handler = () => ({});
  sessionStorage.clear();
  useStore.setState({ runningTasks: [] });
});
afterEach(() => cleanup());

describe('image analysis conversation', () => {
  it('takes a finished task once, even when the store changes again before the page re-renders, and shows the balance it left', async () => {
    fakeApi.handler = (method, path) => (method === 'GET' && path === '/auth/me' ? { points: { balance: 95 } } : {});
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
    await waitFor(() => expect(useStore.getState().pointsBalance).toBe(95));
    expect(fakeApi.calls.filter((c) => c.path === '/auth/me')).toHaveLength(1);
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

describe('with a picture and a language model', () => {
  const picture = 'data:image/png;base64,iVBORw0KGgo=';
  const models = {
    modelConfigs: [{ id: 3, model_name: 'llm-a', model_type: 'language', is_default: true, is_active: true, capabilities: ['image_analysis'], billing_mode: 'per_call', base_cost: 5 }],
    taskTypeConfigs: [{ id: 2, task_id: 'image_analysis', task_name: '图片分析', primary_model_type: 'llm', level_multiplier: 1 }],
  };

  beforeEach(() => {
    localStorage.removeItem(FEATURE_TEMPLATES_KEY);
    sessionStorage.setItem(IMAGE_KEY, JSON.stringify(picture));
    useStore.setState(models as never);
    localStorage.setItem('modelConfigs', JSON.stringify(models.modelConfigs));
    fakeApi.calls = [];
  });

  const openEditor = async (name: string) => {
    fireEvent.click(await screen.findByRole('button', { name: /^管\s?理$/ }));
    const dialog = await screen.findByRole('dialog');
    const row = within(dialog).getByText(name).closest('li')!;
    fireEvent.click(within(row as HTMLElement).getByText('编辑'));
    return within(await screen.findByTestId('template-editor'));
  };

  it('the template manager rewrites a custom template\'s name and content, and an empty prompt then sends the new content', async () => {
    const t = addCustomTemplate(FEATURE_KEY, '材质细看', '只看材质');
    localStorage.setItem(TEMPLATE_ID_KEY, t.id);
    fakeApi.handler = (method) => (method === 'POST' ? { task_id: 9, points_consumed: 5 } : {});
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);

    const editor = await openEditor('材质细看');
    expect((editor.getByLabelText('提示词内容') as HTMLTextAreaElement).value).toBe('只看材质');
    fireEvent.change(editor.getByLabelText('模板名称'), { target: { value: '材质与做工' } });
    fireEvent.change(editor.getByLabelText('提示词内容'), { target: { value: '逐项检查面料、走线和五金的做工' } });
    fireEvent.click(editor.getByRole('button', { name: /^保\s?存$/ }));

    expect(await screen.findByText('模板已更新')).toBeTruthy();
    expect(listCustomTemplates(FEATURE_KEY).map((x) => [x.id, x.name, x.content])).toEqual([[t.id, '材质与做工', '逐项检查面料、走线和五金的做工']]);

    fireEvent.click(screen.getByTestId('analysis-submit'));
    const submitted = () => fakeApi.calls.filter((c) => c.method === 'POST').map((c) => (c.body as { prompt?: string }).prompt);
    await waitFor(() => expect(submitted()).toEqual(['逐项检查面料、走线和五金的做工']));
  });

  it('the template manager refuses an empty name and keeps a template deleted meanwhile as a new one', async () => {
    const t = addCustomTemplate(FEATURE_KEY, '卖点提炼', '提炼三个卖点');
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);

    const editor = await openEditor('卖点提炼');
    fireEvent.change(editor.getByLabelText('模板名称'), { target: { value: '  ' } });
    fireEvent.click(editor.getByRole('button', { name: /^保\s?存$/ }));
    expect(await screen.findByText('请输入模板名称')).toBeTruthy();
    expect(listCustomTemplates(FEATURE_KEY)[0].name).toBe('卖点提炼');

    deleteCustomTemplate(FEATURE_KEY, t.id);
    fireEvent.change(editor.getByLabelText('模板名称'), { target: { value: '卖点提炼二' } });
    fireEvent.change(editor.getByLabelText('提示词内容'), { target: { value: '提炼五个卖点' } });
    fireEvent.click(editor.getByRole('button', { name: /^保\s?存$/ }));
    expect(await screen.findByText('模板已创建')).toBeTruthy();
    expect(listCustomTemplates(FEATURE_KEY).map((x) => [x.name, x.content])).toEqual([['卖点提炼二', '提炼五个卖点']]);
  });

  it('records a turn sent without a prompt as "(无提示词)", not as the prompt the page sent for it', async () => {
    fakeApi.handler = (method) => (method === 'POST' ? { task_id: 9, points_consumed: 5 } : {});
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);
    fireEvent.click(await screen.findByTestId('analysis-submit'));
    await waitFor(() => expect(sessionStorage.getItem(TASK_KEY)).toBe('9'));
    act(() => useStore.setState({ runningTasks: [task({ id: 9, prompt: '请分析这张电商图片', status: 'success', resultData: { analysis: '主体清晰' } })] }));
    await waitFor(() => expect(JSON.parse(sessionStorage.getItem(CONVERSATIONS_KEY) ?? '[]')).toEqual([{ prompt: '(无提示词)', response: '主体清晰' }]));
  });

  it('shows the service\'s refusal, ends the wait and keeps no task', async () => {
    fakeApi.handler = (method) => {
      if (method === 'POST') throw refusal(402, { detail: '珀币余额不足，本次分析需要 5 珀币' });
      return {};
    };
    render(<MemoryRouter><AntApp><ImageAnalysis /></AntApp></MemoryRouter>);
    fireEvent.change(await screen.findByTestId('analysis-prompt'), { target: { value: '看看材质' } });
    fireEvent.click(screen.getByTestId('analysis-submit'));
    expect(await screen.findByText('珀币余额不足，本次分析需要 5 珀币')).toBeTruthy();
    await waitFor(() => expect(screen.getByTestId('analysis-submit').textContent?.replace(/\s/g, '')).toBe('分析对话（5珀币）'));
    expect(sessionStorage.getItem(TASK_KEY)).toBeNull();
  });
});
