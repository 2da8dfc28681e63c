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
import { AllPowerDrawing } from './AllPowerDrawing';

const ROOT = '/shops/s1';
const PICTURE = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
const FOLDER = toPhysicalPath('gallery/quanneng-huitu');
let host: FakeHost;
let finished: Map<number, unknown>;

const renderPage = () =>
  render(
    <MemoryRouter>
      <AntApp>
        <AllPowerDrawing />
      </AntApp>
    </MemoryRouter>,
  );
const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && (c.body as { taskType?: string } | undefined)?.taskType === 'all_power_drawing');
const pngs = () => host.names(ROOT, FOLDER).filter((n) => n.endsWith('.png'));
const cycle = async () => {
  await act(async () => {
    await runPollCycle();
    await savesSettled();
  });
};

async function submit(count: number) {
  renderPage();
  fireEvent.change(await screen.findByPlaceholderText(/输入提示词描述/, undefined, { timeout: 15000 }), { target: { value: '白色陶瓷杯' } });
  if (count > 1) fireEvent.change(screen.getByRole('spinbutton'), { target: { value: String(count) } });
  const button = await screen.findByRole('button', { name: /提交绘图/ });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
  fireEvent.click(button);
  await waitFor(() => expect(drawingPosts()).toHaveLength(count), { timeout: 15000 });
  await waitFor(() => expect(useStore.getState().runningTasks.filter((t) => t.savePlan)).toHaveLength(count), { timeout: 15000 });
}

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  sessionStorage.clear();
  localStorage.clear();
  fakeApi.calls.length = 0;
  finished = new Map();
  let next = 500;
  fakeApi.handler = (method, path, body) => {
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => finished.get(id) ?? { task_id: id, status: 'running' }), points_balance: 900 };
    }
    if (method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'all_power_drawing') return { task_id: next++, points_consumed: 10 };
    return {};
  };
  const models = [{ id: 11, model_name: 'nano-banana-2', model_type: 'image', is_active: true, is_default: true, capabilities: ['text2img'], billing_mode: 'per_call', base_cost: 10 }];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], pointsBalance: 1000, currentProject: { id: 's', rootPath: ROOT, name: '小店' }, modelConfigs: models } as never);
  startResultSaver();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
  vi.restoreAllMocks();
});

describe('free drawing results are saved by the result saver', () => {
  it('saves results finishing while the page is away once, numbered in arrival order with the PNG text of the click, and shows them again', async () => {
    await submit(2);
    const [a, b] = useStore.getState().runningTasks.map((t) => Number(t.id)).sort();
    // The seller edits the prompt, then leaves; the second task finishes first.
    fireEvent.change(screen.getByPlaceholderText(/输入提示词描述/), { target: { value: '后来改的提示词' } });
    cleanup();
    finished.set(b, { task_id: b, status: 'success', base64Data: [PICTURE] });
    await cycle();
    finished.set(a, { task_id: a, status: 'success', base64Data: [PICTURE] });
    await cycle();

    renderPage();
    await waitFor(() => expect(screen.getByText(/^\d \/ 2$/)).toBeTruthy(), { timeout: 15000 });
    // An F5: the saver starts anew, the page is opened again.
    cleanup();
    __resetResultSaverForTests();
    startResultSaver();
    renderPage();
    await cycle();

    const names = pngs();
    expect(names).toHaveLength(2);
    const byTask = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id)!.save!.paths[0]!.split('/').pop();
    expect(byTask(b)).toMatch(/^超能-小店-nano-banana-2-.+-\d{3}-结果-001\.png$/);
    expect(byTask(a)).toMatch(/-结果-002\.png$/);
    expect(readPngMetadata(host.files.get(`${ROOT}/${FOLDER}/${names[0]}`)!)).toMatchObject({ prompt: '白色陶瓷杯', model: 'nano-banana-2' });
    expect(screen.queryByTestId('unsaved-mark')).toBeNull();
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and a retry writes it without a new submit', async () => {
    await submit(1);
    const [id] = useStore.getState().runningTasks.map((t) => Number(t.id));
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    finished.set(id, { task_id: id, status: 'success', base64Data: [PICTURE] });
    await cycle();
    expect((await screen.findByTestId('unsaved-mark', undefined, { timeout: 15000 })).textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(screen.getByTestId('result-image')).toBeTruthy();
    expect(pngs()).toEqual([]);

    // Opened anew, the page still says so.
    cleanup();
    renderPage();
    const mark = await screen.findByTestId('unsaved-mark', undefined, { timeout: 15000 });
    delete host.overrides.save_file;
    await act(async () => {
      fireEvent.click(mark.querySelector('button')!);
      await savesSettled();
    });
    expect(pngs()).toHaveLength(1);
    await waitFor(() => expect(screen.queryByTestId('unsaved-mark')).toBeNull());
    expect(drawingPosts()).toHaveLength(1);
  }, 60000);
});
