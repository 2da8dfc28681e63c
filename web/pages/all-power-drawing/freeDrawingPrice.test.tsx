// The submit button's price is what its click charges: the drawings at the size the click sends,
// also in the frames painted while the service's configuration arrives, and the refinement's
// rewrite when refinement is on.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { renderPage } from '../../services/testing/pageTest';
import { renderPainted } from '../../services/testing/paintedRender';
import { chargeOfBody } from '../../services/testing/serviceCharge';
import { endSavingPageTest, startSavingPageTest } from '../../services/testing/savingPageTest';
import type { ModelConfig, TaskTypeConfig } from '../../services/cloud/taskTypes';
import { AllPowerDrawing } from './AllPowerDrawing';

// As the service lists them: the drawing model starts at 1K (40), its 2K costs 45.
const MODELS = [
  {
    id: 1001, model_name: 'nano-banana-2', model_type: 'drawing', is_default: true, is_active: true, sort_order: 1, capabilities: ['text2img', 'img2img'],
    billing_mode: 'param', base_cost: 40, per_k_cost: 5,
    param_definitions: [
      { name: 'aspectRatio', type: 'enum', default: '1:1', supported: true, options: ['1:1', '3:4'] },
      { name: 'imageSize', type: 'enum', default: '1K', supported: true, options: ['1K', '2K', '4K'] },
    ],
    request_mapping: { prompt: 'prompt', aspectRatio: 'aspectRatio', resolution: 'imageSize' },
  },
  { id: 1006, model_name: 'qwen-vl-plus', model_type: 'language', is_default: true, is_active: true, sort_order: 30, capabilities: ['vision', 'chat', 'image_understanding'], billing_mode: 'per_call', base_cost: 5, per_k_cost: 2 },
] as unknown as ModelConfig[];
const TYPES = [
  { id: 3005, task_id: 'all_power_drawing', task_name: '全能绘图|提交绘图', primary_model_type: 'drawing', level_multiplier: 1 },
  { id: 1017, task_id: 'creative', task_name: '绘图引擎|创意拓展', primary_model_type: 'language', level_multiplier: 1 },
] as TaskTypeConfig[];

const drawings = () => fakeApi.calls.filter((c) => (c.body as { taskType?: string } | undefined)?.taskType === 'all_power_drawing');
const submitLabel = () => [...document.querySelectorAll('button')].map((b) => b.textContent ?? '').find((t) => t.startsWith('提交绘图')) ?? '';

beforeEach(() => {
  startSavingPageTest({ state: { pointsBalance: 1000 } });
  fakeApi.handler = (method, path) => {
    if (path === '/prompts/optimize') return { success: true, optimized_prompt: '润饰后的提示词', points_consumed: 5 };
    if (method === 'POST' && path.startsWith('/tasks/submit')) return { task_id: 70 + fakeApi.calls.length, points_consumed: 40 };
    return {};
  };
});
afterEach(endSavingPageTest);

describe('free drawing: the price on 提交绘图 is the charge', { timeout: 60000 }, () => {
  it('paints no price but that of the size the click sends while the configuration arrives after the first frame', async () => {
    useStore.setState({ taskTypeConfigs: [], modelConfigs: [] } as never);
    const page = renderPainted(<AllPowerDrawing />, submitLabel);
    await page.wait(800);
    useStore.getState().setTaskTypeConfigs(TYPES);
    await page.wait(300);
    useStore.getState().setModelConfigs(MODELS);
    await page.wait(1500);
    // the page's own 2K default (45) is no frame's price: the model starts at 1K
    expect(page.seen.filter((t) => /\d/.test(t))).toEqual(['提交绘图（40 珀币）']);

    const prompt = document.querySelector('textarea[aria-label="原始提示词"]') as HTMLTextAreaElement;
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(prompt, '一只青花瓷茶杯');
    prompt.dispatchEvent(new Event('input', { bubbles: true }));
    await page.wait(300);
    [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('提交绘图'))!.click();
    for (let i = 0; i < 50 && drawings().length === 0; i++) await page.wait(100);
    expect(drawings().map((c) => chargeOfBody(c.body as Record<string, unknown>))).toEqual([40]);
    page.unmount();
  });

  it('adds the refinement when it is on, and the click charges the rewrite and the drawings', async () => {
    localStorage.setItem('modelConfigs', JSON.stringify(MODELS));
    useStore.setState({ taskTypeConfigs: TYPES, modelConfigs: MODELS } as never);
    renderPage(<AllPowerDrawing />);
    // the page's first render and its configuration read take seconds on a busy machine
    await screen.findByRole('button', { name: '提交绘图（40 珀币）' }, { timeout: 20000 });
    fireEvent.click(screen.getByRole('switch', { name: '增强生效' }));
    const button = await screen.findByRole('button', { name: '提交绘图（45 珀币）' });
    fireEvent.change(screen.getByLabelText('原始提示词'), { target: { value: '一只青花瓷茶杯' } });
    fireEvent.click(button);
    await waitFor(() => expect(drawings()).toHaveLength(1));
    const charged = fakeApi.calls.filter((c) => c.path === '/prompts/optimize' || c === drawings()[0]).map((c) => chargeOfBody(c.body as Record<string, unknown>));
    expect(charged).toEqual([5, 40]);
  });
});
