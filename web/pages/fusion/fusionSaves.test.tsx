import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { App as AntApp } from 'antd';
import type { ReactNode } from 'react';
import { fakeApi, apiClientModule } from '../../services/testing/fakeApi';
import type { FakeHost } from '../../services/testing/fakeHost';
import { fakeHostKitModule } from '../../services/testing/fakeHostKit';
import '../../services/testing/domShims';

vi.mock('../../shell/apiClient', () => apiClientModule);
vi.mock('../../services/hostKit', () => fakeHostKitModule);

import { useStore } from '../../shell/store';
import { retryPendingSaves } from '../../services/saving/resultSaver';
import { fakeTaskService, type FakeTaskService } from '../../services/testing/fakeTaskService';
import { SMALL_PNG_BASE64 as PICTURE } from '../../services/testing/pngFixture';
import { SHOP_ROOT as ROOT, endSavingPageTest, pngTextOf, pngsIn, pollCycle, refuseWrites, reloadShell, startSavingPageTest, untilSaved } from '../../services/testing/savingPageTest';
import type { FusionParams, FusionSlot } from './state';
import { fusionMemory } from './testing/fusionMemory';
import { useFusionSlots } from './runs';

const FOLDER = 'gallery/rongru-beijing';
let host: FakeHost;
let tasks: FakeTaskService;

const wrapper = ({ children }: { children: ReactNode }) => <AntApp>{children}</AntApp>;
const mount = (params: Partial<FusionParams>, model: string) => renderHook(() => useFusionSlots(fusionMemory(params), model), { wrapper });
const slots = () => useStore.getState().productFusionState.tasks as FusionSlot[];
const pngs = () => pngsIn(host, ROOT, FOLDER);
const setFile = () => {
  const name = host.names(ROOT, FOLDER).find((n) => n.startsWith('_set_'))!;
  return JSON.parse(new TextDecoder().decode(host.read(ROOT, FOLDER, name)));
};
const isSubmit = (method: string, body: unknown) => method === 'POST' && (body as { taskType?: string } | undefined)?.taskType === 'product_fusion';
const submits = () => fakeApi.calls.filter((c) => isSubmit(c.method, c.body));

async function generate(params: Partial<FusionParams>, model: string) {
  const view = mount(params, model);
  await act(async () => {
    await view.result.current.generate();
  });
  expect(slots().map((s) => s.status)).toEqual(['running', 'running']);
  return view;
}

beforeEach(() => {
  ({ host } = startSavingPageTest({
    models: [
      { id: 1001, model_name: 'nano-banana-2', model_type: 'image', is_active: true, capabilities: ['text2img'] },
      { id: 1002, model_name: 'painter-v3', model_type: 'image', is_active: true, capabilities: ['text2img'] },
    ],
  }));
  vi.spyOn(AntApp, 'useApp').mockReturnValue({ message: { success: () => {}, error: () => {}, warning: () => {}, info: () => {} } } as never);
  tasks = fakeTaskService({ first: 800, points: 10, balance: 900, isSubmit: (method, _path, body) => isSubmit(method, body) });
  useStore.getState().setProductFusionTasks([]);
});
afterEach(endSavingPageTest);

describe('fusion results are saved by the result saver', () => {
  it('saves results finishing while the page is away once into the set, with the model name and settings of the click', async () => {
    const first = await generate({ aspectRatio: '3:4', resolution: '2k' }, '1001');
    first.unmount();
    tasks.finishAll(PICTURE);
    await pollCycle();
    expect(pngs()).toHaveLength(2);

    // Back on the page with other settings and another model, then an F5 (the saver starts anew).
    mount({ aspectRatio: '1:1', resolution: '1k' }, '1002');
    await waitFor(() => expect(slots().every((s) => s.status === 'success' && s.versions[0]?.localPath)).toBe(true));
    reloadShell();
    mount({ aspectRatio: '1:1' }, '1002');
    await pollCycle();

    expect(pngs()).toHaveLength(2);
    for (const name of pngs())
      expect(pngTextOf(host, ROOT, FOLDER, name)).toMatchObject({ model: 'nano-banana-2', aspect_ratio: '3:4', resolution: '2k', mode: 'reuse', taskType: 'product_fusion' });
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
    refuseWrites(host, '保存文件失败: No space left on device (os error 28)');
    tasks.finishAll(PICTURE);
    await pollCycle();
    await waitFor(() => expect(slots().map((s) => s.error)).toEqual([expect.stringMatching(/^未保存：写入文件失败：.*No space left/), expect.stringMatching(/^未保存：/)]));
    expect(slots().every((s) => !s.versions[0]?.localPath)).toBe(true);
    expect(pngs()).toEqual([]);

    delete host.overrides.save_file;
    await untilSaved(retryPendingSaves);
    await waitFor(() => expect(slots().map((s) => [s.error, Boolean(s.versions[0]?.localPath)])).toEqual([[undefined, true], [undefined, true]]));
    expect(pngs()).toHaveLength(2);
    expect(setFile().images.every((e: { status: string }) => e.status === 'success')).toBe(true);
    expect(submits()).toHaveLength(2);
  }, 60000);
});
