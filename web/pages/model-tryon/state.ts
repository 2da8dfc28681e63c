// Try-on page state apart from the component: image lists, result rows, the validation ladder and
// the plan of pictures a run makes.
import { useStore, type TryonState } from '../../shell/store';
import { pageWriteAllowed } from '../../shell/pageMemory';
import { keptAddress, outlivesPage } from '../../services/files/keptAddress';
import { TRYON_LIMITS } from '../../presets/tryon/options';
import { scenePresetLabel } from '../../presets/tryon/scenePresets';
import { buildTryonPrompt, type TryonPromptSettings } from './prompts/tryonPrompt';

export const TRYON_PAGE = 'model-tryon';
export const TRYON_ROUTE = '/ecommerce/model-tryon';
export const TRYON_DIR = 'zhineng-huanzhuang';
export const PRODUCTS_KEY = 'modelTryon:productImages';
export const MODELS_KEY = 'modelTryon:modelImages';

export interface TryonImage {
  id: string;
  url: string;
  name: string;
  role: 'product' | 'model';
}

export type TryonStatus = 'draft' | 'queued' | 'running' | 'success' | 'failed';

export interface TryonTask {
  [key: string]: unknown;
  id: string;
  title: string;
  modelImage: TryonImage;
  mode: string;
  status: TryonStatus;
  prompt: string;
  taskId?: number | string;
  resultUrl?: string;
  savedPath?: string;
  error?: string;
  modelIndex: number;
  productIndex: number;
  sceneIndex: number;
  sceneCount: number;
  sceneVariantLabel: string;
  productName?: string;
  productUrl?: string;
  batch?: boolean;
  batchEnabled?: boolean;
  /** A batch row's request key, kept before its submit: after a reload it tells whether the submit got out. */
  submitKey?: string;
}

/** The rows as stored now: a handler that ran after an await must not patch an older list. */
export const tryonTasksNow = () => (useStore.getState().tryonState.tasks ?? []) as TryonTask[];
export const setTryonTasks = (tasks: TryonTask[]) => useStore.getState().setTryonState({ tasks });
export const patchTryonTask = (id: string, p: Partial<TryonTask>) => setTryonTasks(tryonTasksNow().map((t) => (t.id === id ? { ...t, ...p } : t)));

const rand = (n: number) => Math.random().toString(36).slice(2, 2 + n).padEnd(n, '0');

export const newImageId = (role: TryonImage['role'], now = Date.now()) => `${role}-${now}-${rand(6)}`;

export const syntheticModel = (now = Date.now()): TryonImage => ({ id: `synthetic-${now}`, url: '', name: 'AI 自动生成', role: 'model' });

export function readImages(key: string): TryonImage[] {
  try {
    const v = JSON.parse(sessionStorage.getItem(key) || '[]');
    return Array.isArray(v) ? v.filter((x) => x && outlivesPage(x.url) && typeof x.id === 'string') : [];
  } catch {
    return [];
  }
}

/** Stored by the staged files' paths: an object address dies with the page. */
export function writeImages(key: string, list: TryonImage[]) {
  if (!pageWriteAllowed(key)) return;
  const kept = list.map((im) => ({ ...im, url: keptAddress(im.url) })).filter((im) => im.url);
  try {
    sessionStorage.setItem(key, JSON.stringify(kept));
  } catch (e) {
    console.warn('[换装展示] 图片列表写入会话存储失败:', e);
  }
}

export const modeOfSource = (source: string) => (source === 'uploaded' ? 'image_to_image' : 'feature_generation');

export const productLimit = (pairing: string) => (pairing === 'standard' ? TRYON_LIMITS.productsStandard : TRYON_LIMITS.productsMulti);

/** Scenes per unit: fixed to 1 with reuse scene on or a folder batch. */
export const effectiveSceneCount = (s: Pick<TryonState, 'reuseScene' | 'sceneCount'>, folderBatch = false) =>
  s.reuseScene || folderBatch ? 1 : Math.min(4, Math.max(1, Math.round(Number(s.sceneCount) || 1)));

export function unitCount(s: Pick<TryonState, 'pairingMode' | 'modelSource'>, products: number, models: number): number {
  if (s.pairingMode === 'multi_product' || s.pairingMode === 'paired') return products;
  return s.modelSource === 'uploaded' ? models : 1;
}

export interface BatchView {
  on: boolean;
  scanning: boolean;
  images: number;
}

/** Why analysis and generation are disabled, or '' (first match wins). */
export function validationText(s: Pick<TryonState, 'pairingMode' | 'modelSource'>, products: number, models: number, batch: BatchView): string {
  if (s.pairingMode === 'multi_product') {
    if (batch.on) {
      if (batch.scanning) return '正在扫描商品文件夹…';
      if (batch.images === 0) return '文件夹批量模式：请选择包含商品图片的文件夹';
      if (batch.images > TRYON_LIMITS.folderImages) return `图片 ${batch.images} 张超过单次上限 500 张，请把商品分到多个文件夹分批处理`;
    } else if (products === 0) return '多商品模式：请上传商品图（最多 20 件不同商品）';
    if (s.modelSource !== 'none' && models !== 1) {
      return s.modelSource === 'ai_reference'
        ? `多商品·参考模特：请上传恰好 1 张模特图用于提取人物 DNA（当前 ${models} 张）`
        : `多商品·复用模特：要求恰好 1 张模特图（当前 ${models} 张），同一模特展示全部商品`;
    }
  }
  if (s.pairingMode === 'paired') {
    if (products === 0) return '配对模式：请上传商品图';
    if (products !== models) return `配对模式要求商品图与模特图数量相等（当前商品 ${products} 张 / 模特 ${models} 张）`;
  }
  return '';
}

export function promptSettings(s: TryonState, productCount: number, sceneLocked: boolean): TryonPromptSettings {
  return {
    mode: modeOfSource(s.modelSource),
    productType: s.productType,
    prompt: s.prompt,
    modelSource: s.modelSource,
    multiSceneMode: s.multiSceneMode,
    multiSubject: s.multiSubject,
    reuseScene: s.reuseScene,
    reusePose: s.reusePose,
    pairingMode: s.pairingMode,
    gender: s.gender,
    age: s.age,
    body: s.body,
    region: s.region,
    background: s.background,
    shot: s.shot,
    productCount,
    sceneLocked,
  };
}

interface Unit {
  model: TryonImage;
  modelIndex: number;
  productIndex: number;
}

function unitsOf(s: TryonState, products: TryonImage[], models: TryonImage[], now: number): Unit[] {
  const first = s.modelSource === 'none' || !models[0] ? syntheticModel(now) : models[0];
  if (s.pairingMode === 'multi_product') return products.map((_, i) => ({ model: first, modelIndex: 0, productIndex: i }));
  if (s.pairingMode === 'paired') return products.map((_, i) => ({ model: models[i] ?? first, modelIndex: i, productIndex: i }));
  if (s.modelSource === 'uploaded') return models.map((m, i) => ({ model: m, modelIndex: i, productIndex: -1 }));
  return [{ model: first, modelIndex: 0, productIndex: -1 }];
}

const STANDARD_MODEL_WORD: Record<string, string> = { uploaded: '模特图', ai_reference: 'AI 模特（参考上传）', none: 'AI 自动生成' };

function titleOf(s: TryonState, u: Unit, unit: number, scene: number, M: number): string {
  const sceneTail = M > 1 ? ` · 情景${scene + 1}` : '';
  if (s.pairingMode === 'multi_product') return `同一模特 · 商品${u.productIndex + 1}${sceneTail}`;
  if (s.pairingMode === 'paired') return `配对${unit + 1}（商品${unit + 1}+模特${unit + 1}）${sceneTail}`;
  return `${STANDARD_MODEL_WORD[s.modelSource] ?? '模特图'}${u.modelIndex + 1} · 情景 ${scene + 1}`;
}

/** The pictures of one run: units × scenes, each with its own prompt. */
export function planPictures(s: TryonState, products: TryonImage[], models: TryonImage[], M: number, now = Date.now()): TryonTask[] {
  const settings = promptSettings(s, products.length, M === 1 && s.reuseScene);
  return unitsOf(s, products, models, now).flatMap((u, unit) =>
    Array.from({ length: M }, (_, scene) => ({
      id: `tryon-${now}-${unit}-${scene}-${rand(4)}`,
      title: titleOf(s, u, unit, scene, M),
      modelImage: u.model,
      mode: modeOfSource(s.modelSource),
      status: 'queued' as const,
      prompt: buildTryonPrompt(settings, { modelIndex: u.modelIndex, sceneIndex: scene, sceneTotal: M, productIndex: u.productIndex >= 0 ? u.productIndex : undefined }),
      modelIndex: u.modelIndex,
      productIndex: u.productIndex,
      sceneIndex: scene,
      sceneCount: M,
      sceneVariantLabel: scenePresetLabel(s.productType, scene),
    })),
  );
}

/** The images a picture is drawn from: its product photo(s), then the model photo when reused. */
export function assetsFor(task: Pick<TryonTask, 'productIndex' | 'productUrl' | 'batch' | 'modelImage'>, s: Pick<TryonState, 'pairingMode' | 'modelSource'>, products: TryonImage[]) {
  const own = task.batch ? task.productUrl : (s.pairingMode === 'multi_product' || s.pairingMode === 'paired') && task.productIndex >= 0 ? products[task.productIndex]?.url : undefined;
  const list: Array<{ url: string; type: string }> = own ? [{ url: own, type: 'product' }] : products.map((p) => ({ url: p.url, type: 'product' }));
  if (s.modelSource === 'uploaded' && task.modelImage.url) list.push({ url: task.modelImage.url, type: 'style' });
  return list;
}

export function resultsSummary(s: Pick<TryonState, 'pairingMode' | 'modelSource'>, products: number, M: number): string {
  if (s.pairingMode === 'multi_product') return `${products} 件商品 × 同 1 位模特 × ${M} 情景`;
  if (s.pairingMode === 'paired') return `${products} 对商品-模特配对 × ${M} 情景`;
  if (s.modelSource === 'none') return `AI 自动生成人物，生成 ${M} 个创意情景`;
  return `每张模特图生成 ${M} 个创意情景`;
}

/** A gallery picture taken into the results as a finished row. */
export function galleryImportRow(url: string, savedPath: string | undefined, model: TryonImage | undefined, mode: string, now = Date.now()): TryonTask {
  return {
    id: `import-${now}-${rand(4)}`,
    title: '图库导入',
    modelImage: model ?? syntheticModel(now),
    mode,
    status: 'success',
    prompt: '',
    resultUrl: url,
    savedPath,
    modelIndex: 0,
    productIndex: -1,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: '',
  };
}
