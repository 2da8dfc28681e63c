import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import type { ReactNode } from 'react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import { createFakeHost, type FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule, installFakeHost } from '../../services/testing/fakeHostKit';
import { installObjectUrls } from '../../services/testing/objectUrl';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { __resetProjectFolderStateForTests } from '../../services/files/ProjectFolderService';
import { runPollCycle } from '../../services/tasks/TaskPoller';
import { retryPendingSaves, savesSettled, startResultSaver, __resetResultSaverForTests } from '../../services/saving/resultSaver';
import { readPngMetadata } from '../../services/files/pngMetadata';
import { encodePng, solidImage } from '../../services/testing/pngFixture';
import { toPhysicalPath } from '../../services/files/functionRegistry';
import { DEFAULT_PARAMS, defaultWork, type FusionParams, type FusionSlot } from './fusionState';
import { useFusionSlots } from './useFusionSlots';
import type { FusionMemory } from './useFusionMemory';

vi.spyOn(AntApp, 'useApp').mockReturnValue({ message: { success: () => {}, error: () => {}, warning: () => {}, info: () => {} } } as never);

const ROOT = '/shops/s1';
const FOLDER = toPhysicalPath('gallery/rongru-beijing');
const PICTURE = Buffer.from(encodePng(solidImage(2, 2))).toString('base64');
let host: FakeHost;
let finished: Map<number, unknown>;

const page = (params: Partial<FusionParams>): FusionMemory => ({
  products: ['https://media.example/p.png'],
  backgrounds: ['https://media.example/b1.png', 'https://media.example/b2.png'],
  params: { ...DEFAULT_PARAMS, ...params },
  work: { ...defaultWork('reuse'), analysisResult: '北欧实木摇椅' },
  setProducts: () => {},
  setBackgrounds: () => {},
  setParams: () => {},
  setWork: () => {},
  clear: () => {},
});
const wrapper = ({ children }: { children: ReactNode }) => <AntApp>{children}</AntApp>;
const mount = (params: Partial<FusionParams>, model: string) => renderHook(() => useFusionSlots(page(params), model), { wrapper });
const slots = () => useStore.getState().productFusionState.tasks as FusionSlot[];
const pngs = () => host.names(ROOT, FOLDER).filter((n) => n.endsWith('.png'));
const setFile = () => {
  const name = host.names(ROOT, FOLDER).find((n) => n.startsWith('_set_'))!;
  return JSON.parse(new TextDecoder().decode(host.files.get(`${ROOT}/${FOLDER}/${name}`)));
};
const submits = () => fakeApi.calls.filter((c) => c.method === 'POST' && (c.body as { taskType?: string } | undefined)?.taskType === 'product_fusion');
const cycle = () =>
  act(async () => {
    await runPollCycle();
    await savesSettled();
  });
const finishAll = () => submits().forEach((_, i) => finished.set(800 + i, { task_id: 800 + i, status: 'success', base64Data: [PICTURE] }));

async function generate(params: Partial<FusionParams>, model: string) {
  const view = mount(params, model);
  await act(async () => {
    await view.result.current.generate();
  });
  expect(slots().map((s) => s.status)).toEqual(['running', 'running']);
  return view;
}

beforeEach(() => {
  installObjectUrls();
  host = createFakeHost();
  installFakeHost(host);
  __resetProjectFolderStateForTests();
  localStorage.clear();
  fakeApi.calls.length = 0;
  finished = new Map();
  let next = 800;
  fakeApi.handler = (method, path, body) => {
    if (path === '/tasks/batch-poll') {
      const ids = (body as { ids: number[] }).ids;
      return { results: ids.map((id) => finished.get(id) ?? { task_id: id, status: 'running' }), points_balance: 900 };
    }
    if (method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'product_fusion') return { task_id: next++, points_consumed: 10 };
    return {};
  };
  const models = [
    { id: 1001, model_name: 'nano-banana-2', model_type: 'image', is_active: true, capabilities: ['text2img'] },
    { id: 1002, model_name: 'painter-v3', model_type: 'image', is_active: true, capabilities: ['text2img'] },
  ];
  localStorage.setItem('modelConfigs', JSON.stringify(models));
  useStore.setState({ runningTasks: [], currentProject: { id: 's', rootPath: ROOT, name: '小店' }, modelConfigs: models } as never);
  useStore.getState().setProductFusionTasks([]);
  startResultSaver();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  __resetResultSaverForTests();
});

describe('fusion results are saved by the result saver', () => {
  it('saves results finishing while the page is away once into the set, with the model name and settings of the click', async () => {
    const first = await generate({ aspectRatio: '3:4', resolution: '2k' }, '1001');
    first.unmount();
    finishAll();
    await cycle();
    expect(pngs()).toHaveLength(2);

    // Back on the page with other settings and another model, then an F5 (the saver starts anew).
    mount({ aspectRatio: '1:1', resolution: '1k' }, '1002');
    await waitFor(() => expect(slots().every((s) => s.status === 'success' && s.versions[0]?.localPath)).toBe(true));
    cleanup();
    __resetResultSaverForTests();
    startResultSaver();
    mount({ aspectRatio: '1:1' }, '1002');
    await cycle();

    expect(pngs()).toHaveLength(2);
    for (const name of pngs())
      expect(readPngMetadata(host.files.get(`${ROOT}/${FOLDER}/${name}`)!)).toMatchObject({ model: 'nano-banana-2', aspect_ratio: '3:4', resolution: '2k', mode: 'reuse', taskType: 'product_fusion' });
    const set = setFile();
    expect(set).toMatchObject({ taskType: 'product_fusion', aspectRatio: '3:4', selectedDrawingModel: '1001', title: expect.stringContaining('智能融图') });
    expect(set.images.map((e: { positionId: string; status: string; fileName: string; localPath: string }) => [e.positionId, e.status, pngs().includes(e.fileName), e.localPath?.endsWith(e.fileName)])).toEqual([
      ['reuse_1', 'success', true, true],
      ['reuse_2', 'success', true, true],
    ]);
    expect(submits()).toHaveLength(2);
  }, 60000);

  it('keeps a result the shop folder refused as not saved, and a retry writes it without a new submit', async () => {
    await generate({}, '1001');
    host.overrides.save_file = () => {
      throw '保存文件失败: No space left on device (os error 28)';
    };
    finishAll();
    await cycle();
    await waitFor(() => expect(slots().map((s) => s.error)).toEqual([expect.stringMatching(/^未保存：写入文件失败：.*No space left/), expect.stringMatching(/^未保存：/)]));
    expect(slots().every((s) => !s.versions[0]?.localPath)).toBe(true);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await act(async () => {
      retryPendingSaves();
      await savesSettled();
    });
    await waitFor(() => expect(slots().map((s) => [s.error, Boolean(s.versions[0]?.localPath)])).toEqual([[undefined, true], [undefined, true]]));
    expect(pngs()).toHaveLength(2);
    expect(setFile().images.every((e: { status: string }) => e.status === 'success')).toBe(true);
    expect(submits()).toHaveLength(2);
  }, 60000);
});
