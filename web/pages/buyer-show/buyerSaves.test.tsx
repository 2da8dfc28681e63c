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
import type { BuyerCard } from './generation';
import { EcommerceFeatureImage } from './EcommerceFeatureImage';

const FOLDER = 'gallery/maijiaxiu-shengcheng';
let host: FakeHost;
let tasks: FakeTaskService;

const openPage = () => renderPage(<EcommerceFeatureImage />);
const isSubmit = (method: string, body: unknown) => method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'feature_image';
const posts = () => fakeApi.calls.filter((c) => isSubmit(c.method, c.body));
const cards = () => useStore.getState().buyerShowState.tasks as BuyerCard[];
const pngs = () => pngsIn(host, ROOT, FOLDER);

async function generate(running: number) {
  openPage();
  const button = await screen.findByTestId('buyer-generate', undefined, { timeout: 15000 });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 15000 });
  fireEvent.click(button);
  await waitFor(() => expect(cards().filter((c) => c.status === 'running')).toHaveLength(running), { timeout: 15000 });
}

beforeEach(() => {
  const models = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, capabilities: ['text2img'] }];
  ({ host } = startSavingPageTest({ models }));
  sessionStorage.setItem('buyerShow:productImages', JSON.stringify(['https://media.example/cup.png']));
  tasks = fakeTaskService({ first: 600, points: 5, balance: 900, isSubmit: (method, _path, body) => isSubmit(method, body) });
  useStore.getState().setBuyerShowTasks([]);
});
afterEach(endSavingPageTest);

describe('buyer-show results are saved by the result saver', () => {
  it('saves inline results finishing while the page is away once into the buyer-show folder with their settings', async () => {
    await generate(2);
    cleanup();
    tasks.finishAll(PICTURE);
    await pollCycle();
    expect(pngs()).toHaveLength(2);

    openPage();
    await waitFor(() => expect(cards().map((c) => [c.status, Boolean(c.localPath)])).toEqual([['success', true], ['success', true]]), { timeout: 15000 });
    // An F5: the saver starts anew and the page is opened again.
    reloadShell();
    openPage();
    await pollCycle();

    expect(pngs()).toHaveLength(2);
    expect(pngTextOf(host, ROOT, FOLDER, pngs()[0])).toMatchObject({ taskType: 'feature_image', model: 'draw-a', product_images: '1', reference_images: '0' });
    expect(screen.queryByTestId('buyer-unsaved')).toBeNull();
    expect(posts()).toHaveLength(2);
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and its retry writes it without a new submit', async () => {
    await generate(2);
    refuseWrites(host);
    tasks.finishAll(PICTURE);
    await pollCycle();
    await waitFor(() => expect(screen.getAllByTestId('buyer-unsaved')).toHaveLength(2), { timeout: 15000 });
    expect(screen.getAllByTestId('buyer-unsaved')[0].textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await untilSaved(() => fireEvent.click(screen.getAllByTestId('buyer-unsaved')[0].querySelector('button')!));
    expect(pngs()).toHaveLength(2);
    await waitFor(() => expect(screen.queryByTestId('buyer-unsaved')).toBeNull());
    expect(cards().every((c) => c.localPath?.endsWith('.png'))).toBe(true);
    expect(posts()).toHaveLength(2);
  }, 60000);
});
