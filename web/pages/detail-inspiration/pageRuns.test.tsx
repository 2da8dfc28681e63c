// The inspiration page on the fake host and service, with the shell's result saver: a run
// reloaded (F5) while its screens draw is shown again, every screen with its saved picture as
// the saver wrote it, the button at the run's price, nothing saved twice or charged again.
import { describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { apiClientModule } from '../../services/testing/fakeApi';
import { fakeTaskService } from '../../services/testing/fakeTaskService';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { tasksToRebind } from '../../services/tasks/pageTasks';
import { setPageStage } from '../../services/testing/setPageRuns';
import { EcommerceDetailInspiration } from './EcommerceDetailInspiration';
import { PARAMS_KEY } from './state';

const ROOT = '/shops/s1';
const DIR = '功能图/详情页-灵感';
const SCREENS = ['hero', 'overview', 'scene1', 'core'];
const stage = setPageStage({
  Page: EcommerceDetailInspiration,
  route: '/ecommerce/detail-inspiration',
  root: ROOT,
  shopName: '小店',
  dir: DIR,
  category: 'gallery/xiangqingye-linggan',
  params: { key: PARAMS_KEY, value: { enabledStructures: SCREENS, structurePresetId: 'classic', aspectRatio: '3:4', resolution: '1k', platform: '淘宝' } },
  inputs: { key: 'inspiration:tasks', value: { productImages: ['https://cdn.test/sofa.png'], analysisResult: '沙发的灵感分析', structuredData: { productName: '沙发' } } },
  baseCost: 20,
  taskType: { task_id: 'detail_page_inspiration', task_name: '灵感' },
});
const { picture, pngs, pngSaves, manifest, cardStatuses, shownPictures, mount, f5 } = stage;
const generateLabel = () => screen.getByTestId('insp-generate').textContent?.replace(/\s/g, '');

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
