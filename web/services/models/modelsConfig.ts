// The client's view of the configured models: size modes, capabilities and the 1K-only rule.
// Reads the model list the store keeps in local storage ("modelConfigs").
import { type ModelConfig, isModelVisibleToUsers, modelName as nameOf, modelType as typeOf } from '../cloud/taskTypes';

export const SIZE_MODES = Object.freeze({
  RATIO_RESOLUTION: 'ratio-resolution',
  FIXED_OPTIONS: 'fixed-options',
  FREE_INPUT: 'free-input',
} as const);
export type SizeMode = (typeof SIZE_MODES)[keyof typeof SIZE_MODES];

export const OUTPUT_LANGUAGE_OPTIONS = Object.freeze([
  { label: '中文', value: 'zh', locale: 'zh-CN' },
  { label: 'English', value: 'en', locale: 'en-US' },
]);

export const RATIO_OPTIONS = Object.freeze(['1:1', '3:4', '4:3', '9:16', '16:9', '3:2', '2:3', '5:4', '4:5', '21:9', '9:21', '1:2', '2:1', 'auto']);

export const CAPABILITY_LABELS: Readonly<Record<string, string>> = Object.freeze({
  video_analysis: '视频理解/分析',
  image_analysis: '图片理解',
  vision: '视觉',
  text_generation: '文本生成',
  text2img: '文生图',
  img2img: '图生图',
  text_to_video: '文生视频',
  img2video: '图生视频',
  video_to_video: '视频转视频',
  reference_image_video: '参考图生视频',
  multi_reference: '多参考图',
  multi_image: '多图输入',
  inpainting: '局部重绘',
  outpainting: '扩图',
  controlnet: 'ControlNet',
  negative_prompt: '负提示词',
  image_upscale: '超分',
  audio_generation: '音频生成',
  tts: '语音合成',
  music_generation: '音乐生成',
  voice_clone: '语音克隆',
  audio_reference: '音频参考',
  multimodal_video: '多模态视频',
  video_extension: '视频续写',
  style_transfer: '风格迁移',
  background_replace: '背景替换',
  background_remove: '背景移除',
  removebg: '背景移除',
  text_on_image: '图片文字',
  chat: '对话',
  ocr: 'OCR识别',
  async_task: '异步任务',
  image_edit: '图片编辑',
  instrumental_music: '纯音乐',
  lyrics_to_music: '歌词生成音乐',
  vocal_music: '人声音乐',
  batch_process: '批量处理',
  detail_page: '详情页',
});

export const CAPABILITY_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  video: 'video_analysis',
  video_understanding: 'video_analysis',
  image_understanding: 'image_analysis',
  text_to_image: 'text2img',
  text2image: 'text2img',
  image_to_image: 'img2img',
  img2image: 'img2img',
  text2video: 'text_to_video',
  video2video: 'video_to_video',
  text_to_speech: 'tts',
  speech: 'tts',
  text_to_music: 'music_generation',
  music: 'music_generation',
  upscaler: 'image_upscale',
});

export function normalizeCapability(text: string): string {
  const t = String(text ?? '').trim().toLowerCase();
  return CAPABILITY_ALIASES[t] ?? t;
}

export function hasCapability(list: string | readonly string[] | null | undefined, capability: string): boolean {
  const want = normalizeCapability(capability);
  const items = Array.isArray(list) ? list : list ? [list as string] : [];
  return items.some((c) => normalizeCapability(c) === want);
}

export function isKnownCapability(text: string): boolean {
  return Object.prototype.hasOwnProperty.call(CAPABILITY_LABELS, normalizeCapability(text));
}

// ---------- stored models ----------

export function getAllModelConfigs(): ModelConfig[] {
  try {
    const list = JSON.parse(localStorage.getItem('modelConfigs') || '[]');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

export function getPublicModelConfigs(): ModelConfig[] {
  return getAllModelConfigs().filter(isModelVisibleToUsers);
}

const IDENTITY_FIELDS = ['id', 'model_name', 'modelName', 'display_name', 'displayName', 'alias', 'brand_alias', 'brandAlias'] as const;

const asIs = (s: string) => s;
const lower = (s: string) => s.toLowerCase();

function matches(m: ModelConfig, text: string, fold: (s: string) => string = asIs): boolean {
  return IDENTITY_FIELDS.some((f) => {
    const v = (m as Record<string, unknown>)[f];
    return v !== undefined && v !== null && fold(String(v).trim()) === text;
  });
}

/**
 * The model with this id or name, public ones first. An exact match wins; else the letter case is
 * ignored, since a remembered name may not be spelled as the service lists it today.
 */
export function findModelConfig(idOrName: string | number | null | undefined): ModelConfig | undefined {
  if (idOrName === null || idOrName === undefined) return undefined;
  const text = String(idOrName).trim();
  if (!text) return undefined;
  const pub = getPublicModelConfigs();
  const all = getAllModelConfigs();
  for (const fold of [asIs, lower]) {
    const wanted = fold(text);
    const hit = pub.find((m) => matches(m, wanted, fold)) ?? all.find((m) => matches(m, wanted, fold));
    if (hit) return hit;
  }
  return undefined;
}

export function getCanonicalModelName(text: string | number | null | undefined): string | undefined {
  if (text === null || text === undefined) return undefined;
  const t = String(text).trim();
  if (!t) return undefined;
  return nameOf(findModelConfig(t)) ?? t;
}

// ---------- ModelOption ----------

export interface FixedSizeOption {
  label: string;
  value: string;
}

export interface SizeConfig {
  mode: SizeMode;
  ratios: string[];
  resolutions: string[];
  options: FixedSizeOption[];
  freeInput: boolean;
  freeInputLimit: { minSize: number; maxSize: number; step: number };
  supportedParams: string[];
}

export interface ModelOption {
  id: string;
  name: string;
  type: 'image' | 'video' | 'language';
  provider: string;
  apiEndpoint?: string;
  capabilities: unknown[];
  sizeConfig: SizeConfig;
  submitFields: Record<string, unknown>;
  extraParams: Record<string, unknown>;
  rawConfig: ModelConfig;
  sortOrder: number;
}

interface ParamDefinition {
  name?: string;
  supported?: boolean;
  options?: unknown[];
}

const optionValue = (o: unknown): string | undefined => {
  if (typeof o === 'string') return o;
  if (typeof o === 'number') return String(o);
  if (o && typeof o === 'object') {
    const v = (o as { value?: unknown }).value;
    return v === undefined || v === null ? undefined : String(v);
  }
  return undefined;
};

const SIZE_LIKE = /^\s*\d+\s*[xX×]\s*\d+\s*$/;

function orderRatios(list: string[]): string[] {
  const out = list.filter((r) => r !== '1:1' && r !== '3:4' && r !== 'auto');
  const head = ['1:1', '3:4'].filter((r) => list.includes(r));
  return [...head, ...out, 'auto'];
}

export function buildSizeConfig(model: ModelConfig): SizeConfig {
  const defs = (Array.isArray(model.param_definitions) ? model.param_definitions : []) as ParamDefinition[];
  const find = (...names: string[]) => defs.find((d) => d && names.includes(String(d.name)));
  const ratioP = find('ratio', 'aspectRatio');
  const resP = find('resolution', 'imageSize');
  const widthP = find('width');
  const sizeP = find('size');
  const mappingKeys = Object.keys(model.request_mapping ?? {}).map((k) => k.toLowerCase());
  const mapped = (short: string, long: string) => mappingKeys.some((k) => k === long || k === short || k.includes(long));
  const supportedParams = defs
    .filter((d) => d && d.name && d.supported !== false)
    .map((d) => String(d.name))
    .filter((n) => {
      if (n === 'width' || n === 'w') return mapped('w', 'width');
      if (n === 'height' || n === 'h') return mapped('h', 'height');
      return true;
    });
  const base = { ratios: [] as string[], resolutions: [] as string[], options: [] as FixedSizeOption[], supportedParams };
  if (ratioP || resP) {
    const ratios = (ratioP?.options ?? []).map(optionValue).filter((v): v is string => !!v && !SIZE_LIKE.test(v));
    return {
      ...base,
      mode: SIZE_MODES.RATIO_RESOLUTION,
      ratios: orderRatios(ratios),
      resolutions: (resP?.options ?? []).map(optionValue).filter((v): v is string => !!v),
      freeInput: supportedParams.includes('width') || supportedParams.includes('height'),
      freeInputLimit: { minSize: 256, maxSize: 4096, step: 64 },
    };
  }
  if (sizeP && Array.isArray(sizeP.options) && sizeP.options.length > 0) {
    const options = sizeP.options
      .map((o) => {
        const value = optionValue(o);
        if (!value) return null;
        const label = o && typeof o === 'object' && (o as { label?: unknown }).label ? String((o as { label: unknown }).label) : value;
        return { label, value };
      })
      .filter((o): o is FixedSizeOption => o !== null);
    return { ...base, mode: SIZE_MODES.FIXED_OPTIONS, options, freeInput: false, freeInputLimit: { minSize: 256, maxSize: 2048, step: 64 } };
  }
  return {
    ...base,
    supportedParams: widthP ? supportedParams : [],
    mode: SIZE_MODES.FREE_INPUT,
    freeInput: true,
    freeInputLimit: { minSize: 256, maxSize: 2048, step: 64 },
  };
}

function submitFieldsOf(mapping: Record<string, unknown> | undefined): Record<string, unknown> {
  const m = mapping ?? {};
  const pick = (...keys: string[]) => {
    for (const k of keys) if (m[k] !== undefined) return m[k];
    return undefined;
  };
  const out: Record<string, unknown> = {
    prompt: pick('prompt', 'prompt_template'),
    negPrompt: pick('negative_prompt', 'negPrompt'),
    ratio: pick('ratio', 'aspectRatio'),
    resolution: pick('resolution'),
    size: pick('size'),
    width: pick('width'),
    height: pick('height'),
    quantity: pick('num_images', 'n', 'quantity'),
  };
  for (const k of Object.keys(out)) if (out[k] === undefined) delete out[k];
  return out;
}

const firstName = (candidates: unknown[]): string => {
  for (const c of candidates) if (typeof c === 'string' && c.trim()) return c;
  return '未命名';
};

/** The name the model lists show: alias, else display name, else brand alias. */
export const modelLabel = (m: ModelConfig): string => firstName([m.alias, m.display_name ?? m.displayName, m.brand_alias ?? m.brandAlias]);

/**
 * The name a page's own text gives a model: the administrators' alias, else the Chinese brand
 * alias, else the display name (often the maker's English name).
 */
export const modelTextName = (m: ModelConfig): string => firstName([m.alias, m.brand_alias ?? m.brandAlias, m.display_name ?? m.displayName]);

export function toModelOption(model: ModelConfig): ModelOption | undefined {
  const id = nameOf(model);
  if (!id) return undefined;
  const t = typeOf(model);
  const type = t === 'video' ? 'video' : t === 'language' ? 'language' : 'image';
  const extra = model.extra_params && typeof model.extra_params === 'object' ? (model.extra_params as Record<string, unknown>) : {};
  return {
    id,
    name: modelLabel(model),
    type,
    provider: model.provider || 'cloud',
    apiEndpoint: model.api_endpoint || undefined,
    capabilities: Array.isArray(model.capabilities) ? model.capabilities : [],
    sizeConfig: buildSizeConfig(model),
    submitFields: submitFieldsOf(model.request_mapping),
    extraParams: { ...extra, model: id },
    rawConfig: model,
    sortOrder: typeof model.sort_order === 'number' ? model.sort_order : 99,
  };
}

export function getModelOption(idOrName: string | number | null | undefined, all = false): ModelOption | undefined {
  if (idOrName === null || idOrName === undefined) return undefined;
  const text = String(idOrName).trim();
  if (!text) return undefined;
  const list = all ? getAllModelConfigs() : getPublicModelConfigs();
  const m = list.find((x) => matches(x, text));
  return m ? toModelOption(m) : undefined;
}

export interface ModelSelectOption {
  label: string;
  value: string;
  _modelName?: string;
  _brandAlias?: string;
  _iconType?: string;
  _provider?: string;
  _sortOrder: number;
}

const sortOrderOf = (m: ModelConfig) => (typeof m.sort_order === 'number' ? m.sort_order : 99);

function toSelectOptions(list: ModelConfig[], label: (m: ModelConfig) => string): ModelSelectOption[] {
  return [...list]
    .sort((a, b) => sortOrderOf(a) - sortOrderOf(b) || Number(a.id) - Number(b.id))
    .map((m) => ({
      label: label(m),
      value: String(m.id),
      _modelName: nameOf(m),
      _brandAlias: m.brand_alias ?? m.brandAlias,
      _iconType: m.icon_type,
      _provider: m.provider,
      _sortOrder: sortOrderOf(m),
    }));
}

export function getModelOptionsByType(type: string, all = false): ModelSelectOption[] {
  const list = (all ? getAllModelConfigs() : getPublicModelConfigs()).filter((m) => {
    const t = typeOf(m);
    return t === type || (type === 'image' && t === 'drawing');
  });
  return toSelectOptions(list, modelLabel);
}

export function getModelOptionsByCapability(capability: string): ModelSelectOption[] {
  const list = getPublicModelConfigs().filter((m) =>
    (Array.isArray(m.capabilities) ? m.capabilities : []).some(
      (c) => (typeof c === 'string' ? c : c && typeof c === 'object' ? c.capability : undefined) === capability,
    ),
  );
  return toSelectOptions(list, (m) => firstName([m.alias, m.display_name ?? m.displayName, nameOf(m)]));
}

export function getModelAlias(idOrName: string | number | null | undefined): string | undefined {
  if (idOrName === null || idOrName === undefined) return undefined;
  try {
    const table = JSON.parse(localStorage.getItem('qz_model_aliases') || '{}');
    const v = table?.[String(idOrName)];
    return typeof v === 'string' && v ? v : undefined;
  } catch {
    return undefined;
  }
}

// ---------- 1K-only rule ----------

const AGGREGATOR_PROVIDERS = ['GRSAI', 'GSRAI', 'APINEBULA', 'MEMEFAST'];
const AGGREGATOR_BASES = ['GRSAI', 'APINEBULA', 'MEMEFAST'];
const TWO_K_VARIANTS = [
  'gpt-image-2-vip',
  'g-image-2-vip',
  'gpt-image-2.5-flare',
  'g-image-2.5-flare',
  'gpt-image-2.5-sunburst',
  'g-image-2.5-sunburst',
];

function familyParts(idOrName: string | number | null | undefined): { family: boolean; name: string } {
  if (idOrName === null || idOrName === undefined) return { family: false, name: '' };
  const text = String(idOrName).trim();
  const model = findModelConfig(text);
  let P = '';
  let B = '';
  let N = '';
  if (model && (model.provider || model.base_url)) {
    P = String(model.provider ?? '').toUpperCase();
    B = String(model.base_url ?? '').toUpperCase();
    N = String(nameOf(model) ?? '').toLowerCase();
  } else {
    const slash = text.indexOf('/');
    if (slash <= 0) return { family: false, name: '' };
    P = text.slice(0, slash).toUpperCase();
    N = text.slice(slash + 1).toLowerCase();
  }
  const aggregator = AGGREGATOR_PROVIDERS.some((a) => P.includes(a)) || AGGREGATOR_BASES.some((a) => B.includes(a));
  const family = (aggregator && (N.includes('g-image') || N.includes('gpt-image'))) || N.includes('gemini-3.1-flash-lite-image');
  return { family, name: N };
}

export function isOneKFamilyModel(idOrName: string | number | null | undefined): boolean {
  return familyParts(idOrName).family;
}

export function isOneKOnlyModel(idOrName: string | number | null | undefined): boolean {
  const { family, name } = familyParts(idOrName);
  return family && !TWO_K_VARIANTS.some((v) => name.includes(v));
}

export function getResolutionOptions(idOrName: string | number | null | undefined) {
  const oneK = isOneKOnlyModel(idOrName);
  return {
    resolutionOptions: [
      { label: '1K', value: '1K', disabled: false },
      { label: '2K', value: '2K', disabled: oneK },
      { label: '4K', value: '4K', disabled: oneK },
    ],
    ratioOptions: [...RATIO_OPTIONS],
    forcedResolution: oneK ? '1K' : undefined,
  };
}
