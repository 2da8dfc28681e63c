// Built-in configuration used until (or when) the service's lists cannot be had.
import type { ModelConfig, TaskTypeConfig } from '../services/cloud/taskTypes';
import { FEATURE_TASKS, type ModelKind } from './routeTable';
import { PROVIDER_BASE_URLS } from './settings';

interface BuiltinModel extends ModelConfig {
  billing: { mode: string; base_cost: number; per_k_cost: number; premium_multiplier: number };
}

function model(
  id: number,
  model_name: string,
  display_name: string,
  brand_alias: string,
  provider: string,
  model_type: string,
  capabilities: string[],
  api_endpoint: string,
  direct_download: boolean,
  is_default: boolean,
  sort_order: number,
  base_cost: number,
  per_k_cost: number,
  premium_multiplier: number,
  description: string,
): BuiltinModel {
  return {
    id,
    model_name,
    display_name,
    brand_alias,
    provider,
    model_type,
    capabilities,
    api_endpoint,
    base_url: PROVIDER_BASE_URLS[provider] ?? '',
    direct_download,
    is_default,
    is_active: true,
    is_verified: true,
    sort_order,
    description,
    billing: { mode: 'per_call', base_cost, per_k_cost, premium_multiplier },
  };
}

export const DEFAULT_MODEL_CONFIGS: readonly BuiltinModel[] = Object.freeze([
  model(1001, 'nano-banana-2', 'Nano Banana 2', '琥珀湾灵感工匠G', 'gsrai', 'drawing', ['text2img', 'img2img'], '/v1/api/generate', true, true, 1, 40, 5, 1, 'GSRAI Nano Banana 2 文生图/图生图模型'),
  model(1002, 'gpt-image-2', 'GPT Image 2', '琥珀湾20号泊位', 'gsrai', 'drawing', ['text2img', 'img2img'], '/v1/api/generate', true, false, 2, 40, 10, 1.5, 'GPT-Image-2 文生图/图生图模型，通过 Grsai 统一端点'),
  model(1016, 'memefast-gpt-image-2-edit', 'GPT Image 2 局部重绘', '魔因局部重绘', 'memefast', 'drawing', ['img2img', 'inpainting', 'image_edit'], '/v1/images/edits', false, false, 3, 40, 10, 1.5, '魔因 GPT Image 2 图片编辑/局部重绘模型，OpenAI 兼容 /v1/images/edits multipart 接口'),
  model(1007, 'nano-banana-2-pro', 'Nano Banana 2 Pro', '琥珀湾灵感主理G', 'gsrai', 'drawing', ['text2img', 'img2img'], '/v1/api/generate', true, false, 3, 60, 10, 1.2, 'GSRAI Nano Banana 2 专业版本，支持风格控制'),
  model(1008, 'nano-banana-2-pro-vip', 'Nano Banana 2 Pro VIP', '琥珀湾灵感工匠G-臻享', 'gsrai', 'drawing', ['text2img', 'img2img'], '/v1/api/generate', true, false, 4, 50, 5, 1.5, 'GSRAI Nano Banana 2 VIP专业版，支持4K超高清'),
  model(1004, 'doubao-seedream-4-5-251128', '即梦 4.5', '琥珀湾30号泊位', 'volcengine', 'drawing', ['text2img', 'img2img'], '/images/generations', true, false, 20, 15, 8, 1, '火山引擎即梦4.5文生图模型'),
  model(1005, 'doubao-seedream-5-0-260128', '即梦 5.0', '琥珀湾35号泊位', 'volcengine', 'drawing', ['text2img', 'img2img'], '/images/generations', true, false, 21, 20, 12, 1, '火山引擎即梦5.0文生图模型'),
  model(1006, 'qwen-vl-plus', 'Qwen VL Plus', '琥珀湾30号泊位', 'aliyun', 'language', ['vision', 'chat', 'image_understanding', 'ocr'], '/api/v1/services/aigc/multimodal-generation/generation', false, false, 30, 5, 2, 1, '阿里云 Qwen-VL-Plus 视觉语言模型'),
]);

export const DEFAULT_CAPABILITY_MATRIX: Readonly<Record<string, string[]>> = Object.freeze(
  Object.fromEntries(DEFAULT_MODEL_CONFIGS.map((m) => [m.model_name, [...(m.capabilities as string[])]])),
);

export interface SystemConfig {
  default_model?: string;
  min_balance?: number;
  max_batch_size?: number;
  supported_modes?: string[];
  [key: string]: unknown;
}

export const DEFAULT_SYSTEM_CONFIG: Readonly<SystemConfig> = Object.freeze({
  default_model: 'nano-banana-2',
  min_balance: 0,
  max_batch_size: 10,
  supported_modes: ['text2img', 'img2img'],
});

// Per-call costs of a built-in row by its model kind, unless the table gives the task its own.
const BUILTIN_COSTS: Readonly<Record<ModelKind, readonly [number, number]>> = Object.freeze({
  drawing: [10, 5],
  language: [5, 2],
  video: [0, 0],
  audio: [0, 0],
});

// The route table's built-in rows, in their places. No level multiplier on purpose: estimates stay
// 0 until the service's rows arrive.
export const DEFAULT_TASK_TYPE_CONFIGS: readonly TaskTypeConfig[] = Object.freeze(
  FEATURE_TASKS.filter((t) => t.builtin)
    .sort((a, b) => (a.builtinAt ?? 0) - (b.builtinAt ?? 0))
    .map((t) => {
      const [id, task_name, kind] = t.builtin!;
      const [base_cost, per_k_cost] = t.builtinCost ?? BUILTIN_COSTS[kind];
      return { id, task_id: t.type, task_name, primary_model_type: kind, base_cost, per_k_cost, is_active: true, billing_mode: 'per_call' };
    }),
);
