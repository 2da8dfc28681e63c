// The reset buttons of the real pages: 3 s after a reset none of the page's keys is back in
// session storage (timed saves and queued updates included) and no other page lost a key.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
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
import { savesSettled, startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { EcommerceDetailPage } from '../../pages/detail-page/EcommerceDetailPage';
import { EcommerceDetailInspiration } from '../../pages/detail-inspiration/EcommerceDetailInspiration';
import { EcommerceCompare } from '../../pages/simulated/EcommerceCompare';
import { EcommerceFusion } from '../../pages/fusion/EcommerceFusion';
import { AllPowerDrawing } from '../../pages/all-power-drawing/AllPowerDrawing';
import { PostProcess } from '../../pages/postprocess/PostProcess';
import { ModelLibrary } from '../../pages/model-library/ModelLibrary';
import { DEFAULT_MODEL_SETTINGS } from '../../pages/model-library/modelPrompt';
import { EcommerceInpaint } from '../../pages/inpaint/EcommerceInpaint';
import { EcommerceFeatureImage } from '../../pages/buyer-show/EcommerceFeatureImage';
import { WhiteBgPage } from '../../pages/white-background/WhiteBgPage';
import { ImageToVideo } from '../../pages/video/ImageToVideo';
import { TextToImage } from '../../pages/simulated/TextToImage';
import { ImageToImage } from '../../pages/simulated/ImageToImage';
import { EcommerceCrop } from '../../pages/simulated/EcommerceCrop';
import { EcommerceColorAdjust } from '../../pages/simulated/EcommerceColorAdjust';
import { EcommerceModelTryon } from '../../pages/model-tryon/EcommerceModelTryon';
import { EcommerceMainImage } from '../../pages/main-image/EcommerceMainImage';
import { buttonsByText, picturesShown } from '../../services/testing/buttons';

configure({ asyncUtilTimeout: 20000 });

// Every page's keys, as a seller who used them all in one window leaves them.
const STORED: Record<string, string> = {
  'detailPage:fullState': JSON.stringify({ productImages: ['https://cdn.test/sofa.png'], analysisText: '【产品】布艺沙发', tasks: [] }),
  'detailPage:sessionParams': JSON.stringify({ platform: '京东' }),
  detail_page_product_images: JSON.stringify(['https://cdn.test/sofa.png']),
  'inspiration:params': JSON.stringify({ structurePresetId: 'classic', platform: '通用', fontStrategy: 'furniture-serif' }),
  'inspiration:tasks': JSON.stringify({ analysisResult: '【商品名称】实木餐桌', prompt: '北欧风', tasks: [] }),
  'inspiration:productImages': JSON.stringify(['https://cdn.test/table.png']),
  pm_compare: JSON.stringify({ layout: 'four-grid' }),
  'compare:slotImages': JSON.stringify({ a: 'https://cdn.test/a.png' }),
  'mainPoster:params': JSON.stringify({ aspectRatio: '3:4' }),
  'productFusion:productImages': JSON.stringify(['https://cdn.test/chair.png']),
  'productFusion:params': JSON.stringify({ mode: 'style', aspectRatio: '3:4' }),
  'productFusion:tasks': JSON.stringify({ analysisResult: '【商品】北欧摇椅', prompt: '北欧风' }),
  'pm_all-power-drawing': JSON.stringify({ prompt: '一只青花瓷茶杯', generating: false }),
  'allpower:assets': JSON.stringify([{ id: 'a1', url: 'https://cdn.test/cup.png', name: 'cup.png', type: 'style' }]),
  'pm_post-process': JSON.stringify({ mode: 'outpaint', extendLeft: 100, formValues: { mode: 'outpaint', resultName: '扩图' } }),
  'pm_post-process_preview': 'https://cdn.test/shoe.png',
  'pm_model-system': JSON.stringify({ extraPrompt: '白色衬衫', perAgeCount: 3 }),
  'pm_model-system:referenceImages': JSON.stringify(['https://cdn.test/face.png']),
  'inpaint:lastImage': JSON.stringify({ url: 'https://cdn.test/bag.png' }),
  'buyerShow:productImages': JSON.stringify(['https://cdn.test/mug.png']),
  'buyerShow:referenceImages': JSON.stringify(['https://cdn.test/girl.png']),
  'pm_white-bg:sourceImages': JSON.stringify(['https://cdn.test/kettle.png']),
  'pm_white-bg:prompt': JSON.stringify('提取水壶'),
  'pm_white-bg:sourceNames': JSON.stringify({ 'https://cdn.test/kettle.png': 'kettle.png' }),
  'pm_image-to-video': JSON.stringify({ duration: '5', productAnalysisText: '保温杯' }),
  'imageToVideo:productImages': JSON.stringify(['https://cdn.test/cup.png']),
  'imageToVideo:supplementalHint': JSON.stringify('户外露营'),
  'pm_text-to-image': JSON.stringify({ prompt: '雪山下的帐篷', style: '油画质感' }),
  'text-to-image:images': JSON.stringify({ referenceImages: [], resultImage: 'https://cdn.test/tent.png' }),
  'pm_image-to-image': JSON.stringify({ enhanceType: 'style', styleStrength: 80 }),
  'image-to-image:images': JSON.stringify({ originalImage: 'https://cdn.test/lamp.png', referenceImages: [] }),
  pm_crop: JSON.stringify({ aspectRatio: '3:4' }),
  'crop:originalImage': JSON.stringify('https://cdn.test/shirt.png'),
  'pm_color-adjust': JSON.stringify({ brightness: 120, selectedPreset: 'warm' }),
  'color-adjust:resultImage': JSON.stringify('https://cdn.test/dress.png'),
  'modelTryon:productImages': JSON.stringify([{ id: 'p1', url: 'https://cdn.test/coat.png', name: 'coat.png', role: 'product' }]),
  'modelTryon:modelImages': JSON.stringify([{ id: 'm1', url: 'https://cdn.test/model.png', name: 'model.png', role: 'model' }]),
  'mainImage:externalProductImage': JSON.stringify('https://cdn.test/bottle.png'),
};

// The pages that keep their rows in local storage, with the rows the store holds for them.
const FUSION_SLOT = { positionId: 'reuse_1', positionLabel: '场景1', status: 'success', versions: [{ url: 'https://cdn.test/r1.png', prompt: '' }], currentVersion: 0, prompt: '' };
const MODEL_ROW = { id: 'm1', prompt: '青年女模特', status: 'success', imageUrl: 'https://cdn.test/m1.png' };
const STORED_LOCAL: Record<string, string> = {
  qz_product_fusion_tasks: JSON.stringify({ tasks: [FUSION_SLOT] }),
  qz_model_system_state: JSON.stringify({ tasks: [MODEL_ROW] }),
  qz_main_image_state: JSON.stringify({ product: { sellingPoints: ['保温'] } }),
  qz_analysis_cost: '3',
  main_image_tpl_ab_ctr: 'mine',
  qz_buyer_show_tasks: JSON.stringify({ tasks: [{ id: 'b1', title: '买家秀', prompt: 'p', status: 'success', imageUrl: 'https://cdn.test/b1.png' }] }),
  qz_white_bg_tasks: JSON.stringify({ tasks: [{ id: 'w1', sourceUrl: 'https://cdn.test/kettle.png', sourceName: 'kettle.png', prompt: '', status: 'success', imageUrl: 'https://cdn.test/w1.png' }] }),
  qz_tryon_page_state: JSON.stringify({ prompt: '通勤风', tasks: [] }),
  qz_running_tasks: JSON.stringify([]),
};
const MAIN_IMAGE_LOCAL = ['qz_main_image_state', 'qz_analysis_cost', 'main_image_tpl_ab_ctr'];

interface PageReset {
  page: string;
  ui: () => ReactElement;
  ownKey: (key: string) => boolean;
  /** A seller's edit that leaves a timed save or a queued update waiting (pages that have one). */
  edit?: () => void;
  reset: () => HTMLElement;
  kept: Record<string, unknown>;
  /** The page's local-storage keys, gone after the reset. */
  ownLocal?: string[];
  /** What the seller sees of the reset. */
  cleared?: () => void;
}

const PAGES: PageReset[] = [
  {
    page: 'super detail "刷新页面（F5）"',
    ui: () => <EcommerceDetailPage />,
    ownKey: (k) => k.startsWith('detailPage:') || k.startsWith('detail_page_'),
    edit: () => fireEvent.change(screen.getAllByRole('textbox')[0], { target: { value: '加厚坐垫' } }),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    kept: {},
  },
  {
    page: 'inspiration "刷新页面（F5）"',
    ui: () => <EcommerceDetailInspiration />,
    ownKey: (k) => k.startsWith('inspiration:'),
    edit: () => fireEvent.change(screen.getAllByRole('textbox')[0], { target: { value: '北欧风 原木色' } }),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    kept: { 'inspiration:params': { structurePresetId: 'control', platform: '淘宝', fontStrategy: 'modern-business' } },
  },
  {
    page: 'compare reset',
    ui: () => <EcommerceCompare />,
    ownKey: (k) => k.startsWith('compare:') || k === 'pm_compare',
    edit: () => fireEvent.click(screen.getByText('九宫格')),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
  },
  {
    page: 'fusion "刷新重置"',
    ui: () => <EcommerceFusion />,
    ownKey: (k) => k.startsWith('productFusion:'),
    edit: () => fireEvent.change(screen.getByTestId('fusion-analysis-box'), { target: { value: '北欧风 原木摇椅' } }),
    reset: () => screen.getByLabelText('刷新重置'),
    kept: {},
    ownLocal: ['qz_product_fusion_tasks'],
    cleared: () => {
      expect((screen.getByTestId('fusion-analysis-box') as HTMLTextAreaElement).value).toBe('');
      expect(screen.getByText('商品图（0/8）')).toBeTruthy();
      expect(useStore.getState().productFusionState.tasks).toEqual([]);
    },
  },
  {
    page: 'free drawing "刷新页面（F5）"',
    ui: () => <AllPowerDrawing />,
    ownKey: (k) => k === 'pm_all-power-drawing' || k.startsWith('allpower:'),
    edit: () => fireEvent.change(screen.getByLabelText('原始提示词'), { target: { value: '一只白瓷茶杯' } }),
    reset: () => screen.getAllByLabelText('刷新页面（F5）')[0],
    kept: {},
    cleared: () => expect((screen.getByLabelText('原始提示词') as HTMLTextAreaElement).value).toBe(''),
  },
  {
    page: 'post-processing "刷新页面（回到初始状态）"',
    ui: () => <PostProcess />,
    ownKey: (k) => k.startsWith('pm_post-process'),
    edit: () => fireEvent.change(screen.getByLabelText('结果命名'), { target: { value: '主图优化版' } }),
    reset: () => screen.getByLabelText('刷新页面（回到初始状态）'),
    kept: {},
    cleared: () => {
      expect((screen.getByLabelText('结果命名') as HTMLInputElement).value).toBe('');
      expect((screen.getByLabelText('图片URL') as HTMLInputElement).value).toBe('');
    },
  },
  {
    page: 'model library reset',
    ui: () => <ModelLibrary />,
    ownKey: (k) => k.startsWith('pm_model-system'),
    edit: () => fireEvent.change(screen.getByPlaceholderText('额外提示词'), { target: { value: '黑色西装' } }),
    reset: () => screen.getByTestId('model-reset'),
    kept: {},
    ownLocal: ['qz_model_system_state'],
    cleared: () => {
      expect((screen.getByPlaceholderText('额外提示词') as HTMLTextAreaElement).value).toBe(DEFAULT_MODEL_SETTINGS.extraPrompt);
      expect(useStore.getState().modelSystemState.tasks).toEqual([]);
    },
  },
  {
    page: 'inpaint "刷新页面（F5）"',
    ui: () => <EcommerceInpaint />,
    ownKey: (k) => k.startsWith('inpaint:'),
    reset: () => screen.getByLabelText('刷新页面（F5）'),
    kept: {},
  },
  {
    page: 'buyer show "刷新页面（F5）"',
    ui: () => <EcommerceFeatureImage />,
    ownKey: (k) => k.startsWith('buyerShow:') || k === 'pm_buyer-show',
    edit: () => fireEvent.change(screen.getByPlaceholderText(/点击分析商品后自动填入/), { target: { value: '陶瓷马克杯，哑光釉面' } }),
    reset: () => screen.getByText('刷新页面（F5）').closest('button')!,
    kept: {},
    ownLocal: ['qz_buyer_show_tasks'],
    cleared: () => {
      expect((screen.getByPlaceholderText(/点击分析商品后自动填入/) as HTMLTextAreaElement).value).toBe('');
      expect(useStore.getState().buyerShowState.tasks).toEqual([]);
    },
  },
  {
    page: 'white background "刷新页面"',
    ui: () => <WhiteBgPage />,
    ownKey: (k) => k.startsWith('pm_white-bg'),
    edit: () => fireEvent.change(screen.getByPlaceholderText(/可留空：按模板生成白底图/), { target: { value: '保持红色' } }),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
    ownLocal: ['qz_white_bg_tasks'],
    cleared: () => {
      expect((screen.getByPlaceholderText(/可留空：按模板生成白底图/) as HTMLTextAreaElement).value).toBe('');
      expect(useStore.getState().whiteBgState.tasks).toEqual([]);
    },
  },
  {
    page: 'image to video "刷新页面"',
    ui: () => <ImageToVideo />,
    ownKey: (k) => k.startsWith('imageToVideo:') || k === 'pm_image-to-video',
    reset: () => screen.getByText('刷新页面').closest('button')!,
    kept: {},
    // The reload it asks for clears this page only.
    cleared: () => expect(sessionStorage.getItem('__one_page_reload__')).toMatch(/^\d+$/),
  },
  {
    page: 'text-to-image "刷新页面"',
    ui: () => <TextToImage />,
    ownKey: (k) => k === 'pm_text-to-image' || k.startsWith('text-to-image:'),
    edit: () => fireEvent.change(screen.getByLabelText('提示词'), { target: { value: '海边的木屋' } }),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
    cleared: () => expect((screen.getByLabelText('提示词') as HTMLTextAreaElement).value).toBe(''),
  },
  {
    page: 'image-to-image "刷新页面"',
    ui: () => <ImageToImage />,
    ownKey: (k) => k === 'pm_image-to-image' || k.startsWith('image-to-image:'),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
    cleared: () => expect(screen.queryByAltText('原图')).toBeNull(),
  },
  {
    page: 'crop "刷新页面"',
    ui: () => <EcommerceCrop />,
    ownKey: (k) => k === 'pm_crop' || k.startsWith('crop:'),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
  },
  {
    page: 'colour adjust "刷新页面"',
    ui: () => <EcommerceColorAdjust />,
    ownKey: (k) => k === 'pm_color-adjust' || k.startsWith('color-adjust:'),
    reset: () => screen.getByLabelText('刷新页面'),
    kept: {},
  },
  {
    page: 'model try-on "重置页面"',
    ui: () => <EcommerceModelTryon />,
    ownKey: (k) => k.startsWith('modelTryon:') || k === 'pm_model-tryon',
    reset: () => screen.getByTestId('tryon-reset'),
    kept: {},
    ownLocal: ['qz_tryon_page_state'],
    cleared: () => expect(useStore.getState().tryonState.prompt).toBe(''),
  },
  {
    page: 'main image "刷新"',
    ui: () => <EcommerceMainImage />,
    ownKey: (k) => k.startsWith('mainImage:') || k.startsWith('main_image_'),
    edit: () => fireEvent.change(within(screen.getByTestId('card-editor')).getByRole('textbox'), { target: { value: '改过的方向分析' } }),
    reset: () => screen.getByText('刷新').closest('button')!,
    kept: {},
    ownLocal: MAIN_IMAGE_LOCAL,
    cleared: () => {
      expect((within(screen.getByTestId('card-editor')).getByRole('textbox') as HTMLTextAreaElement).value).not.toBe('改过的方向分析');
      expect(screen.queryByText('保温')).toBeNull();
    },
  },
];

beforeEach(() => {
  installObjectUrls();
  installFakeHost(createFakeHost());
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  fakeApi.handler = () => [];
  for (const [k, v] of Object.entries(STORED)) sessionStorage.setItem(k, v);
  for (const [k, v] of Object.entries(STORED_LOCAL)) localStorage.setItem(k, v);
  useStore.setState({
    runningTasks: [],
    currentProject: { rootPath: '/shops/s1', name: '我的店' },
    productFusionState: { tasks: [FUSION_SLOT] },
    modelSystemState: { tasks: [MODEL_ROW] },
    buyerShowState: { tasks: JSON.parse(STORED_LOCAL.qz_buyer_show_tasks).tasks },
    whiteBgState: { tasks: JSON.parse(STORED_LOCAL.qz_white_bg_tasks).tasks },
  } as never);
  useStore.getState().setTryonState({ prompt: '通勤风' });
  localStorage.setItem('qz_tryon_page_state', STORED_LOCAL.qz_tryon_page_state);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  cleanup();
  vi.restoreAllMocks();
});

describe('page resets', () => {
  it.each(PAGES)('$page: none of its keys but the kept ones 3 s later, every other page keeps its keys', async (row) => {
    render(
      <MemoryRouter>
        <AntApp>{row.ui()}</AntApp>
      </MemoryRouter>,
    );
    await waitFor(() => expect(row.reset()).toBeTruthy());
    vi.useFakeTimers();
    act(() => row.edit?.());
    act(() => void fireEvent.click(row.reset()));
    await act(async () => void vi.advanceTimersByTime(3000));

    const own = Object.keys(sessionStorage).filter(row.ownKey).sort();
    expect(own).toEqual(Object.keys(row.kept).sort());
    for (const [key, value] of Object.entries(row.kept)) expect(JSON.parse(sessionStorage.getItem(key)!)).toMatchObject(value as object);
    for (const [key, value] of Object.entries(STORED)) if (!row.ownKey(key)) expect(sessionStorage.getItem(key)).toBe(value);
    for (const key of row.ownLocal ?? []) expect(localStorage.getItem(key)).toBeNull();
    for (const [key, value] of Object.entries(STORED_LOCAL)) if (!row.ownLocal?.includes(key)) expect(localStorage.getItem(key)).toBe(value);
    row.cleared?.();
  }, 60000);
});

describe('free drawing: a reset leaves the runs it took off the screen to themselves', () => {
  // 1×1 transparent PNG.
  const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
  const FOLDER = 'gallery/quanneng-huitu';
  let host: ReturnType<typeof createFakeHost>;
  let hold: Promise<void>;
  let nextId: number;

  beforeEach(() => {
    host = createFakeHost();
    installFakeHost(host);
    hold = Promise.resolve();
    nextId = 501;
    const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 }];
    useStore.setState({ modelConfigs: models, pointsBalance: 1000 } as never);
    fakeApi.handler = async (method, _path, body) => {
      if (method !== 'POST' || typeof (body as { prompt?: unknown })?.prompt !== 'string') return {};
      await hold;
      return { task_id: nextId++, points_consumed: 20 };
    };
    // The shell's saver saves every paid result, whichever run the screen shows.
    stopSaver = startResultSaver();
  });
  let stopSaver = () => {};
  afterEach(() => {
    stopSaver();
    __resetResultSaverForTests();
  });

  const mount = () =>
    render(
      <MemoryRouter>
        <AntApp>
          <AllPowerDrawing />
        </AntApp>
      </MemoryRouter>,
    );
  const submitButton = () => buttonsByText(/提交绘图|生成中/)[0];
  const followed = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id);
  const submit = async (id: number) => {
    // The button stays busy until the run before has been painted.
    await waitFor(() => expect(submitButton().classList.contains('ant-btn-loading')).toBe(false));
    fireEvent.click(submitButton());
    await waitFor(() => expect(followed(id)).toBeTruthy());
  };
  const succeed = async (id: number) => {
    act(() => useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [PNG] } }));
    await act(async () => void (await new Promise((r) => setTimeout(r, 50))));
  };
  const resetButton = () => screen.getAllByLabelText('刷新页面（F5）')[0];
  const resultsShown = () => picturesShown().length;

  it('a run still submitting shows nothing on the emptied page; it is saved once and shown when the page is opened next', async () => {
    let release!: () => void;
    hold = new Promise<void>((r) => (release = r));
    const page = mount();
    await waitFor(() => expect((screen.getByLabelText('原始提示词') as HTMLTextAreaElement).value).toBe('一只青花瓷茶杯'));
    fireEvent.click(submitButton());
    await waitFor(() => expect(fakeApi.calls.some((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string')).toBe(true));
    fireEvent.click(resetButton());
    await act(async () => release());
    await waitFor(() => expect(submitButton().classList.contains('ant-btn-loading')).toBe(false));
    expect(submitButton().textContent).toMatch(/提交绘图/);

    await waitFor(() => expect(followed(501)).toBeTruthy());
    await succeed(501);
    await act(() => savesSettled());
    expect(resultsShown()).toBe(0);
    expect(host.names('/shops/s1', FOLDER)).toHaveLength(1);
    expect(followed(501)?.shownByPage).toBeFalsy();

    page.unmount();
    mount();
    await waitFor(() => expect(followed(501)?.shownByPage).toBe(true));
    expect(host.names('/shops/s1', FOLDER)).toHaveLength(1);
  }, 60000);

  it('a result of the run before the reset does not land in the set of the run after it', async () => {
    mount();
    await waitFor(() => expect((screen.getByLabelText('原始提示词') as HTMLTextAreaElement).value).toBe('一只青花瓷茶杯'));
    await submit(501);
    fireEvent.click(resetButton());
    fireEvent.change(screen.getByLabelText('原始提示词'), { target: { value: '一只白瓷茶杯' } });
    await waitFor(() => expect(submitButton().textContent).toMatch(/提交绘图/));
    await submit(502);
    await succeed(501);
    await succeed(502);
    await waitFor(() => expect(followed(502)?.shownByPage).toBe(true));
    await act(() => savesSettled());
    // Each run's result is saved once, under its own run's group.
    expect(host.names('/shops/s1', FOLDER)).toHaveLength(2);
    const group = (id: number) => (followed(id)?.savePlan as { name: { uniqueGroupPrefix: string } }).name.uniqueGroupPrefix;
    expect(group(501)).not.toBe(group(502));
    expect(followed(501)?.save?.state).toBe('saved');
    expect(followed(501)?.shownByPage).toBeFalsy();
  }, 60000);
});
