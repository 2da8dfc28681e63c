// The replace workbench submits each page with its save plan; the result saver writes the page's
// file and its set entry, also while the workbench is closed, and the workbench shows that save.
import '../../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../../services/testing/fakeApi';
import type { FakeHost } from '../../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../../services/testing/pngFixture';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../../shell/store';
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { saveImage } from '../../../services/files/saveImage';
import { buildSetFileName } from '../../../services/gallery/galleryNaming';
import { loadSetManifest } from '../../../services/gallery/setManifest';
import { __resetResultSaverForTests, startResultSaver } from '../../../services/saving/resultSaver';
import { renderPage } from '../../../services/testing/pageTest';
import { SHOP_ROOT as ROOT, endSavingPageTest, pngsIn, refuseWrites, startSavingPageTest } from '../../../services/testing/savingPageTest';
import { EcommerceDetailReplace } from '../EcommerceDetailReplace';
import { RUN_TRACKERS } from './generationRun';

configure({ asyncUtilTimeout: 30000 });
// Page mounts are slow on a machine shared with other test runs.
vi.setConfig({ testTimeout: 90000 });

const FOLDER = 'gallery/xiangqingye-tihuan';
const RESULTS: Record<number, string> = {
  701: Buffer.from(encodePng(solidImage(3, 4))).toString('base64'),
  702: Buffer.from(encodePng(solidImage(4, 3))).toString('base64'),
};
const PROMPT = '换成红色款';
const MODELS = [{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 20 }];

let host: FakeHost;
let answered: boolean;
const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && (c.body as { taskType?: string } | undefined)?.taskType === 'detail_replace');
const pngs = (root = ROOT) => pngsIn(host, root, FOLDER).sort();
const fileOf = (name: string, root = ROOT) => host.read(root, FOLDER, name)!;
const taskIds = () => useStore.getState().runningTasks.filter((t) => typeof t.id === 'number' && t.id > 700).map((t) => t.id as number).sort();

beforeEach(() => {
  ({ host } = startSavingPageTest({ models: MODELS, state: { pointsBalance: 1000 } }));
  answered = false;
  let next = 701;
  fakeApi.handler = (method, path, body) => {
    if (method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'detail_replace') return { task_id: next++, points_consumed: 20 };
    const poll = /^\/tasks\/(\d+)\/poll$/.exec(path);
    if (poll) return answered ? { status: 'success', base64Data: [RESULTS[Number(poll[1])]] } : { status: 'running' };
    return {};
  };
  sessionStorage.setItem(
    'detailReplace:tasks',
    JSON.stringify({ productImages: ['https://cdn.test/p1.png'], referenceImages: ['https://cdn.test/r1.png', 'https://cdn.test/r2.png'], analysisResult: '', prompt: PROMPT }),
  );
});
afterEach(endSavingPageTest);

const mount = () => renderPage(<EcommerceDetailReplace />);

async function submitRun() {
  const view = mount();
  const generate = () => screen.getByTestId('generate') as HTMLButtonElement;
  await waitFor(() => expect(generate().disabled).toBe(false));
  fireEvent.click(generate());
  await waitFor(() => expect(taskIds()).toEqual([701, 702]));
  return view;
}

/** A reload (F5): the page's run is gone with its window, the saver starts again with the shell. */
function reload() {
  RUN_TRACKERS.replace.start();
  RUN_TRACKERS.replace.clearFollowed();
  __resetResultSaverForTests();
  startResultSaver();
}

/** The tasks end as the poller would record them, whether or not the page is open. */
function finishAll() {
  answered = true;
  act(() => {
    for (const id of [701, 702]) useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [RESULTS[id]] } });
  });
}

const contextOf = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id)?.pageContext as { groupId: string; setTitle: string; positionLabel: string };

/** The page's run ends once its tasks have answered; a run left open would hold the next test's click. */
const runEnded = () => waitFor(() => expect(screen.getByTestId('generate').className).not.toMatch(/loading/));

describe('the replace workbench on the result saver', () => {
  it('pages finishing while the workbench is closed after a reload are saved once, named and described as the page always wrote them, and shown saved on remount', async () => {
    const view = await submitRun();
    view.unmount();
    reload();
    finishAll();
    await waitFor(() => expect(pngs()).toHaveLength(2));

    // The page's own road before the saver, replayed with the same inputs into another shop.
    const { groupId, setTitle: title } = contextOf(701);
    for (const [n, id] of [[1, 701], [2, 702]] as const) {
      const label = contextOf(id).positionLabel;
      await saveImage({
        rootPath: '/shops/old',
        imageData: Buffer.from(RESULTS[id], 'base64'),
        subDir: 'xiangqingye-tihuan',
        route: '/ecommerce/detail-replace',
        storeName: '小店',
        uniqueGroupPrefix: groupId,
        pageIndex: n,
        pageLabel: label,
        fileName: buildSetFileName(title, label, n),
        metadata: {
          prompt: String(drawingPosts()[n - 1].body && (drawingPosts()[n - 1].body as { prompt: string }).prompt),
          model: 'draw-a',
          ratio: 'auto',
          resolution: '1k',
          taskType: 'detail_page_replace',
          position_id: `page-${n}`,
          position_label: label,
          group_id: groupId,
          promptMode: 'fast_replace',
        },
      });
    }
    expect(pngs()).toEqual(pngs('/shops/old'));
    for (const name of pngs()) {
      const text = readPngMetadata(fileOf(name));
      expect(text).toEqual(readPngMetadata(fileOf(name, '/shops/old')));
      // the model by its shown name, never the id the page holds
      expect(text.model).toBe('draw-a');
    }
    const manifest = await loadSetManifest(ROOT, 'xiangqingye-tihuan', groupId);
    expect(manifest?.title).toBe(title);
    expect(manifest?.images.map((e) => [e.positionId, e.fileName, e.status])).toEqual([
      ['page-1', pngs()[0], 'success'],
      ['page-2', pngs()[1], 'success'],
    ]);

    mount();
    await waitFor(() => expect(screen.getAllByTestId('set-card-label')).toHaveLength(2));
    await waitFor(() => expect(useStore.getState().runningTasks.filter((t) => t.id === 701 || t.id === 702).every((t) => t.shownByPage)).toBe(true));
    expect(screen.queryByTestId('set-card-unsaved')).toBeNull();
    expect(pngs()).toHaveLength(2);
    expect(drawingPosts()).toHaveLength(2);
    await runEnded();
  });

  it('a refused write shows 未保存 with its reason, again when the workbench is opened anew; 重试 writes it with no new submit', async () => {
    const view = await submitRun();
    refuseWrites(host);
    finishAll();
    await waitFor(() => expect(screen.getAllByTestId('set-card-unsaved')).toHaveLength(2));
    expect(screen.getAllByTestId('set-card-unsaved')[0].textContent).toMatch(/未保存：写入文件失败：.*Permission denied/);
    expect(pngs()).toHaveLength(0);

    view.unmount();
    mount();
    await waitFor(() => expect(screen.getAllByTestId('set-card-unsaved')).toHaveLength(2));
    expect(pngs()).toHaveLength(0);

    delete host.overrides.save_file;
    fireEvent.click(screen.getAllByTestId('set-card-unsaved')[0].querySelector('button')!);
    await waitFor(() => expect(pngs()).toHaveLength(2));
    await waitFor(() => expect(screen.queryByTestId('set-card-unsaved')).toBeNull());
    expect(pngs()).toHaveLength(2);
    expect(drawingPosts()).toHaveLength(2);
    await runEnded();
  });
});
