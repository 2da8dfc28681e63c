// An inpaint is submitted with its save plan and the result saver writes it: the service's
// picture blended into the submitted one outside the mask, beside its source, once, whether
// or not the editor is still open; a set member's entry keeps its set file's header.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeApi, apiClientModule } from '../../../services/testing/fakeApi';
import { answerReadsHere, createFakeHost, type FakeHost } from '../../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../../services/testing/fakeHostKit';
import { decodePng, encodePng, solidImage } from '../../../services/testing/pngFixture';
import { toPhysicalPath } from '../../../services/files/functionRegistry';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../services/hostKit', () => fakeHostKitModule);
// The canvas steps decode and encode with the test codec (jsdom has no canvas); the blend itself is the real one.
vi.mock('../../../services/saving/inpaintCanvas', () => ({
  pixelsAt: async (bytes: Uint8Array, w: number, h: number) => {
    const png = decodePng(bytes);
    if (png.width !== w || png.height !== h) throw new Error('size');
    return new Uint8ClampedArray(png.pixels);
  },
  pngAt: async (data: Uint8ClampedArray, w: number, h: number) => encodePng({ width: w, height: h, pixels: new Uint8Array(data) }),
}));
// What the service staged is served back from its address.
const staged = new Map<string, Uint8Array>();
vi.mock('../../../services/files/downloadFile', async (orig) => {
  const real = await orig<typeof import('../../../services/files/downloadFile')>();
  return { ...real, downloadFile: async (url: string, native?: boolean) => staged.get(url) ?? real.downloadFile(url, native) };
});

import { useStore } from '../../../shell/store';
import { runPollCycle } from '../../../services/tasks/TaskPoller';
import { submitTask } from '../../../services/tasks/submitTask';
import { __resetResultSaverForTests, retryPendingSaves, savesSettled, startResultSaver } from '../../../services/saving/resultSaver';
import type { InpaintPlan } from '../../../services/saving';
import { inpaintSavePlan } from './redrawRun';
import { inpaintSubmission, planInpaintSize } from './inpaintPlan';

const ROOT = '/shops/s1';
const W = 816;
const H = 816;
const RED = [255, 0, 0, 255];
const BLUE = [0, 0, 255, 255];

/** Source blue, service answer red, mask white on the top half only. */
const SOURCE = encodePng(solidImage(W, H, BLUE));
const RESULT_B64 = Buffer.from(encodePng(solidImage(W, H, RED))).toString('base64');
const MASK = (() => {
  const img = solidImage(W, H, [0, 0, 0, 255]);
  img.pixels.fill(255, 0, (W * H * 4) / 2);
  return encodePng(img);
})();
const dataUrl = (b: Uint8Array) => `data:image/png;base64,${Buffer.from(b).toString('base64')}`;

let host: FakeHost;
let finished: Set<number>;
const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && c.path.startsWith('/tasks/submit'));
const names = (category: string) => host.names(ROOT, toPhysicalPath(category));
const fileAt = (category: string, name: string) => host.files.get(`${ROOT}/${toPhysicalPath(category)}/${name}`);

beforeEach(() => {
  localStorage.clear();
  staged.clear();
  host = createFakeHost();
  answerReadsHere(host);
  installFakeHost(host);
  fakeApi.calls.length = 0;
  finished = new Set();
  let uploads = 0;
  fakeApi.handler = (method, path, body) => {
    if (path === '/materials/upload-base64') {
      const url = `https://media.test/staged-${++uploads}.png`;
      const text = String((body as { data_url: string }).data_url);
      staged.set(url, new Uint8Array(Buffer.from(text.slice(text.indexOf(',') + 1), 'base64')));
      return { url };
    }
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => (finished.has(id) ? { task_id: id, status: 'success', base64Data: [RESULT_B64] } : { task_id: id, status: 'running' })), points_balance: 100 };
    }
    if (method === 'POST' && path.startsWith('/tasks/submit')) return { task_id: 900 + submits().length, points_consumed: 8 };
    return { tasks: [] };
  };
  useStore.setState({ runningTasks: [], currentProject: { id: 's1', name: '店', rootPath: ROOT } as never, messageApi: null });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  startResultSaver();
});
afterEach(() => {
  __resetResultSaverForTests();
  vi.restoreAllMocks();
});

/** Submits an inpaint of the shop file at `category/name` as the editor does, the editor then gone. */
async function inpaint(category: string, name: string, set?: Parameters<typeof inpaintSavePlan>[3]) {
  const plan = planInpaintSize(W, H);
  const savePlan = await inpaintSavePlan(`${ROOT}/${category}/${name}`, ROOT, plan, set);
  const { taskId } = await submitTask({ ...inpaintSubmission({ prompt: '换成红色', plan, mask: Buffer.from(MASK).toString('base64'), image: dataUrl(SOURCE), tool: 'box' }), savePlan });
  return taskId as number;
}

async function finish(id: number) {
  finished.add(id);
  await runPollCycle();
  await savesSettled();
}

const task = (id: number) => useStore.getState().runningTasks.find((t) => t.id === id);

describe('an inpaint saved by the result saver', () => {
  it('is saved once, blended, beside its source, after the editor closed, and not again on reopen', async () => {
    host.put(ROOT, 'gallery/jubu-xiufu', 'cup.png', SOURCE);
    host.put(ROOT, 'gallery/jubu-xiufu', 'cup_inpaint_1.png', SOURCE);
    const id = await inpaint('gallery/jubu-xiufu', 'cup.png');

    // The record holds addresses of the staged picture and mask, never their bytes.
    const plan = task(id)?.savePlan as InpaintPlan;
    expect(plan).toMatchObject({ kind: 'inpaint', category: 'gallery/jubu-xiufu', fileName: 'cup_inpaint_2.png', blend: { source: expect.stringMatching(/^https:\/\/media\.test\//), mask: expect.stringMatching(/^https:\/\/media\.test\//) } });
    expect(JSON.stringify(plan)).not.toMatch(/base64/);

    await finish(id);
    expect(task(id)?.save?.state).toBe('saved');
    expect(names('gallery/jubu-xiufu').sort()).toEqual(['cup.png', 'cup_inpaint_1.png', 'cup_inpaint_2.png']);
    const saved = decodePng(fileAt('gallery/jubu-xiufu', 'cup_inpaint_2.png')!);
    const at = (x: number, y: number) => Array.from(saved.pixels.subarray((y * W + x) * 4, (y * W + x) * 4 + 4));
    expect(at(10, 10)).toEqual(RED); // inside the mask: the service's picture
    expect(at(10, H - 10)).toEqual(BLUE); // outside: the submitted picture

    // The window opened anew: the saver starts again and finds nothing left to write.
    __resetResultSaverForTests();
    startResultSaver();
    await runPollCycle();
    await savesSettled();
    expect(names('gallery/jubu-xiufu')).toHaveLength(3);
    expect(submits()).toHaveLength(1);
  });

  it("enters a poster card's inpaint in its set file under the file's own header", async () => {
    const header = { groupId: 'poster_1', title: '夏季新品海报', createdAt: '2026-06-01T08:00:00Z', storeName: '我的店', platform: '淘宝', params: { style: '清新' }, taskType: 'main_poster' };
    const setFile = () => JSON.parse(Buffer.from(fileAt('gallery/zhutu-haibao', '_set_poster_1.json')!).toString('utf8'));
    host.put(ROOT, 'gallery/zhutu-haibao', 'card-1.png', SOURCE);
    host.put(ROOT, 'gallery/zhutu-haibao', '_set_poster_1.json', new TextEncoder().encode(JSON.stringify({ ...header, images: [{ positionId: 'p1', fileName: 'card-1.png', status: 'success' }, { positionId: 'p2', fileName: 'card-2.png', status: 'success' }] })));

    const id = await inpaint('gallery/zhutu-haibao', 'card-1.png', {
      folder: 'zhutu-haibao',
      groupId: 'poster_1',
      slot: { positionId: 'p1', inpaintFrom: `${ROOT}/功能图/主图海报/card-1.png` },
      header: { taskType: 'main_poster' },
      withPath: true,
    });
    await finish(id);

    const { images, ...kept } = setFile();
    expect(kept).toMatchObject(header);
    expect(images).toHaveLength(2);
    expect(images[0]).toMatchObject({ positionId: 'p1', fileName: 'card-1_inpaint_1.png', status: 'success', inpaintFrom: expect.stringContaining('card-1.png'), localPath: expect.stringContaining('card-1_inpaint_1.png') });
    expect(images[1]).toMatchObject({ positionId: 'p2', fileName: 'card-2.png' });
  });

  it('stays pending while the folder refuses the write, and the retry writes it without a new submit', async () => {
    host.overrides.save_file = () => {
      throw '保存文件失败: Permission denied (os error 13)';
    };
    const id = await inpaint('gallery/jubu-xiufu', 'cup.png');
    await finish(id);
    expect(task(id)?.save).toMatchObject({ state: 'pending', reason: expect.stringMatching(/^写入文件失败：.*Permission denied/) });
    expect(names('gallery/jubu-xiufu')).toEqual([]);
    // A second redraw of the same picture meanwhile takes the next number, not the pending one's.
    const next = await inpaint('gallery/jubu-xiufu', 'cup.png');
    expect((task(next)?.savePlan as InpaintPlan).fileName).toBe('cup_inpaint_2.png');

    delete host.overrides.save_file;
    retryPendingSaves();
    await savesSettled();
    expect(task(id)?.save?.state).toBe('saved');
    expect(names('gallery/jubu-xiufu')).toEqual(['cup_inpaint_1.png']);
    expect(submits()).toHaveLength(2);
  });
});
