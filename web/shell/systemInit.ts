// Obtaining the service's configuration after sign-in: the system initialisation, the reload the
// header offers, and the start-up load of task types and models (with the five-minute caches).
import { apiClient, detailText } from './apiClient';
import { readCache, writeCache } from './configCache';
import { DEFAULT_CAPABILITY_MATRIX, DEFAULT_MODEL_CONFIGS, DEFAULT_SYSTEM_CONFIG, type SystemConfig } from './defaultConfig';
import type { ModelConfig, TaskTypeConfig } from '../services/cloud/taskTypes';
import { rejectionText } from '../services/rejectionText';

/** The parts of the store the initialisation reads and writes. */
export interface InitStoreApi {
  token: string | null;
  selectedDrawingModel: string;
  taskTypeConfigs: TaskTypeConfig[];
  setInitError: (text: string | null) => void;
  setSystemModelConfigs: (list: unknown[]) => void;
  setCapabilityMatrix: (matrix: Record<string, string[]>) => void;
  setSystemConfig: (config: SystemConfig | null) => void;
  setSystemInitialized: (value: boolean) => void;
  setPointsBalance: (n: number) => void;
  setModelConfigs: (list: ModelConfig[]) => void;
  setTaskTypeConfigs: (list: TaskTypeConfig[]) => void;
  setSelectedDrawingModel: (id: string) => void;
  setInitTimestamp: (ts: number) => void;
}

/** Provider keys never go into web storage. */
export function stripModelSecrets<T>(list: T): T {
  if (!Array.isArray(list)) return list;
  return list.map((item) => {
    if (!item || typeof item !== 'object') return item;
    const { api_key: _k, api_headers: _h, apiKey: _k2, apiHeaders: _h2, ...rest } = item as Record<string, unknown>;
    return rest;
  }) as unknown as T;
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function pickNumber(value: unknown, fallback: number): number {
  return isNumber(value) ? value : fallback;
}

/** The service's model record turned into the shape pages read, in both spellings. */
export function expandModel(raw: Record<string, unknown>): ModelConfig {
  const billing = (raw.billing && typeof raw.billing === 'object' ? raw.billing : {}) as Record<string, unknown>;
  const billingMode = typeof billing.mode === 'string' && billing.mode ? billing.mode : 'param';
  const baseCost = pickNumber(billing.base_cost, 10);
  const perKCost = pickNumber(billing.per_k_cost, 5);
  const premium = isNumber(billing.premium_multiplier) && billing.premium_multiplier !== 0 ? billing.premium_multiplier : 1;
  const capabilities = Array.isArray(raw.capabilities) ? raw.capabilities : [];
  const paramDefinitions = (raw.param_definitions ?? raw.paramDefinitions ?? []) as unknown[];
  const requestMapping = (raw.request_mapping ?? raw.requestMapping ?? {}) as Record<string, unknown>;
  const responseMapping = (raw.response_mapping ?? raw.responseMapping ?? {}) as Record<string, unknown>;
  const modelName = (raw.model_name ?? raw.modelName) as string;
  const displayName = (raw.display_name ?? raw.displayName) as string | undefined;
  const brandAlias = (raw.brand_alias ?? raw.brandAlias) as string | undefined;
  const modelType = (raw.model_type ?? raw.modelType) as string | undefined;
  const iconType = (raw.icon_type ?? raw.iconType) as string | undefined;
  const isDefault = (raw.is_default ?? raw.isDefault) as boolean | undefined;
  const isActive = (raw.is_active ?? raw.isActive) as boolean | undefined;
  const sortOrder = (raw.sort_order ?? raw.sortOrder) as number | undefined;
  return {
    id: raw.id as number,
    model_name: modelName,
    modelName,
    display_name: displayName,
    displayName,
    alias: raw.alias as string | undefined,
    brand_alias: brandAlias,
    brandAlias,
    provider: raw.provider as string | undefined,
    model_type: modelType,
    modelType,
    icon_type: iconType,
    iconType,
    capabilities: capabilities as ModelConfig['capabilities'],
    is_default: isDefault,
    isDefault,
    is_active: isActive,
    isActive,
    sort_order: sortOrder,
    sortOrder,
    billing_mode: billingMode,
    billingMode,
    base_cost: baseCost,
    baseCost,
    per_k_cost: perKCost,
    perKCost,
    premium_multiplier: premium,
    param_definitions: paramDefinitions,
    request_mapping: requestMapping,
    response_mapping: responseMapping,
    result_query_config: raw.result_query_config ?? raw.resultQueryConfig,
    api_endpoint: raw.api_endpoint as string | undefined,
    base_url: raw.base_url as string | undefined,
    direct_download: raw.direct_download as boolean | undefined,
  };
}

interface InitAnswer {
  success?: boolean;
  models?: Record<string, unknown>[];
  capability_matrix?: Record<string, string[]>;
  system_config?: SystemConfig | null;
  user?: { points_balance?: unknown } | null;
  timestamp?: number;
}

export async function runFullSystemInit(api: () => InitStoreApi): Promise<boolean> {
  if (!api().token) {
    api().setInitError('未登录，跳过系统初始化');
    return false;
  }
  api().setInitError(null);
  let answer: InitAnswer;
  try {
    answer = (await apiClient.get<InitAnswer>('/admin/models/system/init')) ?? {};
  } catch (error) {
    api().setInitError('系统初始化失败: ' + rejectionText(error, String(error)));
    console.warn('[SystemInit] 失败:', error);
    const models = readCache<unknown[]>('systemModelConfigs');
    const matrix = readCache<Record<string, string[]>>('capabilityMatrix');
    const config = readCache<SystemConfig>('systemConfig');
    const s = api();
    if (models && matrix && config) {
      s.setSystemModelConfigs(models);
      s.setCapabilityMatrix(matrix);
      s.setSystemConfig(config);
      s.setSystemInitialized(true);
      s.setInitError(null);
      console.log('[SystemInit] 使用本地缓存数据');
      return true;
    }
    s.setSystemModelConfigs(DEFAULT_MODEL_CONFIGS.map((m) => ({ ...m })));
    s.setCapabilityMatrix({ ...DEFAULT_CAPABILITY_MATRIX });
    s.setSystemConfig({ ...DEFAULT_SYSTEM_CONFIG });
    s.setSystemInitialized(true);
    s.setInitError(null);
    return true;
  }

  if (!answer.success) {
    api().setInitError('系统初始化失败: API 返回错误');
    console.warn('系统初始化失败: API 返回错误');
    return false;
  }

  const models = Array.isArray(answer.models) ? answer.models : [];
  const matrix = answer.capability_matrix ?? {};
  const systemConfig = answer.system_config ?? null;
  const balance = answer.user?.points_balance;
  const s = api();
  s.setSystemModelConfigs(models);
  s.setCapabilityMatrix(matrix);
  s.setSystemConfig(systemConfig);
  // Only a real number: a missing figure must not turn the header into "NaN 珀币".
  if (isNumber(balance)) s.setPointsBalance(balance);
  s.setInitTimestamp(isNumber(answer.timestamp) ? answer.timestamp : 0);
  s.setSystemInitialized(true);

  if (models.length > 0) {
    const expanded = models.map(expandModel);
    s.setModelConfigs(expanded);
    const drawing = expanded.filter((m) => m.model_type === 'drawing').length;
    console.log('[DEBUG fullSystemInit] 展开 ' + expanded.length + ' 个模型为 modelConfigs，drawing 模型数=' + drawing);
  }
  writeCache('systemModelConfigs', stripModelSecrets(models));
  writeCache('capabilityMatrix', matrix);
  writeCache('systemConfig', systemConfig);

  const defaultModel = systemConfig?.default_model;
  if (defaultModel) {
    const selected = api().selectedDrawingModel;
    const current = selected ? models.find((m) => String(m.id) === String(selected)) : undefined;
    const currentName = current ? ((current.model_name ?? current.modelName) as string | undefined) : undefined;
    if (!selected || !current || !currentName || !matrix[currentName]) {
      const byName = models.find((m) => (m.model_name ?? m.modelName) === defaultModel);
      api().setSelectedDrawingModel(byName ? String(byName.id) : defaultModel);
    }
  }
  console.log('[SystemInit] 系统初始化完成，加载 ' + models.length + ' 个模型配置');
  return true;
}

interface ListAnswer<T> {
  success?: boolean;
  items?: T[];
}

export async function runReloadTaskTypeConfigs(api: () => InitStoreApi): Promise<boolean> {
  if (!api().token) {
    api().setInitError('未登录，无法重新加载任务类型配置');
    return false;
  }
  api().setInitError(null);
  try {
    const [types, models] = await Promise.all([
      apiClient.get<ListAnswer<TaskTypeConfig>>('/task-types'),
      apiClient.get<ListAnswer<ModelConfig>>('/admin/models', { params: { is_active: true } }),
    ]);
    let taskCount = 0;
    let modelCount = 0;
    let stored = false;
    if (types?.success && Array.isArray(types.items)) {
      api().setTaskTypeConfigs(types.items);
      writeCache('taskTypeConfigs', types.items);
      taskCount = types.items.length;
      stored = true;
    }
    if (models?.success && Array.isArray(models.items)) {
      api().setModelConfigs(models.items);
      writeCache('modelConfigs', stripModelSecrets(models.items));
      modelCount = models.items.length;
      stored = true;
    }
    if (stored) {
      console.log('[reloadTaskTypeConfigs] 重新加载完成: taskTypeConfigs=' + taskCount + ', modelConfigs=' + modelCount);
      return true;
    }
    api().setInitError('云端任务类型/模型配置拉取失败，请检查网络或后端状态');
    return false;
  } catch (error) {
    api().setInitError('重新加载任务类型配置失败: ' + detailText(error, String(error)));
    console.warn('[reloadTaskTypeConfigs] 失败:', error);
    return false;
  }
}

/** The load that follows every token change: caches first, then the service's lists. */
export async function loadTaskTypesAndModels(api: () => InitStoreApi): Promise<void> {
  const cachedTypes = readCache<TaskTypeConfig[]>('taskTypeConfigs');
  const cachedModels = readCache<ModelConfig[]>('modelConfigs');
  if (Array.isArray(cachedTypes)) api().setTaskTypeConfigs(cachedTypes);
  if (Array.isArray(cachedModels)) api().setModelConfigs(cachedModels);
  try {
    const [types, models] = await Promise.all([
      apiClient.get<ListAnswer<TaskTypeConfig>>('/task-types'),
      apiClient.get<ListAnswer<ModelConfig>>('/admin/models', { params: { is_active: true } }),
    ]);
    let stored = false;
    // Without task types nothing can be priced or submitted: that banner stays up even when the
    // model list arrives.
    let typesMissing = false;
    if (types?.success && Array.isArray(types.items) && types.items.length > 0) {
      api().setTaskTypeConfigs(types.items);
      writeCache('taskTypeConfigs', types.items);
      stored = true;
    } else if (!cachedTypes || api().taskTypeConfigs.length === 0) {
      typesMissing = true;
      api().setInitError(
        '任务类型配置加载失败：未从云端拉到数据且无本地缓存，请检查网络或点击右上角"重新加载任务类型配置"按钮。',
      );
    }
    if (models?.success && Array.isArray(models.items)) {
      api().setModelConfigs(models.items);
      writeCache('modelConfigs', stripModelSecrets(models.items));
      stored = true;
    }
    if (stored && !typesMissing) api().setInitError(null);
  } catch (error) {
    if (api().taskTypeConfigs.length === 0) {
      console.warn('加载云端任务类型配置失败，请用户手动重新加载:', error);
      api().setInitError('任务类型配置加载失败：云端不可达且无本地缓存，请点击右上角"重新加载任务类型配置"按钮。');
    }
  }
}
