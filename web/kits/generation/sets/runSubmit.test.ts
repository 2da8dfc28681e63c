import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, waitFor } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../../../services/testing/fakeApi';
import type { FakeHost } from '../../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../../services/testing/fakeHostKit';
import { endPageTest, startPageTest } from '../../../services/testing/pageTest';
import { encodePng, solidImage } from '../../../services/testing/pngFixture';
import '../../../services/testing/domShims';

vi.mock('../../../shell/apiClient', () => apiClientModule);
vi.mock('../../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../../shell/store';
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { loadSetManifest, updateSetManifest, type SetManifestBase } from '../../../services/gallery/setManifest';
import { retryPendingSaves, startResultSaver } from '../../../services/saving';
import { __resetResultSaverForTests } from '../../../services/saving/resultSaver';
import { keepFinishedTask, submitRegeneration, submitSetRun, type SetRunHost } from './runSubmit';
import { positionTask, setPageFolder, type SetTaskContext } from './setRun';
import { initialSetEntries } from './runSlots';
import type { ResultSlot } from './types';

const ROOT = '/shops/s1';
const DIR = '功能图/主图海报';
const FOLDER = setPageFolder('zhutu-haibao', '/ecommerce/main-poster', '主图海报');
const GROUP = 'zp-1700000000000-abc123';
let host: FakeHost;

const drawingPosts = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string');
const pngs = () => host.names(ROOT, 'gallery/zhutu-haibao').filter((n) => n.endsWith('.png'));
const setFile = () => loadSetManifest(ROOT, FOLDER.dir, GROUP);
const PNG = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
const finished = (id: number) => useStore.getState().updateRunningTask(id, { status: 'success', resultData: { base64Data: [PNG] } });

function pageHost(): SetRunHost {
  return {
    view: { startRun: () => () => true, setPointsDialog: () => {}, viewOnly: false },
    state: { patchSession: () => {}, patchSlot: () => {}, persist: () => {} },
    folder: FOLDER,
  };
}

const contextOf = (i: number, extra: Partial<SetTaskContext> = {}): SetTaskContext => ({
  groupId: GROUP,
  positionId: `pos${String(i).padStart(2, '0')}`,
  positionLabel: `方向${i}`,
  imageSeq: i,
  setTitle: '保温杯海报',
  prompt: `画第 ${i} 张`,
  ...extra,
});

const submission = (ctx: SetTaskContext) => ({ taskType: 'main_poster', model: 11, ...positionTask(ctx, { structurePresetId: 'classic' }, [], 'test-page', {}) });
// The PNG text as a page gives it: the model as the page holds it, by its id.
const metadata = (ctx: SetTaskContext) => ({ prompt: ctx.prompt, model: '11', group_id: ctx.groupId, position_id: ctx.positionId });

/** Submits a run of `n` positions; the page's header object is the one the test may empty later. */
async function run(n: number, header: SetManifestBase) {
  const contexts = Array.from({ length: n }, (_, i) => contextOf(i + 1));
  return submitSetRun(pageHost(), {
    groupId: GROUP, title: '保温杯海报', contexts, isCurrent: () => true, root: ROOT, storeName: '我的店',
    base: () => header, metadata, submission, follow: () => {},
  });
}

/** A page's slots as keepFinishedTask patches them. */
function shownSlots() {
  const slots = new Map<string, ResultSlot>();
  const state = {
    sessionRef: { current: { taskGroupId: GROUP } },
    patchSlot: (id: string, patch: (s: ResultSlot) => Partial<ResultSlot>) => {
      const cur = slots.get(id) ?? ({ positionId: id, positionLabel: id, status: 'running', versions: [], currentVersion: 0 } as unknown as ResultSlot);
      slots.set(id, { ...cur, ...patch(cur) });
    },
    finalizeIfDone: () => {},
  };
  return { slots, state };
}

beforeEach(() => {
  host = startPageTest();
  localStorage.setItem('modelConfigs', JSON.stringify([{ id: 11, model_name: 'draw-a', model_type: 'image', is_active: true, is_default: true }]));
  let next = 500;
  fakeApi.handler = (method, _path, body) =>
    method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string' ? { task_id: next++, points_consumed: 15 } : {};
  useStore.setState({ runningTasks: [], currentProject: { rootPath: ROOT, name: '我的店' }, pointsBalance: 100000 } as never);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  __resetResultSaverForTests();
  startResultSaver();
});
afterEach(async () => {
  __resetResultSaverForTests();
  await endPageTest();
});

describe('a set run saved by the result saver', () => {
  it('saves twenty members finishing together, with no page, under the header and PNG text of the click', async () => {
    const header: SetManifestBase = { title: '保温杯海报', platform: 'taobao', taskType: 'main_poster', ratio: '3:4' };
    const idOf = await run(20, header);
    expect(idOf.size).toBe(20);
    // An F5 empties the page's state after the click: nothing of it may reach the saved files.
    Object.assign(header, { title: '', ratio: '1:1', platform: '' });

    const plan = useStore.getState().runningTasks.find((t) => t.id === 500)!.savePlan!;
    expect(plan).toMatchObject({ kind: 'setMember', root: ROOT, set: { folder: 'zhutu-haibao', groupId: GROUP, slot: { positionId: 'pos01', imageSeq: 1 } } });
    expect(plan.metadata?.model).toBe('draw-a');

    // They finish in reverse order, all in one store change.
    act(() => [...idOf.values()].reverse().forEach((id) => finished(Number(id))));
    await waitFor(async () => expect((await setFile())?.images.filter((m) => m.status === 'success')).toHaveLength(20), { timeout: 30000 });

    const file = (await setFile())!;
    expect(file).toMatchObject({ title: '保温杯海报', platform: 'taobao', ratio: '3:4', groupId: GROUP });
    expect(file.images.map((m) => m.positionId)).toEqual(Array.from({ length: 20 }, (_, i) => contextOf(i + 1).positionId));
    expect(pngs()).toHaveLength(20);
    expect(new Set(file.images.map((m) => m.fileName))).toEqual(new Set(pngs()));
    const first = file.images[0];
    expect(first).toMatchObject({ fileName: '保温杯海报-方向1-001.png', prompt: '画第 1 张', taskId: '500', setTitle: '保温杯海报' });
    const text = readPngMetadata(host.files.get(`${ROOT}/${DIR}/${first.fileName}`)!);
    expect(text).toMatchObject({ prompt: '画第 1 张', model: 'draw-a', group_id: GROUP, position_id: 'pos01' });
    expect(drawingPosts()).toHaveLength(20);
  }, 60000);

  it('keeps a picture whose save failed pending and shown as not saved; the retry writes it and charges nothing', async () => {
    const header: SetManifestBase = { title: '保温杯海报', taskType: 'main_poster' };
    const idOf = await run(1, header);
    const id = Number(idOf.get(0));
    const writable = host.overrides.save_file;
    host.overrides.save_file = (a) => {
      if (String((a as { req?: { file_name?: string } }).req?.file_name).endsWith('.png')) throw '写入失败: Permission denied (os error 13)';
      return writable ? writable(a) : undefined;
    };
    const { slots, state } = shownSlots();
    act(() => finished(id));
    const task = useStore.getState().runningTasks.find((t) => t.id === id)!;
    await keepFinishedTask(state, task, contextOf(1), { url: 'blob:shown' });

    expect(slots.get('pos01')).toMatchObject({ status: 'save_failed', versions: [{ url: 'blob:shown' }] });
    expect(slots.get('pos01')!.error).toContain('写入文件失败');
    expect(pngs()).toHaveLength(0);
    expect(useStore.getState().runningTasks.find((t) => t.id === id)!.save?.state).toBe('pending');

    if (writable) host.overrides.save_file = writable;
    else delete host.overrides.save_file;
    retryPendingSaves();
    await waitFor(() => expect(slots.get('pos01')?.status).toBe('success'), { timeout: 15000 });
    const shown = slots.get('pos01')!;
    // The not-saved picture gives way to its saved version; it is not shown twice.
    expect(shown.versions).toHaveLength(1);
    expect(shown.versions[0]).toMatchObject({ url: 'blob:shown', fileName: '保温杯海报-方向1-001.png' });
    expect(pngs()).toEqual(['保温杯海报-方向1-001.png']);
    expect(drawingPosts()).toHaveLength(1);
  }, 60000);

  it('writes the run\'s positions and a failed member\'s mark itself, with no page, as the pages wrote them', async () => {
    const handler = fakeApi.handler;
    fakeApi.handler = (method, path, body, params) => {
      if ((body as { prompt?: string })?.prompt?.includes('画第 3 张')) throw new Error('该提示词不可用');
      return handler(method, path, body, params);
    };
    const header: SetManifestBase = { title: '保温杯海报', platform: 'taobao', taskType: 'main_poster' };
    const idOf = await run(3, header);
    expect([...idOf.values()]).toEqual([500, 501]);
    await waitFor(async () => expect((await setFile())?.images.map((m) => m.status)).toEqual(['queued', 'queued', 'failed']), { timeout: 30000 });
    act(() => {
      useStore.getState().updateRunningTask(500, { status: 'failed', errorMessage: '内容审核未通过' });
      finished(501);
    });
    await waitFor(async () => expect((await setFile())?.images.map((m) => m.status)).toEqual(['failed', 'success', 'failed']), { timeout: 30000 });
    const file = (await setFile())!;
    expect(file.images[0]).toEqual({ positionId: 'pos01', positionLabel: '方向1', fileName: '', prompt: '画第 1 张', imageSeq: 1, setTitle: '保温杯海报', taskId: '500', status: 'failed', error: '内容审核未通过' });
    expect(file.images[2]).toMatchObject({ positionId: 'pos03', taskId: '', status: 'failed', error: '提交失败' });

    // What the pages wrote themselves: the queued positions at the click, then the failed slot.
    const OLD = 'zp-1700000000001-old001';
    const contexts = [1, 2, 3].map((i) => contextOf(i));
    await updateSetManifest(ROOT, FOLDER.dir, OLD, null, { ...header, groupId: OLD, images: initialSetEntries(contexts, '保温杯海报', idOf) }, { positionOrder: contexts.map((c) => c.positionId) });
    await updateSetManifest(ROOT, FOLDER.dir, OLD, { positionId: 'pos01', status: 'failed', error: '内容审核未通过' }, { taskType: 'main_poster' }, { keepStoredHeader: true });
    await updateSetManifest(ROOT, FOLDER.dir, OLD, file.images[1], { taskType: 'main_poster' }, { keepStoredHeader: true });
    const old = await loadSetManifest(ROOT, FOLDER.dir, OLD);
    expect(JSON.stringify({ ...file, groupId: OLD })).toBe(JSON.stringify(old));
  }, 60000);

  it('saves a regenerated member into the set file without touching the header the file has', async () => {
    const idOf = await run(2, { title: '保温杯海报', platform: 'taobao', taskType: 'main_poster' });
    act(() => idOf.forEach((tid) => finished(Number(tid))));
    await waitFor(async () => expect((await setFile())?.images.filter((m) => m.status === 'success')).toHaveLength(2), { timeout: 30000 });
    const loaded = (await setFile())!;
    const entry = loaded.images[1];

    const ctx = contextOf(2, { regenerate: true, prompt: '再画一次' });
    await submitRegeneration(pageHost(), { target: { manifest: loaded, entry }, groupId: GROUP, layout: undefined }, {
      slot: { positionId: ctx.positionId, positionLabel: ctx.positionLabel }, prompt: ctx.prompt, root: ROOT, storeName: '我的店', metadata,
      newTitle: async () => '不该用到的标题', submission, follow: () => {},
    });
    const regen = useStore.getState().runningTasks.find((t) => t.id === 502)!;
    expect(regen.savePlan).toMatchObject({ kind: 'setMember', set: { keepHeader: true } });
    // Meanwhile the set file's header changes (an edit of the set on another page).
    const { images, ...stored } = (await setFile())!;
    host.files.set(`${ROOT}/${DIR}/_set_${GROUP}.json`, new TextEncoder().encode(JSON.stringify({ ...stored, title: '改过的标题', images })));

    act(() => finished(502));
    await waitFor(async () => expect((await setFile())?.images[1]).toMatchObject({ taskId: '502', prompt: '再画一次', status: 'success' }), { timeout: 30000 });
    const file = (await setFile())!;
    expect(file).toMatchObject({ title: '改过的标题', platform: 'taobao' });
    expect(file.images.map((m) => m.positionId)).toEqual(['pos01', 'pos02']);
    expect(file.images[1].fileName).not.toBe(entry.fileName);
    expect(file.images[0]).toEqual(images[0]);
  }, 60000);
});
