import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
// jsdom draws nothing: staging keeps the PNG as it is, and the mask canvas is a stand-in that
// paints on request and shows what it was asked to restore.
vi.mock('../../services/files/imageExif', async (orig) => ({
  ...(await orig<object>()),
  fileToPngDataUrl: async (blob: Blob) => `data:image/png;base64,${Buffer.from(await blob.arrayBuffer()).toString('base64')}`,
}));
const canvasStub = vi.hoisted(() => ({ loaded: [] as string[] }));
vi.mock('./tools/MaskCanvas', async (orig) => ({
  ...(await orig<object>()),
  MaskCanvas: (p: { restoreFrom?: string; onMask: (u: string, c: HTMLCanvasElement | null) => void }) => (
    <button data-testid="mask-stub" data-restore={p.restoreFrom ?? ''} onClick={() => p.onMask(PAINTED, null)}>
      涂抹
    </button>
  ),
  loadMaskCanvas: async (url: string) => {
    canvasStub.loaded.push(url);
    return {} as HTMLCanvasElement;
  },
  binaryMaskDataUrl: () => BINARY,
}));

import { useReferenceImageStore, useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { DrawingEngine } from './DrawingEngine';
import { savesSettled, startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { runPollCycle } from '../../services/tasks/TaskPoller';
import { readPngMetadata } from '../../services/files/pngMetadata';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import { toPhysicalPath } from '../../services/files/functionRegistry';
import { MASK_IMAGE_KEY, readSessionImage } from './sessionImages';
import { buttonByText, findButtonByText } from '../../services/testing/buttons';

const PAINTED = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const BINARY = 'data:image/png;base64,QklOQVJZ';
const ROOT = '/shops/s1';
let host: FakeHost;

function renderPage() {
  return render(
    <MemoryRouter>
      <AntApp>
        <DrawingEngine />
      </AntApp>
    </MemoryRouter>,
  );
}

async function chooseMode(name: RegExp) {
  const button = await findButtonByText(name, 15000);
  await waitFor(() => expect(button.disabled).toBe(false), { timeout: 15000 });
  fireEvent.click(button);
}

async function addReference() {
  const input = await screen.findByTestId('engine-ref-input', undefined, { timeout: 15000 });
  fireEvent.change(input, { target: { files: [new File([Buffer.from('ref')], 'ref.png', { type: 'image/png' })] } });
}

const taskPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { taskType?: unknown } | undefined)?.taskType === 'string');
const uploads = () => fakeApi.calls.filter((c) => c.path === '/materials/upload-base64');
const staged = () => host.names(ROOT, '用户数据/staging/drawing-engine');

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  canvasStub.loaded.length = 0;
  useReferenceImageStore.getState().clearReferences();
  fakeApi.calls.length = 0;
  let n = 0;
  fakeApi.handler = (method, path) => {
    if (path === '/materials/upload-base64') return { url: `https://media.test/up-${++n}.png` };
    if (method === 'POST' && path.startsWith('/tasks/')) return { task_id: 300 + n++, points_consumed: 10 };
    return {};
  };
  window.history.replaceState(null, '', '/drawing-engine?prompt=' + encodeURIComponent('换成蓝色'));
  const models = [{ id: 11, model_name: 'nano-banana-2', model_type: 'image', is_active: true, is_default: true, capabilities: ['text2img', 'inpainting', 'outpainting'], billing_mode: 'per_call', base_cost: 10 }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], pointsBalance: 1000, currentProject: { id: 's', rootPath: ROOT, name: '小店' }, modelConfigs: models } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
  vi.restoreAllMocks();
});

describe('drawing engine page', () => {
  it('stages the painted mask, finds it again after a reload and sends it as the inpaint mask', async () => {
    const first = renderPage();
    await chooseMode(/^重\s*绘$/);
    await addReference();
    fireEvent.click(await screen.findByTestId('mask-stub', undefined, { timeout: 15000 }));
    await waitFor(() => expect(readSessionImage(MASK_IMAGE_KEY)).toMatch(/^http:\/\/127\.0\.0\.1:47531\//), { timeout: 15000 });
    expect(staged()).toHaveLength(1);
    const address = readSessionImage(MASK_IMAGE_KEY);
    expect(decodeURIComponent(address)).toContain(`${ROOT}/用户数据/staging/drawing-engine/${staged()[0]}`);
    expect(Buffer.from(host.files.get(`${ROOT}/用户数据/staging/drawing-engine/${staged()[0]}`)!).toString('base64')).toBe(PAINTED.split(',')[1]);
    first.unmount();

    // the reload: the references are gone, the mask comes back from its staged file
    renderPage();
    await addReference();
    const restored = await screen.findByTestId('mask-stub', undefined, { timeout: 15000 });
    expect(restored.getAttribute('data-restore')).toBe(address);
    fireEvent.click(buttonByText(/提交绘图/));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    expect(canvasStub.loaded).toEqual([address]);
    expect(taskPosts()[0].body).toMatchObject({ taskType: 'inpaint', mask_image: BINARY });
  }, 60000);

  it('uploads a local reference once and names that one address in every field', async () => {
    renderPage();
    await chooseMode(/^扩\s*图$/);
    await addReference();
    await screen.findByLabelText('移除参考图', undefined, { timeout: 15000 });
    fireEvent.click(buttonByText(/提交绘图/));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    expect(uploads()).toHaveLength(1);
    const body = taskPosts()[0].body as { image_url?: string; reference_images?: Array<{ url: string }> };
    // The fake service numbers its uploads across the file; the one upload's address is what counts.
    const one = body.image_url;
    expect(one).toMatch(/^https:\/\/media\.test\/up-\d+\.png$/);
    expect(body.reference_images?.map((r) => r.url)).toEqual([one]);
  }, 60000);

  it('names a local reference by its uploaded address in the prompt it sends and keeps, never by its bytes', async () => {
    window.history.replaceState(null, '', '/drawing-engine?prompt=' + encodeURIComponent('把@1换成蓝色'));
    renderPage();
    await addReference();
    await screen.findByLabelText('移除参考图', undefined, { timeout: 15000 });
    fireEvent.click(buttonByText(/提交绘图/));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    expect(uploads()).toHaveLength(1);
    const sent = String((taskPosts()[0].body as { prompt?: string }).prompt);
    expect(sent).toMatch(/^把\[ref:https:\/\/media\.test\/up-\d+\.png\]换成蓝色/);
    await waitFor(() => expect(sessionStorage.getItem('pm_drawing-engine') ?? '').toContain('[ref:https://media.test/up-'), { timeout: 15000 });
    const kept = JSON.parse(sessionStorage.getItem('pm_drawing-engine')!) as { gallery: Array<{ prompt: string }> };
    expect(kept.gallery[0].prompt).toBe(sent.split('\n')[0]);
    expect(JSON.stringify(kept.gallery)).not.toContain('base64');
  }, 60000);

  it('brings back the chosen model and mode when the seller returns to the page', async () => {
    const models = [
      ...useStore.getState().modelConfigs,
      { id: 12, model_name: 'draw-pro', alias: '专业绘图', model_type: 'image', is_active: true, capabilities: ['text2img', 'inpainting'], billing_mode: 'per_call', base_cost: 10 },
    ];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    useStore.setState({ modelConfigs: models } as never);
    const first = renderPage();
    const summary = await screen.findByTestId('engine-summary', undefined, { timeout: 15000 });
    await waitFor(() => expect(JSON.parse(sessionStorage.getItem('pm_drawing-engine') ?? '{}').selectedModel).toBe('11'), { timeout: 15000 });
    expect(summary.textContent).toContain('模型：');
    first.unmount();
    const stored = JSON.parse(sessionStorage.getItem('pm_drawing-engine') ?? '{}');
    sessionStorage.setItem('pm_drawing-engine', JSON.stringify({ ...stored, selectedModel: '12', drawingMode: 'inpaint' }));
    renderPage();
    const again = await screen.findByTestId('engine-summary', undefined, { timeout: 15000 });
    await waitFor(() => expect(again.textContent).toContain('模型：专业绘图'), { timeout: 15000 });
    await new Promise((r) => setTimeout(r, 300));
    expect(again.textContent).toContain('模型：专业绘图');
    expect(JSON.parse(sessionStorage.getItem('pm_drawing-engine')!)).toMatchObject({ selectedModel: '12', drawingMode: 'inpaint' });
  }, 60000);

  it('shows the pictures the shared reference store holds and removes them from it', async () => {
    useReferenceImageStore.getState().addReference({ id: 'ref-1', url: 'https://media.test/lib.png', type: 'product', weight: 1, matchedText: '' });
    renderPage();
    const remove = await screen.findByLabelText('移除参考图', undefined, { timeout: 15000 });
    fireEvent.click(remove);
    await waitFor(() => expect(useReferenceImageStore.getState().currentReferences).toEqual([]), { timeout: 15000 });
  }, 60000);

  // The seller reads the model by its alias or Chinese brand name, the display name only when it has
  // neither; the service still gets the model as before.
  it.each([
    [{ display_name: 'Nano Banana 2', brand_alias: '灵感工匠G' }, '灵感工匠G'],
    [{ alias: '灵感工匠', display_name: 'Nano Banana 2', brand_alias: '灵感工匠G' }, '灵感工匠'],
    [{ display_name: 'Nano Banana 2' }, 'Nano Banana 2'],
    [{}, '未命名'],
  ])('names the drawing model %j as "%s" and never shows its id', async (names, shown) => {
    const models = [{ ...useStore.getState().modelConfigs[0], ...names }];
    localStorage.setItem('modelConfigs', JSON.stringify(models));
    useStore.setState({ modelConfigs: models } as never);
    renderPage();
    const summary = await screen.findByTestId('engine-summary', undefined, { timeout: 15000 });
    await waitFor(() => expect(summary.textContent).toContain(`模型：${shown}`), { timeout: 15000 });
    expect(document.body.textContent).not.toContain('nano-banana-2');
    // The previous case's run holds the button until its outcome is painted.
    await waitFor(() => expect(buttonByText(/提交绘图/).className).not.toContain('ant-btn-loading'));
    fireEvent.click(buttonByText(/提交绘图/));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    expect(taskPosts()[0].body).toMatchObject({ taskType: 'drawing', model: 'nano-banana-2' });
  }, 60000);

  it('a result finishing while the seller is away, then an F5, is saved once into the engine folder with its works copy and PNG text', async () => {
    startResultSaver();
    const picture = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    const done = new Map<number, unknown>();
    const waiting: Array<{ id: number; answer: (v: unknown) => void }> = [];
    fakeApi.handler = (method, path) => {
      const poll = /^\/tasks\/(\d+)\/poll$/.exec(path);
      if (poll) return done.get(Number(poll[1])) ?? new Promise((answer) => waiting.push({ id: Number(poll[1]), answer }));
      if (method === 'POST' && path.startsWith('/tasks/')) return { task_id: 300, points_consumed: 10 };
      return {};
    };
    renderPage();
    await waitFor(() => expect(buttonByText(/提交绘图/).className).not.toContain('ant-btn-loading'));
    fireEvent.click(buttonByText(/提交绘图/));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    await waitFor(() => expect(waiting.length).toBeGreaterThan(0), { timeout: 15000 });

    // Away on another page while it finishes; then back, then an F5 (the saver starts anew).
    cleanup();
    const answer = { task_id: 300, status: 'success', base64Data: [picture] };
    done.set(300, answer);
    for (const w of waiting.splice(0)) w.answer(answer);
    renderPage();
    const pngs = (folder: string) => host.names(ROOT, toPhysicalPath(folder)).filter((n) => n.endsWith('.png'));
    await waitFor(() => expect([pngs('gallery/huitu-yingqing'), pngs('works/绘图引擎')].map((l) => l.length)).toEqual([1, 1]), { timeout: 15000 });
    cleanup();
    __resetResultSaverForTests();
    startResultSaver();
    renderPage();
    await findButtonByText(/提交绘图/, 15000);
    await new Promise((r) => setTimeout(r, 300));

    const all = [...host.files.keys()].filter((k) => k.endsWith('.png') && !k.includes('staging'));
    expect(all).toHaveLength(2);
    expect(pngs('gallery/quanneng-huitu')).toEqual([]);
    expect(pngs('works/绘图引擎')).toEqual(['绘图引擎_300_1.png']);
    const text = readPngMetadata(host.files.get(`${ROOT}/${toPhysicalPath('gallery/huitu-yingqing')}/${pngs('gallery/huitu-yingqing')[0]}`)!);
    expect(text).toMatchObject({ prompt: expect.stringContaining('换成蓝色'), model: 'nano-banana-2' });
    expect(useStore.getState().runningTasks.find((t) => t.id === 300)?.save?.state).toBe('saved');
    // the page left behind still heard the result; the works list holds it once all the same
    const works = JSON.parse(localStorage.getItem('qz_works_library') ?? '[]') as Array<{ images: string[] }>;
    expect(works).toHaveLength(1);
    expect(works[0].images).toHaveLength(1);
  }, 60000);

  it('a result finishing after an F5 that emptied the page still gets its one works-list entry', async () => {
    startResultSaver();
    const picture = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    let done = false;
    fakeApi.handler = (method, path, body) => {
      if (path === '/tasks/batch-poll') return { results: (body as { ids: number[] }).ids.map((id) => (done ? { task_id: id, status: 'success', base64Data: [picture] } : { task_id: id, status: 'running' })) };
      if (/^\/tasks\/\d+\/poll$/.test(path)) return new Promise(() => {});
      if (method === 'POST' && path.startsWith('/tasks/')) return { task_id: 310, points_consumed: 10 };
      return { tasks: [] };
    };
    renderPage();
    await waitFor(() => expect(screen.getByRole('button', { name: /提交绘图/ }).className).not.toContain('ant-btn-loading'));
    fireEvent.click(screen.getByRole('button', { name: /提交绘图/ }));
    await waitFor(() => expect(taskPosts()).toHaveLength(1), { timeout: 15000 });
    await waitFor(() => expect(useStore.getState().runningTasks.find((t) => t.id === 310)?.savePlan).toMatchObject({ worksList: { title: '绘图任务 1' } }), { timeout: 15000 });

    // The F5: the page and its memory are gone; the task finishes through the poller, no page open.
    cleanup();
    sessionStorage.clear();
    __resetResultSaverForTests();
    startResultSaver();
    done = true;
    await runPollCycle();
    await savesSettled();
    await runPollCycle();
    await savesSettled();
    const works = JSON.parse(localStorage.getItem('qz_works_library') ?? '[]') as Array<{ title: string; images: string[] }>;
    expect(works).toEqual([expect.objectContaining({ title: '绘图任务 1', images: [expect.stringContaining('/功能图/')] })]);
    expect(host.names(ROOT, toPhysicalPath('works/绘图引擎'))).toEqual(['绘图引擎_310_1.png']);

    // Opened again, the page makes no second one.
    renderPage();
    await screen.findByRole('button', { name: /提交绘图/ }, { timeout: 15000 });
    await new Promise((r) => setTimeout(r, 300));
    expect(JSON.parse(localStorage.getItem('qz_works_library') ?? '[]')).toHaveLength(1);
  }, 60000);
});
