import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const MIN = 60000;

const { loadAddress } = vi.hoisted(() => ({ loadAddress: vi.fn() }));
vi.mock('./fullLoad', () => ({ loadAddress }));

async function freshStore(seed: Record<string, string> = {}) {
  localStorage.clear();
  for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  vi.resetModules();
  return import('./store');
}

const SCHEMA = { qzSchemaVersion: '2026-07-24-tasktype-no-fallback-multiplier-v1' };

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('restore of running tasks at start', () => {
  it('drops stale placeholders and open tasks, keeps everything else', async () => {
    const now = Date.now();
    const tasks = [
      { id: 'pending-1', status: 'pending', submittedAt: now - 6 * MIN },
      { id: 'pending-2', status: 'pending', submittedAt: now - 4 * MIN },
      { id: 1, status: 'running', submittedAt: now - 29 * MIN },
      { id: 2, status: 'running', submittedAt: now - 31 * MIN },
      { id: 3, status: 'queued', submittedAt: now - 31 * MIN },
      { id: 4, status: 'success', submittedAt: now - 24 * 60 * MIN },
      { id: 5, status: 'unconfirmed', submittedAt: now - 60 * MIN },
      { id: 6, status: 'queued' },
    ];
    const { useStore } = await freshStore({ ...SCHEMA, qz_running_tasks: JSON.stringify(tasks) });
    const ids = useStore.getState().runningTasks.map((t) => t.id);
    expect(ids).toEqual(['pending-2', 1, 4, 5, 6]);
    // The cleaned list is stored back.
    expect(JSON.parse(localStorage.getItem('qz_running_tasks')!).map((t: { id: unknown }) => t.id)).toEqual(ids);
  });

  it.each([['not json'], ['{"a":1}'], ['']])('an unusable stored value %j gives an empty list', async (raw) => {
    const { useStore } = await freshStore({ ...SCHEMA, qz_running_tasks: raw });
    expect(useStore.getState().runningTasks).toEqual([]);
  });
});

describe('running-task actions', () => {
  it('matches ids by value and type', async () => {
    const { useStore } = await freshStore(SCHEMA);
    const s = useStore.getState();
    s.addRunningTask({ id: 12, taskNo: 'A', taskType: 'drawing', status: 'queued', prompt: 'a', submittedAt: 1 });
    s.addRunningTask({ id: '12', taskNo: 'B', taskType: 'drawing', status: 'queued', prompt: 'b', submittedAt: 1 });
    s.addRunningTask({ id: 12, taskNo: 'C', taskType: 'drawing', status: 'queued', prompt: 'c', submittedAt: 1 });
    expect(useStore.getState().runningTasks.map((t) => t.taskNo)).toEqual(['A', 'B']);

    useStore.getState().updateRunningTask('12', { status: 'running' });
    expect(useStore.getState().runningTasks.map((t) => t.status)).toEqual(['queued', 'running']);

    useStore.getState().removeRunningTask(12);
    expect(useStore.getState().runningTasks.map((t) => t.id)).toEqual(['12']);
    expect(JSON.parse(localStorage.getItem('qz_running_tasks')!)).toHaveLength(1);
  });

  it('renames a placeholder through an id field', async () => {
    const { useStore } = await freshStore(SCHEMA);
    useStore.getState().addRunningTask({ id: 'pending-5-1', taskNo: 'DRAWING-5', taskType: 'drawing', status: 'pending', prompt: '', submittedAt: 5 });
    useStore.getState().updateRunningTask('pending-5-1', { id: 77, status: 'queued', reconciledFrom: 'pending-5-1' });
    const [task] = useStore.getState().runningTasks;
    expect(task).toMatchObject({ id: 77, status: 'queued', reconciledFrom: 'pending-5-1', taskNo: 'DRAWING-5' });
    expect(JSON.parse(localStorage.getItem('qz_running_tasks')!)[0].id).toBe(77);
  });
});

describe('schema marker and configuration lists', () => {
  it('a changed marker empties both lists and the built-in rows are not used', async () => {
    const { useStore } = await freshStore({
      qzSchemaVersion: 'old',
      taskTypeConfigs: JSON.stringify([{ id: 1, task_id: 'drawing' }]),
      modelConfigs: JSON.stringify([{ id: 9, model_name: 'x' }]),
    });
    expect(useStore.getState().taskTypeConfigs).toEqual([]);
    expect(useStore.getState().modelConfigs).toEqual([]);
    expect(localStorage.getItem('taskTypeConfigs')).toBeNull();
    expect(localStorage.getItem('modelConfigs')).toBeNull();
    expect(localStorage.getItem('qzSchemaVersion')).toBe('2026-07-24-tasktype-no-fallback-multiplier-v1');
  });

  it('with the marker current and nothing stored, the 26 built-in rows are written', async () => {
    const { useStore } = await freshStore(SCHEMA);
    const list = useStore.getState().taskTypeConfigs;
    expect(list).toHaveLength(26);
    expect(list[0]).toMatchObject({ id: 2001, task_id: 'image_to_video' });
    expect(list.every((row) => row.level_multiplier === undefined)).toBe(true);
    expect(JSON.parse(localStorage.getItem('taskTypeConfigs')!)).toHaveLength(26);
  });

  it('a stored non-empty list wins', async () => {
    const stored = [{ id: 5, task_id: 'drawing', level_multiplier: 2 }];
    const { useStore } = await freshStore({ ...SCHEMA, taskTypeConfigs: JSON.stringify(stored) });
    expect(useStore.getState().taskTypeConfigs).toEqual(stored);
  });

  it('setModelConfigs counts versions, builds the alias table and never stores provider keys', async () => {
    const { useStore } = await freshStore(SCHEMA);
    useStore.getState().setModelConfigs([
      { id: 3, model_name: 'm3', alias: '别名', display_name: 'D3', api_key: 'sk-secret', api_headers: { X: 'y' } },
      { id: 4, model_name: 'm4', display_name: 'D4' },
      { id: 5, modelName: 'm5', brand_alias: 'B5' } as never,
    ]);
    expect(useStore.getState().modelConfigVersion).toBe(1);
    expect(localStorage.getItem('modelConfigs')).not.toContain('sk-secret');
    expect(localStorage.getItem('modelConfigs')).not.toContain('api_headers');
    expect(JSON.parse(localStorage.getItem('qz_model_aliases')!)).toEqual({ '3': '别名', m3: '别名', '4': 'D4', m4: 'D4', '5': 'B5', m5: 'B5' });
  });
});

describe('other restored fields', () => {
  it('forgets a shop under /mnt/wsl/, falls back to the older selection keys, reads numbers safely', async () => {
    const { useStore } = await freshStore({
      ...SCHEMA,
      qz_current_project: JSON.stringify({ id: 'p', name: 'n', rootPath: '/mnt/wsl/x' }),
      selectedDrawingModel: '1001',
      qz_selected_video_model: '7',
      selectedVideoModel: '8',
      qz_points_balance: 'abc',
    });
    const s = useStore.getState();
    expect(s.currentProject).toBeNull();
    expect(localStorage.getItem('qz_current_project')).toBeNull();
    expect(s.selectedDrawingModel).toBe('1001');
    expect(s.selectedVideoModel).toBe('7');
    expect(s.selectedLanguageModel).toBe('');
    expect(s.pointsBalance).toBe(0);
    expect(s.outputLanguage).toBe('zh');
  });

  it('restores try-on state over its defaults with the busy flags forced off', async () => {
    const { useStore } = await freshStore({ ...SCHEMA, qz_tryon_page_state: JSON.stringify({ prompt: 'p', generating: true, sceneCount: 3 }) });
    expect(useStore.getState().tryonState).toMatchObject({ prompt: 'p', generating: false, analyzing: false, sceneCount: 3, aspectRatio: '3:4' });
  });

  it('setPointsDetail defaults missing figures to 0 and empty texts', async () => {
    const { useStore } = await freshStore(SCHEMA);
    useStore.getState().setPointsDetail({ planType: 'month' });
    const s = useStore.getState();
    expect([s.pointsBalance, s.resourcePack, s.monthlyQuota, s.monthlyConsumed]).toEqual([0, 0, 0, 0]);
    expect([s.planType, s.planExpires, s.planStart]).toEqual(['month', '', '']);
    expect(localStorage.getItem('qz_points_balance')).toBe('0');
  });
});

describe('session actions', () => {
  it('expiry removes only the token; sign-out removes the session and sends the page to /login', async () => {
    const { useStore } = await freshStore({
      ...SCHEMA,
      qz_token: 't',
      qz_user_info: JSON.stringify({ id: 1, username: 'u' }),
      qz_points_balance: '30',
      qz_current_project: JSON.stringify({ id: 'p', name: 'n', rootPath: '/shop' }),
    });
    // The expiry of a session replaced since (a new sign-in) leaves the current one.
    useStore.getState().clearSessionOn401('old');
    expect(useStore.getState().token).toBe('t');
    useStore.getState().clearSessionOn401('t');
    let s = useStore.getState();
    expect(s.token).toBeNull();
    expect(localStorage.getItem('qz_token')).toBeNull();
    expect(s.userInfo).toMatchObject({ id: 1 });
    expect(s.pointsBalance).toBe(30);
    expect(s.currentProject).toMatchObject({ id: 'p' });

    const original = location.pathname;
    history.replaceState(null, '', '/projects');
    try {
      useStore.getState().logout();
    } finally {
      history.replaceState(null, '', original);
    }
    s = useStore.getState();
    expect(loadAddress).toHaveBeenCalledWith('/login');
    expect([s.token, s.userInfo, s.subscription, s.pointsBalance]).toEqual([null, null, null, 0]);
    expect(localStorage.getItem('qz_user_info')).toBeNull();
    expect(localStorage.getItem('qz_points_balance')).toBeNull();
  });

  it('a null token clears the shop in memory but not its stored copy', async () => {
    const project = JSON.stringify({ id: 'p', name: 'n', rootPath: '/shop' });
    const { useStore } = await freshStore({ ...SCHEMA, qz_token: 't', qz_current_project: project });
    useStore.getState().setToken(null);
    expect(useStore.getState().currentProject).toBeNull();
    expect(localStorage.getItem('qz_current_project')).toBe(project);
  });
});

describe('transient task errors', () => {
  it('keeps one entry per id and removes it 10 s after the first call', async () => {
    const { useStore } = await freshStore(SCHEMA);
    vi.useFakeTimers();
    useStore.getState().addTaskError('e1', 'first', 'drawing');
    vi.advanceTimersByTime(4000);
    useStore.getState().addTaskError('e1', 'second', 'drawing');
    expect(useStore.getState().taskErrors).toHaveLength(1);
    expect(useStore.getState().taskErrors[0].message).toBe('first');
    vi.advanceTimersByTime(6001);
    expect(useStore.getState().taskErrors).toHaveLength(0);
  });
});

describe('page states kept small', () => {
  it('strips blob and already-saved addresses by each page rule', async () => {
    const { useStore } = await freshStore(SCHEMA);
    const s = useStore.getState();
    s.setBuyerShowTasks([
      { id: 1, imageUrl: 'blob:http://x/1' },
      { id: 2, imageUrl: 'http://cdn/2.png', localPath: '/shop/2.png' },
    ]);
    expect(JSON.parse(localStorage.getItem('qz_buyer_show_tasks')!).tasks).toEqual([
      { id: 1 },
      { id: 2, imageUrl: 'http://cdn/2.png', localPath: '/shop/2.png' },
    ]);
    s.setWhiteBgTasks([{ id: 3, imageUrl: 'http://cdn/3.png', localPath: '/shop/3.png' }]);
    expect(useStore.getState().whiteBgState.tasks).toEqual([{ id: 3, localPath: '/shop/3.png' }]);
    s.setProductFusionTasks([{ id: 4, versions: [{ url: 'blob:a' }, { url: 'http://a', localPath: '/p' }, { url: 'http://b' }] }]);
    s.setProductFusionTasks((list) => [...list, { id: 5, versions: [] }]);
    expect(useStore.getState().productFusionState.tasks).toEqual([
      { id: 4, versions: [{ url: '' }, { url: '', localPath: '/p' }, { url: 'http://b' }] },
      { id: 5, versions: [] },
    ]);
    s.clearProductFusionTasks();
    expect(localStorage.getItem('qz_product_fusion_tasks')).toBeNull();
    expect(useStore.getState().productFusionState).toEqual({ tasks: [] });
  });
});

describe('stale-key clean-up', () => {
  it('removes page leftovers and keeps the interface keys', async () => {
    const { cleanupStaleStorageKeys } = await freshStore(SCHEMA);
    const keep = ['qz_token', 'detail_page_template_id', 'detail_page_tpl_a', 'selectedDrawingModel', 'modelConfigs', 'qz_cache_x', 'someone_else'];
    const drop = ['qz_works_library', 'qz_last_prompt', 'image_analysis_template_id', 'detailPage:x', 'detail_page_other', 'pm_crop', 'LAST_x'];
    for (const k of [...keep, ...drop]) localStorage.setItem(k, '1');
    cleanupStaleStorageKeys();
    for (const k of keep) expect(localStorage.getItem(k), k).toBe('1');
    for (const k of drop) expect(localStorage.getItem(k), k).toBeNull();
  });
});

describe('reference images', () => {
  it('restores, stores each change and survives a broken entry', async () => {
    const { useReferenceImageStore } = await freshStore({ ...SCHEMA, qz_reference_images: '[{"id":"a"}]' });
    expect(useReferenceImageStore.getState().currentReferences).toEqual([{ id: 'a' }]);
    useReferenceImageStore.getState().addReference({ id: 'b' });
    useReferenceImageStore.getState().removeReference('a');
    expect(JSON.parse(localStorage.getItem('qz_reference_images')!)).toEqual([{ id: 'b' }]);
    const broken = await freshStore({ ...SCHEMA, qz_reference_images: '[' });
    expect(broken.useReferenceImageStore.getState().currentReferences).toEqual([]);
  });
});
