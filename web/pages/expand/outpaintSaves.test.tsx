// The outpaint page submits its task with the save plan; the result saver writes the result,
// unchanged, as outpaint_<ms>.png, also while the page is closed, and the page shows that save.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../services/testing/pngFixture';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
vi.mock('../../services/files/canvasImage', async (orig) => ({ ...(await orig<object>()), loadImageSize: async () => ({ width: 1000, height: 800 }) }));

import { useStore } from '../../shell/store';
import { renderPage } from '../../services/testing/pageTest';
import { SHOP_ROOT as ROOT, endSavingPageTest, refuseWrites, startSavingPageTest } from '../../services/testing/savingPageTest';
import { EcommerceExpand } from './EcommerceExpand';
import { IMAGE_STATE_KEY } from './generation';

configure({ asyncUtilTimeout: 30000 });
// Page mounts are slow on a machine shared with other test runs.
vi.setConfig({ testTimeout: 60000 });

const FOLDER = 'gallery/zhineng-tuotu';
const RESULT = encodePng(solidImage(4, 3));
const RESULT_B64 = Buffer.from(RESULT).toString('base64');
const SOURCE = `data:image/png;base64,${Buffer.from(encodePng(solidImage(2, 2))).toString('base64')}`;

let host: FakeHost;
let answered: boolean;
const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string').length;
const saved = () => host.names(ROOT, FOLDER);
const taskIds = () => useStore.getState().runningTasks.filter((t) => t.taskType === 'outpaint' && typeof t.id === 'number').map((t) => t.id);

beforeEach(() => {
  ({ host } = startSavingPageTest({ project: { rootPath: ROOT, name: '我的店' }, state: { pointsBalance: 1000 } }));
  answered = false;
  fakeApi.handler = (method, path, body) => {
    if (method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string') return { task_id: 610, points_consumed: 8 };
    if (path === '/materials/upload-base64') return { url: 'https://media.test/source.png' };
    if (path === '/tasks/610/poll') return answered ? { status: 'success', base64Data: [RESULT_B64] } : { status: 'running' };
    return {};
  };
  sessionStorage.setItem(IMAGE_STATE_KEY, JSON.stringify({ imageUrl: SOURCE, originalFilePath: 'a.png', originalSize: { width: 1000, height: 800 }, resultImage: null }));
});
afterEach(endSavingPageTest);

const mount = () => renderPage(<EcommerceExpand />);

async function submit() {
  const view = mount();
  const button = () => screen.getByText(/^智能拓图（/).closest('button')!;
  await waitFor(() => expect(button().disabled).toBe(false));
  fireEvent.click(button());
  await waitFor(() => expect(taskIds()).toEqual([610]));
  return view;
}

describe('the outpaint page', () => {
  it('a result that finishes while the page is closed is saved once, unchanged, and shown when it opens again', async () => {
    const view = await submit();
    view.unmount();
    act(() => useStore.getState().updateRunningTask(610, { status: 'success', resultData: { base64Data: [RESULT_B64] } }));
    await waitFor(() => expect(saved()).toHaveLength(1));
    expect(saved()[0]).toMatch(/^outpaint_\d+\.png$/);
    expect([...host.read(ROOT, FOLDER, saved()[0])!]).toEqual([...RESULT]);

    mount();
    await waitFor(() => expect(screen.getByTestId('outpaint-saved').textContent).toBe(`已保存: ${saved()[0]}`));
    expect(saved()).toHaveLength(1);
    expect(submits()).toBe(1);
    // the run of the closed page ends when its wait reads the answer: still one file
    answered = true;
    await waitFor(() => expect(screen.getByText(/^智能拓图（/).closest('button')!.className).not.toMatch(/loading/), { timeout: 30000 });
    expect(saved()).toHaveLength(1);
  }, 60000);

  it('a refused write shows 未保存 with its reason; 重试保存 writes it with no new submit', async () => {
    await submit();
    refuseWrites(host);
    answered = true;
    await waitFor(() => expect(screen.getByTestId('outpaint-unsaved').textContent).toMatch(/^未保存：写入文件失败：.*Permission denied/), { timeout: 30000 });
    expect(screen.getByTestId('outpaint-result')).toBeTruthy();
    expect(saved()).toHaveLength(0);

    delete host.overrides.save_file;
    fireEvent.click(screen.getByText('重试保存').closest('button')!);
    await waitFor(() => expect(screen.getByTestId('outpaint-saved')).toBeTruthy());
    expect(saved()).toHaveLength(1);
    expect(screen.queryByTestId('outpaint-unsaved')).toBeNull();
    expect(submits()).toBe(1);
  }, 60000);
});
