import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { runPollCycle } from '../../services/tasks/TaskPoller';
import { savesSettled, startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { readPngMetadata } from '../../services/files/pngMetadata';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import { toPhysicalPath } from '../../services/files/functionRegistry';
import type { BuyerCard } from './generation';
import { EcommerceFeatureImage } from './EcommerceFeatureImage';

const ROOT = '/shops/s1';
const FOLDER = toPhysicalPath('gallery/maijiaxiu-shengcheng');
const PICTURE = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
let host: FakeHost;
let finished: Map<number, unknown>;

const renderPage = () => render(<MemoryRouter><AntApp><EcommerceFeatureImage /></AntApp></MemoryRouter>);
const posts = () => fakeApi.calls.filter((c) => c.method === 'POST' && (c.body as { taskType?: string } | undefined)?.taskType === 'feature_image');
const cards = () => useStore.getState().buyerShowState.tasks as BuyerCard[];
const pngs = () => host.names(ROOT, FOLDER).filter((n) => n.endsWith('.png'));
const cycle = () =>
  act(async () => {
    await runPollCycle();
    await savesSettled();
  });
const finishAll = () => posts().forEach((_, i) => finished.set(600 + i, { task_id: 600 + i, status: 'success', base64Data: [PICTURE] }));

async function generate(running: number) {
  renderPage();
  const button = await screen.findByTestId('buyer-generate', undefined, { timeout: 15000 });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
  fireEvent.click(button);
  await waitFor(() => expect(cards().filter((c) => c.status === 'running')).toHaveLength(running), { timeout: 15000 });
}

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  sessionStorage.setItem('buyerShow:productImages', JSON.stringify(['https://media.example/cup.png']));
  const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, capabilities: ['text2img'] }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  fakeApi.calls.length = 0;
  finished = new Map();
  let next = 600;
  fakeApi.handler = (method, path, body) => {
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => finished.get(id) ?? { task_id: id, status: 'running' }), points_balance: 900 };
    }
    return method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'feature_image' ? { task_id: next++, points_consumed: 5 } : {};
  };
  useStore.setState({ runningTasks: [], currentProject: { id: 's', rootPath: ROOT, name: '小店' }, modelConfigs: models } as never);
  useStore.getState().setBuyerShowTasks([]);
  startResultSaver();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
});

describe('buyer-show results are saved by the result saver', () => {
  it('saves inline results finishing while the page is away once into the buyer-show folder with their settings', async () => {
    await generate(2);
    cleanup();
    finishAll();
    await cycle();
    expect(pngs()).toHaveLength(2);

    renderPage();
    await waitFor(() => expect(cards().map((c) => [c.status, Boolean(c.localPath)])).toEqual([['success', true], ['success', true]]), { timeout: 15000 });
    // An F5: the saver starts anew and the page is opened again.
    cleanup();
    __resetResultSaverForTests();
    startResultSaver();
    renderPage();
    await cycle();

    expect(pngs()).toHaveLength(2);
    expect(readPngMetadata(host.files.get(`${ROOT}/${FOLDER}/${pngs()[0]}`)!)).toMatchObject({ taskType: 'feature_image', model: 'draw-a', product_images: '1', reference_images: '0' });
    expect(screen.queryByTestId('buyer-unsaved')).toBeNull();
    expect(posts()).toHaveLength(2);
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and its retry writes it without a new submit', async () => {
    await generate(2);
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    finishAll();
    await cycle();
    await waitFor(() => expect(screen.getAllByTestId('buyer-unsaved')).toHaveLength(2), { timeout: 15000 });
    expect(screen.getAllByTestId('buyer-unsaved')[0].textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await act(async () => {
      fireEvent.click(screen.getAllByTestId('buyer-unsaved')[0].querySelector('button')!);
      await savesSettled();
    });
    expect(pngs()).toHaveLength(2);
    await waitFor(() => expect(screen.queryByTestId('buyer-unsaved')).toBeNull());
    expect(cards().every((c) => c.localPath?.endsWith('.png'))).toBe(true);
    expect(posts()).toHaveLength(2);
  }, 60000);
});
