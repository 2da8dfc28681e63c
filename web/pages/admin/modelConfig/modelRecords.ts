// Model records of the configuration centre: vocabularies, the form's payload, pending table
// edits and the cached list (never with provider keys or header values).
import { isKnownCapability } from '../../../services/models/modelsConfig';

export type ModelRow = Record<string, any> & { id: number | string };

export const MODEL_KINDS: Readonly<Record<string, { label: string; color: string }>> = Object.freeze({
  drawing: { label: '绘图', color: '#1890ff' },
  video: { label: '视频', color: '#722ed1' },
  language: { label: '语言', color: '#52c41a' },
  audio: { label: '音频', color: '#fa8c16' },
});
export const kindOf = (type: unknown) => MODEL_KINDS[String(type)] ?? MODEL_KINDS.drawing;

export const FAMILIES: ReadonlyArray<{ key: string; title: string; types: string[] }> = [
  { key: 'language', title: '语言模型', types: ['language'] },
  { key: 'drawing', title: '绘图模型', types: ['drawing', 'image'] },
  { key: 'media', title: '音视频模型', types: ['video', 'audio'] },
];

export const VISIBILITY_MODES = ['public', 'verified', 'private', 'internal', 'hidden'];
export const FORM_VISIBILITY = [
  { value: 'public', label: 'public - 所有用户可见' },
  { value: 'verified', label: 'verified - 认证用户可见' },
  { value: 'private', label: 'private - 仅管理员可见' },
];

export const ICON_CHOICES: ReadonlyArray<[string, string]> = [
  ['none', '无图标'],
  ['banana', '香蕉'],
  ['openai', 'OpenAI'],
  ['chatgpt', 'ChatGPT'],
  ['seedream', '即梦'],
  ['gemini', 'Gemini / Google G'],
  ['memefast_gemini', '魔因 Gemini (黑底 G)'],
  ['google', 'Google G'],
  ['sora', 'Sora (S)'],
  ['voe', 'VOE (V)'],
  ['grok', 'Grok 1.5 (X)'],
  ['deepseek', 'DeepSeek (D)'],
  ['video', '视频通用 (V)'],
  ['tts', 'TTS 语音 (T)'],
  ['voice_clone', '音色克隆 (C)'],
  ['suno', 'Suno 音乐 (M)'],
  ['minimax', 'MiniMax (M)'],
  ['minimax_h3', 'MiniMax H3 (H)'],
  ['seedance', 'Seedance 视频 (S)'],
  ['gray_openai', 'OpenAI 灰色'],
  ['gray_banana', '香蕉灰色'],
];

export const TABLE_CAPABILITIES: ReadonlyArray<[string, string]> = [
  ['text2img', '文生图'],
  ['img2img', '图生图'],
  ['inpainting', '局部重绘'],
  ['outpainting', '扩图'],
  ['controlnet', 'ControlNet'],
  ['style_transfer', '风格迁移'],
  ['background_replace', '背景替换'],
  ['removebg', '背景移除'],
  ['text_on_image', '图片文字'],
  ['text2video', '文生视频'],
  ['img2video', '图生视频'],
  ['video2video', '视频转视频'],
  ['chat', '对话'],
  ['vision', '视觉理解'],
  ['image_understanding', '图片理解'],
  ['ocr', 'OCR识别'],
];

export const PARAM_TYPE_COLORS: Readonly<Record<string, string>> = Object.freeze({
  string: 'blue',
  number: 'cyan',
  integer: 'geekblue',
  boolean: 'green',
  enum: 'purple',
  array: 'orange',
  file: 'magenta',
  json: 'gold',
});

const PARAM_LABELS: Readonly<Record<string, string>> = Object.freeze({
  model: '模型',
  messages: '消息列表',
  stream: '流式输出',
  temperature: '温度',
  max_tokens: '最大 Tokens',
  image_url: '图片 URL',
  prompt: '提示词',
  images: '参考图',
  aspect_ratio: '尺寸比例',
  resolution: '分辨率',
  count: '生成数量',
});

export const shownName = (m: ModelRow) => m.alias || m.display_name || m.model_name || `#${m.id}`;

export function capabilityList(value: unknown): string[] {
  if (Array.isArray(value)) return value.map((c) => (c && typeof c === 'object' ? String((c as any).capability ?? '') : String(c))).filter(Boolean);
  if (typeof value === 'string' && value.trim()) return value.split(/[,，]/).map((s) => s.trim()).filter(Boolean);
  return [];
}

export function unknownCapabilities(list: string[]): string[] {
  return list.filter((c) => !isKnownCapability(c));
}

export const capabilityRefusal = (unknown: string[]) =>
  `能力标签存在未知项，无法保存：${unknown.join('、')}。请从规范词表选择或使用兼容别名（如 video_analysis/text2img）。`;

/** Rows of one family, by `sort_order` (99 when absent) and then id. */
export function familyRows(rows: ModelRow[], types: string[]): ModelRow[] {
  const inFamily = (m: ModelRow) => {
    const t = String(m.model_type ?? 'drawing');
    const known = t in MODEL_KINDS || t === 'image';
    return types.includes(known ? t : 'drawing');
  };
  return rows.filter(inFamily).sort((a, b) => (Number(a.sort_order ?? 99) - Number(b.sort_order ?? 99)) || Number(a.id) - Number(b.id));
}

// ---------- cache and console ----------

export const MODEL_LIST_CACHE_KEY = 'qz_model_config_list_cache';

export function withoutSecrets(m: Record<string, any>): Record<string, any> {
  const { api_key: _k, apiKey: _k2, api_headers: _h, ...rest } = m;
  return rest;
}

export function writeModelCache(rows: ModelRow[]): void {
  try {
    localStorage.setItem(MODEL_LIST_CACHE_KEY, JSON.stringify(rows.map(withoutSecrets)));
  } catch {
    /* a full storage keeps the older copy */
  }
}

export function readModelCache(): ModelRow[] {
  try {
    const list = JSON.parse(localStorage.getItem(MODEL_LIST_CACHE_KEY) || '[]');
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

/** The payload as it may be written to the console: no key, header names without values. */
export function loggablePayload(p: Record<string, any>): Record<string, any> {
  const rest = withoutSecrets(p);
  if (p.api_headers && typeof p.api_headers === 'object') rest.api_headers = Object.fromEntries(Object.keys(p.api_headers).map((k) => [k, '[hidden]']));
  return rest;
}

// ---------- pending table edits ----------

export type Pending = Record<string, Record<string, unknown>>;

/** The value a table edit records: capabilities as a list, a cleared key group as "". */
export function editValue(field: string, value: unknown): unknown {
  if (field === 'capabilities') return capabilityList(value);
  if (field === 'group_key') return value === undefined || value === null ? '' : Array.isArray(value) ? String(value[value.length - 1] ?? '') : value;
  return value;
}

export function recordEdit(pending: Pending, id: ModelRow['id'], field: string, value: unknown): Pending {
  const key = String(id);
  return { ...pending, [key]: { ...(pending[key] ?? {}), [field]: editValue(field, value) } };
}

export interface SaveOutcome {
  rows: ModelRow[];
  pending: Pending;
  saved: number;
  failed: number;
}

/** Patches every model with pending edits, with just those fields; failed ones stay pending. */
export async function savePending(
  rows: ModelRow[],
  pending: Pending,
  patch: (id: string, fields: Record<string, unknown>) => Promise<any>,
): Promise<SaveOutcome> {
  let next = rows;
  const left: Pending = {};
  let saved = 0;
  for (const [id, fields] of Object.entries(pending)) {
    try {
      const answer = await patch(id, fields);
      const model = answer?.model && typeof answer.model === 'object' ? answer.model : {};
      next = next.map((r) => (String(r.id) === id ? { ...r, ...model, ...fields } : r));
      saved++;
    } catch {
      left[id] = fields;
    }
  }
  return { rows: next, pending: left, saved, failed: Object.keys(left).length };
}

// ---------- the form ----------

export const JSON_FIELDS = ['api_headers', 'request_mapping', 'response_mapping', 'result_query_config', 'example_payload', 'example_response'] as const;
const JSON_FIELD_NAMES: Record<string, string> = {
  api_headers: '请求头',
  request_mapping: '请求映射',
  response_mapping: '响应映射',
  example_payload: '示例请求',
  example_response: '示例响应',
};

export const jsonText = (v: unknown) => (v === undefined || v === null || v === '' ? '' : typeof v === 'string' ? v : JSON.stringify(v, null, 2));

/** Form values of a model: JSON fields as texts. */
export function formValuesOf(m: Record<string, any>): Record<string, any> {
  const out: Record<string, any> = { ...m, capabilities: capabilityList(m.capabilities), param_definitions: Array.isArray(m.param_definitions) ? m.param_definitions : [] };
  for (const f of JSON_FIELDS) out[f] = jsonText(m[f]);
  return out;
}

export function labelOf(def: { name?: string; label?: string }): string {
  if (def.label) return def.label;
  if (def.name) return PARAM_LABELS[def.name] ?? def.name;
  return '参数';
}

export const isSendableKey = (key: unknown) => typeof key === 'string' && key.length > 0 && key !== '****' && !key.includes('•');

export class FormRefusal extends Error {}

/** The record the form sends; throws `FormRefusal` with the text to show when it must not save. */
export function formPayload(values: Record<string, any>): Record<string, any> {
  const out: Record<string, any> = { ...values };
  delete out.id;
  delete out.created_at;
  delete out.updated_at;
  for (const f of JSON_FIELDS) {
    const text = typeof values[f] === 'string' ? values[f].trim() : values[f];
    delete out[f];
    if (text === undefined || text === null || text === '') continue;
    if (typeof text !== 'string') {
      out[f] = text;
      continue;
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      if (f === 'result_query_config') continue;
      throw new FormRefusal(`${JSON_FIELD_NAMES[f]}不是有效的 JSON`);
    }
    if (f === 'result_query_config' && parsed && typeof parsed === 'object' && Object.keys(parsed).length === 0) continue;
    out[f] = parsed;
  }
  out.param_definitions = (Array.isArray(values.param_definitions) ? values.param_definitions : []).map((d: any) => ({ ...d, label: labelOf(d) }));
  if (isSendableKey(values.api_key)) out.api_key = values.api_key;
  else delete out.api_key;
  const caps = capabilityList(values.capabilities);
  const unknown = unknownCapabilities(caps);
  if (unknown.length) throw new FormRefusal(capabilityRefusal(unknown));
  out.capabilities = caps;
  if (out.group_key === undefined || out.group_key === null) out.group_key = '';
  return out;
}

/** A new-model form filled from an existing model. */
export function copyOf(m: Record<string, any>): Record<string, any> {
  const { id: _i, created_at: _c, updated_at: _u, ...rest } = m;
  return { ...rest, model_name: `${m.model_name ?? ''}-copy`, display_name: `${m.display_name ?? ''} (复制)`, is_default: false };
}

export const NEW_MODEL_DEFAULTS = Object.freeze({
  visibility_mode: 'public',
  model_type: 'drawing',
  api_method: 'POST',
  is_active: true,
  is_default: false,
  sort_order: 99,
  billing_mode: 'param',
  direct_download: true,
  group_key: '',
  capabilities: [] as string[],
  param_definitions: [] as unknown[],
});

/** Fields a detection fills into the form. */
export function detectionFields(detected: Record<string, any> | undefined, suggested: Record<string, any> | undefined): Record<string, any> {
  const s = suggested ?? {};
  return {
    provider: s.provider ?? detected?.provider,
    model_type: s.model_type ?? detected?.model_type,
    capabilities: capabilityList(s.capabilities),
    api_endpoint: s.api_endpoint,
    api_headers: jsonText(s.api_headers) || '{}',
    direct_download: s.direct_download,
    param_definitions: Array.isArray(s.param_definitions) ? s.param_definitions : [],
    request_mapping: jsonText(s.request_mapping) || '{}',
    response_mapping: jsonText(s.response_mapping) || '{}',
    example_payload: jsonText(s.example_payload) || '{}',
    example_response: jsonText(s.example_response) || '{}',
    billing_mode: s.billing_mode || 'per_call',
    base_cost: s.base_cost,
    per_k_cost: s.per_k_cost,
  };
}

export const detectionFailed = (d: Record<string, any> | undefined) => !d?.test_success && !d?.api_response_sample;
