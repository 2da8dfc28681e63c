// The poster page on the fake host and service, with the shell's result saver: a run reloaded
// (F5) while its directions draw, and a loaded set reloaded while one card is drawn again, are
// shown again, every card with its saved picture as the saver wrote it, the button at the run's
// price, nothing saved twice or charged again, and the seller can go on.
import { describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { apiClientModule } from '../../services/testing/fakeApi';
import { fakeTaskService, type FakeTaskService } from '../../services/testing/fakeTaskService';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { readPngMetadata } from '../../services/files/pngMetadata';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { tasksToRebind } from '../../services/tasks/pageTasks';
import { setPageStage } from '../../services/testing/setPageRuns';
import { EcommerceMainPoster } from './EcommerceMainPoster';
import { PARAMS_KEY, TASKS_KEY } from './state';

const ROOT = '/shops/s1';
const DIR = '功能图/主图海报';
const DIRECTIONS = ['hero_scene', 'selling_detail', 'use_case'];
const stage = setPageStage({
  Page: EcommerceMainPoster,
  route: '/ecommerce/main-poster',
  root: ROOT,
  shopName: '我的店',
  dir: DIR,
  category: 'gallery/zhutu-haibao',
  params: { key: PARAMS_KEY, value: { enabledStructures: DIRECTIONS, structurePresetId: 'classic', aspectRatio: '3:4', resolution: '1k', platform: '淘宝' } },
  inputs: { key: TASKS_KEY, value: { productImages: ['https://cdn.test/cup.png'], analysisResult: '保温杯的创意分析', structuredData: { productName: '保温杯' } } },
  baseCost: 15,
  taskType: { task_id: 'main_poster', task_name: '主图海报' },
});
const { picture, pngs, pngSaves, manifest, cards, cardStatuses, shownPictures, mount, f5 } = stage;
const host = () => stage.host();
const generateButton = () => screen.getByTestId('poster-generate') as HTMLButtonElement;
const generateLabel = () => generateButton().textContent?.replace(/\s/g, '');

/** Opens the page with its stored inputs and presses the button; answers the price it showed. */
async function startRun(service: FakeTaskService) {
  mount();
  const button = await screen.findByTestId('poster-generate', undefined, { timeout: 20000 });
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), { timeout: 20000 });
  const price = generateLabel();
  expect(price).toBe('生成主图海报（45珀币）');
  fireEvent.click(button);
  await waitFor(() => expect(service.submitted).toHaveLength(3), { timeout: 20000 });
  return price;
}

describe('a poster run after an F5 (the window reloaded, the page memory reset)', () => {
  it.each([
    ['one card shown before the F5, one finished while the page was gone, one after', [500], [501], [502]],
    ['every card finished after the F5', [], [], [500, 501, 502]],
  ])('%s: every card shows with its saved picture, the button its price, each saved once with the click\'s PNG text', async (_case, before, meanwhile, after) => {
    const service = fakeTaskService({ points: 15 });
    const price = await startRun(service);
    await waitFor(() => expect(cardStatuses()).toEqual(['queued', 'queued', 'queued']), { timeout: 20000 });
    for (const id of before) service.finish(id, picture(id - 490));
    await waitFor(() => expect(shownPictures()).toBe(before.length), { timeout: 20000 });

    f5(service);
    for (const id of meanwhile) service.finish(id, picture(id - 490));
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(3), { timeout: 20000 });
    expect(cardStatuses().filter((c) => c === 'failed')).toEqual([]);
    // The run's choices and inputs are back: the button prices the run and can be pressed again.
    await waitFor(() => expect(generateLabel()).toBe(price));
    expect(document.querySelector('img[src="https://cdn.test/cup.png"]')).toBeTruthy();
    expect(generateButton().disabled).toBe(false);
    for (const id of after) service.finish(id, picture(id - 490));
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 30000 });
    await waitFor(() => expect(shownPictures()).toBe(3), { timeout: 20000 });

    const set = await waitFor(() => {
      const m = manifest();
      expect(m?.images.map((e: { positionId: string; status: string }) => [e.positionId, e.status])).toEqual(DIRECTIONS.map((k) => [k, 'success']));
      return m;
    }, { timeout: 20000 });
    // The header and the PNG text are those of the click, not of the emptied page.
    expect(set).toMatchObject({ taskType: 'main_poster', platform: '淘宝', aspectRatio: '3:4', storeName: '我的店', productImageCount: 1 });
    expect(set.title).toMatch(/^主图海报-我的店-淘宝-保温杯-电商-\d{3}$/);
    for (const [i, entry] of set.images.entries()) {
      const meta = readPngMetadata(host().files.get(`${ROOT}/${DIR}/${entry.fileName}`)!);
      expect(meta).toMatchObject({ group_id: set.groupId, set_title: set.title, image_seq: String(i + 1), position_id: DIRECTIONS[i], taskType: 'main_poster', platform: '淘宝', ratio: '3:4', model: 'draw-a' });
    }
    expect(pngs()).toHaveLength(3);
    expect(pngSaves()).toHaveLength(3);
    expect(service.submitted).toHaveLength(3);
    await waitFor(() => expect(tasksToRebind('main-poster')).toEqual([]));

    // Away to another page and back: the run and its price stay, nothing is saved again.
    cleanup();
    mount();
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(generateLabel()).toBe(price));
    expect(pngSaves()).toHaveLength(3);
  }, 90000);
});

describe('a poster set reloaded (F5) while its only open task is a card of it drawn again', () => {
  it('shows the set again with every card, the new picture arriving in its place, saved once, the header kept', async () => {
    const service = fakeTaskService({ points: 15 });
    await startRun(service);
    for (const id of [500, 501, 502]) service.finish(id, picture(id - 490));
    await waitFor(() => expect(manifest()?.images.every((e: { status: string }) => e.status === 'success')).toBe(true), { timeout: 30000 });
    const first = manifest();

    // An earlier sitting's set, loaded from the gallery onto the page with its product photo; one card drawn again.
    f5(service);
    useStore.setState({ runningTasks: [] } as never);
    sessionStorage.setItem(TASKS_KEY, JSON.stringify({ productImages: ['https://cdn.test/cup.png'], analysisResult: '保温杯的创意分析' }));
    mount(`/ecommerce/main-poster?loadSet=${first.groupId}`);
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    fireEvent.contextMenu(document.querySelector('[data-testid="set-card"][data-position="selling_detail"]')!);
    const item = await waitFor(() => {
      const found = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent?.startsWith('重新生成'));
      expect(found).toBeTruthy();
      return found!;
    });
    expect(item.textContent?.replace(/\s/g, '')).toContain('15珀币');
    fireEvent.click(item);
    await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
    expect(service.submitted[3].body.image_url).toBe('https://cdn.test/cup.png');

    f5(service);
    mount();
    await waitFor(() => expect(cardStatuses()).toHaveLength(3), { timeout: 20000 });
    expect(cards().map((c) => c.getAttribute('data-position'))).toEqual(DIRECTIONS);
    // The photo of the click is back: the seller can go on.
    await waitFor(() => expect(document.querySelector('img[src="https://cdn.test/cup.png"]')).toBeTruthy());
    service.finish(503, picture(60));
    await waitFor(() => expect(pngs()).toHaveLength(4), { timeout: 20000 });
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    await waitFor(() => expect(shownPictures()).toBe(3), { timeout: 20000 });
    const after = manifest();
    expect(after.images.map((e: { positionId: string }) => e.positionId)).toEqual(DIRECTIONS);
    expect(after.images[1].fileName).not.toBe(first.images[1].fileName);
    expect(after.images[1].status).toBe('success');
    // A later member keeps the header the set file has.
    expect({ title: after.title, platform: after.platform, storeName: after.storeName, createdAt: after.createdAt }).toEqual({ title: first.title, platform: first.platform, storeName: first.storeName, createdAt: first.createdAt });
    expect(pngSaves()).toHaveLength(4);
    expect(service.submitted).toHaveLength(4);
    // The seller goes on: the button prices a run of the set's directions and can be pressed.
    await waitFor(() => expect(generateLabel()).toBe('生成主图海报（45珀币）'));
    expect(generateButton().disabled).toBe(false);
  }, 90000);
});

describe('a poster set reopened on a page without photos (a later sitting)', () => {
  it.each([
    ['its set file records the photos of the click', true],
    ['its set file records none (an older set)', false],
  ])('%s: a card drawn again with the photo, or refused with nothing charged', async (_case, recorded) => {
    const service = fakeTaskService({ points: 15 });
    await startRun(service);
    for (const id of [500, 501, 502]) service.finish(id, picture(id - 490));
    await waitFor(() => expect(manifest()?.images.every((e: { status: string }) => e.status === 'success')).toBe(true), { timeout: 30000 });
    const set = manifest();
    expect(set.productImages).toEqual(['https://cdn.test/cup.png']);
    if (!recorded) {
      const { productImages: _p, styleImages: _s, ...older } = set;
      host().files.set(`${ROOT}/${DIR}/_set_${set.groupId}.json`, new TextEncoder().encode(JSON.stringify(older)));
    }

    f5(service);
    useStore.setState({ runningTasks: [] } as never);
    mount(`/ecommerce/main-poster?loadSet=${set.groupId}`);
    await waitFor(() => expect(cardStatuses()).toEqual(['success', 'success', 'success']), { timeout: 20000 });
    expect(!!document.querySelector('img[src="https://cdn.test/cup.png"]')).toBe(recorded);
    fireEvent.contextMenu(document.querySelector('[data-testid="set-card"][data-position="use_case"]')!);
    const item = await waitFor(() => {
      const found = [...document.querySelectorAll('.ant-dropdown-menu-item')].find((i) => i.textContent?.startsWith('重新生成'));
      expect(found).toBeTruthy();
      return found!;
    });
    fireEvent.click(item);
    if (recorded) {
      await waitFor(() => expect(service.submitted).toHaveLength(4), { timeout: 20000 });
      expect(service.submitted[3].body.image_url).toBe('https://cdn.test/cup.png');
      return;
    }
    expect(await screen.findByText('请先上传商品图：重新生成需要商品图', undefined, { timeout: 10000 })).toBeTruthy();
    await new Promise((r) => setTimeout(r, 300));
    expect(service.submitted).toHaveLength(3);
    expect(cardStatuses()).toEqual(['success', 'success', 'success']);
  }, 90000);
});
