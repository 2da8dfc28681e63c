// The white-background page and the gallery's white-background dialog submit each picture with
// its save plan; the result saver writes the file, whether or not the page is open, once.
import '../../services/testing/domShims';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { encodePng, solidImage } from '../../services/testing/pngFixture';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetResultSaverForTests, startResultSaver } from '../../services/saving/resultSaver';
import { renderPage } from '../../services/testing/pageTest';
import { SHOP_ROOT as ROOT, endSavingPageTest, refuseWrites, startSavingPageTest } from '../../services/testing/savingPageTest';
import { WhiteBgPage } from './WhiteBgPage';
import { WhiteBgModal } from '../../kits/gallery/tools/WhiteBgModal';

configure({ asyncUtilTimeout: 20000 });
// Page mounts are slow on a machine shared with other test runs.
vi.setConfig({ testTimeout: 60000 });

const MATERIALS = 'materials/白底图';
const RESULT = encodePng(solidImage(3, 3));
const RESULT_B64 = Buffer.from(RESULT).toString('base64');

let host: FakeHost;
let nextId: number;
/** The dialog's own wait reads the task's answer from the service. */
let answered: boolean;
let stopSaver: () => void;
const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string').length;
const materials = () => host.names(ROOT, MATERIALS);
const taskIds = () => useStore.getState().runningTasks.filter((t) => t.taskType === 'white_background' && typeof t.id === 'number').map((t) => t.id);
const finishAll = () => act(() => taskIds().forEach((id) => useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [RESULT_B64] } })));
const items = () => useStore.getState().whiteBgState.tasks as Array<{ status: string; localPath?: string; error?: string }>;

beforeEach(() => {
  ({ host, stopSaver } = startSavingPageTest({ project: { rootPath: ROOT, name: '我的店' }, state: { pointsBalance: 1000 } }));
  nextId = 500;
  answered = false;
  fakeApi.handler = (method, path, body) => {
    if (method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string') return { task_id: nextId++, points_consumed: 6 };
    if (path === '/auth/me') return { points: 100 };
    if (/^\/tasks\/\d+\/poll$/.test(path)) return answered ? { status: 'success', base64Data: [RESULT_B64] } : { status: 'running' };
    return {};
  };
  useStore.getState().clearWhiteBgTasks();
});
afterEach(endSavingPageTest);

const mountPage = () => renderPage(<WhiteBgPage />);

async function generateTwo() {
  sessionStorage.setItem('pm_white-bg:sourceImages', JSON.stringify(['https://cdn.test/kettle.png', 'https://cdn.test/cup.png']));
  const view = mountPage();
  const button = () => screen.getByText(/^生成白底图/).closest('button')!;
  await waitFor(() => expect(button().disabled).toBe(false));
  fireEvent.click(button());
  await waitFor(() => expect(taskIds()).toHaveLength(2));
  return view;
}

describe('the white-background page', () => {
  it('saves results that finish while it is closed, once, and shows them when opened again', async () => {
    const view = await generateTwo();
    view.unmount();
    await finishAll();
    await waitFor(() => expect(materials()).toHaveLength(2));
    expect(materials().every((n) => /^material_\d+\.png$/.test(n))).toBe(true);
    // written as the service answered it
    expect([...host.read(ROOT, MATERIALS, materials()[0])!]).toEqual([...RESULT]);

    mountPage();
    await waitFor(() => expect(items().map((i) => i.status)).toEqual(['success', 'success']));
    expect(items().every((i) => i.localPath && !i.error)).toBe(true);
    expect(materials()).toHaveLength(2);
    expect(submits()).toBe(2);
  });

  it('after a reload mid-run the saver of the new window life writes each result into the materials', async () => {
    const view = await generateTwo();
    view.unmount();
    // the reload: the page and the saver of the old life are gone, the task records stay
    stopSaver();
    __resetResultSaverForTests();
    await finishAll();
    expect(materials()).toHaveLength(0);
    startResultSaver();
    mountPage();
    await waitFor(() => expect(materials()).toHaveLength(2));
    await waitFor(() => expect(items().every((i) => i.status === 'success' && i.localPath)).toBe(true));
    expect(submits()).toBe(2);
  });

  it('keeps a refused write as not saved with its reason, and 重试保存 writes it without a new submit', async () => {
    refuseWrites(host);
    await generateTwo();
    await finishAll();
    await waitFor(() => expect(screen.getAllByText(/^未保存：写入文件失败：.*Permission denied/)).toHaveLength(2));
    expect(items().every((i) => i.status === 'success' && !i.localPath)).toBe(true);
    expect(materials()).toHaveLength(0);

    delete host.overrides.save_file;
    fireEvent.click(screen.getAllByRole('button', { name: /重试保存/ })[0]);
    await waitFor(() => expect(materials()).toHaveLength(2));
    await waitFor(() => expect(items().every((i) => i.localPath && !i.error)).toBe(true));
    expect(screen.queryByText(/^未保存：/)).toBeNull();
    expect(submits()).toBe(2);
  });
});

describe('the gallery\'s white-background dialog', () => {
  const entry = { id: 'e1', name: '保温杯.jpg', path: `${ROOT}/gallery/x/保温杯.jpg`, url: 'https://cdn.test/kettle.png', category: 'x', tab: 'gallery', mediaType: 'image' } as never;

  it('names the result after its source, saves it once when its task ends, and 保存当前 retries a refused write', async () => {
    refuseWrites(host);
    render(
      <AntApp>
        <WhiteBgModal entries={[entry]} root={ROOT} onClose={() => {}} />
      </AntApp>,
    );
    const generate = () => screen.getByText(/^生成白底图/).closest('button')!;
    await waitFor(() => expect(generate().disabled).toBe(false));
    fireEvent.click(generate());
    await waitFor(() => expect(taskIds()).toHaveLength(1));
    answered = true;
    await waitFor(() => expect(screen.getByText(/^未保存：写入文件失败/)).toBeTruthy(), { timeout: 30000 });

    delete host.overrides.save_file;
    fireEvent.click(screen.getByText('重试保存当前').closest('button')!);
    await waitFor(() => expect(screen.getByText('已保存')).toBeTruthy());
    expect(materials()).toEqual(['保温杯_baidi.png']);
    fireEvent.click(screen.getByText('全部保存').closest('button')!);
    await waitFor(() => expect(screen.getByText('所有结果已经保存')).toBeTruthy());
    expect(materials()).toEqual(['保温杯_baidi.png']);
    expect(submits()).toBe(1);
  }, 60000);
});
