// The inspiration page on the fake host and service, with the shell's result saver: a run
// reloaded (F5) while its screens draw is shown again, every screen with its saved picture as
// the saver wrote it, the button at the run's price, nothing saved twice or charged again.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { MemoryRouter } from 'react-router-dom';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { answerReadsHere, createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeTaskService, type FakeTaskService } from '../../services/testing/fakeTaskService';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import '../../services/testing/domShims';
import { installObjectUrls } from '../../services/testing/objectUrl';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { pageReset } from '../../shell/pageMemory';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { tasksToRebind } from '../../services/tasks/pageTasks';
import { runPollCycle } from '../../services/tasks/TaskPoller';
import { startResultSaver } from '../../services/saving';
import { __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { EcommerceDetailInspiration } from './EcommerceDetailInspiration';
import { PARAMS_KEY } from './state';

const ROOT = '/shops/s1';
const DIR = '功能图/详情页-灵感';
const CATEGORY = 'gallery/xiangqingye-linggan';
const SCREENS = ['hero', 'overview', 'scene1', 'core'];
let host: FakeHost;
let poller: ReturnType<typeof setInterval>;

const picture = (shade: number) => Buffer.from(encodePng(solidImage(2, 2, [shade, 40, 40, 255]))).toString('base64');
const pngs = () => host.names(ROOT, CATEGORY).filter((n) => n.endsWith('.png'));
const pngSaves = () => host.calls.filter((c) => c.command === 'save_file' && String((c.args as { req: { file_name: string } }).req.file_name).endsWith('.png'));
const manifest = () => {
  const name = host.names(ROOT, CATEGORY).find((n) => n.startsWith('_set_'));
  return name ? JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${DIR}/${name}`)!)) : null;
};
const cards = () => [...document.querySelectorAll('[data-testid="set-card"]')];
const cardStatuses = () => cards().map((c) => c.getAttribute('data-status'));
const shownPictures = () => cards().filter((c) => c.getAttribute('data-status') === 'success' && c.querySelector('img')).length;
const generateLabel = () => screen.getByTestId('insp-generate').textContent?.replace(/\s/g, '');

function mount(at = '/ecommerce/detail-inspiration') {
  return render(
    <MemoryRouter initialEntries={[at]}>
      <AntApp>
        <EcommerceDetailInspiration />
      </AntApp>
    </MemoryRouter>,
  );
}

/** What an F5 leaves: the task store and the shop; the shell's start clears every page's memory. */
function f5(service: FakeTaskService) {
  service.reload();
  cleanup();
  __resetResultSaverForTests();
  startResultSaver();
  pageReset();
}

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  answerReadsHere(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  sessionStorage.setItem(PARAMS_KEY, JSON.stringify({ enabledStructures: SCREENS, structurePresetId: 'classic', aspectRatio: '3:4', resolution: '1k', platform: '淘宝' }));
  sessionStorage.setItem('inspiration:tasks', JSON.stringify({ productImages: ['https://cdn.test/sofa.png'], analysisResult: '沙发的灵感分析', structuredData: { productName: '沙发' } }));
  useStore.setState({
    runningTasks: [],
    currentProject: { rootPath: ROOT, name: '小店' },
    modelConfigs: models,
    selectedDrawingModel: '11',
    pointsBalance: 10000,
    taskTypeConfigs: [{ id: 4, task_id: 'detail_page_inspiration', task_name: '灵感', primary_model_type: 'drawing', level_multiplier: 1 }],
  } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  __resetResultSaverForTests();
  startResultSaver();
  // The shell's poller, faster: it brings finished tasks into the store for the saver and the page.
  poller = setInterval(() => void runPollCycle(), 50);
});
afterEach(() => {
  clearInterval(poller);
  __resetResultSaverForTests();
  cleanup();
  vi.restoreAllMocks();
});

describe('an inspiration run after an F5 (the window reloaded, the page memory reset)', () => {
  it.each([
    ['one screen shown before the F5, one finished while the page was gone, two after', [500], [501], [502, 503]],
    ['every screen finished after the F5', [], [], [500, 501, 502, 503]],
  ])('%s: every screen shows with its saved picture, the button its price, each saved once, nothing charged again', async (_case, before, meanwhile, after) => {
    const service = fakeTaskService();
    mount();
    const button = await screen.findByTestId('insp-generate', undefined, { timeout: 20000 });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 20000 });
    const price = generateLabel();
    expect(price).toMatch(/（80珀币[)）]/);
    fireEvent.click(button);
    await waitFor(() => expect(cardStatuses()).toEqual(['queued', 'queued', 'queued', 'queued']), { timeout: 20000 });
    expect(service.submitted.map((t) => t.id)).toEqual([500, 501, 502, 503]);
    for (const id of before) service.finish(id, picture(id - 490));
    await waitFor(() => expect(shownPictures()).toBe(before.length), { timeout: 20000 });

    f5(service);
    for (const id of meanwhile) service.finish(id, picture(id - 490));
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(4), { timeout: 20000 });
    expect(cardStatuses().filter((c) => c === 'failed')).toEqual([]);
    await waitFor(() => expect(generateLabel()).toBe(price));
    // The photo and the analysis of the click are back: the button can be pressed again.
    expect(document.querySelector('img[src="https://cdn.test/sofa.png"]')).toBeTruthy();
    expect((screen.getByTestId('insp-generate') as HTMLButtonElement).disabled).toBe(false);
    for (const id of after) service.finish(id, picture(id - 490));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success', 'success']), { timeout: 30000 });
    await waitFor(() => expect(shownPictures()).toBe(4), { timeout: 20000 });
    expect(generateLabel()).toBe(price);

    await waitFor(() => expect(manifest()?.images.map((e: { positionId: string; status: string }) => [e.positionId, e.status])).toEqual(SCREENS.map((k) => [k, 'success'])), { timeout: 20000 });
    expect(pngs()).toHaveLength(4);
    expect(pngSaves()).toHaveLength(4);
    expect(service.submitted).toHaveLength(4);
    await waitFor(() => expect(tasksToRebind('detail-inspiration')).toEqual([]));

    // Away to another page and back: the run and its price stay.
    cleanup();
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(generateLabel()).toBe(price));
    expect(pngSaves()).toHaveLength(4);
  }, 90000);
});

describe('an inspiration set reloaded (F5) while its only open task is a regenerated screen of it', () => {
  it('shows the set again with every screen, the new picture arriving in its place, saved once', async () => {
    const service = fakeTaskService();
    mount();
    const button = await screen.findByTestId('insp-generate', undefined, { timeout: 20000 });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 20000 });
    fireEvent.click(button);
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    for (const id of [500, 501, 502, 503]) service.finish(id, picture(id - 490));
    await waitFor(() => expect(manifest()?.images.every((e: { status: string }) => e.status === 'success')).toBe(true), { timeout: 30000 });
    const groupId = manifest().groupId;

    // An earlier sitting's set, loaded from the gallery; one screen drawn again.
    f5(service);
    useStore.setState({ runningTasks: [] } as never);
    mount(`/ecommerce/detail-inspiration?loadSet=${groupId}`);
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success', 'success']), { timeout: 20000 });
    fireEvent.contextMenu(document.querySelector('[data-testid="set-card"][data-position="overview"]')!);
    const item = await waitFor(() => {
      const found = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent?.startsWith('重新生成'));
      expect(found).toBeTruthy();
      return found!;
    });
    fireEvent.click(item);
    await waitFor(() => expect(service.submitted).toHaveLength(5), { timeout: 20000 });
    const before = manifest().images.map((e: { fileName: string }) => e.fileName);

    f5(service);
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(4), { timeout: 20000 });
    service.finish(504, picture(60));
    await waitFor(() => expect(pngs()).toHaveLength(5), { timeout: 20000 });
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(shownPictures()).toBe(4), { timeout: 20000 });
    expect(manifest().images.map((e: { fileName: string }) => e.fileName)[1]).not.toBe(before[1]);
    expect(pngSaves()).toHaveLength(5);
    expect(service.submitted).toHaveLength(5);
  }, 90000);
});
