// The fusion page's names, defaults and page storage: modes, slots, the session keys, the
// take-over of the older page memory and the task-type row the estimate needs.
import { FUSION_MODE_DEFAULTS, type FusionControls, type FusionMode } from '../../presets/fusion';
import type { TaskTypeConfig } from '../../services/cloud/taskTypes';
import { outlivesPage } from '../../services/files/keptAddress';
import { clearPagePersistence, type PageScope } from '../../shell/pageMemory';

export const FUSION_ROUTE = '/ecommerce/change-bg';
/** The page the fusion tasks belong to in the task store. */
export const FUSION_PAGE = 'fusion';
export const FUSION_GALLERY_DIR = 'rongru-beijing';
export const FUSION_CATEGORY = `gallery/${FUSION_GALLERY_DIR}`;
export const FUSION_STAGING_KEY = 'ecommerce-fusion';
export const FALLBACK_SAVE_ROOT = '~/AmbercovePraven/assets/works';
export const MAX_PRODUCTS = 8;
export const MAX_BACKGROUNDS = 20;
export const MAX_SUPPLEMENT = 200;

export const FUSION_MODES: Array<{ value: FusionMode; label: string; description: string }> = [
  { value: 'reuse', label: '复用背景', description: '商品替换/植入/场景复刻/主图替换：直接使用背景图,仅替换/植入商品' },
  { value: 'style', label: '风格参考', description: '仅提取参考图风格/构图/光线/色彩,生成全新场景再融入商品' },
  { value: 'pure_ai', label: '纯AI场景', description: '无背景图,系统自动分析商品并规划场景,批量生成' },
];
export const modeLabel = (mode: string) => FUSION_MODES.find((m) => m.value === mode)?.label ?? mode;

export const QUANTITY_OPTIONS = [
  { value: 'auto', label: '自动推荐' },
  { value: '1', label: '1张' },
  { value: '4', label: '4张' },
  { value: '8', label: '8张' },
  { value: '12', label: '12张' },
  { value: '20', label: '20张' },
];

export type SlotStatus = 'queued' | 'running' | 'success' | 'failed';

export interface SlotVersion {
  url: string;
  localPath?: string;
  prompt: string;
}

export interface FusionSlot {
  positionId: string;
  positionLabel: string;
  taskId?: number | string;
  status: SlotStatus;
  versions: SlotVersion[];
  currentVersion: number;
  prompt: string;
  error?: string;
  groupId?: string;
  setTitle?: string;
}

export type FusionSection = 'overview' | 'product' | 'styleDNA' | 'fusionPlan' | 'fusionControls';

export interface FusionParams {
  mode: FusionMode;
  sceneTheme: string;
  quantity: string;
  aspectRatio: string;
  resolution: string;
}

export interface FusionWork {
  analysisResult: string;
  fusionControls: FusionControls;
  prompt: string;
  structuredData: Record<string, unknown> | null;
  activeSection: FusionSection;
}

export const DEFAULT_PARAMS: FusionParams = { mode: 'reuse', sceneTheme: 'home', quantity: 'auto', aspectRatio: '1:1', resolution: '1k' };

export function defaultWork(mode: FusionMode = 'reuse'): FusionWork {
  return { analysisResult: '', fusionControls: { ...FUSION_MODE_DEFAULTS[mode] }, prompt: '', structuredData: null, activeSection: 'overview' };
}

export const SESSION_KEYS = {
  products: 'productFusion:productImages',
  backgrounds: 'productFusion:backgroundImages',
  params: 'productFusion:params',
  tasks: 'productFusion:tasks',
} as const;
export const LEGACY_MEMORY_KEY = 'pm_change-bg';
/** Everything the page keeps in session storage; its rows live in the store. */
export const PAGE_SCOPE: PageScope = { sessionPrefixes: ['productFusion:'], sessionKeys: [LEGACY_MEMORY_KEY] };

function read<T>(key: string): T | undefined {
  try {
    const raw = sessionStorage.getItem(key);
    return raw === null ? undefined : (JSON.parse(raw) as T);
  } catch {
    return undefined;
  }
}

const urls = (v: unknown, max: number) => (Array.isArray(v) ? v.filter(outlivesPage).slice(0, max) : []);

export interface StoredPage {
  products: string[];
  backgrounds: string[];
  params: FusionParams;
  work: FusionWork;
}

export function readStoredPage(): StoredPage {
  const params = { ...DEFAULT_PARAMS, ...(read<Partial<FusionParams>>(SESSION_KEYS.params) ?? {}) };
  const stored = read<Partial<FusionWork> & { productImages?: unknown; backgroundImages?: unknown }>(SESSION_KEYS.tasks) ?? {};
  const base = defaultWork(params.mode);
  return {
    products: urls(read(SESSION_KEYS.products) ?? stored.productImages, MAX_PRODUCTS),
    backgrounds: urls(read(SESSION_KEYS.backgrounds) ?? stored.backgroundImages, MAX_BACKGROUNDS),
    params,
    work: {
      analysisResult: typeof stored.analysisResult === 'string' ? stored.analysisResult : '',
      fusionControls: { ...base.fusionControls, ...(stored.fusionControls ?? {}) },
      prompt: typeof stored.prompt === 'string' ? stored.prompt : '',
      structuredData: stored.structuredData && typeof stored.structuredData === 'object' ? stored.structuredData : null,
      activeSection: (stored.activeSection as FusionSection) ?? 'overview',
    },
  };
}

export function clearStoredPage(): void {
  clearPagePersistence({ ...PAGE_SCOPE, global: false });
}

/**
 * The older page's memory: a non-blank prompt or a positive quantity is taken over once (and the
 * key removed) when the page holds nothing of its own yet. Answers the notice to show, or null.
 */
export function takeOverLegacyMemory(page: StoredPage): { prompt?: string; quantity?: string; notice: string } | null {
  if (page.products.length || page.backgrounds.length || page.work.analysisResult || page.work.structuredData) return null;
  const legacy = read<Record<string, unknown>>(LEGACY_MEMORY_KEY);
  if (!legacy || typeof legacy !== 'object') return null;
  const prompt = typeof legacy.prompt === 'string' && legacy.prompt.trim() ? legacy.prompt : undefined;
  const count = Number(legacy.quantity ?? legacy.count ?? legacy.generateCount);
  const quantity = Number.isFinite(count) && count > 0 ? String(count) : undefined;
  if (!prompt && !quantity) return null;
  try {
    sessionStorage.removeItem(LEGACY_MEMORY_KEY);
  } catch {
    /* ignored */
  }
  const taken = [prompt ? '提示词' : '', quantity ? '生成数量' : ''].filter(Boolean).join('、');
  return { prompt, quantity, notice: `已从旧版「融入背景」迁移:${taken}。商品图/背景图需重新上传。` };
}

/** The local row that lets the estimate price fusion drawings when the service lists none. */
export function fusionTaskTypeRow(now = Date.now()): TaskTypeConfig {
  return {
    id: now,
    task_id: 'product_fusion',
    task_name: '智能融图',
    level_multiplier: 1.2,
    primary_model_type: 'drawing',
    is_active: true,
    billing_mode: 'per_call',
    base_cost: 10,
    per_k_cost: 5,
  };
}

export function withFusionTaskType(list: unknown): TaskTypeConfig[] | null {
  if (!Array.isArray(list)) return null;
  if (list.some((c) => c && (c.task_id === 'product_fusion' || c.taskId === 'product_fusion'))) return null;
  return [...list, fusionTaskTypeRow()];
}

// The fusion page's task type, by which its set files are ordered and told apart.
export const FUSION_TASK_TYPE = 'product_fusion';
