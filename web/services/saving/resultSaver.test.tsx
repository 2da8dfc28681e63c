import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { fakeApi, apiClientModule } from '../testing/fakeApi';
import { answerReadsHere, createFakeHost, type FakeHost } from '../testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../testing/fakeHostKit';
import { encodePng, solidImage } from '../testing/pngFixture';
import { addImageMetadata as addImageMetadataTo, readPngMetadata } from '../files/pngMetadata';
import { toPhysicalPath } from '../files/functionRegistry';
import { GALLERY_UPDATED_EVENT } from '../gallery/galleryEvents';
import type { SavePlan, SetMemberPlan } from './savePlan';

vi.mock('../../shell/apiClient', () => apiClientModule);
// Each window life loads the modules anew.
vi.setConfig({ testTimeout: 60000 });
vi.mock('../hostKit', () => fakeHostKitModule);

const ROOT = '/shops/s1';
const PNG_B64 = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
const SET_FOLDER = 'xiangqing-ye';

let host: FakeHost;
let nextId = 700;
/** Answers of the service: submits get ids, polls answer what `finished` holds. */
let finished: Map<number, Record<string, unknown>>;

const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && typeof (c.body as { prompt?: unknown })?.prompt === 'string');

/** A window life: the modules as a fresh load makes them (the store read back from storage). */
async function boot() {
  vi.resetModules();
  const store = await import('../../shell/store');
  const poller = await import('../tasks/TaskPoller');
  const submit = await import('../tasks/submitTask');
  const saving = await import('./index');
  const notice = await import('./PendingSavesNotice');
  const folders = await import('../files/ProjectFolderService');
  folders.__resetProjectFolderStateForTests();
  store.useStore.setState({ currentProject: { id: 's1', name: '店', rootPath: ROOT } as never, messageApi: null });
  return { ...store, ...poller, ...submit, ...saving, ...notice };
}
type Life = Awaited<ReturnType<typeof boot>>;

const picturePlan = (over: Partial<SavePlan> = {}): SavePlan =>
  ({ kind: 'picture', root: '', name: { route: '/ecommerce/main-image' }, metadata: { prompt: '红色杯子', model: 'painter-v2', size: '1024x1024' }, ...over }) as SavePlan;

async function submitOne(life: Life, plan: SavePlan, prompt = '一只红色杯子的主图') {
  const answer = await life.submitTask({ taskType: 'drawing', prompt, model: 'painter-v2', savePlan: plan });
  return answer.taskId;
}

const finish = (id: number) => finished.set(id, { task_id: id, status: 'success', base64Data: [PNG_B64] });

async function cycle(life: Life) {
  await life.runPollCycle();
  await life.savesSettled();
}

const galleryNames = (folder: string) => host.names(ROOT, toPhysicalPath(`gallery/${folder}`)).filter((n) => n.endsWith('.png'));
const fileOf = (folder: string, name: string) => host.files.get(`${ROOT}/${toPhysicalPath(`gallery/${folder}`)}/${name}`)!;

beforeEach(() => {
  localStorage.clear();
  host = createFakeHost();
  answerReadsHere(host);
  installFakeHost(host);
  fakeApi.calls.length = 0;
  finished = new Map();
  nextId = 700;
  fakeApi.handler = (method, path, body) => {
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => finished.get(id) ?? { task_id: id, status: 'running' }), points_balance: 100 };
    }
    if (method === 'POST' && typeof (body as { prompt?: unknown })?.prompt === 'string') return { task_id: nextId++, points_consumed: 20 };
    return { tasks: [] };
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the save plan recorded at submit', () => {
  it('keeps a copy of the plan as at the click, with the shop open then, through a reload', async () => {
    const life = await boot();
    const plan = picturePlan();
    const id = await submitOne(life, plan);
    (plan as { metadata: Record<string, string> }).metadata.prompt = '页面后来改的提示词';
    life.useStore.setState({ currentProject: { id: 's2', name: '别的店', rootPath: '/shops/s2' } as never });

    const again = await boot();
    const task = again.useStore.getState().runningTasks.find((t) => t.id === id)!;
    expect(task.savePlan).toMatchObject({ kind: 'picture', root: ROOT, metadata: { prompt: '红色杯子', model: 'painter-v2' } });
  });

  it('gives every task of a batch the plan, pages counting on, and the batch record none', async () => {
    fakeApi.handler = (_m, path) => (path === '/tasks/submit/batch' ? { batch_id: 'b1', task_ids: [801, 802, 803], points_consumed: 60 } : { tasks: [] });
    const life = await boot();
    await life.submitTask({ taskType: 'drawing', prompt: '三张同款', count: 3, savePlan: picturePlan({ name: { route: '/x', pageIndex: 1 } } as Partial<SavePlan>) });
    const records = life.useStore.getState().runningTasks;
    expect(records.find((t) => t.taskType === 'batch')?.savePlan).toBeUndefined();
    expect(records.filter((t) => t.taskType === 'drawing').map((t) => (t.savePlan as { name: { pageIndex: number } }).name.pageIndex)).toEqual([1, 2, 3]);
  });
});

describe('analysis reports', () => {
  const reports = () => host.names(ROOT, toPhysicalPath('analysis'));
  const reportText = (name: string) => new TextDecoder().decode(host.files.get(`${ROOT}/${toPhysicalPath('analysis')}/${name}`)!);

  it('an analysis submitted with no plan of its own leaves one report each, also two in the same minute and after a reload', async () => {
    const life = await boot();
    const stop = life.startResultSaver();
    const a = (await life.submitTask({ taskType: 'image_analysis', prompt: '看看这个杯子', images: ['https://x/a.png'] })).taskId as number;
    const b = (await life.submitTask({ taskType: 'image_analysis', prompt: '再看看', images: ['https://x/b.png'] })).taskId as number;
    const plan = life.useStore.getState().runningTasks.find((t) => t.id === a)!.savePlan;
    expect(plan).toMatchObject({ kind: 'report', root: ROOT, category: 'analysis', title: '图片分析报告' });
    expect((plan as { fileName: string }).fileName).toMatch(/^analysis_\d{8}_\d{4}\.md$/);
    finished.set(a, { task_id: a, status: 'success', resultLocalPaths: ['第一份分析'] });
    finished.set(b, { task_id: b, status: 'success', resultLocalPaths: ['第二份分析'] });
    await cycle(life);
    await cycle(life);
    stop();
    const again = await boot();
    again.startResultSaver();
    await cycle(again);
    const texts = reports().map(reportText);
    expect(texts).toHaveLength(2);
    expect(texts.filter((t) => t.startsWith('# 图片分析报告\n\n> 提示词: 看看这个杯子\n\n第一份分析'))).toHaveLength(1);
    expect(texts.filter((t) => t.includes('第二份分析'))).toHaveLength(1);
  });

  it('without an open shop an analysis keeps no report and waits for none; a text task never has one', async () => {
    const life = await boot();
    life.startResultSaver();
    life.useStore.setState({ currentProject: null });
    const a = (await life.submitTask({ taskType: 'image_analysis', prompt: '看看', images: ['https://x/a.png'] })).taskId as number;
    life.useStore.setState({ currentProject: { id: 's1', name: '店', rootPath: ROOT } as never });
    const t = (await life.submitTask({ taskType: 'text_generation', prompt: '你好' })).taskId as number;
    const records = life.useStore.getState().runningTasks;
    expect(records.find((r) => r.id === a)!.savePlan).toBeUndefined();
    expect(records.find((r) => r.id === t)!.savePlan).toBeUndefined();
    finished.set(a, { task_id: a, status: 'success', resultLocalPaths: ['分析'] });
    finished.set(t, { task_id: t, status: 'success', resultLocalPaths: ['回答'] });
    await cycle(life);
    expect(reports()).toEqual([]);
    expect(life.pendingSavesOf(life.useStore.getState().runningTasks).count).toBe(0);
  });
});

describe('each finished task saved once', () => {
  it('writes one file with the plan\'s PNG text across two starts, a stop and a reload', async () => {
    const life = await boot();
    const stopA = life.startResultSaver();
    const stopB = life.startResultSaver();
    const id = await submitOne(life, picturePlan());
    finish(id);
    await cycle(life);
    await cycle(life);
    expect(galleryNames('zhutu-shengcheng')).toHaveLength(1);
    stopA();
    const stopC = life.startResultSaver();
    await cycle(life);
    stopB();
    stopC();

    const after = await boot();
    after.startResultSaver();
    await cycle(after);
    const names = galleryNames('zhutu-shengcheng');
    expect(names).toHaveLength(1);
    expect(readPngMetadata(fileOf('zhutu-shengcheng', names[0]))).toMatchObject({ prompt: '红色杯子', model: 'painter-v2' });
    const task = after.useStore.getState().runningTasks.find((t) => t.id === id)!;
    expect(after.resultSaveOf(id)).toEqual({ state: 'saved', paths: [expect.stringContaining(names[0])] });
    expect(task.resultData?.savedPaths).toHaveLength(1);
  });

  it('takes up a save a reload cut off, writing only the files still missing', async () => {
    const life = await boot();
    life.useStore.getState().addRunningTask({
      id: 900,
      taskNo: 'D-900',
      taskType: 'drawing',
      status: 'success',
      prompt: 'p',
      submittedAt: Date.now(),
      resultData: { base64Data: [PNG_B64, PNG_B64] },
      savePlan: picturePlan({ root: ROOT }),
      save: { state: 'saving', owner: 'an-earlier-life', paths: [`${ROOT}/earlier.png`], attempts: 1, at: Date.now() },
    });
    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    expect(galleryNames('zhutu-shengcheng')).toHaveLength(1);
    expect(after.resultSaveOf(900).paths).toEqual([`${ROOT}/earlier.png`, expect.stringMatching(/\.png$/)]);
  });
});

describe('works-list entries', () => {
  const entries = () => JSON.parse(localStorage.getItem('qz_works_library') ?? '[]') as Array<{ title: string; images: string[]; width: number; height: number }>;
  const item = { item: 'batch-b1-merged', title: '批量绘图 (3个尺寸)', width: 1024, height: 1024 };
  const finishAt = (id: number) => finished.set(id, { task_id: id, status: 'success', base64Data: [PNG_B64] });
  /** Three tasks of one item, their plans naming the item and its tasks as the engine gives them after the answer. */
  async function batchOfThree(life: Life) {
    const ids = [await submitOne(life, picturePlan()), await submitOne(life, picturePlan()), await submitOne(life, picturePlan())] as number[];
    for (const id of ids) life.useStore.getState().updateRunningTask(id, { savePlan: picturePlan({ root: ROOT, worksList: { ...item, tasks: ids.map(String) } } as Partial<SavePlan>) });
    return ids;
  }

  it('makes one entry per item once its last task is saved, also when that happens after a reload, and none again later', async () => {
    const life = await boot();
    life.startResultSaver();
    const ids = await batchOfThree(life);
    finishAt(ids[2]);
    finishAt(ids[0]);
    await cycle(life);
    expect(entries()).toEqual([]);

    // the reload: the page and its memory are gone, the saver starts anew
    const after = await boot();
    after.startResultSaver();
    finishAt(ids[1]);
    await cycle(after);
    // the gallery files in the item's task order, whatever order they finished in
    const files = ids.map((id) => after.resultSaveOf(id).paths[0]);
    expect(new Set(files).size).toBe(3);
    expect(entries()).toEqual([expect.objectContaining({ title: '批量绘图 (3个尺寸)', images: files, thumbnail: files[0], width: 1024, height: 1024 })]);

    const later = await boot();
    later.startResultSaver();
    await cycle(later);
    later.retryPendingSaves();
    await later.savesSettled();
    expect(entries()).toHaveLength(1);
  });

  it('makes none for an item one of whose tasks failed', async () => {
    const life = await boot();
    life.startResultSaver();
    const ids = await batchOfThree(life);
    finishAt(ids[0]);
    finishAt(ids[1]);
    finished.set(ids[2], { task_id: ids[2], status: 'failed', error: '生成失败' });
    await cycle(life);
    await cycle(life);
    expect(galleryNames('zhutu-shengcheng')).toHaveLength(2);
    expect(entries()).toEqual([]);
  });
});

describe('a result written as it came', () => {
  const filePlan = (): SavePlan => ({ kind: 'file', root: ROOT, category: 'materials/白底图', fileName: 'material_1700000000000.png' });
  const names = () => host.names(ROOT, toPhysicalPath('materials/白底图'));
  const cutOff = (life: Life) =>
    life.useStore.getState().addRunningTask({
      id: 910,
      taskNo: 'W-910',
      taskType: 'white_background',
      status: 'success',
      prompt: 'p',
      submittedAt: Date.now(),
      resultData: { base64Data: [PNG_B64] },
      savePlan: filePlan(),
      save: { state: 'saving', owner: 'an-earlier-life', paths: [], attempts: 1, at: Date.now() },
    });

  it('keeps its bytes and its name, and a save a reload cut off after the write takes the file over', async () => {
    const life = await boot();
    cutOff(life);
    host.put(ROOT, 'materials/白底图', 'material_1700000000000.png', Buffer.from(PNG_B64, 'base64'));
    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    expect(names()).toEqual(['material_1700000000000.png']);
    expect(after.resultSaveOf(910)).toEqual({ state: 'saved', paths: [expect.stringContaining('material_1700000000000.png')] });
  });

  it('writes its own file beside another one of the same name that holds other bytes', async () => {
    const life = await boot();
    cutOff(life);
    host.put(ROOT, 'materials/白底图', 'material_1700000000000.png', new Uint8Array([1, 2, 3]));
    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    expect(names()).toHaveLength(2);
    const mine = names().find((n) => n !== 'material_1700000000000.png')!;
    expect(Buffer.from(host.files.get(`${ROOT}/${toPhysicalPath('materials/白底图')}/${mine}`)!).toString('base64')).toBe(PNG_B64);
  });
});

describe('a save that fails', () => {
  const READ_ONLY = () => {
    throw '保存文件失败: Permission denied (os error 13)';
  };

  it('stays pending with its address, shows the notice, is retried on "重试" and never submitted again', async () => {
    const life = await boot();
    life.startResultSaver();
    host.overrides.save_file = READ_ONLY;
    const id = await submitOne(life, picturePlan());
    finish(id);
    await cycle(life);

    const task = () => life.useStore.getState().runningTasks.find((t) => t.id === id);
    expect(task()?.save).toMatchObject({ state: 'pending', reason: expect.stringMatching(/^写入文件失败：.*Permission denied/) });
    expect(task()?.resultData?.base64Data).toEqual([PNG_B64]);
    expect(task()?.shownByPage).toBeFalsy();
    life.useStore.getState().clearRunningTasks();
    expect(task()).toBeDefined();

    render(<life.PendingSavesNotice />);
    expect(screen.getByText(/^1 个已付费结果待保存：写入文件失败：/)).toBeTruthy();
    await cycle(life); // still read-only: tried again, still pending
    expect(task()?.save?.attempts).toBe(2);

    delete host.overrides.save_file;
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /重\s*试/ }));
      await life.savesSettled();
    });
    expect(galleryNames('zhutu-shengcheng')).toHaveLength(1);
    expect(screen.queryByTestId('pending-saves')).toBeNull();
    expect(submits()).toHaveLength(1);
  });

  it('is carried out at the next start when the folder is writable again', async () => {
    const life = await boot();
    life.startResultSaver();
    host.overrides.save_file = READ_ONLY;
    const id = await submitOne(life, picturePlan());
    finish(id);
    await cycle(life);
    expect(life.pendingSavesOf(life.useStore.getState().runningTasks).count).toBe(1);

    delete host.overrides.save_file;
    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    expect(after.resultSaveOf(id).state).toBe('saved');
    expect(galleryNames('zhutu-shengcheng')).toHaveLength(1);
    expect(submits()).toHaveLength(1);
  });
});

describe('set members', () => {
  const header = { title: '保温杯详情', productTitle: '保温杯', storeName: '店', platform: '淘宝', aspectRatio: '3:4', enabledStructures: ['首屏', '卖点'], taskType: 'super_detail' };
  const memberPlan = (i: number, over: Partial<SetMemberPlan['set']> = {}): SavePlan => ({
    kind: 'setMember',
    root: ROOT,
    name: { subDir: SET_FOLDER, uniqueGroupPrefix: 'dt-1', pageIndex: i + 1, pageLabel: `第${i + 1}屏` },
    metadata: { prompt: `屏 ${i + 1}`, model: 'painter-v2' },
    set: { folder: SET_FOLDER, groupId: 'dt-1', slot: { positionId: `p${i + 1}`, positionLabel: `第${i + 1}屏`, imageSeq: i + 1 }, header, ...over },
  });
  const readSet = () => JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${toPhysicalPath(`gallery/${SET_FOLDER}`)}/_set_dt-1.json`)));

  it('keeps all 20 entries of members finishing together, with the header of the plan', async () => {
    const life = await boot();
    life.startResultSaver();
    const ids: number[] = [];
    for (let i = 0; i < 20; i++) ids.push(await submitOne(life, memberPlan(i), `第 ${i + 1} 屏的提示词，足够长的一句`));
    ids.forEach(finish);
    await cycle(life);

    const set = readSet();
    expect(set).toMatchObject({ groupId: 'dt-1', title: '保温杯详情', productTitle: '保温杯', aspectRatio: '3:4', enabledStructures: ['首屏', '卖点'] });
    expect(set.images).toHaveLength(20);
    expect(set.images.map((s: { positionId: string }) => s.positionId)).toEqual(ids.map((_, i) => `p${i + 1}`));
    expect(set.images.every((s: { status: string; fileName: string }) => s.status === 'success' && galleryNames(SET_FOLDER).includes(s.fileName))).toBe(true);
    expect(galleryNames(SET_FOLDER)).toHaveLength(20);
  });

  it('lets a later member keep the header the file has', async () => {
    const life = await boot();
    life.startResultSaver();
    finish(await submitOne(life, memberPlan(0), '第一屏的提示词，足够长的一句话'));
    await cycle(life);
    finish(await submitOne(life, memberPlan(0, { header: { taskType: 'super_detail' }, keepHeader: true, slot: { positionId: 'p1', inpaintFrom: 'x.png' } }), '重绘第一屏的提示词，足够长'));
    await cycle(life);
    const set = readSet();
    expect(set).toMatchObject({ title: '保温杯详情', platform: '淘宝', aspectRatio: '3:4' });
    expect(set.images).toHaveLength(1);
    expect(set.images[0]).toMatchObject({ positionId: 'p1', inpaintFrom: 'x.png', status: 'success' });
  });
});

describe('a set member between its picture and its entry', () => {
  const plan = (over: Partial<SetMemberPlan> = {}): SavePlan => ({
    kind: 'setMember',
    root: ROOT,
    name: { subDir: SET_FOLDER, uniqueGroupPrefix: 'dt-2', pageIndex: 1, pageLabel: '首屏', fileName: '套图-首屏-001.png' },
    metadata: { prompt: '首屏', model: 'painter-v2', group_id: 'dt-2', position_id: 'p1' },
    set: { folder: SET_FOLDER, groupId: 'dt-2', slot: { positionId: 'p1', positionLabel: '首屏', imageSeq: 1 }, header: { title: '保温杯详情', taskType: 'super_detail' } },
    ...over,
  });
  const setFile = () => {
    const bytes = host.files.get(`${ROOT}/${toPhysicalPath(`gallery/${SET_FOLDER}`)}/_set_dt-2.json`);
    return bytes ? JSON.parse(new TextDecoder().decode(bytes)) : null;
  };
  const worksNames = () => [...host.files.keys()].filter((k) => /\/detail_\d+_1\.png$/.test(k));

  it('writes the entry right after the picture: a slow works copy does not hold it, and one that fails leaves it written', async () => {
    // The works copy's write waits until the test lets it go, then fails once.
    let release: () => void = () => {};
    const held = new Promise<void>((r) => (release = r));
    let worksTries = 0;
    installFakeHost({
      invoke: async (command, args, bytes) => {
        const category = String((args as { req?: { category?: string } } | undefined)?.req?.category ?? '');
        if (command === 'save_file' && category.startsWith('works/')) {
          worksTries += 1;
          if (worksTries === 1) {
            await held;
            throw '保存文件失败: Permission denied (os error 13)';
          }
        }
        return host.invoke(command, args, bytes);
      },
    });
    const life = await boot();
    life.startResultSaver();
    const id = await submitOne(life, plan({ works: { category: '详情页', namePrefix: 'detail' } }), '首屏的提示词，足够长的一句话');
    finish(id);
    await life.runPollCycle();
    await vi.waitFor(() => expect(worksTries).toBe(1));

    // The picture is on disk and the works copy still writing: the entry is there already, the save not done.
    expect(galleryNames(SET_FOLDER)).toEqual(['套图-首屏-001.png']);
    await vi.waitFor(() => expect(setFile()?.images).toEqual([expect.objectContaining({ positionId: 'p1', status: 'success', fileName: '套图-首屏-001.png' })]));
    expect(life.resultSaveOf(id).state).toBe('saving');

    release();
    await life.savesSettled();
    expect(life.resultSaveOf(id)).toMatchObject({ state: 'pending', reason: expect.stringMatching(/^写入文件失败/) });
    expect(setFile().images[0]).toMatchObject({ status: 'success', fileName: '套图-首屏-001.png' });

    await cycle(life);
    expect(life.resultSaveOf(id).state).toBe('saved');
    expect(galleryNames(SET_FOLDER)).toEqual(['套图-首屏-001.png']);
    expect(worksNames()).toHaveLength(1);
    expect(setFile().images).toHaveLength(1);
  });

  it('tells the gallery of the set file once the entry is in it, after the picture it announced', async () => {
    const heard: Array<{ path: string; entry: unknown }> = [];
    const listen = (ev: Event) => {
      const path = String((ev as CustomEvent<{ path: string }>).detail.path);
      heard.push({ path: path.split('/').pop()!, entry: setFile()?.images?.[0]?.status });
    };
    window.addEventListener(GALLERY_UPDATED_EVENT, listen);
    try {
      const life = await boot();
      life.startResultSaver();
      finish(await submitOne(life, plan(), '首屏的提示词，足够长的一句话'));
      await cycle(life);
    } finally {
      window.removeEventListener(GALLERY_UPDATED_EVENT, listen);
    }
    expect(heard).toEqual([
      { path: '套图-首屏-001.png', entry: undefined },
      { path: '_set_dt-2.json', entry: 'success' },
    ]);
  });

  it('a set file that cannot be written keeps the save pending until the next poll cycle, which writes the entry and not the picture again', async () => {
    let refuse = true;
    installFakeHost({
      invoke: async (command, args, bytes) => {
        const name = String((args as { req?: { file_name?: string } } | undefined)?.req?.file_name ?? '');
        if (command === 'save_file' && refuse && name.startsWith('_set_')) throw '保存文件失败: Permission denied (os error 13)';
        return host.invoke(command, args, bytes);
      },
    });
    const life = await boot();
    life.startResultSaver();
    const id = await submitOne(life, plan(), '首屏的提示词，足够长的一句话');
    finish(id);
    await cycle(life);
    expect(galleryNames(SET_FOLDER)).toEqual(['套图-首屏-001.png']);
    expect(setFile()).toBeNull();
    expect(life.resultSaveOf(id)).toMatchObject({ state: 'pending', reason: expect.stringMatching(/^写入文件失败/) });

    // Other records changing do not retry it; the next cycle does.
    refuse = false;
    life.useStore.getState().updateRunningTask(id, { shownByPage: true });
    await life.savesSettled();
    expect(life.resultSaveOf(id).state).toBe('pending');
    await cycle(life);
    expect(life.resultSaveOf(id).state).toBe('saved');
    expect(galleryNames(SET_FOLDER)).toEqual(['套图-首屏-001.png']);
    expect(setFile().images).toEqual([expect.objectContaining({ positionId: 'p1', status: 'success', fileName: '套图-首屏-001.png' })]);
  });

  it.each([
    ['its path recorded', true],
    ['its path not recorded yet', false],
  ])('a host that died after the picture (%s) and before the entry: the next start writes the entry, never the picture again', async (_case, recorded) => {
    const life = await boot();
    const picturePath = `${ROOT}/${toPhysicalPath(`gallery/${SET_FOLDER}`)}/套图-首屏-001.png`;
    const saved = addImageMetadataTo(Buffer.from(PNG_B64, 'base64'), { prompt: '首屏', model: 'painter-v2', group_id: 'dt-2', position_id: 'p1' });
    host.put(ROOT, toPhysicalPath(`gallery/${SET_FOLDER}`), '套图-首屏-001.png', saved);
    host.put(ROOT, toPhysicalPath(`gallery/${SET_FOLDER}`), '_set_dt-2.json', new TextEncoder().encode(JSON.stringify({ groupId: 'dt-2', title: '保温杯详情', images: [{ positionId: 'p1', positionLabel: '首屏', fileName: '', status: 'queued' }] })));
    life.useStore.getState().addRunningTask({
      id: 920,
      taskNo: 'D-920',
      taskType: 'detail_page_generate',
      status: 'success',
      prompt: '首屏的提示词',
      submittedAt: Date.now(),
      resultData: { base64Data: [PNG_B64] },
      savePlan: plan(),
      save: { state: 'saving', owner: 'an-earlier-life', paths: recorded ? [picturePath] : [], attempts: 1, at: Date.now() },
    });

    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    expect(after.resultSaveOf(920).state).toBe('saved');
    expect(galleryNames(SET_FOLDER)).toEqual(['套图-首屏-001.png']);
    expect(setFile()).toMatchObject({ title: '保温杯详情', images: [{ positionId: 'p1', status: 'success', fileName: '套图-首屏-001.png', taskId: '920' }] });
  });
});

describe('numbered members', () => {
  const numberedPlan = (): SavePlan =>
    ({ kind: 'picture', root: ROOT, name: { route: '/all-power-drawing', uniqueGroupPrefix: 'draw-1', numbered: { title: '超能-店-m-1024x1024-001', part: '结果' } }, metadata: { prompt: 'p' } }) as SavePlan;

  it('numbers the pictures in the order results arrive, keeping a number through a failed try and a reload', async () => {
    const life = await boot();
    life.startResultSaver();
    const [a, b, c] = [await submitOne(life, numberedPlan()), await submitOne(life, numberedPlan()), await submitOne(life, numberedPlan())];
    finished.set(c, { task_id: c, status: 'success', base64Data: [PNG_B64, PNG_B64] });
    await cycle(life);
    host.overrides.save_file = () => {
      throw '磁盘已满';
    };
    finish(a);
    await cycle(life);
    expect(life.resultSaveOf(a).state).toBe('pending');
    delete host.overrides.save_file;

    const after = await boot();
    after.startResultSaver();
    await after.savesSettled();
    finish(b);
    await cycle(after);
    const name = (id: number) => after.resultSaveOf(id).paths.map((p) => p.split('/').pop());
    expect(name(c)).toEqual(['超能-店-m-1024x1024-001-结果-001.png', '超能-店-m-1024x1024-001-结果-002.png']);
    expect(name(a)).toEqual(['超能-店-m-1024x1024-001-结果-003.png']);
    expect(name(b)).toEqual(['超能-店-m-1024x1024-001-结果-004.png']);
    expect(galleryNames('quanneng-huitu')).toHaveLength(4);
  });
});
