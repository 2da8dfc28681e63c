// The super detail page on the fake host and service, with the shell's result saver: a run goes on
// while the seller is on another page and its screens are in the grid when the page comes back;
// after a reload the screens still drawing are taken back and each is saved once with the set
// header of the click, a file the reload caught before its record included, and nothing is
// submitted (charged) again; a save that fails keeps the picture and its retry charges nothing.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeTaskService, type FakeTaskService } from '../../services/testing/fakeTaskService';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
// A shop photo read for upload is taken as it is: jsdom draws no pictures.
vi.mock('../../services/files/imageExif', async (original) => ({
  ...(await original<typeof import('../../services/files/imageExif')>()),
  fileToPngDataUrl: async (blob: Blob) => `data:image/png;base64,${Buffer.from(await blob.arrayBuffer()).toString('base64')}`,
}));

import { useStore } from '../../shell/store';
import { __resetDisplayUrlStateForTests } from '../../services/files/displayUrl';
import { addImageMetadata } from '../../services/files/pngMetadata';
import { tasksToRebind } from '../../services/tasks/pageTasks';
import { startResultSaver } from '../../services/saving';
import { pageReset } from '../../shell/pageMemory';
import { __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { setPageStage } from '../../services/testing/setPageRuns';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { EcommerceDetailPage } from './EcommerceDetailPage';
import { runTracker } from './generation';
import { __resetDetailStateForTests, detailState } from './pageStore';
import { __resetScreenTasksForTests } from './screenTasks';
import { FULL_STATE_KEY, PARAMS_KEY } from './state';

const ROOT = '/shops/s1';
const DIR = '功能图/超能详情';
const CATEGORY = 'gallery/xiangqingye-chaoneng';
const stage = setPageStage({
  Page: EcommerceDetailPage,
  route: '/ecommerce/detail-page',
  root: ROOT,
  shopName: '我的店',
  dir: DIR,
  category: CATEGORY,
  params: { key: PARAMS_KEY, value: { structure: ['kv', 'scene', 'params'], drawingModel: '11', ratio: '3:4', resolution: '2K' } },
  inputs: {
    key: FULL_STATE_KEY,
    value: { productImages: ['https://cdn.test/sofa.png'], analysisText: '{"product":{"productName":"沙发"}}', superStructuredData: { product: { productName: '沙发' }, directions: {} }, tasks: [] },
  },
  baseCost: 20,
  reset: () => {
    __resetDisplayUrlStateForTests();
    __resetDetailStateForTests();
    __resetScreenTasksForTests();
  },
});
const { picture, pngs, pngSaves, manifest, cardStatuses, mount } = stage;
let host: FakeHost;

/** What a reload leaves: the running-task store, the session and the shop, nothing of the page's live state. */
function reload(service: { reload(): void }) {
  service.reload();
  cleanup();
  __resetDetailStateForTests();
  __resetScreenTasksForTests();
  runTracker.clearFollowed();
  __resetResultSaverForTests();
  startResultSaver();
}

const records = () => useStore.getState().runningTasks.filter((t) => t.page === 'detail-page') as RunningTask[];

/** Presses 生成详情页套图 for the three screens; answers the label the button showed before. */
async function startRun(service: FakeTaskService): Promise<string> {
  mount();
  const button = await screen.findByTestId('generate', undefined, { timeout: 20000 });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 20000 });
  const label = String(button.textContent).replace(/\s/g, '');
  fireEvent.click(button);
  await waitFor(() => expect(cardStatuses()).toEqual(['queued', 'queued', 'queued']), { timeout: 20000 });
  expect(service.submitted.map((t) => t.id)).toEqual([500, 501, 502]);
  return label;
}

/** A run of three screens drawn from the sofa photo, finished and saved; answers the set's id. */
async function finishedSet(service: FakeTaskService): Promise<string> {
  await startRun(service);
  for (const [id, shade] of [[500, 10], [501, 20], [502, 30]]) service.finish(id, picture(shade));
  await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
  await waitFor(() => expect(manifest()?.images).toHaveLength(3), { timeout: 20000 });
  return manifest().groupId;
}

/** A new start on a page that holds no photo, the set handed over by the gallery's "加载到编辑区". */
async function reopen(groupId: string) {
  cleanup();
  __resetDetailStateForTests();
  sessionStorage.clear();
  mount(`/ecommerce/detail-page?loadSet=${groupId}`);
  await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
}

/** Right-click on a screen's card and its menu item starting with `label`. */
async function menuOf(position: string, label: string) {
  fireEvent.contextMenu(document.querySelector(`[data-testid="set-card"][data-position="${position}"]`)!);
  const item = await waitFor(() => {
    const found = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent?.startsWith(label));
    expect(found).toBeTruthy();
    return found!;
  });
  fireEvent.click(item);
  return item.textContent;
}

beforeEach(() => {
  host = stage.host();
});

describe('super detail runs that outlive the page', () => {
  it('screens of a run go on while the seller is away and show in the grid on return as they finish, each saved once', async () => {
    const service = fakeTaskService();
    await startRun(service);

    // The seller goes to another page while the screens draw; one finishes meanwhile.
    cleanup();
    service.finish(500, picture(10));
    await waitFor(() => expect(pngs()).toHaveLength(1), { timeout: 20000 });

    // Back while two still draw: each shows as it finishes, not only when the run ends.
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'queued', 'queued']), { timeout: 20000 });
    service.finish(501, picture(20));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'queued']), { timeout: 20000 });
    service.finish(502, picture(30));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });

    expect(pngSaves()).toHaveLength(3);
    expect(manifest().images.map((e: { positionId: string; fileName: string }) => [e.positionId, e.fileName])).toEqual(
      pngs().sort().map((name, i) => [['kv', 'scene', 'params'][i], name]),
    );
    for (const e of manifest().images) expect(Object.keys(e).sort()).toEqual(['fileName', 'positionId', 'positionLabel', 'prompt']);
    expect(service.submitted).toHaveLength(3);
    expect(records().every((t) => t.shownByPage)).toBe(true);
  }, 90000);

  it('a reload while screens draw takes them back: each saved once, a half-saved file taken over, nothing charged again', async () => {
    const service = fakeTaskService();
    await startRun(service);
    service.finish(500, picture(10));
    await waitFor(() => expect(pngs()).toHaveLength(1), { timeout: 20000 });
    await waitFor(() => expect(cardStatuses()[0]).toBe('success'));
    const groupId = String(records()[0].pageContext?.groupId);

    // The saver has written the second screen's file when the window reloads, before the file
    // is recorded; the third finishes while the page is gone.
    const plan = records()[1].savePlan as { metadata: Record<string, string> };
    const second = pngs()[0].replace('-p01-首屏KV-', '-p02-场景A-');
    host.files.set(`${ROOT}/${DIR}/${second}`, addImageMetadata(encodePng(solidImage(2, 2)), plan.metadata));
    useStore.getState().updateRunningTask(501, {
      status: 'success',
      resultData: { base64Data: [picture(20)] },
      save: { state: 'saving', owner: 'the-window-before', paths: [], attempts: 1, at: Date.now() },
    });
    reload(service);
    service.finish(501, picture(20));
    service.finish(502, picture(30));
    // The page's own settings come back emptied: nothing of them may reach the set file.
    sessionStorage.setItem(PARAMS_KEY, JSON.stringify({ structure: [], ratio: '1:1', productTitle: '' }));
    const full = JSON.parse(sessionStorage.getItem(FULL_STATE_KEY) ?? '{}');
    sessionStorage.setItem(FULL_STATE_KEY, JSON.stringify({ ...full, productImages: [] }));

    // Right after a reload the shop comes back a moment after the page: its results wait for it.
    useStore.setState({ currentProject: null } as never);
    mount();
    await screen.findByTestId('generate', undefined, { timeout: 20000 });
    act(() => useStore.setState({ currentProject: { rootPath: ROOT, name: '我的店' } } as never));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 30000 });
    await waitFor(() => expect(manifest()?.images.map((e: { positionId: string }) => e.positionId)).toEqual(['kv', 'scene', 'params']), { timeout: 20000 });
    expect(pngs()).toHaveLength(3);
    expect(pngs().filter((n) => /-\d{3}\.png$/.test(n))).toEqual([]);
    expect(manifest().images[1].fileName).toBe(second);
    expect(manifest()).toMatchObject({ groupId, productImages: ['https://cdn.test/sofa.png'], params: { structure: ['kv', 'scene', 'params'] } });
    // Saved by the page: the first screen before the reload, the third after it; the second was taken over.
    expect(pngSaves()).toHaveLength(2);
    expect(service.submitted).toHaveLength(3);
    expect(records().every((t) => t.shownByPage && t.resultData?.savedPaths?.length === 1)).toBe(true);

    // Another reload finds everything shown and saved.
    reload(service);
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    expect(tasksToRebind('detail-page')).toEqual([]);
    expect(pngSaves()).toHaveLength(2);
    expect(service.submitted).toHaveLength(3);
  }, 90000);

  it('a run whose screens are drawn but cannot be written yet ends with a warning that names them, not a success', async () => {
    const service = fakeTaskService();
    const told = { success: vi.fn(), warning: vi.fn(), error: vi.fn(), info: vi.fn() };
    useStore.setState({ messageApi: told } as never);
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    await startRun(service);
    for (const [id, shade] of [[500, 10], [501, 20], [502, 30]]) service.finish(id, picture(shade));
    await waitFor(() => expect(told.warning).toHaveBeenCalledWith(expect.stringMatching(/^生成完成！共 3 张；其中 3 张待保存：写入文件失败/)), { timeout: 20000 });
    expect(told.success).not.toHaveBeenCalledWith(expect.stringMatching(/生成完成/));
  }, 90000);

  it('a save that fails keeps the picture in its slot as not saved; its retry writes it and charges nothing', async () => {
    const service = fakeTaskService();
    const writable = host.overrides.save_file;
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    await startRun(service);
    service.finish(500, picture(10));
    await waitFor(() => expect(cardStatuses()[0]).toBe('save_failed'), { timeout: 20000 });
    const card = document.querySelector('[data-testid="set-card"][data-position="kv"]')!;
    expect(card.querySelector('img')).not.toBeNull();
    expect(card.textContent).toMatch(/未保存：写入文件失败/);
    expect(records()[0].shownByPage).toBeFalsy();

    if (writable) host.overrides.save_file = writable;
    else delete host.overrides.save_file;
    fireEvent.click(screen.getByTestId('set-card-unsaved').querySelector('button')!);
    await waitFor(() => expect(cardStatuses()[0]).toBe('success'), { timeout: 20000 });
    expect(pngs()).toHaveLength(1);
    expect(manifest().images.map((e: { positionId: string }) => e.positionId)).toEqual(['kv']);
    expect(service.submitted).toHaveLength(3);
    await waitFor(() => expect(records()[0].shownByPage).toBe(true));
  }, 90000);
});

describe('a super detail run after an F5 (the window reloaded, the page memory reset)', () => {
  const sized = { model_type: 'image', is_active: true, billing_mode: 'per_call', base_cost: 20, param_definitions: [{ name: 'ratio', options: ['1:1', '3:4'] }, { name: 'resolution', options: ['1K', '2K'] }] };
  const generateLabel = () => screen.getByTestId('generate').textContent?.replace(/\s/g, '');
  const shownPictures = () => [...document.querySelectorAll('[data-testid="set-card"]')].filter((c) => c.getAttribute('data-status') === 'success' && c.querySelector('img')).length;

  it.each([
    ['one screen shown before the F5, one finished while the page was gone, one after', [500], [501], [502]],
    ['every screen finished after the F5', [], [], [500, 501, 502]],
  ])('%s: the grid shows every screen of the run, each saved once with its picture, the button its price, nothing charged again', async (_case, before, meanwhile, after) => {
    const models = [{ ...sized, id: 11, model_name: 'draw-a', is_default: true }];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    useStore.setState({ modelConfigs: models, taskTypeConfigs: [{ id: 3, task_id: 'detail_page_generate', task_name: '超能详情', primary_model_type: 'drawing', level_multiplier: 1 }] } as never);
    const service = fakeTaskService();
    const price = await startRun(service);
    expect(price).toBe('生成详情页套图（60珀币）');
    for (const id of before) service.finish(id, picture(id - 490));
    await waitFor(() => expect(pngs()).toHaveLength(before.length), { timeout: 20000 });
    await waitFor(() => expect(cardStatuses().filter((c) => c === 'success')).toHaveLength(before.length));

    // F5: the shell's start clears every page's memory and marks the reload.
    reload(service);
    pageReset();
    for (const id of meanwhile) service.finish(id, picture(id - 490));
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(3), { timeout: 20000 });
    expect(cardStatuses().filter((c) => c === 'failed')).toEqual([]);
    expect(detailState().params).toMatchObject({ structure: ['kv', 'scene', 'params'], drawingModel: '11', ratio: '3:4', resolution: '2K' });
    await waitFor(() => expect(generateLabel()).toBe(price));
    for (const id of after) service.finish(id, picture(id - 490));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 30000 });
    await waitFor(() => expect(shownPictures()).toBe(3), { timeout: 20000 });
    expect(generateLabel()).toBe(price);

    await waitFor(() => expect(manifest()?.images.map((e: { positionId: string }) => e.positionId)).toEqual(['kv', 'scene', 'params']), { timeout: 20000 });
    expect(pngs()).toHaveLength(3);
    expect(pngSaves()).toHaveLength(3);
    expect(service.submitted).toHaveLength(3);
    await waitFor(() => expect(tasksToRebind('detail-page')).toEqual([]));

    // Away to another page and back: the run, its size and its price stay.
    cleanup();
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(generateLabel()).toBe(price));
    expect(detailState().params).toMatchObject({ ratio: '3:4', resolution: '2K' });
  }, 90000);

  it('a grid stored while its screens still drew, met after they were saved and shown: each shows its saved picture, none stays drawing', async () => {
    const service = fakeTaskService();
    await startRun(service);
    const stale = sessionStorage.getItem(FULL_STATE_KEY);
    expect(JSON.parse(stale ?? '{}').tasks.map((t: { status: string }) => t.status)).toEqual(['queued', 'queued', 'queued']);
    for (const [id, shade] of [[500, 10], [501, 20], [502, 30]]) service.finish(id, picture(shade));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(records().every((t) => t.shownByPage)).toBe(true));

    // The window comes back with the grid as it was stored before the screens finished.
    reload(service);
    sessionStorage.setItem(FULL_STATE_KEY, stale!);
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(shownPictures()).toBe(3), { timeout: 20000 });
    expect(detailState().tasks.map((t) => t.versions[0]?.fileName)).toEqual(manifest().images.map((e: { fileName: string }) => e.fileName));
    expect(pngSaves()).toHaveLength(3);
    expect(service.submitted).toHaveLength(3);
  }, 90000);
});

describe('a super detail run after the host started anew (its file server on another port)', () => {
  const served = (port: number) => `http://127.0.0.1:${port}/${encodeURIComponent(`${ROOT}/photos/sofa.png`)}`;

  it('its photos are recorded by their shop path, shown again at the address of the new start, and a regenerated screen sends the photo', async () => {
    const bytes = encodePng(solidImage(2, 2, [200, 40, 40, 255]));
    host.files.set(`${ROOT}/photos/sofa.png`, bytes);
    // The file server answers only on the port of the start that runs.
    let port = 47531;
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      if (url !== served(port)) throw new TypeError('Failed to fetch');
      return new Response(Uint8Array.from(bytes).buffer);
    });
    const uploads: string[] = [];
    const service = fakeTaskService({
      other: (_m, path, body) => {
        if (path !== '/materials/upload-base64') return {};
        uploads.push(String((body as { data_url: string }).data_url));
        return { url: `https://cdn.test/up-${uploads.length}.png` };
      },
    });
    const full = JSON.parse(sessionStorage.getItem(FULL_STATE_KEY)!);
    sessionStorage.setItem(FULL_STATE_KEY, JSON.stringify({ ...full, productImages: [served(port)] }));
    await startRun(service);
    const plans = records().map((t) => t.savePlan as { set: { header: { productImages: string[] } }; metadata: { ref_images: string } });
    expect(plans.map((p) => p.set.header.productImages)).toEqual([['photos/sofa.png'], ['photos/sofa.png'], ['photos/sofa.png']]);
    expect(JSON.parse(plans[0].metadata.ref_images)).toEqual(['photos/sofa.png']);

    // The host starts anew: a new window with an empty session, its file server on another port.
    reload(service);
    sessionStorage.clear();
    __resetDisplayUrlStateForTests();
    port = 47999;
    host.overrides.get_file_server_port = () => port;
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(3), { timeout: 20000 });
    await waitFor(() => expect(detailState().productImages.filter(Boolean)).toEqual([served(port)]), { timeout: 20000 });
    await waitFor(() => expect(document.querySelector('[data-testid="product-slot-0"] img')?.getAttribute('src')).toBe(served(port)));
    for (const [id, shade] of [[500, 10], [501, 20], [502, 30]]) service.finish(id, picture(shade));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    expect(manifest().productImages).toEqual(['photos/sofa.png']);

    fetched.length = 0;
    await menuOf('scene', '重新生成');
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    expect(fetched).toEqual([served(port)]);
    expect(uploads[uploads.length - 1]).toBe(`data:image/png;base64,${Buffer.from(bytes).toString('base64')}`);
    expect((service.submitted[3].body as { image_url?: string }).image_url).toBe(`https://cdn.test/up-${uploads.length}.png`);
    service.finish(503, picture(40));
    await waitFor(() => expect(pngs()).toHaveLength(4), { timeout: 20000 });
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
  }, 90000);
});

describe('a super detail set reopened from its file', () => {
  it('a regenerated screen is drawn from the photo the set was drawn from, charged one screen as shown, and keeps the set file whole', async () => {
    useStore.setState({ taskTypeConfigs: [{ id: 3, task_id: 'detail_page_generate', task_name: '超能详情', primary_model_type: 'drawing', level_multiplier: 1 }] } as never);
    const service = fakeTaskService();
    const groupId = await finishedSet(service);
    // The set file leaves the model empty (the page drew with the one it chose by itself): the
    // reopened page keeps its own instead of losing it.
    const name = host.names(ROOT, CATEGORY).find((n) => n.startsWith('_set_'))!;
    const set = manifest();
    host.files.set(`${ROOT}/${DIR}/${name}`, new TextEncoder().encode(JSON.stringify({ ...set, params: { ...set.params, drawingModel: '' } })));
    await reopen(groupId);

    expect(await menuOf('scene', '重新生成')).toBe('重新生成（20 珀币）');
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    const body = service.submitted[3].body as { image_url?: string; reference_images?: Array<{ url: string }> };
    expect(body.image_url).toBe('https://cdn.test/sofa.png');
    expect(body.reference_images?.map((r) => r.url)).toEqual(['https://cdn.test/sofa.png']);
    service.finish(503, picture(40));
    await waitFor(() => expect(pngs()).toHaveLength(4), { timeout: 20000 });
    const after = manifest();
    expect(after.images.map((e: { positionId: string }) => e.positionId)).toEqual(['kv', 'scene', 'params']);
    expect(after.productImages).toEqual(['https://cdn.test/sofa.png']);
    expect(service.submitted).toHaveLength(4);
  }, 90000);

  it('an F5 while its only open task is a regenerated screen: the set shown again with every screen, the new picture arriving in its place, saved once', async () => {
    const service = fakeTaskService();
    const groupId = await finishedSet(service);
    // The set's first pass is no longer in the task store: the set was made in an earlier sitting.
    useStore.setState({ runningTasks: [] } as never);
    await reopen(groupId);
    await menuOf('scene', '重新生成');
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    const before = manifest().images.map((e: { fileName: string }) => e.fileName);

    reload(service);
    pageReset();
    mount();
    await waitFor(() => expect(document.querySelectorAll('[data-testid="set-card"]')).toHaveLength(3), { timeout: 20000 });
    expect(detailState().taskGroupId).toBe(groupId);
    expect(detailState().tasks.map((t) => t.positionId)).toEqual(['kv', 'scene', 'params']);
    service.finish(503, picture(40));
    await waitFor(() => expect(pngs()).toHaveLength(4), { timeout: 20000 });
    await waitFor(() => expect(detailState().tasks.find((t) => t.positionId === 'scene')?.versions.at(-1)?.fileName).toBe(manifest().images[1].fileName), { timeout: 20000 });
    expect(manifest().images[1].fileName).not.toBe(before[1]);
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    expect(pngSaves()).toHaveLength(4);
    expect(service.submitted).toHaveLength(4);
  }, 90000);

  it('a set file that records no photo, on a page with none: the regeneration says so and charges nothing', async () => {
    const service = fakeTaskService();
    const groupId = await finishedSet(service);
    const name = host.names(ROOT, CATEGORY).find((n) => n.startsWith('_set_'))!;
    const { productImages: _gone, ...older } = manifest();
    host.files.set(`${ROOT}/${DIR}/${name}`, new TextEncoder().encode(JSON.stringify(older)));
    await reopen(groupId);

    const warning = vi.fn();
    useStore.setState({ messageApi: { warning, success: vi.fn(), error: vi.fn(), info: vi.fn() } } as never);
    await menuOf('scene', '重新生成');
    await waitFor(() => expect(warning).toHaveBeenCalledWith('请先上传商品图：重新生成需要商品图'));
    await new Promise((r) => setTimeout(r, 500));
    expect(service.submitted).toHaveLength(3);
    expect(cardStatuses()).toEqual(['success', 'success', 'success']);
  }, 90000);
});

describe('a super detail set loaded from the service history', () => {
  it('brings back the model, ratio and photo the set was drawn with; a regenerated screen is drawn at them and its file keeps them', async () => {
    const sized = { model_type: 'drawing', visibility_mode: 'public', is_active: true, billing_mode: 'per_call', base_cost: 20, param_definitions: [{ name: 'ratio', options: ['1:1', '3:4'] }, { name: 'resolution', options: ['2K'] }] };
    const models = [
      { ...sized, id: 11, model_name: 'draw-a', is_default: true },
      { ...sized, id: 12, model_name: 'draw-b', is_default: false },
    ];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    useStore.setState({ modelConfigs: models } as never);
    sessionStorage.setItem(PARAMS_KEY, JSON.stringify({ structure: ['kv', 'scene', 'params'], drawingModel: '12', ratio: '3:4', resolution: '2K' }));
    let groupId = '';
    // What the service keeps of a set: its screens, its title and structure, no model or size.
    const service = fakeTaskService({
      other: (method, path) => {
        if (method === 'GET' && path.startsWith('/detail-page/saved-sets'))
          return { success: true, sets: [{ taskNo: groupId, productName: '沙发', createdAt: '2026-12-17T08:00:00Z', params: { structure: ['kv', 'scene', 'params'], productTitle: '沙发' } }] };
        if (method === 'GET' && path === `/detail-page/tasks/${groupId}`)
          return { tasks: ['kv', 'scene', 'params'].map((pos, i) => ({ position_id: pos, position_label: pos, task_id: 500 + i, status: 'completed', result_url: `https://cdn.test/${pos}.png` })) };
        return {};
      },
    });
    groupId = await finishedSet(service);

    // Later, a page at 1:1 with the other model and no photo loads the set from the history.
    cleanup();
    __resetDetailStateForTests();
    sessionStorage.clear();
    sessionStorage.setItem(PARAMS_KEY, JSON.stringify({ structure: ['kv'], drawingModel: '11', ratio: '1:1', resolution: '2K' }));
    mount();
    fireEvent.click(await screen.findByRole('button', { name: '加载历史套图' }, { timeout: 20000 }));
    const row = await screen.findByTestId('set-history', undefined, { timeout: 20000 });
    fireEvent.click(await waitFor(() => [...row.querySelectorAll('button')].find((b) => b.textContent?.replace(/\s/g, '') === '加载')!));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });

    // The picker is bound to the page's model; the size picker shows the set's ratio.
    await waitFor(() => expect(detailState().params).toMatchObject({ drawingModel: '12', ratio: '3:4' }));
    const shown = [...document.querySelectorAll('.ant-select-selection-item')].map((e) => e.textContent);
    expect(shown).toContain('3:4');
    expect(shown).not.toContain('1:1');

    await menuOf('scene', '重新生成');
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    const body = service.submitted[3].body as { model?: unknown; aspect_ratio?: string; image_url?: string; group_id?: string };
    expect(body.model).toBe('draw-b');
    expect(body.aspect_ratio).toBe('3:4');
    expect(body.image_url).toBe('https://cdn.test/sofa.png');
    service.finish(503, picture(40));
    await waitFor(() => expect(pngs()).toHaveLength(4), { timeout: 20000 });
    expect(manifest()).toMatchObject({ groupId, params: { drawingModel: '12', ratio: '3:4' }, productImages: ['https://cdn.test/sofa.png'] });
  }, 90000);
});
