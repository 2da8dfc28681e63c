// The redraw button prices the picture it redraws: nothing until the picture's size is known (the
// click would submit a guessed size), then the price of the size it is submitted at.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen } from '@testing-library/react';
import { apiClientModule } from '../../../services/testing/fakeApi';
import { fakeHostKitModule } from '../../../services/testing/fakeHostKit';
import '../../../services/testing/domShims';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../../shell/store';
import { endPageTest, renderPage, startPageTest } from '../../../services/testing/pageTest';
import type { ModelConfig, TaskTypeConfig } from '../../../services/cloud/taskTypes';
import { InpaintEditor } from './InpaintEditor';

const MODELS = [{ id: 1, model_name: 'draw', model_type: 'drawing', is_default: true, billing_mode: 'param', base_cost: 40, per_k_cost: 5 }] as ModelConfig[];
const TYPES = [{ id: 1, task_id: 'inpaint', task_name: '局部修复|重绘', primary_model_type: 'drawing', level_multiplier: 1 }] as TaskTypeConfig[];

beforeEach(() => {
  startPageTest();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useStore.setState({ modelConfigs: MODELS, taskTypeConfigs: TYPES } as never);
});
afterEach(endPageTest);

const loaded = (width: number, height: number) => {
  const img = screen.getByTestId('inpaint-image');
  Object.defineProperty(img, 'naturalWidth', { value: width, configurable: true });
  Object.defineProperty(img, 'naturalHeight', { value: height, configurable: true });
  fireEvent.load(img);
};

describe('the redraw button of the inpaint editor', { timeout: 30000 }, () => {
  it('shows no price and cannot be pressed before the picture has loaded', async () => {
    renderPage(<InpaintEditor imageUrl="data:image/png;base64,AAAA" />);
    fireEvent.change(screen.getByPlaceholderText('输入局部重绘的提示词...'), { target: { value: '换成红色' } });
    const button = screen.getByRole('button', { name: '重绘（? 珀币）' });
    expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['a 2048×1152 photo goes at 2K', 2048, 1152, '重绘（45 珀币）'],
    ['a small photo is scaled up, still 1K', 480, 480, '重绘（40 珀币）'],
    ['a 4000×3000 photo is brought under the pixel limit, at 2K', 4000, 3000, '重绘（45 珀币）'],
  ])('%s', async (_n, w, h, label) => {
    renderPage(<InpaintEditor imageUrl="data:image/png;base64,AAAA" />);
    fireEvent.change(screen.getByPlaceholderText('输入局部重绘的提示词...'), { target: { value: '换成红色' } });
    loaded(w, h);
    const button = await screen.findByRole('button', { name: label });
    expect((button as HTMLButtonElement).disabled).toBe(false);
  });
});
