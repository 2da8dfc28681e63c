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
import { AllPowerDrawing } from './AllPowerDrawing';

const FOLDER = 'gallery/quanneng-huitu';
let host: FakeHost;
let tasks: FakeTaskService;

const openPage = () => renderPage(<AllPowerDrawing />);
const isSubmit = (method: string, body: unknown) => method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'all_power_drawing';
const drawingPosts = () => fakeApi.calls.filter((c) => isSubmit(c.method, c.body));
const pngs = () => pngsIn(host, ROOT, FOLDER);

async function submit(count: number) {
  openPage();
  fireEvent.change(await screen.findByPlaceholderText(/输入提示词描述/, undefined, { timeout: 15000 }), { target: { value: '白色陶瓷杯' } });
  if (count > 1) fireEvent.change(screen.getByRole('spinbutton'), { target: { value: String(count) } });
  const button = await screen.findByRole('button', { name: /提交绘图/ });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
  fireEvent.click(button);
  await waitFor(() => expect(drawingPosts()).toHaveLength(count), { timeout: 15000 });
  await waitFor(() => expect(useStore.getState().runningTasks.filter((t) => t.savePlan)).toHaveLength(count), { timeout: 15000 });
}

beforeEach(() => {
  ({ host } = startSavingPageTest({
    models: [{ id: 11, model_name: 'nano-banana-2', model_type: 'image', is_active: true, is_default: true, capabilities: ['text2img'], billing_mode: 'per_call', base_cost: 10 }],
    state: { pointsBalance: 1000 },
  }));
  tasks = fakeTaskService({ first: 500, points: 10, balance: 900, isSubmit: (method, _path, body) => isSubmit(method, body) });
});
afterEach(endSavingPageTest);

describe('free drawing results are saved by the result saver', () => {
  it('saves results finishing while the page is away once, numbered in arrival order with the PNG text of the click, and shows them again', async () => {
    await submit(2);
    const [a, b] = useStore.getState().runningTasks.map((t) => Number(t.id)).sort();
    // The seller edits the prompt, then leaves; the second task finishes first.
    fireEvent.change(screen.getByPlaceholderText(/输入提示词描述/), { target: { value: '后来改的提示词' } });
    cleanup();
    tasks.finish(b, PICTURE);
    await pollCycle();
    tasks.finish(a, PICTURE);
    await pollCycle();

    openPage();
    await waitFor(() => expect(screen.getByText(/^\d \/ 2$/)).toBeTruthy(), { timeout: 15000 });
    // An F5: the saver starts anew, the page is opened again.
    reloadShell();
    openPage();
    await pollCycle();

    const names = pngs();
    expect(names).toHaveLength(2);
    const byTask = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id)!.save!.paths[0]!.split('/').pop();
    expect(byTask(b)).toMatch(/^超能-小店-nano-banana-2-.+-\d{3}-结果-001\.png$/);
    expect(byTask(a)).toMatch(/-结果-002\.png$/);
    expect(pngTextOf(host, ROOT, FOLDER, names[0])).toMatchObject({ prompt: '白色陶瓷杯', model: 'nano-banana-2' });
    expect(screen.queryByTestId('unsaved-mark')).toBeNull();
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and a retry writes it without a new submit', async () => {
    await submit(1);
    const [id] = useStore.getState().runningTasks.map((t) => Number(t.id));
    refuseWrites(host);
    tasks.finish(id, PICTURE);
    await pollCycle();
    expect((await screen.findByTestId('unsaved-mark', undefined, { timeout: 15000 })).textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(screen.getByTestId('result-image')).toBeTruthy();
    expect(pngs()).toEqual([]);

    // Opened anew, the page still says so.
    cleanup();
    openPage();
    const mark = await screen.findByTestId('unsaved-mark', undefined, { timeout: 15000 });
    delete host.overrides.save_file;
    await untilSaved(() => fireEvent.click(mark.querySelector('button')!));
    expect(pngs()).toHaveLength(1);
    await waitFor(() => expect(screen.queryByTestId('unsaved-mark')).toBeNull());
    expect(drawingPosts()).toHaveLength(1);
  }, 60000);
});
