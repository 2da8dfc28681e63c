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
import type { ModelItem } from './generation';
import { ModelLibrary } from './ModelLibrary';

const ROOT = '/shops/s1';
const FOLDER = toPhysicalPath('gallery/shengcheng-mote');
const PICTURE = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
let host: FakeHost;
let finished: Map<number, unknown>;

const renderPage = () => render(<MemoryRouter><AntApp><ModelLibrary /></AntApp></MemoryRouter>);
const posts = () => fakeApi.calls.filter((c) => c.method === 'POST' && c.path.includes('/tasks/drawing'));
const items = () => useStore.getState().modelSystemState.tasks as ModelItem[];
const pngs = () => host.names(ROOT, FOLDER).filter((n) => n.endsWith('.png'));
const cycle = () =>
  act(async () => {
    await runPollCycle();
    await savesSettled();
  });
const finishAll = () => posts().forEach((_, i) => finished.set(300 + i, { task_id: 300 + i, status: 'success', base64Data: [PICTURE] }));

async function generate(count: number) {
  sessionStorage.setItem('pm_model-system', JSON.stringify({ selectedAges: ['young_adult'], perAgeCount: count }));
  renderPage();
  await screen.findByTestId('model-count', undefined, { timeout: 15000 });
  fireEvent.click(screen.getByTestId('model-generate'));
  await waitFor(() => expect(items().filter((i) => i.status === 'running')).toHaveLength(count), { timeout: 15000 });
}

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  fakeApi.calls.length = 0;
  finished = new Map();
  let next = 300;
  fakeApi.handler = (method, path, body) => {
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => finished.get(id) ?? { task_id: id, status: 'running' }), points_balance: 900 };
    }
    return method === 'POST' && path.includes('/tasks/drawing') ? { task_id: next++, points_consumed: 5 } : {};
  };
  useStore.setState({ runningTasks: [], currentProject: { id: 's', rootPath: ROOT, name: '小店' }, modelConfigs: models } as never);
  useStore.getState().setModelSystemTasks([]);
  startResultSaver();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
});

describe('model library results are saved by the result saver', () => {
  it('saves results finishing while the page is away once into the model folder with their attributes', async () => {
    await generate(2);
    cleanup();
    finishAll();
    await cycle();
    expect(pngs()).toHaveLength(2);

    renderPage();
    await waitFor(() => expect(items().map((i) => [i.status, Boolean(i.localPath)])).toEqual([['success', true], ['success', true]]), { timeout: 15000 });
    await waitFor(() => expect(screen.getAllByTestId('model-card-image')).toHaveLength(2), { timeout: 15000 });
    // An F5: the saver starts anew and the page is opened again.
    cleanup();
    __resetResultSaverForTests();
    startResultSaver();
    renderPage();
    await cycle();

    expect(pngs()).toHaveLength(2);
    expect(readPngMetadata(host.files.get(`${ROOT}/${FOLDER}/${pngs()[0]}`)!)).toMatchObject({ taskType: 'model_library', model: 'draw-a', ageKey: 'young_adult', ageLabel: expect.stringMatching(/^青年-[12]$/) });
    expect(screen.queryByTestId('model-unsaved')).toBeNull();
    expect(posts()).toHaveLength(2);
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and its retry writes it without a new submit', async () => {
    await generate(1);
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    finishAll();
    await cycle();
    const mark = await screen.findByTestId('model-unsaved', undefined, { timeout: 15000 });
    expect(mark.textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await act(async () => {
      fireEvent.click(mark.querySelector('button')!);
      await savesSettled();
    });
    expect(pngs()).toHaveLength(1);
    await waitFor(() => expect(screen.queryByTestId('model-unsaved')).toBeNull());
    expect(items()[0].localPath).toMatch(/\.png$/);
    expect(posts()).toHaveLength(1);
  }, 60000);
});
