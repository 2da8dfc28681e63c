// Paid buttons of the real pages, on the fake host and service: a double click, a key press and a
// click on a second mount while the first run is submitting send and charge what one click does.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import type { ReactElement } from 'react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('./gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { EcommerceFusion } from '../../pages/fusion/EcommerceFusion';
import { EcommerceMainImage } from '../../pages/main-image/EcommerceMainImage';
import { buttonsByText } from '../../services/testing/buttons';

configure({ asyncUtilTimeout: 20000 });

const ROOT = '/shops/s1';
const PRODUCT = 'https://cdn.test/cup.png';
const PRICE = 20;

interface PaidButton {
  page: string;
  ui: () => ReactElement;
  seed: () => void;
  button: () => Promise<HTMLElement>;
  /** Whether a POST is one of the button's paid submissions. */
  paid: (path: string, body: Record<string, unknown>) => boolean;
}

const byText = (text: RegExp) => async () => {
  let found: HTMLElement | undefined;
  await waitFor(() => {
    found = buttonsByText(text)[0];
    expect(found).toBeTruthy();
  });
  return found!;
};

const PAGES: PaidButton[] = [
  {
    page: 'fusion "生成智能融图"',
    ui: () => <EcommerceFusion />,
    seed: () => {
      sessionStorage.setItem('productFusion:productImages', JSON.stringify([PRODUCT]));
      sessionStorage.setItem('productFusion:backgroundImages', JSON.stringify(['https://cdn.test/beach.png', 'https://cdn.test/room.png']));
      sessionStorage.setItem('productFusion:tasks', JSON.stringify({ analysisResult: '【商品】不锈钢保温杯' }));
    },
    button: byText(/生成智能融图/),
    paid: (_p, body) => typeof body.prompt === 'string' && body.task_type !== 'image_analysis',
  },
  {
    page: 'main image "generate"',
    ui: () => <EcommerceMainImage />,
    seed: () =>
      localStorage.setItem(
        'qz_main_image_state',
        JSON.stringify({ product: { image: { id: 'p1', url: PRODUCT, type: 'product', weight: 1 }, drawingModel: '11', sellingPoints: ['保温'] } }),
      ),
    button: async () => screen.findByTestId('generate-button'),
    paid: (_p, body) => typeof body.prompt === 'string',
  },
];

function mount(ui: ReactElement) {
  return render(
    <MemoryRouter>
      <AntApp>{ui}</AntApp>
    </MemoryRouter>,
  );
}

let host: FakeHost;
let nextTask = 900;
let hold: Promise<void> = Promise.resolve();
const paidPosts = (row: PaidButton) =>
  fakeApi.calls.filter((c) => c.method === 'POST' && c.body && typeof c.body === 'object' && row.paid(c.path, c.body as Record<string, unknown>));
const charged = () => useStore.getState().runningTasks.reduce((n, t) => n + (Number(t.pointsConsumed) || 0), 0);

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  hold = Promise.resolve();
  fakeApi.handler = async (method, _path, body) => {
    if (method !== 'POST' || typeof (body as { prompt?: unknown })?.prompt !== 'string') return {};
    await hold;
    return { task_id: nextTask++, points_consumed: PRICE };
  };
  const models = [
    { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: PRICE },
    { id: 12, model_name: 'llm-a', model_type: 'language', is_active: true, capabilities: ['image_analysis'], billing_mode: 'per_call', base_cost: 4 },
  ];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({
    runningTasks: [],
    pointsBalance: 10000,
    currentProject: { rootPath: ROOT, name: '我的店' },
    modelConfigs: models,
    selectedDrawingModel: '11',
    taskTypeConfigs: [
      { id: 4, task_id: 'product_fusion', task_name: '智能融图', primary_model_type: 'drawing', level_multiplier: 1 },
      { id: 5, task_id: 'main_image', task_name: '主图', primary_model_type: 'drawing', level_multiplier: 1 },
    ],
  } as never);
  useStore.getState().clearProductFusionTasks?.();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('one paid run per click', () => {
  it.each(PAGES)('$page: a double click, Enter and a second mount send and charge what one click does', async (row) => {
    row.seed();
    // One click, answered at once: what a run sends and charges.
    const first = mount(row.ui());
    const button = await row.button();
    await waitFor(() => expect(button.hasAttribute('disabled')).toBe(false));
    fireEvent.click(button);
    await waitFor(() => expect(paidPosts(row).length).toBeGreaterThan(0));
    await waitFor(() => expect(button.classList.contains('ant-btn-loading')).toBe(false));
    const oneClick = paidPosts(row).length;
    const oneCharge = charged();
    expect(oneCharge).toBe(oneClick * PRICE);
    first.unmount();

    // Then the same with the service holding the submissions.
    fakeApi.calls.length = 0;
    useStore.setState({ runningTasks: [] } as never);
    let release!: () => void;
    hold = new Promise<void>((r) => (release = r));
    const second = mount(row.ui());
    const again = await row.button();
    await waitFor(() => expect(again.hasAttribute('disabled')).toBe(false));
    act(() => {
      again.click();
      again.click();
    });
    fireEvent.keyDown(again, { key: 'Enter' });
    await waitFor(() => expect(paidPosts(row).length).toBe(oneClick));
    second.unmount();
    mount(row.ui());
    const third = await row.button();
    await waitFor(() => expect(third.classList.contains('ant-btn-loading')).toBe(true));
    fireEvent.click(third);
    await act(async () => release());
    await waitFor(() => expect(third.classList.contains('ant-btn-loading')).toBe(false));
    expect(paidPosts(row)).toHaveLength(oneClick);
    expect(charged()).toBe(oneCharge);
  }, 90000);
});
