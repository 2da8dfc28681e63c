// A reset while the page's tasks still run: the results were paid for, so each is still saved
// once (whether the page is open or closed when it ends), the emptied page does not show it, and
// opening the page again neither saves nor submits anything more.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import type { ReactElement } from 'react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('./gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetResultSaverForTests, startResultSaver } from '../../services/saving/resultSaver';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { EcommerceFusion } from '../../pages/fusion/EcommerceFusion';
import { ModelLibrary } from '../../pages/model-library/ModelLibrary';
import { EcommerceFeatureImage } from '../../pages/buyer-show/EcommerceFeatureImage';
import { WhiteBgPage } from '../../pages/white-background/WhiteBgPage';
import { EcommerceModelTryon } from '../../pages/model-tryon/EcommerceModelTryon';
import { EcommerceMainImage } from '../../pages/main-image/EcommerceMainImage';
import { picturesShown } from '../../services/testing/buttons';

configure({ asyncUtilTimeout: 20000 });

// 1×1 transparent PNG.
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
const ROOT = '/shops/s1';

interface PageRun {
  page: string;
  ui: () => ReactElement;
  /** What the page needs stored to start a run. */
  session?: Record<string, unknown>;
  local?: Record<string, unknown>;
  /** The tasks a run submits. */
  tasks: number;
  generate: () => HTMLElement;
  reset: () => HTMLElement;
  /** The page's rows in the store after the reset. */
  rows: () => unknown[];
}

const PAGES: PageRun[] = [
  {
    page: 'fusion',
    ui: () => <EcommerceFusion />,
    session: {
      'productFusion:productImages': ['https://cdn.test/chair.png'],
      'productFusion:params': { mode: 'pure_ai', quantity: '1' },
      'productFusion:tasks': { analysisResult: '【商品】北欧摇椅，原木色', prompt: '北欧风客厅' },
    },
    tasks: 1,
    generate: () => screen.getByText(/^生成智能融图/).closest('button')!,
    reset: () => screen.getByLabelText('刷新重置'),
    rows: () => useStore.getState().productFusionState.tasks,
  },
  {
    page: 'model-system',
    ui: () => <ModelLibrary />,
    session: { 'pm_model-system': { selectedAges: ['young_adult'], perAgeCount: 1 } },
    tasks: 1,
    generate: () => screen.getByTestId('model-generate'),
    reset: () => screen.getByTestId('model-reset'),
    rows: () => useStore.getState().modelSystemState.tasks,
  },
  {
    page: 'buyer-show',
    ui: () => <EcommerceFeatureImage />,
    session: { 'buyerShow:productImages': ['https://cdn.test/mug.png'] },
    tasks: 2,
    generate: () => screen.getByTestId('buyer-generate'),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    rows: () => useStore.getState().buyerShowState.tasks,
  },
  {
    page: 'white-background',
    ui: () => <WhiteBgPage />,
    session: { 'pm_white-bg:sourceImages': ['https://cdn.test/kettle.png'] },
    tasks: 1,
    generate: () => screen.getByText(/^生成白底图/).closest('button')!,
    reset: () => screen.getByLabelText('刷新页面'),
    rows: () => useStore.getState().whiteBgState.tasks,
  },
  {
    page: 'model-tryon',
    ui: () => <EcommerceModelTryon />,
    session: {
      'modelTryon:productImages': [{ id: 'p1', url: 'https://cdn.test/coat.png', name: 'coat.png', role: 'product' }],
      'modelTryon:modelImages': [{ id: 'm1', url: 'https://cdn.test/model.png', name: 'model.png', role: 'model' }],
    },
    tasks: 1,
    generate: () => screen.getByTestId('tryon-generate'),
    reset: () => screen.getByTestId('tryon-reset'),
    rows: () => useStore.getState().tryonState.tasks ?? [],
  },
  {
    page: 'main-image',
    ui: () => <EcommerceMainImage />,
    local: { qz_main_image_state: { product: { image: { id: 'p1', url: 'https://cdn.test/bottle.png', type: 'product', weight: 1 } }, output: { abKeys: ['ctr'] } } },
    tasks: 1,
    generate: () => screen.getByTestId('generate-button'),
    reset: () => screen.getByText('刷新').closest('button')!,
    // the page's results live in the page: none is on screen after the reset
    rows: () => picturesShown().filter((img) => img.getAttribute('src')!.startsWith('data:')),
  },
];

let host: ReturnType<typeof createFakeHost>;
let nextId: number;
const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string').length;
const pictures = () => [...host.files.keys()].filter((k) => /\.(png|jpe?g|webp)$/i.test(k));
const tasksOf = (page: string) => useStore.getState().runningTasks.filter((t) => t.page === page && typeof t.id === 'number');
const record = (id: RunningTask['id']) => useStore.getState().runningTasks.find((t) => t.id === id);
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 100))));

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  nextId = 700;
  fakeApi.handler = (method, _path, body) =>
    method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string' ? { task_id: nextId++, points_consumed: 10 } : {};
  const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 10 }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], modelConfigs: models, pointsBalance: 1000, currentProject: { rootPath: ROOT, name: '我的店' } } as never);
  useStore.getState().clearProductFusionTasks();
  useStore.getState().clearModelSystemTasks();
  useStore.getState().clearBuyerShowTasks();
  useStore.getState().clearWhiteBgTasks();
  useStore.getState().clearTryonState();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  // The shell runs the result saver whatever page is open.
  startResultSaver();
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
  vi.restoreAllMocks();
});

const mount = (row: PageRun) =>
  render(
    <MemoryRouter>
      <AntApp>{row.ui()}</AntApp>
    </MemoryRouter>,
  );

describe('a reset while the page\'s task runs', () => {
  it.each(PAGES.flatMap((row) => [{ ...row, closed: false }, { ...row, closed: true }]))(
    '$page (page closed when the task ends: $closed): each result saved once, nothing shown, nothing charged again',
    async (row) => {
      for (const [k, v] of Object.entries(row.session ?? {})) sessionStorage.setItem(k, JSON.stringify(v));
      for (const [k, v] of Object.entries(row.local ?? {})) localStorage.setItem(k, JSON.stringify(v));
      const view = mount(row);
      await waitFor(() => expect((row.generate() as HTMLButtonElement).disabled).toBe(false));
      fireEvent.click(row.generate());
      await waitFor(() => expect(tasksOf(row.page)).toHaveLength(row.tasks));
      await settle();
      const ids = tasksOf(row.page).map((t) => t.id);
      const paid = submits();
      expect(paid).toBe(row.tasks);

      fireEvent.click(row.reset());
      await settle();
      expect(row.rows()).toEqual([]);
      if (row.closed) view.unmount();

      for (const id of ids) act(() => useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [PNG] } }));
      await waitFor(() => expect(pictures()).toHaveLength(row.tasks));
      for (const id of ids) {
        await waitFor(() => expect(record(id)?.resultData?.savedPaths).toHaveLength(1));
        // A page that still saves by itself marks the task handled; the saver's pages need no mark,
        // since they only show what the saver saved for their own current run.
        if (!record(id)?.savePlan) await waitFor(() => expect(record(id)?.shownByPage).toBe(true));
      }

      if (!row.closed) view.unmount();
      mount(row);
      await settle();
      await settle();
      expect(row.rows()).toEqual([]);
      expect(pictures()).toHaveLength(row.tasks);
      expect(submits()).toBe(paid);
    },
    60000,
  );
});
