import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { fakeTaskService, type FakeTaskService } from '../../services/testing/fakeTaskService';
import { renderPage } from '../../services/testing/pageTest';
import { SMALL_PNG_BASE64 as PICTURE } from '../../services/testing/pngFixture';
import { SHOP_ROOT as ROOT, endSavingPageTest, pngTextOf, pngsIn, pollCycle, refuseWrites, reloadShell, startSavingPageTest, untilSaved } from '../../services/testing/savingPageTest';
import type { ModelItem } from './generation';
import { ModelLibrary } from './ModelLibrary';

const FOLDER = 'gallery/shengcheng-mote';
let host: FakeHost;
let tasks: FakeTaskService;

const openPage = () => renderPage(<ModelLibrary />);
const isSubmit = (method: string, path: string) => method === 'POST' && path.includes('/tasks/drawing');
const posts = () => fakeApi.calls.filter((c) => isSubmit(c.method, c.path));
const items = () => useStore.getState().modelSystemState.tasks as ModelItem[];
const pngs = () => pngsIn(host, ROOT, FOLDER);

async function generate(count: number) {
  sessionStorage.setItem('pm_model-system', JSON.stringify({ selectedAges: ['young_adult'], perAgeCount: count }));
  openPage();
  await screen.findByTestId('model-count', undefined, { timeout: 15000 });
  fireEvent.click(screen.getByTestId('model-generate'));
  await waitFor(() => expect(items().filter((i) => i.status === 'running')).toHaveLength(count), { timeout: 15000 });
}

beforeEach(() => {
  ({ host } = startSavingPageTest({ models: [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true }] }));
  tasks = fakeTaskService({ first: 300, points: 5, balance: 900, isSubmit });
  useStore.getState().setModelSystemTasks([]);
});
afterEach(endSavingPageTest);

describe('model library results are saved by the result saver', () => {
  it('saves results finishing while the page is away once into the model folder with their attributes', async () => {
    await generate(2);
    cleanup();
    tasks.finishAll(PICTURE);
    await pollCycle();
    expect(pngs()).toHaveLength(2);

    openPage();
    await waitFor(() => expect(items().map((i) => [i.status, Boolean(i.localPath)])).toEqual([['success', true], ['success', true]]), { timeout: 15000 });
    await waitFor(() => expect(screen.getAllByTestId('model-card-image')).toHaveLength(2), { timeout: 15000 });
    // An F5: the saver starts anew and the page is opened again.
    reloadShell();
    openPage();
    await pollCycle();

    expect(pngs()).toHaveLength(2);
    expect(pngTextOf(host, ROOT, FOLDER, pngs()[0])).toMatchObject({ taskType: 'model_library', model: 'draw-a', ageKey: 'young_adult', ageLabel: expect.stringMatching(/^青年-[12]$/) });
    expect(screen.queryByTestId('model-unsaved')).toBeNull();
    expect(posts()).toHaveLength(2);
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and its retry writes it without a new submit', async () => {
    await generate(1);
    refuseWrites(host);
    tasks.finishAll(PICTURE);
    await pollCycle();
    const mark = await screen.findByTestId('model-unsaved', undefined, { timeout: 15000 });
    expect(mark.textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await untilSaved(() => fireEvent.click(mark.querySelector('button')!));
    expect(pngs()).toHaveLength(1);
    await waitFor(() => expect(screen.queryByTestId('model-unsaved')).toBeNull());
    expect(items()[0].localPath).toMatch(/\.png$/);
    expect(posts()).toHaveLength(1);
  }, 60000);
});
