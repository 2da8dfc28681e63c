// The redraw button prices the picture it redraws: nothing until the picture's size is known (the
// click would submit a guessed size), then the price of the size it is submitted at; a menu item
// that opens the editor on a picture shows the same price.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { apiClientModule } from '../../../services/testing/fakeApi';
import { fakeHostKitModule } from '../../../services/testing/fakeHostKit';
import '../../../services/testing/domShims';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../../shell/store';
import { endPageTest, renderPage, startPageTest } from '../../../services/testing/pageTest';
import type { ModelConfig, TaskTypeConfig } from '../../../services/cloud/taskTypes';
import { priceLabel } from '../../generation/priceLabel';
import { InpaintEditor } from './InpaintEditor';
import { __resetInpaintSizesForTests, inpaintPriceOf, useInpaintPrices } from './useInpaintPrices';

// Pictures as the browser reads them: a size per address, or a broken picture.
const PICTURES: Record<string, [number, number] | 'broken'> = { 'p-wide': [2048, 1152], 'p-small': [480, 480], 'p-broken': 'broken' };
class FakeImage {
  naturalWidth = 0;
  naturalHeight = 0;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(url: string) {
    setTimeout(() => {
      const p = PICTURES[url];
      if (!p || p === 'broken') return this.onerror?.();
      [this.naturalWidth, this.naturalHeight] = p;
      this.onload?.();
    }, 20);
  }
}

function MenuLabel({ url }: { url: string }) {
  const prices = useInpaintPrices([url]);
  return <span data-testid="menu-label">{priceLabel('局部重绘', prices[url])}</span>;
}

const MODELS = [{ id: 1, model_name: 'draw', model_type: 'drawing', is_default: true, billing_mode: 'param', base_cost: 40, per_k_cost: 5 }] as ModelConfig[];
const TYPES = [{ id: 1, task_id: 'inpaint', task_name: '局部修复|重绘', primary_model_type: 'drawing', level_multiplier: 1 }] as TaskTypeConfig[];

beforeEach(() => {
  startPageTest();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useStore.setState({ modelConfigs: MODELS, taskTypeConfigs: TYPES } as never);
});
afterEach(async () => {
  __resetInpaintSizesForTests();
  await endPageTest();
});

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

describe('局部重绘 in a card menu', { timeout: 30000 }, () => {
  it.each([
    ['the 2K photo the editor charges 45 for', 'p-wide', '局部重绘（45 珀币）'],
    ['a small photo', 'p-small', '局部重绘（40 珀币）'],
    ['a picture that cannot be read', 'p-broken', '局部重绘（? 珀币）'],
  ])('prices %s as the editor does, and ? until the size is read', async (_n, url, label) => {
    vi.stubGlobal('Image', FakeImage);
    renderPage(<MenuLabel url={url} />);
    expect(screen.getByTestId('menu-label').textContent).toBe('局部重绘（? 珀币）');
    await waitFor(() => expect(screen.getByTestId('menu-label').textContent).toBe(label));
    await new Promise((r) => setTimeout(r, 60));
    expect(screen.getByTestId('menu-label').textContent).toBe(label);
    vi.unstubAllGlobals();
  });
});

describe('局部重绘 in the gallery menu, priced when the menu opens', () => {
  it('is the editor\'s price of that picture, and ? for a picture that cannot be read', async () => {
    vi.stubGlobal('Image', FakeImage);
    expect(await inpaintPriceOf('p-wide')).toMatchObject({ total: 45 });
    expect((await inpaintPriceOf('p-missing', 50)).total).toBe(0);
    vi.unstubAllGlobals();
  });
});
