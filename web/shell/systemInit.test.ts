import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosAdapter } from 'axios';

type Route = (url: string) => { status: number; data?: unknown } | 'network';

async function setup(route: Route, seed: Record<string, string> = {}) {
  localStorage.clear();
  localStorage.setItem('qzSchemaVersion', '2026-07-24-tasktype-no-fallback-multiplier-v1');
  for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  vi.resetModules();
  const client = await import('./apiClient');
  const { useStore } = await import('./store');
  const cache = await import('./configCache');
  const adapter: AxiosAdapter = async (config) => {
    const answer = route(config.url ?? '');
    if (answer === 'network') throw Object.assign(new Error('Network Error'), { isAxiosError: true, config });
    const response = { status: answer.status, data: answer.data, statusText: '', headers: {}, config, request: {} };
    if (answer.status >= 400) throw Object.assign(new Error('status ' + answer.status), { isAxiosError: true, config, response });
    return response;
  };
  client.http.defaults.adapter = adapter;
  return { useStore, cache };
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('configuration cache', () => {
  it('uses an entry of 299 s and removes one of 301 s on read', async () => {
    const { cache } = await setup(() => 'network');
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
    cache.writeCache('a', [1]);
    cache.writeCache('b', { x: 1 });
    vi.setSystemTime(1_000_000 + 299_000);
    expect(cache.readCache('a')).toEqual([1]);
    vi.setSystemTime(1_000_000 + 301_000);
    expect(cache.readCache('b')).toBeNull();
    expect(localStorage.getItem('qz_cache_b')).toBeNull();
    expect(cache.readCache('missing')).toBeNull();
    localStorage.setItem('qz_cache_broken', '{');
    expect(cache.readCache('broken')).toBeNull();
  });

  it('clearConfigCaches removes every cache entry and nothing else', async () => {
    const { cache } = await setup(() => 'network');
    cache.writeCache('a', 1);
    cache.writeCache('b', 2);
    localStorage.setItem('qz_token', 't');
    cache.clearConfigCaches();
    expect(Object.keys(localStorage).filter((k) => k.startsWith('qz_cache_'))).toEqual([]);
    expect(localStorage.getItem('qz_token')).toBe('t');
  });
});

const SERVICE_MODELS = [
  { id: 11, model_name: 'nano-banana-2', model_type: 'drawing', capabilities: ['text2img'], billing: { mode: 'per_call', base_cost: 0, per_k_cost: 0, premium_multiplier: 0 } },
  { id: 12, model_name: 'plain', model_type: 'drawing', api_key: 'sk-leak' },
  { id: 13, model_name: 'talk', model_type: 'language' },
];

describe('fullSystemInit', () => {
  it('without a token does nothing but say why', async () => {
    const { useStore } = await setup(() => ({ status: 200, data: { success: true } }));
    expect(await useStore.getState().fullSystemInit()).toBe(false);
    expect(useStore.getState().initError).toBe('未登录，跳过系统初始化');
  });

  it('unreachable service without cache falls back to the built-in configuration', async () => {
    const { useStore } = await setup(() => 'network', { qz_token: 't' });
    expect(await useStore.getState().fullSystemInit()).toBe(true);
    const s = useStore.getState();
    expect(s.systemInitialized).toBe(true);
    expect(s.initError).toBeNull();
    expect(s.capabilityMatrix['nano-banana-2']).toEqual(['text2img', 'img2img']);
    expect(s.systemModelConfigs).toHaveLength(8);
    expect(s.systemConfig?.default_model).toBe('nano-banana-2');
    expect(s.modelConfigs).toEqual([]);
  });

  it('unreachable service with fresh caches uses them', async () => {
    const { useStore, cache } = await setup(() => 'network', { qz_token: 't' });
    cache.writeCache('systemModelConfigs', [{ id: 1, model_name: 'cached' }]);
    cache.writeCache('capabilityMatrix', { cached: ['img2img'] });
    cache.writeCache('systemConfig', { default_model: 'cached' });
    expect(await useStore.getState().fullSystemInit()).toBe(true);
    expect(useStore.getState().capabilityMatrix).toEqual({ cached: ['img2img'] });
    expect(useStore.getState().systemModelConfigs).toEqual([{ id: 1, model_name: 'cached' }]);
  });

  it('a service answer is expanded, cached without keys, and picks the default model for an unknown selection', async () => {
    const { useStore } = await setup(
      (url) =>
        url === '/admin/models/system/init'
          ? {
              status: 200,
              data: {
                success: true,
                models: SERVICE_MODELS,
                capability_matrix: { 'nano-banana-2': ['text2img'], plain: [] },
                system_config: { default_model: 'nano-banana-2' },
                user: {},
                timestamp: 42,
              },
            }
          : { status: 404 },
      { qz_token: 't', qz_selected_drawing_model: '999', qz_points_balance: '17' },
    );
    expect(await useStore.getState().fullSystemInit()).toBe(true);
    const s = useStore.getState();
    const [zero, plain] = s.modelConfigs;
    // A price of 0 stays 0; a missing billing record takes the defaults.
    expect(zero).toMatchObject({ base_cost: 0, baseCost: 0, per_k_cost: 0, premium_multiplier: 1, billing_mode: 'per_call', modelName: 'nano-banana-2' });
    expect(plain).toMatchObject({ billing_mode: 'param', base_cost: 10, per_k_cost: 5, premium_multiplier: 1, capabilities: [], param_definitions: [] });
    expect(s.selectedDrawingModel).toBe('11');
    expect(localStorage.getItem('qz_selected_drawing_model')).toBe('11');
    // No balance in the answer: the stored figure stays, never NaN.
    expect(s.pointsBalance).toBe(17);
    expect(s.initTimestamp).toBe(42);
    expect(localStorage.getItem('qz_cache_systemModelConfigs')).not.toContain('sk-leak');
    expect(localStorage.getItem('modelConfigs')).not.toContain('sk-leak');
  });

  it('keeps a valid selection and records an answer without success as a failure', async () => {
    const { useStore } = await setup(
      () => ({ status: 200, data: { success: true, models: SERVICE_MODELS, capability_matrix: { plain: ['x'] }, system_config: { default_model: 'nano-banana-2' }, user: { points_balance: 5 } } }),
      { qz_token: 't', qz_selected_drawing_model: '12' },
    );
    await useStore.getState().fullSystemInit();
    expect(useStore.getState().selectedDrawingModel).toBe('12');
    expect(useStore.getState().pointsBalance).toBe(5);

    const second = await setup(() => ({ status: 200, data: { success: false } }), { qz_token: 't' });
    expect(await second.useStore.getState().fullSystemInit()).toBe(false);
    expect(second.useStore.getState().initError).toBe('系统初始化失败: API 返回错误');
    expect(second.useStore.getState().systemInitialized).toBe(false);
  });
});

describe('reloadTaskTypeConfigs', () => {
  it('stores both lists, or reports the failure text', async () => {
    const ok = await setup(
      (url) =>
        url === '/task-types'
          ? { status: 200, data: { success: true, items: [{ id: 1, task_id: 'drawing', level_multiplier: 1 }] } }
          : { status: 200, data: { success: true, items: [{ id: 2, model_name: 'm' }] } },
      { qz_token: 't' },
    );
    expect(await ok.useStore.getState().reloadTaskTypeConfigs()).toBe(true);
    expect(ok.useStore.getState().taskTypeConfigs).toEqual([{ id: 1, task_id: 'drawing', level_multiplier: 1 }]);
    expect(ok.cache.readCache('modelConfigs')).toEqual([{ id: 2, model_name: 'm' }]);

    const refused = await setup(() => ({ status: 503, data: { detail: '维护中' } }), { qz_token: 't' });
    expect(await refused.useStore.getState().reloadTaskTypeConfigs()).toBe(false);
    expect(refused.useStore.getState().initError).toBe('重新加载任务类型配置失败: 维护中');

    const empty = await setup(() => ({ status: 200, data: { success: false } }), { qz_token: 't' });
    expect(await empty.useStore.getState().reloadTaskTypeConfigs()).toBe(false);
    expect(empty.useStore.getState().initError).toBe('云端任务类型/模型配置拉取失败，请检查网络或后端状态');
  });
});

describe('start-up load of task types and models', () => {
  it('an empty task-type list keeps its banner even when the models arrive; a full one clears it', async () => {
    const answer = (types: unknown[]) => (url: string) =>
      url === '/task-types'
        ? { status: 200, data: { success: true, items: types } }
        : { status: 200, data: { success: true, items: [{ id: 2, model_name: 'm' }] } };
    const empty = await setup(answer([]), { qz_token: 't', qzSchemaVersion: 'old' });
    const { loadTaskTypesAndModels } = await import('./systemInit');
    const { initStoreApi } = await import('./store');
    await loadTaskTypesAndModels(initStoreApi);
    expect(empty.useStore.getState().modelConfigs).toEqual([{ id: 2, model_name: 'm' }]);
    expect(empty.useStore.getState().initError).toBe(
      '任务类型配置加载失败：未从云端拉到数据且无本地缓存，请检查网络或点击右上角"重新加载任务类型配置"按钮。',
    );

    const full = await setup(answer([{ id: 1, task_id: 'drawing', level_multiplier: 1 }]), { qz_token: 't' });
    const again = await import('./systemInit');
    const store = await import('./store');
    full.useStore.getState().setInitError('旧的失败');
    await again.loadTaskTypesAndModels(store.initStoreApi);
    expect(full.useStore.getState().initError).toBeNull();
  });

  it('reports an unreachable service only when no list is known', async () => {
    const { useStore } = await setup(() => 'network', { qz_token: 't', qzSchemaVersion: 'old' });
    const { loadTaskTypesAndModels } = await import('./systemInit');
    const { initStoreApi } = await import('./store');
    await loadTaskTypesAndModels(initStoreApi);
    expect(useStore.getState().initError).toBe('任务类型配置加载失败：云端不可达且无本地缓存，请点击右上角"重新加载任务类型配置"按钮。');
  });
});
