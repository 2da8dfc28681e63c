// The global client store and its mirror in web storage.
import { create } from 'zustand';
import { bindSession } from './apiClient';
import { readStoredToken, readUserInfo, saveUserInfo, TOKEN_KEY, USER_INFO_KEY, type UserInfo } from './session';
import { DEFAULT_TASK_TYPE_CONFIGS, type SystemConfig } from './defaultConfig';
import { calculateEstimatedPoints } from '../services/tasks/costEstimator';
import { runFullSystemInit, runReloadTaskTypeConfigs, stripModelSecrets, type InitStoreApi } from './systemInit';
import { loadProjectFsModule } from './serviceModules';
import { isDesktopShell } from './host';
import { loadAddress } from './fullLoad';
import type { ModelConfig, RunningTask, RunningTaskId, TaskTypeConfig } from '../services/cloud/taskTypes';
import type { PointsDetail, Subscription } from './authApi';

export const STORAGE_KEYS = Object.freeze({
  SCHEMA_VERSION: 'qzSchemaVersion',
  TASK_TYPE_CONFIGS: 'taskTypeConfigs',
  MODEL_CONFIGS: 'modelConfigs',
  SYSTEM_MODEL_CONFIGS: 'systemModelConfigs',
  CAPABILITY_MATRIX: 'capabilityMatrix',
  SYSTEM_CONFIG: 'systemConfig',
  FUNCTION_ENTRIES: 'functionEntries',
  PRESET_CATEGORIES: 'presetCategories',
  ME: 'me',
  PROJECTS: 'projects',
});

export const TASK_TYPE_SCHEMA_VERSION = '2026-07-24-tasktype-no-fallback-multiplier-v1';

export const RUNNING_TASKS_KEY = 'qz_running_tasks';
export const CURRENT_PROJECT_KEY = 'qz_current_project';
export const REFERENCE_IMAGES_KEY = 'qz_reference_images';
export const MODEL_ALIASES_KEY = 'qz_model_aliases';
export const POINTS_BALANCE_KEY = 'qz_points_balance';
export const RESOURCE_PACK_KEY = 'qz_resource_pack';
export const OUTPUT_LANGUAGE_KEY = 'qz_output_language';
export const TRYON_STATE_KEY = 'qz_tryon_page_state';
export const PRODUCT_FUSION_KEY = 'qz_product_fusion_tasks';
export const MODEL_SYSTEM_KEY = 'qz_model_system_state';
export const BUYER_SHOW_KEY = 'qz_buyer_show_tasks';
export const WHITE_BG_KEY = 'qz_white_bg_tasks';

const PENDING_MAX_AGE_MS = 300000;
const OPEN_TASK_MAX_AGE_MS = 1800000;
const TASK_ERROR_LIFETIME_MS = 10000;

// ---- records ----------------------------------------------------------------------------------

export interface Project {
  id: string | number;
  name: string;
  rootPath: string;
  [key: string]: unknown;
}

export interface MessageApi {
  warning: (text: string) => unknown;
  success: (text: string) => unknown;
  error: (text: string) => unknown;
  info: (text: string) => unknown;
}

/** The four toasts of an antd message instance, as the store hands them out. */
export function toMessageApi(message: MessageApi): MessageApi {
  return {
    warning: (t) => message.warning(t),
    success: (t) => message.success(t),
    error: (t) => message.error(t),
    info: (t) => message.info(t),
  };
}

export interface PointsNotice {
  amount: number;
  type: 'refund' | 'charge';
  reason?: string;
}

export interface TaskError {
  id: string | number;
  message: string;
  taskType?: string;
  time: number;
}

export interface BillingConfig {
  llm_points_per_call: number;
  resolution_tiers: unknown[];
  formulas: Record<string, unknown>;
}

export interface TryonState {
  productImages: unknown[];
  modelImages: unknown[];
  mode: string;
  productType: string;
  prompt: string;
  analysisText: string;
  promptEdited: boolean;
  aspectRatio: string;
  resolution: string;
  sceneCount: number;
  analyzing: boolean;
  generating: boolean;
  gender: string;
  age: string;
  body: string;
  region: string;
  background: string;
  shot: string;
  modelSource: string;
  multiSceneMode: string;
  multiSubject: string;
  reuseScene: boolean;
  reusePose: boolean;
  pairingMode: string;
  tasks: unknown[];
  previewTask: unknown;
  previewImageUrl: string;
  [key: string]: unknown;
}

export const TRYON_DEFAULTS: Readonly<TryonState> = Object.freeze({
  productImages: [],
  modelImages: [],
  mode: 'image_to_image',
  productType: 'auto',
  prompt: '',
  analysisText: '',
  promptEdited: false,
  aspectRatio: '3:4',
  resolution: '1K',
  sceneCount: 1,
  analyzing: false,
  generating: false,
  gender: 'ignore',
  age: 'ignore',
  body: 'ignore',
  region: 'ignore',
  background: 'ignore',
  shot: 'ignore',
  modelSource: 'uploaded',
  multiSceneMode: 'single',
  multiSubject: 'first',
  reuseScene: true,
  reusePose: false,
  pairingMode: 'standard',
  tasks: [],
  previewTask: null,
  previewImageUrl: '',
});

export interface PageTasksState<T = any> {
  tasks: T[];
  [key: string]: unknown;
}

type TasksUpdate<T = any> = T[] | ((current: T[]) => T[]);

export interface ReferenceImage {
  id: string;
  [key: string]: unknown;
}

export interface StoreState {
  token: string | null;
  userInfo: UserInfo | null;
  messageApi: MessageApi | null;
  subscription: Subscription | null;
  pointsBalance: number;
  resourcePack: number;
  monthlyQuota: number;
  monthlyConsumed: number;
  planType: string;
  lastNotice: PointsNotice | null;
  pointsHistory: unknown[];
  planExpires: string;
  planStart: string;
  outputLanguage: string;
  taskTypeConfigs: TaskTypeConfig[];
  modelConfigs: ModelConfig[];
  modelConfigVersion: number;
  functionEntries: unknown[];
  billingConfig: BillingConfig;
  currentProject: Project | null;
  selectedLanguageModel: string;
  selectedDrawingModel: string;
  selectedVideoModel: string;
  runningTasks: RunningTask[];
  taskErrors: TaskError[];
  tryonState: TryonState;
  productFusionState: PageTasksState;
  modelSystemState: PageTasksState;
  buyerShowState: PageTasksState;
  whiteBgState: PageTasksState;
  systemInitialized: boolean;
  initTimestamp: number;
  systemModelConfigs: any[];
  capabilityMatrix: Record<string, string[]>;
  systemConfig: SystemConfig | null;
  initError: string | null;

  addRunningTask: (task: RunningTask) => void;
  updateRunningTask: (id: RunningTaskId, fields: Partial<RunningTask>) => void;
  removeRunningTask: (id: RunningTaskId) => void;
  clearRunningTasks: () => void;
  addTaskError: (id: string | number, message: string, taskType?: string) => void;
  dismissTaskError: (id: string | number) => void;
  setToken: (token: string | null) => void;
  setUserInfo: (user: UserInfo | null) => void;
  logout: () => void;
  /** Expiry of the session signed in with `token` (every session when none is named). */
  clearSessionOn401: (token?: string) => void;
  updateNickname: (name: string) => void;
  setSubscription: (s: Subscription | null) => void;
  setPointsBalance: (n: number) => void;
  setPointsDetail: (d: PointsDetail | null | undefined) => void;
  addPointsChange: (c: unknown) => void;
  clearNotice: () => void;
  setOutputLanguage: (code: string) => void;
  setTaskTypeConfigs: (list: TaskTypeConfig[]) => void;
  setFunctionEntries: (list: unknown[]) => void;
  setModelConfigs: (list: ModelConfig[]) => void;
  setBillingConfig: (c: BillingConfig) => void;
  setSelectedLanguageModel: (id: string) => void;
  setSelectedDrawingModel: (id: string) => void;
  setSelectedVideoModel: (id: string) => void;
  setCurrentProject: (p: Project | null) => void;
  setMessageApi: (api: MessageApi | null) => void;
  setSystemInitialized: (v: boolean) => void;
  setSystemModelConfigs: (list: any[]) => void;
  setCapabilityMatrix: (m: Record<string, string[]>) => void;
  setSystemConfig: (c: SystemConfig | null) => void;
  setInitError: (text: string | null) => void;
  modelSupports: (modelName: string, capability: string) => boolean;
  getModelCapabilities: (modelName: string) => string[];
  fullSystemInit: () => Promise<boolean>;
  reloadTaskTypeConfigs: () => Promise<boolean>;
  calculateEstimatedPoints: (
    taskType: string,
    modelId?: number | string | null,
    width?: number,
    height?: number,
    resolution?: string | number | null,
    duration?: number,
    count?: number,
  ) => number;
  setTryonState: (partial: Partial<TryonState>) => void;
  clearTryonState: () => void;
  setProductFusionTasks: (v: TasksUpdate) => void;
  setModelSystemTasks: (v: TasksUpdate) => void;
  setBuyerShowTasks: (v: TasksUpdate) => void;
  setWhiteBgTasks: (v: TasksUpdate) => void;
  clearProductFusionTasks: () => void;
  clearModelSystemTasks: () => void;
  clearBuyerShowTasks: () => void;
  clearWhiteBgTasks: () => void;
}

// ---- storage helpers --------------------------------------------------------------------------

function getItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function setItem(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    /* storage full: memory still holds the value */
  }
}

function removeItem(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    /* ignored */
  }
}

function readJson<T>(key: string): T | undefined {
  const raw = getItem(key);
  if (raw == null) return undefined;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return undefined;
  }
}

function numberOf(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : value == null ? '' : String(value);
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value != null && typeof value === 'object' && !Array.isArray(value);
}

// ---- restore rules ----------------------------------------------------------------------------

/** Stored running tasks, without placeholders and open tasks that can no longer be followed. */
export function loadRunningTasks(now: number = Date.now()): RunningTask[] {
  const stored = readJson<unknown>(RUNNING_TASKS_KEY);
  if (!Array.isArray(stored)) return [];
  let dropped = false;
  const kept = (stored as RunningTask[]).filter((task) => {
    if (!task || typeof task !== 'object') return true;
    const at = typeof task.submittedAt === 'number' ? task.submittedAt : undefined;
    if (at === undefined) return true;
    if (task.status === 'pending' && now - at > PENDING_MAX_AGE_MS) {
      console.log('[Cleanup] 清除僵尸 pending 任务:', task.id);
      dropped = true;
      return false;
    }
    if ((task.status === 'queued' || task.status === 'running') && now - at > OPEN_TASK_MAX_AGE_MS) {
      console.log('[Cleanup] 清除僵尸 ' + task.status + ' 任务:', task.id);
      dropped = true;
      return false;
    }
    return true;
  });
  if (dropped) setItem(RUNNING_TASKS_KEY, JSON.stringify(kept));
  return kept;
}

/** The schema rule: a changed marker drops the stored lists; built-in rows only for a first start. */
function initialTaskTypeConfigs(): TaskTypeConfig[] {
  try {
    if (localStorage.getItem(STORAGE_KEYS.SCHEMA_VERSION) !== TASK_TYPE_SCHEMA_VERSION) {
      localStorage.removeItem(STORAGE_KEYS.TASK_TYPE_CONFIGS);
      localStorage.removeItem(STORAGE_KEYS.MODEL_CONFIGS);
      localStorage.setItem(STORAGE_KEYS.SCHEMA_VERSION, TASK_TYPE_SCHEMA_VERSION);
      return [];
    }
  } catch {
    return [];
  }
  const stored = readJson<unknown>(STORAGE_KEYS.TASK_TYPE_CONFIGS);
  if (Array.isArray(stored) && stored.length > 0) return stored as TaskTypeConfig[];
  const builtin = DEFAULT_TASK_TYPE_CONFIGS.map((row) => ({ ...row }));
  setItem(STORAGE_KEYS.TASK_TYPE_CONFIGS, JSON.stringify(builtin));
  return builtin;
}

function initialList(key: string): any[] {
  const stored = readJson<unknown>(key);
  return Array.isArray(stored) ? stored : [];
}

function initialCurrentProject(): Project | null {
  const stored = readJson<unknown>(CURRENT_PROJECT_KEY);
  if (!isPlainObject(stored)) return null;
  const project = stored as Project;
  if (typeof project.rootPath === 'string' && project.rootPath.startsWith('/mnt/wsl/')) {
    removeItem(CURRENT_PROJECT_KEY);
    return null;
  }
  return project;
}

function initialSelection(key: string, olderKey: string): string {
  return getItem(key) ?? getItem(olderKey) ?? '';
}

function storedTryon(): TryonState {
  const stored = readJson<unknown>(TRYON_STATE_KEY);
  return { ...TRYON_DEFAULTS, ...(isPlainObject(stored) ? stored : {}) } as TryonState;
}

function initialTryon(): TryonState {
  return { ...storedTryon(), analyzing: false, generating: false };
}

function initialPageTasks(key: string): PageTasksState {
  const stored = readJson<unknown>(key);
  if (isPlainObject(stored)) return { ...stored, tasks: Array.isArray(stored.tasks) ? stored.tasks : [] };
  return { tasks: [] };
}

// ---- page-state sanitising --------------------------------------------------------------------

const isBlob = (value: unknown) => typeof value === 'string' && value.startsWith('blob:');

function sanitizeFusionTasks(tasks: any[]): any[] {
  return tasks.map((task) => {
    if (!isPlainObject(task) || !Array.isArray(task.versions)) return task;
    return {
      ...task,
      versions: task.versions.map((v: unknown) => {
        if (!isPlainObject(v)) return v;
        return v.localPath || isBlob(v.url) ? { ...v, url: '' } : v;
      }),
    };
  });
}

function stripImageUrl(tasks: any[], when: (task: Record<string, unknown>) => boolean): any[] {
  return tasks.map((task) => {
    if (!isPlainObject(task) || !when(task)) return task;
    const { imageUrl: _dropped, ...rest } = task;
    return rest;
  });
}

const sanitizeLocalOrBlob = (tasks: any[]) => stripImageUrl(tasks, (t) => Boolean(t.localPath) || isBlob(t.imageUrl));
// Try-on rows keep no inline data or blob addresses on disk: a 500-image folder batch of the
// browser road would otherwise store every picture in local storage.
const keptUrl = (u: unknown) => (typeof u === 'string' && (u.startsWith('data:') || u.startsWith('blob:')) ? '' : u);
const tryonTasksToKeep = (tasks: unknown[]) =>
  tasks.map((t) => {
    if (!isPlainObject(t)) return t;
    const model = isPlainObject(t.modelImage) ? { ...t.modelImage, url: keptUrl(t.modelImage.url) } : t.modelImage;
    return { ...t, resultUrl: keptUrl(t.resultUrl), productUrl: keptUrl(t.productUrl), modelImage: model };
  });
const sanitizeBlobOnly = (tasks: any[]) => stripImageUrl(tasks, (t) => isBlob(t.imageUrl));

function buildAliasTable(list: ModelConfig[]): Record<string, string> {
  const table: Record<string, string> = {};
  for (const model of list) {
    if (!model || typeof model !== 'object') continue;
    const alias = model.alias || model.display_name || model.brand_alias || '';
    if (model.id != null) table[String(model.id)] = alias;
    const name = model.model_name ?? model.modelName;
    if (name) table[name] = alias;
  }
  return table;
}

// ---- the store --------------------------------------------------------------------------------

export const useStore = create<StoreState>()((set, get) => {
  const persistRunningTasks = (list: RunningTask[]) => setItem(RUNNING_TASKS_KEY, JSON.stringify(list));

  const pageTasksSetter =
    (field: 'productFusionState' | 'modelSystemState' | 'buyerShowState' | 'whiteBgState', key: string, sanitize: (t: any[]) => any[]) =>
    (v: TasksUpdate) => {
      const current = get()[field].tasks ?? [];
      const next = sanitize(typeof v === 'function' ? v(current) : v);
      const stored = readJson<unknown>(key);
      setItem(key, JSON.stringify({ ...(isPlainObject(stored) ? stored : {}), tasks: next }));
      set({ [field]: { ...get()[field], tasks: next } } as Partial<StoreState>);
    };

  const pageTasksClearer = (field: 'productFusionState' | 'modelSystemState' | 'buyerShowState' | 'whiteBgState', key: string) => () => {
    removeItem(key);
    set({ [field]: { tasks: [] } } as Partial<StoreState>);
  };

  // Order matters: the model list is read after the schema rule may have removed it.
  const taskTypeConfigs = initialTaskTypeConfigs();
  const modelConfigs = initialList(STORAGE_KEYS.MODEL_CONFIGS);

  return {
    token: readStoredToken(),
    userInfo: readUserInfo(),
    messageApi: null,
    subscription: null,
    pointsBalance: numberOf(getItem(POINTS_BALANCE_KEY)),
    resourcePack: numberOf(getItem(RESOURCE_PACK_KEY)),
    monthlyQuota: 0,
    monthlyConsumed: 0,
    planType: '',
    lastNotice: null,
    pointsHistory: [],
    planExpires: '',
    planStart: '',
    outputLanguage: getItem(OUTPUT_LANGUAGE_KEY) || 'zh',
    taskTypeConfigs,
    modelConfigs,
    modelConfigVersion: 0,
    functionEntries: initialList(STORAGE_KEYS.FUNCTION_ENTRIES),
    billingConfig: { llm_points_per_call: 5, resolution_tiers: [], formulas: {} },
    currentProject: initialCurrentProject(),
    selectedLanguageModel: initialSelection('qz_selected_language_model', 'selectedLanguageModel'),
    selectedDrawingModel: initialSelection('qz_selected_drawing_model', 'selectedDrawingModel'),
    selectedVideoModel: initialSelection('qz_selected_video_model', 'selectedVideoModel'),
    runningTasks: loadRunningTasks(),
    taskErrors: [],
    tryonState: initialTryon(),
    productFusionState: initialPageTasks(PRODUCT_FUSION_KEY),
    modelSystemState: initialPageTasks(MODEL_SYSTEM_KEY),
    buyerShowState: initialPageTasks(BUYER_SHOW_KEY),
    whiteBgState: initialPageTasks(WHITE_BG_KEY),
    systemInitialized: false,
    initTimestamp: 0,
    systemModelConfigs: [],
    capabilityMatrix: {},
    systemConfig: null,
    initError: null,

    addRunningTask: (task) => {
      const list = get().runningTasks;
      if (list.some((t) => t.id === task.id)) return;
      const next = [...list, task];
      persistRunningTasks(next);
      set({ runningTasks: next });
    },
    updateRunningTask: (id, fields) => {
      const next = get().runningTasks.map((t) => (t.id === id ? { ...t, ...fields } : t));
      persistRunningTasks(next);
      set({ runningTasks: next });
    },
    removeRunningTask: (id) => {
      const next = get().runningTasks.filter((t) => t.id !== id);
      persistRunningTasks(next);
      set({ runningTasks: next });
    },
    clearRunningTasks: () => {
      // A paid result not saved yet stays: clearing the list must not drop it.
      const next = get().runningTasks.filter((t) => t.savePlan && t.status === 'success' && t.save?.state !== 'saved');
      persistRunningTasks(next);
      set({ runningTasks: next });
    },

    addTaskError: (id, message, taskType) => {
      if (get().taskErrors.some((e) => e.id === id)) return;
      set({ taskErrors: [...get().taskErrors, { id, message, taskType, time: Date.now() }] });
      setTimeout(() => get().dismissTaskError(id), TASK_ERROR_LIFETIME_MS);
    },
    dismissTaskError: (id) => set({ taskErrors: get().taskErrors.filter((e) => e.id !== id) }),

    setToken: (token) => {
      if (token) {
        setItem(TOKEN_KEY, token);
        set({ token });
      } else {
        removeItem(TOKEN_KEY);
        set({ token: null, currentProject: null });
      }
    },
    setUserInfo: (user) => {
      saveUserInfo(user);
      set({ userInfo: user });
    },
    logout: () => {
      removeItem(TOKEN_KEY);
      removeItem(USER_INFO_KEY);
      removeItem(POINTS_BALANCE_KEY);
      set({ token: null, userInfo: null, subscription: null, pointsBalance: 0 });
      if (typeof window !== 'undefined' && window.location.pathname !== '/login') {
        loadAddress('/login');
      }
    },
    clearSessionOn401: (token) => {
      // A late 401 of a session already replaced (a new sign-in) must not end the new one.
      if (token !== undefined && token !== get().token && token !== readStoredToken()) return;
      removeItem(TOKEN_KEY);
      set({ token: null });
    },
    updateNickname: (name) => {
      const user = get().userInfo;
      if (!user) return;
      const next = { ...user, nickname: name };
      saveUserInfo(next);
      set({ userInfo: next });
    },
    setSubscription: (s) => set({ subscription: s }),
    setPointsBalance: (n) => {
      const value = numberOf(n);
      setItem(POINTS_BALANCE_KEY, String(value));
      set({ pointsBalance: value });
    },
    setPointsDetail: (d) => {
      const detail = d ?? {};
      const balance = numberOf(detail.balance);
      const resourcePack = numberOf(detail.resourcePack);
      setItem(POINTS_BALANCE_KEY, String(balance));
      setItem(RESOURCE_PACK_KEY, String(resourcePack));
      set({
        pointsBalance: balance,
        resourcePack,
        monthlyQuota: numberOf(detail.monthlyQuota),
        monthlyConsumed: numberOf(detail.monthlyConsumed),
        planType: textOf(detail.planType),
        planExpires: textOf(detail.planExpires),
        planStart: textOf(detail.planStart),
      });
    },
    addPointsChange: (c) => set({ pointsHistory: [c, ...get().pointsHistory].slice(0, 20) }),
    clearNotice: () => set({ lastNotice: null }),
    setOutputLanguage: (code) => {
      setItem(OUTPUT_LANGUAGE_KEY, code);
      set({ outputLanguage: code });
    },
    setTaskTypeConfigs: (list) => {
      try {
        localStorage.setItem(STORAGE_KEYS.TASK_TYPE_CONFIGS, JSON.stringify(list));
      } catch (error) {
        console.warn('[useStore] 保存 taskTypeConfigs 到 localStorage 失败:', error);
      }
      set({ taskTypeConfigs: list });
    },
    setFunctionEntries: (list) => {
      try {
        localStorage.setItem(STORAGE_KEYS.FUNCTION_ENTRIES, JSON.stringify(list));
      } catch (error) {
        console.warn('[useStore] 保存 functionEntries 到 localStorage 失败:', error);
      }
      set({ functionEntries: list });
    },
    setModelConfigs: (list) => {
      try {
        localStorage.setItem(STORAGE_KEYS.MODEL_CONFIGS, JSON.stringify(stripModelSecrets(list)));
      } catch (error) {
        console.warn('[useStore] 保存 modelConfigs 到 localStorage 失败:', error);
      }
      if (Array.isArray(list) && list.length > 0) {
        try {
          localStorage.setItem(MODEL_ALIASES_KEY, JSON.stringify(buildAliasTable(list)));
        } catch (error) {
          console.warn('[useStore] 保存模型别名映射表失败:', error);
        }
      }
      console.log('[DEBUG setModelConfigs] 设置 ' + (Array.isArray(list) ? list.length : 0) + ' 个模型');
      set({ modelConfigs: list, modelConfigVersion: get().modelConfigVersion + 1 });
    },
    setBillingConfig: (c) => set({ billingConfig: c }),
    setSelectedLanguageModel: (id) => {
      setItem('qz_selected_language_model', id);
      set({ selectedLanguageModel: id });
    },
    setSelectedDrawingModel: (id) => {
      setItem('qz_selected_drawing_model', id);
      set({ selectedDrawingModel: id });
    },
    setSelectedVideoModel: (id) => {
      setItem('qz_selected_video_model', id);
      set({ selectedVideoModel: id });
    },
    setCurrentProject: (p) => {
      if (p) setItem(CURRENT_PROJECT_KEY, JSON.stringify(p));
      else removeItem(CURRENT_PROJECT_KEY);
      set({ currentProject: p });
      if (p) attachProjectAdapters(p);
    },
    setMessageApi: (api) => set({ messageApi: api }),
    setSystemInitialized: (v) => set({ systemInitialized: v }),
    setSystemModelConfigs: (list) => set({ systemModelConfigs: list }),
    setCapabilityMatrix: (m) => set({ capabilityMatrix: m }),
    setSystemConfig: (c) => set({ systemConfig: c }),
    setInitError: (text) => set({ initError: text }),
    modelSupports: (modelName, capability) => {
      const list = get().capabilityMatrix[modelName];
      return Array.isArray(list) && list.includes(capability);
    },
    getModelCapabilities: (modelName) => {
      const list = get().capabilityMatrix[modelName];
      return Array.isArray(list) ? list : [];
    },
    fullSystemInit: () => runFullSystemInit(initStoreApi),
    reloadTaskTypeConfigs: () => runReloadTaskTypeConfigs(initStoreApi),
    calculateEstimatedPoints: (taskType, modelId, width, height, resolution, duration, count = 1) =>
      calculateEstimatedPoints(get(), taskType, modelId, width, height, resolution, duration, count),
    setTryonState: (partial) => {
      const kept = Array.isArray(partial.tasks) ? { ...partial, tasks: tryonTasksToKeep(partial.tasks) } : partial;
      setItem(TRYON_STATE_KEY, JSON.stringify({ ...storedTryon(), ...kept }));
      set({ tryonState: { ...get().tryonState, ...partial } });
    },
    clearTryonState: () => {
      removeItem(TRYON_STATE_KEY);
      set({ tryonState: { ...TRYON_DEFAULTS } });
    },
    setProductFusionTasks: pageTasksSetter('productFusionState', PRODUCT_FUSION_KEY, sanitizeFusionTasks),
    setModelSystemTasks: pageTasksSetter('modelSystemState', MODEL_SYSTEM_KEY, sanitizeLocalOrBlob),
    setBuyerShowTasks: pageTasksSetter('buyerShowState', BUYER_SHOW_KEY, sanitizeBlobOnly),
    setWhiteBgTasks: pageTasksSetter('whiteBgState', WHITE_BG_KEY, sanitizeLocalOrBlob),
    clearProductFusionTasks: pageTasksClearer('productFusionState', PRODUCT_FUSION_KEY),
    clearModelSystemTasks: pageTasksClearer('modelSystemState', MODEL_SYSTEM_KEY),
    clearBuyerShowTasks: pageTasksClearer('buyerShowState', BUYER_SHOW_KEY),
    clearWhiteBgTasks: pageTasksClearer('whiteBgState', WHITE_BG_KEY),
  };
});

/** The store seen by the configuration loaders. */
export function initStoreApi(): InitStoreApi {
  const s = useStore.getState();
  return {
    token: s.token,
    selectedDrawingModel: s.selectedDrawingModel,
    taskTypeConfigs: s.taskTypeConfigs,
    setInitError: s.setInitError,
    setSystemModelConfigs: s.setSystemModelConfigs,
    setCapabilityMatrix: s.setCapabilityMatrix,
    setSystemConfig: s.setSystemConfig,
    setSystemInitialized: s.setSystemInitialized,
    setPointsBalance: s.setPointsBalance,
    setModelConfigs: s.setModelConfigs,
    setTaskTypeConfigs: s.setTaskTypeConfigs,
    setSelectedDrawingModel: s.setSelectedDrawingModel,
    setInitTimestamp: (ts: number) => useStore.setState({ initTimestamp: ts }),
  };
}

// The API client reaches the store through this bridge (no import cycle).
bindSession({
  getMessageApi: () => useStore.getState().messageApi,
  clearSessionOn401: (token) => useStore.getState().clearSessionOn401(token),
});

/** Gallery folders and the shop's file adapter, started when a shop is chosen (never awaited). */
function attachProjectAdapters(p: Project): void {
  void (async () => {
    let mod: Awaited<ReturnType<typeof loadProjectFsModule>>;
    try {
      mod = await loadProjectFsModule();
    } catch (error) {
      console.warn('[projectFs] 模块加载失败:', error);
      return;
    }
    if (p.rootPath) {
      Promise.resolve()
        .then(() => mod.ensureProjectGalleryDirs(p.rootPath))
        .catch((error: unknown) => console.warn('[projectFs] 自动补齐功能图库目录失败:', error));
    }
    try {
      if (isDesktopShell()) {
        await mod.attachDesktopFs(p.id, p.rootPath);
        return;
      }
      if (typeof window === 'undefined' || typeof (window as { showDirectoryPicker?: unknown }).showDirectoryPicker !== 'function') {
        console.warn('[projectFs] 当前浏览器不支持本地文件访问 API，图库功能不可用。');
        return;
      }
      const adapter = await mod.attachBrowserFs(p.id);
      if (adapter && useStore.getState().currentProject?.id === p.id) {
        // A fresh object so that subscribers re-read the shop now that its files are reachable.
        useStore.setState({ currentProject: { ...p } });
      }
    } catch (error) {
      const e = error as { name?: string; message?: string };
      if (e?.name === 'AbortError') console.warn('[projectFs] 用户取消了目录授权');
      else if (e?.name === 'BROWSER_FS_UNSUPPORTED') console.warn('[projectFs]', e.message);
      else console.warn('[projectFs] 授权失败:', error);
    }
  })();
}

// ---- stale-key clean-up -----------------------------------------------------------------------

const KEEP_PREFIXES = ['qz_', 'detail_page_tpl_', 'detail_page_template', 'detail_page_drawer', 'qz_detail_active_', 'selected', 'modelConfigs'];
const ALWAYS_REMOVE = ['qz_last_prompt', 'qz_works_library'];
const REMOVE_PREFIXES = ['detailPage:', 'detail_page_', 'pm_', 'LAST_'];

/** Run once when the layout mounts. */
export function cleanupStaleStorageKeys(): void {
  let keys: string[] = [];
  try {
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key != null) keys.push(key);
    }
  } catch {
    keys = [];
  }
  for (const key of keys) {
    let remove: boolean;
    if (ALWAYS_REMOVE.includes(key)) remove = true;
    else if (KEEP_PREFIXES.some((p) => key.startsWith(p))) remove = false;
    else remove = REMOVE_PREFIXES.some((p) => key.startsWith(p)) || key === 'image_analysis_template_id';
    if (remove) removeItem(key);
  }
}

// ---- reference images -------------------------------------------------------------------------

export interface ReferenceImageState {
  currentReferences: ReferenceImage[];
  contextMenuReference: ReferenceImage | null;
  referencePanelCollapsed: boolean;
  setCurrentReferences: (list: ReferenceImage[]) => void;
  addReference: (ref: ReferenceImage) => void;
  removeReference: (id: string) => void;
  clearReferences: () => void;
  setContextMenuReference: (ref: ReferenceImage | null) => void;
  toggleReferencePanel: () => void;
  expandReferencePanel: () => void;
  collapseReferencePanel: () => void;
}

function loadReferences(): ReferenceImage[] {
  try {
    const raw = localStorage.getItem(REFERENCE_IMAGES_KEY);
    if (!raw) return [];
    const parsed = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : [];
  } catch (error) {
    console.warn('加载参考图失败:', error);
    return [];
  }
}

export const useReferenceImageStore = create<ReferenceImageState>()((set, get) => {
  const store = (list: ReferenceImage[]) => {
    try {
      localStorage.setItem(REFERENCE_IMAGES_KEY, JSON.stringify(list));
    } catch (error) {
      console.warn('保存参考图失败:', error);
    }
    set({ currentReferences: list });
  };
  return {
    currentReferences: loadReferences(),
    contextMenuReference: null,
    referencePanelCollapsed: false,
    setCurrentReferences: (list) => store(list),
    addReference: (ref) => store([...get().currentReferences, ref]),
    removeReference: (id) => store(get().currentReferences.filter((r) => r.id !== id)),
    clearReferences: () => store([]),
    setContextMenuReference: (ref) => set({ contextMenuReference: ref }),
    toggleReferencePanel: () => set({ referencePanelCollapsed: !get().referencePanelCollapsed }),
    expandReferencePanel: () => set({ referencePanelCollapsed: false }),
    collapseReferencePanel: () => set({ referencePanelCollapsed: true }),
  };
});
