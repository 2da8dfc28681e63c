import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule, refusal } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import { endPageTest, renderPage, startPageTest } from '../../services/testing/pageTest';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../kits/generation/gallerySlot', () => ({ GalleryBrowser: () => null }));
vi.mock('../../services/hostKit', () => fakeHostKitModule);
// The editor and the saver's inpaint are tested on their own; here the dialog shows the set
// target the page hands it and hands back what the saver saved.
vi.mock('../../kits/gallery/inpaint/InpaintModal', () => ({
  InpaintModal: (p: { open: boolean; onSaved: (r: object) => void; set?: object }) =>
    p.open ? (
      <div data-testid="inpaint-set" data-set={JSON.stringify(p.set ?? null)}>
        {(['auto', 'manual'] as const).map((mode) => (
          <button key={mode} onClick={() => p.onSaved({ savedPath: `/shops/s1/功能图/主图海报/fix-${mode}.png`, fileName: `fix-${mode}.png`, saveSubDir: 'gallery/zhutu-haibao', mode })}>
            {`inpaint-${mode}`}
          </button>
        ))}
      </div>
    ) : null,
}));

import { useStore } from '../../shell/store';
import { startResultSaver } from '../../services/saving';
import { __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { addImageMetadata } from '../../services/files/pngMetadata';
import { EcommerceMainPoster } from './EcommerceMainPoster';
import { PRODUCT_IMAGES_KEY, TASKS_KEY } from './state';

const ROOT = '/shops/s1';
const DIR = '功能图/主图海报';
let host: FakeHost;

const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string');
const pngs = () => host.names(ROOT, 'gallery/zhutu-haibao').filter((n) => n.endsWith('.png'));
const manifest = () => {
  const name = host.names(ROOT, 'gallery/zhutu-haibao').find((n) => n.startsWith('_set_') && n.endsWith('.json'));
  return name ? JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${DIR}/${name}`)!)) : null;
};

/** Starts a run of the three default posters, the service numbering their tasks from `first`. */
async function generateThree(first: number) {
  let next = first;
  fakeApi.handler = (method, _path, body) =>
    method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string' ? { task_id: next++, points_consumed: 15 } : {};
  mount();
  fireEvent.click(await screen.findByTestId('poster-generate', undefined, { timeout: 15000 }));
  await waitFor(() => expect(manifest()?.images).toHaveLength(3), { timeout: 30000 });
}

const mount = () => renderPage(<EcommerceMainPoster />);

beforeEach(() => {
  host = startPageTest();
  // Answer reads in this realm's typed arrays, as the bridge does (the fake's buffers come from another realm).
  host.overrides.read_file = (a) => {
    const b = host.files.get(`${a.root_path}/${DIR}/${a.file_name}`);
    if (!b) throw '读取文件失败: No such file or directory (os error 2)';
    return Uint8Array.from(b);
  };
  const models = [
    { id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true, billing_mode: 'per_call', base_cost: 15 },
    { id: 12, model_name: 'llm-a', model_type: 'language', is_active: true, capabilities: ['image_analysis'], billing_mode: 'per_call', base_cost: 4 },
  ];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  sessionStorage.setItem(PRODUCT_IMAGES_KEY, JSON.stringify(['https://cdn.test/cup.png']));
  sessionStorage.setItem(TASKS_KEY, JSON.stringify({ analysisResult: '【商品名称】不锈钢保温杯\n【核心卖点】12小时保温；一键开盖', tasks: [] }));
  // A balance that pays a run: below the price the button refuses before the click.
  useStore.setState({ runningTasks: [], currentProject: { rootPath: ROOT, name: '我的店' }, pointsBalance: 100000,
    modelConfigs: models,
    taskTypeConfigs: [{ id: 4, task_id: 'main_poster', task_name: '主图海报', primary_model_type: 'drawing', level_multiplier: 1 }],
  } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  // The shell's saver, which saves every result whether the page is shown or not.
  __resetResultSaverForTests();
  startResultSaver();
});
afterEach(() => {
  __resetResultSaverForTests();
  endPageTest();
});

describe('main poster page', () => {
  it('sends what the button priced and saves each result once, also after a re-render and a reload', async () => {
    let next = 300;
    fakeApi.handler = (method, _path, body) =>
      method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string' ? { task_id: next++, points_consumed: 15 } : {};
    const first = mount();
    const button = await screen.findByTestId('poster-generate', undefined, { timeout: 15000 });
    await waitFor(() => expect(button.textContent?.replace(/\s/g, '')).toBe('生成主图海报（45珀币）'));

    fireEvent.click(button);
    await waitFor(() => expect(drawingPosts()).toHaveLength(3), { timeout: 30000 });
    expect(drawingPosts().map((c) => (c.body as { model?: string }).model)).toEqual(['draw-a', 'draw-a', 'draw-a']);
    await waitFor(() => expect(manifest()?.images.map((m: { status: string }) => m.status)).toEqual(['queued', 'queued', 'queued']), { timeout: 15000 });

    const png = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    const done = { status: 'success' as const, resultData: { base64Data: [png] } };
    // The first result arrives twice in a row (success, then the poller's own bookkeeping).
    act(() => {
      useStore.getState().updateRunningTask(300, done);
      useStore.getState().updateRunningTask(300, { ...done, resultData: { ...done.resultData, saved: false } });
    });
    await waitFor(() => expect(pngs()).toHaveLength(1), { timeout: 15000 });

    // A reload before the other two finish: the page goes away and comes back.
    first.unmount();
    act(() => {
      useStore.getState().updateRunningTask(301, done);
      useStore.getState().updateRunningTask(302, done);
    });
    mount();
    await waitFor(() => expect(manifest()?.images.map((m: { status: string }) => m.status)).toEqual(['success', 'success', 'success']), { timeout: 30000 });
    expect(pngs()).toHaveLength(3);
    expect(new Set(manifest().images.map((m: { fileName: string }) => m.fileName))).toEqual(new Set(pngs()));

    // Another mount of the finished set saves nothing again.
    cleanup();
    mount();
    await screen.findByTestId('poster-generate', undefined, { timeout: 15000 });
    await new Promise((r) => setTimeout(r, 300));
    expect(pngs()).toHaveLength(3);
    expect(host.calls.filter((c) => c.command === 'save_file' && String((c.args as { req?: { file_name?: string } }).req?.file_name).endsWith('.png'))).toHaveLength(3);
  }, 90000);

  it('takes over the file a reload left without its manifest entry instead of writing a second copy', async () => {
    await generateThree(400);
    const { title } = manifest();
    const slot = manifest().images[0] as { positionId: string; positionLabel: string };
    // A save wrote the member file with the PNG text of the click, then the window went away
    // before the file was recorded or the manifest knew it.
    const name = `${title}-${slot.positionLabel}-001.png`;
    const task = useStore.getState().runningTasks.find((t) => t.id === 400)!;
    expect(task.savePlan?.metadata).toMatchObject({ model: 'draw-a', group_id: manifest().groupId, position_id: slot.positionId });
    host.files.set(`${ROOT}/${DIR}/${name}`, addImageMetadata(encodePng(solidImage(2, 2)), task.savePlan!.metadata as Record<string, string>));
    act(() => useStore.getState().updateRunningTask(400, { save: { state: 'saving', owner: 'an-earlier-window', paths: [], attempts: 1, at: 0 } }));
    const png = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    act(() => useStore.getState().updateRunningTask(400, { status: 'success', resultData: { base64Data: [png] } }));

    await waitFor(() => expect(manifest().images[0]).toMatchObject({ status: 'success', fileName: name }), { timeout: 15000 });
    expect(pngs()).toEqual([name]);
  }, 60000);

  it("hands the editor the card's slot in the run's set file and shows the picture the saver wrote", async () => {
    await generateThree(500);
    const png = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
    act(() => [500, 501, 502].forEach((id) => useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [png] } })));
    await waitFor(() => expect(manifest().images.map((m: { status: string }) => m.status)).toEqual(['success', 'success', 'success']), { timeout: 30000 });
    const first = manifest().images[0];

    const card = () => screen.getByTestId('poster-results').firstElementChild as HTMLElement;
    const inpaint = async (mode: 'auto' | 'manual') => {
      await waitFor(() => expect(card().querySelector('img')).toBeTruthy(), { timeout: 15000 });
      fireEvent.contextMenu(card().querySelector('img')!);
      fireEvent.click(await screen.findByText(/^局部重绘（/));
      const target = JSON.parse((await screen.findByTestId('inpaint-set')).getAttribute('data-set')!);
      fireEvent.click(await screen.findByText(`inpaint-${mode}`));
      return target;
    };
    const target = await inpaint('auto');
    expect(target).toMatchObject({ folder: 'zhutu-haibao', groupId: manifest().groupId, slot: { positionId: first.positionId, inpaintFrom: expect.stringContaining(first.fileName) }, withPath: true });
    await waitFor(() => expect(screen.queryByTestId('inpaint-set')).toBeNull(), { timeout: 15000 });
    // The next inpaint of the card starts from the picture the saver wrote.
    expect((await inpaint('manual')).slot.inpaintFrom).toContain('fix-auto.png');
  }, 90000);

  it('shows the service\'s refusal and leaves no slot waiting', async () => {
    fakeApi.handler = (method, _path, body) => {
      if (method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string') throw refusal(400, { detail: '该绘图模型维护中，请稍后再试' });
      return {};
    };
    mount();
    fireEvent.click(await screen.findByTestId('poster-generate', undefined, { timeout: 15000 }));
    expect(await screen.findByText('该绘图模型维护中，请稍后再试', undefined, { timeout: 30000 })).toBeTruthy();
    await waitFor(() => expect(manifest()?.images.map((m: { status: string }) => m.status)).toEqual(['failed', 'failed', 'failed']), { timeout: 15000 });
    expect(pngs()).toHaveLength(0);
  }, 60000);

  it('starts one run for a double click and for a click on a second mount while the first is submitting', async () => {
    let next = 500;
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    fakeApi.handler = async (method, _path, body) => {
      if (method !== 'POST' || typeof (body as { prompt?: unknown })?.prompt !== 'string') return {};
      await held;
      return { task_id: next++, points_consumed: 15 };
    };
    const first = mount();
    const button = await screen.findByTestId('poster-generate', undefined, { timeout: 15000 });
    await waitFor(() => expect(button.textContent?.replace(/\s/g, '')).toBe('生成主图海报（45珀币）'));
    act(() => {
      button.click();
      button.click();
    });
    await waitFor(() => expect(drawingPosts()).toHaveLength(3), { timeout: 30000 });
    first.unmount();
    mount();
    const again = await screen.findByTestId('poster-generate', undefined, { timeout: 15000 });
    fireEvent.click(again);
    fireEvent.keyDown(again, { key: 'Enter' });
    await act(async () => release());
    await waitFor(() => expect(manifest()?.images.map((m: { status: string }) => m.status)).toEqual(['queued', 'queued', 'queued']), { timeout: 15000 });
    expect(drawingPosts()).toHaveLength(3);
    expect(host.names(ROOT, 'gallery/zhutu-haibao').filter((n) => n.startsWith('_set_'))).toHaveLength(1);
  }, 60000);

  it.each([
    ['清空所有', []],
    ['刷新重置', ['mainPoster:params']],
  ])('"%s" leaves none of its keys but %j 3 s later and no other page loses a key', async (label, kept) => {
    mount();
    await screen.findByTestId('poster-generate', undefined, { timeout: 15000 });
    sessionStorage.setItem('detailPage:fullState', '{"tasks":[]}');
    sessionStorage.setItem('pm_compare', '{"layout":"four-grid"}');
    vi.useFakeTimers();
    try {
      // An edit waits in the prompt box's timer and the session record's timed save.
      fireEvent.change(screen.getAllByRole('textbox')[0], { target: { value: '户外露营' } });
      act(() => void fireEvent.click(screen.getByText(label)));
      act(() => void vi.advanceTimersByTime(3000));
      expect(Object.keys(sessionStorage).filter((k) => k.startsWith('mainPoster:')).sort()).toEqual(kept);
      expect(sessionStorage.getItem('detailPage:fullState')).toBe('{"tasks":[]}');
      expect(sessionStorage.getItem('pm_compare')).toBe('{"layout":"four-grid"}');
    } finally {
      vi.useRealTimers();
    }
  }, 60000);
});
