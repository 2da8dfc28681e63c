import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { endPageTest, renderPage, startPageTest } from '../../services/testing/pageTest';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore, TRYON_DEFAULTS } from '../../shell/store';
import { readPngMetadata } from '../../services/files/pngMetadata';
import { retryPendingSaves, savesSettled, startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { EcommerceModelTryon } from './EcommerceModelTryon';
import { MODELS_KEY, PRODUCTS_KEY } from './state';
import { resetAfterReload } from '../../shell/pageMemory';
import type { TryonState } from '../../shell/store';
import { chargeOfBody } from '../../services/testing/serviceCharge';

const ROOT = '/shops/s1';
const img = (role: 'product' | 'model', i: number) => ({ id: `${role}-${i}`, url: `https://cdn.test/${role}${i}.png`, name: `${role}${i}.png`, role });
let host: FakeHost;

function setup(products: number, models: number, state: Partial<TryonState>) {
  sessionStorage.setItem(PRODUCTS_KEY, JSON.stringify(Array.from({ length: products }, (_, i) => img('product', i + 1))));
  sessionStorage.setItem(MODELS_KEY, JSON.stringify(Array.from({ length: models }, (_, i) => img('model', i + 1))));
  useStore.getState().setTryonState({ ...TRYON_DEFAULTS, ...state });
  renderPage(<EcommerceModelTryon />);
}

const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && c.path.includes('/tasks/drawing'));

beforeEach(() => {
  __resetResultSaverForTests();
  startResultSaver();
  host = startPageTest();
  localStorage.setItem('modelConfigs', JSON.stringify([{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true }]));
  let next = 70;
  fakeApi.handler = (method, path) => (method === 'POST' && path.includes('/tasks/drawing') ? { task_id: next++, points_consumed: 15 } : {});
  useStore.setState({
    runningTasks: [],
    currentProject: { rootPath: ROOT, name: '小店' },
    modelConfigs: [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 15 }],
  } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  __resetResultSaverForTests();
  return endPageTest();
});

describe('try-on page', () => {
  it('paired 3 products with 2 models names both counts and disables analysis and generation', async () => {
    setup(3, 2, { pairingMode: 'paired' });
    expect((await screen.findByTestId('tryon-validation', undefined, { timeout: 15000 })).textContent).toBe('配对模式要求商品图与模特图数量相等（当前商品 3 张 / 模特 2 张）');
    expect((screen.getByTestId('tryon-analyze') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('tryon-generate') as HTMLButtonElement).disabled).toBe(true);
  }, 60000);

  it('a reference model needs an analysis, then sends only product pictures', async () => {
    setup(2, 1, { modelSource: 'ai_reference', mode: 'feature_generation' });
    const button = await screen.findByTestId('tryon-generate', undefined, { timeout: 15000 });
    expect(button.textContent?.replace(/\s/g, '')).toContain('生成展示图（1张');
    fireEvent.click(button);
    expect(await screen.findByText('参考模特需要先点击图片分析，生成时只使用分析出的模特特征，不上传模特图', undefined, { timeout: 15000 })).toBeTruthy();
    expect(drawingPosts()).toHaveLength(0);

    act(() => useStore.getState().setTryonState({ analysisText: '【模特特征】短发女性', prompt: '【模特特征】短发女性', promptEdited: true }));
    // The refused run holds the button until its message has been painted.
    await waitFor(() => expect(screen.getByTestId('tryon-generate').classList.contains('ant-btn-loading')).toBe(false));
    fireEvent.click(screen.getByTestId('tryon-generate'));
    await waitFor(() => expect(drawingPosts()).toHaveLength(1), { timeout: 30000 });
    const body = drawingPosts()[0].body as Record<string, unknown>;
    const refs = (body.reference_images ?? (body.extra as Record<string, unknown> | undefined)?.reference_images) as Array<{ url: string; type: string }>;
    expect(refs.map((r) => [r.url, r.type])).toEqual([
      ['https://cdn.test/product1.png', 'product'],
      ['https://cdn.test/product2.png', 'product'],
    ]);
    expect(JSON.stringify(body)).not.toContain('image_url');
    expect(JSON.stringify(body)).not.toContain('model1.png');
  }, 60000);

  it.each([
    ['stopped', (id: number) => useStore.getState().updateRunningTask(id, { status: 'cancelled' }), '图片分析任务已停止，可重新分析'],
    ['removed', (id: number) => useStore.getState().removeRunningTask(id), ''],
  ])('an analysis whose task is %s ends and frees the button', async (_, end, notice) => {
    fakeApi.handler = (method, path) => (method === 'POST' && path.includes('/prompts/image-analysis') ? { task_id: 90, points_consumed: 5 } : {});
    setup(1, 1, {});
    const analyze = await screen.findByTestId('tryon-analyze', undefined, { timeout: 15000 });
    fireEvent.click(analyze);
    await waitFor(() => expect(useStore.getState().runningTasks.some((t) => t.id === 90)).toBe(true), { timeout: 30000 });
    expect(useStore.getState().tryonState.analyzing).toBe(true);
    // other tasks changing leave the analysis running
    act(() => useStore.getState().addRunningTask({ id: 91, taskNo: 'X-91', taskType: 'model_tryon', prompt: '', status: 'queued', submittedAt: Date.now() }));
    expect(useStore.getState().tryonState.analyzing).toBe(true);
    act(() => end(90));
    await waitFor(() => expect(useStore.getState().tryonState.analyzing).toBe(false), { timeout: 15000 });
    if (notice) expect(await screen.findByText(notice, undefined, { timeout: 15000 })).toBeTruthy();
  }, 60000);

  it('an F5 starts the page without its photos and without the analysis made of them; its result rows stay', async () => {
    const analysis = '【模特特征】短发女性';
    const row = { id: 'r1', title: '展示图 1', modelImage: img('model', 1), mode: 'image_to_image', status: 'success', prompt: analysis, taskId: 5, resultUrl: 'https://cdn.test/r1.png', modelIndex: 0, productIndex: 0, sceneIndex: 0, sceneCount: 1, sceneVariantLabel: '' };
    sessionStorage.setItem(PRODUCTS_KEY, JSON.stringify([img('product', 1)]));
    sessionStorage.setItem(MODELS_KEY, JSON.stringify([img('model', 1)]));
    useStore.getState().setTryonState({ analysisText: analysis, prompt: analysis, promptEdited: true, sceneCount: 3, tasks: [row] });
    resetAfterReload();
    renderPage(<EcommerceModelTryon />);
    const prompt = (await screen.findByTestId('tryon-prompt', undefined, { timeout: 15000 })) as HTMLTextAreaElement;
    expect(document.querySelector('img[src*="product1"]')).toBeNull();
    expect(prompt.value).toBe('');
    expect(useStore.getState().tryonState).toMatchObject({ analysisText: '', promptEdited: false, sceneCount: TRYON_DEFAULTS.sceneCount });
    expect((useStore.getState().tryonState.tasks as Array<{ id: string }>).map((t) => t.id)).toEqual(['r1']);
  }, 60000);

  it('saves a base64-only result as a PNG carrying the try-on keys', async () => {
    useStore.setState({ taskTypeConfigs: [{ id: 3, task_id: 'model_tryon', task_name: '模特试穿', primary_model_type: 'drawing', level_multiplier: 1 }] } as never);
    setup(1, 1, {});
    fireEvent.click(await screen.findByTestId('tryon-generate', undefined, { timeout: 15000 }));
    await waitFor(() => expect(useStore.getState().runningTasks.some((t) => t.id === 70)).toBe(true), { timeout: 30000 });
    expect(useStore.getState().runningTasks.find((t) => t.id === 70)?.taskNo).toBe('TRY-70');
    const png = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    act(() => useStore.getState().updateRunningTask(70, { status: 'success', resultData: { base64Data: [png] } }));
    await waitFor(() => expect([...host.files.keys()].some((k) => k.endsWith('.png'))).toBe(true), { timeout: 30000 });
    const [path, bytes] = [...host.files.entries()].find(([k]) => k.endsWith('.png'))!;
    expect(path).toContain('/功能图/模特与展示/');
    expect(readPngMetadata(bytes)).toMatchObject({ taskType: 'model_tryon', scene_index: '0', product_images: 'https://cdn.test/product1.png', model_image: 'https://cdn.test/model1.png' });
    await waitFor(() => expect((useStore.getState().tryonState.tasks as Array<{ savedPath?: string }>)[0].savedPath).toBeTruthy());
    // its regeneration is one more task of the model's price, as the run's own button says
    expect(screen.getByTestId('tryon-generate').textContent?.replace(/\s/g, '')).toContain('生成展示图（1张/15珀币）');
    expect(screen.getByRole('button', { name: '重生成（15 珀币）' })).toBeTruthy();
  }, 60000);

  it('prices the run and a regeneration by what their clicks post, at the size the model draws', async () => {
    // priced by size: 40 at 1K, 45 at 2K, 55 at 4K
    const model = { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'param', base_cost: 40, per_k_cost: 5 };
    localStorage.setItem('modelConfigs', JSON.stringify([model]));
    useStore.setState({ modelConfigs: [model], taskTypeConfigs: [{ id: 3, task_id: 'model_tryon', task_name: '模特试穿', primary_model_type: 'drawing', level_multiplier: 1 }] } as never);
    setup(1, 1, {});
    const shown = async (re: RegExp) => Number(re.exec((await screen.findByTestId('tryon-generate', undefined, { timeout: 15000 })).textContent!.replace(/\s/g, ''))![1]);
    await waitFor(async () => expect(await shown(/1张\/(\d+)珀币/)).toBeGreaterThan(0));
    const runPrice = await shown(/1张\/(\d+)珀币/);
    fireEvent.click(screen.getByTestId('tryon-generate'));
    await waitFor(() => expect(drawingPosts()).toHaveLength(1), { timeout: 30000 });
    expect(chargeOfBody(drawingPosts()[0].body as Record<string, unknown>)).toBe(runPrice);
    act(() => useStore.getState().updateRunningTask(70, { status: 'failed', errorMessage: '失败' }));
    const again = await screen.findByRole('button', { name: /^重生成（\d+ 珀币）$/ }, { timeout: 15000 });
    const regenPrice = Number(/（(\d+) 珀币）/.exec(again.textContent!)![1]);
    fireEvent.click(again);
    await waitFor(() => expect(drawingPosts()).toHaveLength(2), { timeout: 30000 });
    expect(chargeOfBody(drawingPosts()[1].body as Record<string, unknown>)).toBe(regenPrice);
  }, 60000);

  it('a picture the shop folder refused stays on its row with the reason, and its retry writes it once without a new submit', async () => {
    setup(1, 1, {});
    fireEvent.click(await screen.findByTestId('tryon-generate', undefined, { timeout: 15000 }));
    await waitFor(() => expect(useStore.getState().runningTasks.some((t) => t.id === 70)).toBe(true), { timeout: 30000 });
    host.overrides.save_file = () => {
      throw '写入失败: Read-only file system (os error 30)';
    };
    const png = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    act(() => useStore.getState().updateRunningTask(70, { status: 'success', resultData: { base64Data: [png] } }));
    const row = () => (useStore.getState().tryonState.tasks as Array<{ status: string; savedPath?: string; error?: string }>)[0];
    await waitFor(() => expect(row()).toMatchObject({ status: 'success', error: '未保存：写入文件失败：写入失败: Read-only file system (os error 30)' }), { timeout: 30000 });
    expect(row().savedPath).toBeUndefined();

    delete host.overrides.save_file;
    act(() => retryPendingSaves());
    await savesSettled();
    await waitFor(() => expect(row().savedPath).toBeTruthy(), { timeout: 30000 });
    expect(row().error).toBeUndefined();
    expect([...host.files.keys()].filter((k) => k.endsWith('.png'))).toHaveLength(1);
    expect(drawingPosts()).toHaveLength(1);
  }, 60000);
});
