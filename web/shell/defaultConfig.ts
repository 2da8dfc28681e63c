// Built-in configuration used until (or when) the service's lists cannot be had.
import type { ModelConfig, TaskTypeConfig } from '../services/cloud/taskTypes';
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

// No level multiplier on purpose: estimates stay 0 until the service's rows arrive.
export const DEFAULT_TASK_TYPE_CONFIGS: readonly TaskTypeConfig[] = Object.freeze([
  { id: 2001, task_id: 'image_to_video', task_name: '商品视频|图生视频', primary_model_type: 'video', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 2003, task_id: 'video_clone_storyboard', task_name: '商品视频|视频复刻分镜图', primary_model_type: 'drawing', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 2005, task_id: 'video_clone_shot', task_name: '商品视频|视频复刻镜头生成', primary_model_type: 'video', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 2006, task_id: 'tts_speech', task_name: '商品视频|TTS口播合成', primary_model_type: 'audio', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 2008, task_id: 'music_generation', task_name: '商品视频|生成背景音乐', primary_model_type: 'audio', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 2007, task_id: 'video_clone_analysis', task_name: '商品视频|视频复刻分析', primary_model_type: 'language', base_cost: 0, per_k_cost: 0, is_active: true, billing_mode: 'per_call' },
  { id: 1001, task_id: 'main_image', task_name: '超能主图', primary_model_type: 'drawing', base_cost: 40, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1005, task_id: 'inpaint', task_name: '重绘', primary_model_type: 'drawing', base_cost: 15, per_k_cost: 8, is_active: true, billing_mode: 'per_call' },
  { id: 1018, task_id: 'main_poster', task_name: '主图海报', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1019, task_id: 'product_fusion', task_name: '智能融图', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1009, task_id: 'image_analysis', task_name: '图片分析', primary_model_type: 'language', base_cost: 5, per_k_cost: 2, is_active: true, billing_mode: 'per_call' },
  { id: 1017, task_id: 'creative', task_name: '绘图引擎|创意拓展', primary_model_type: 'language', base_cost: 5, per_k_cost: 2, is_active: true, billing_mode: 'per_call' },
  { id: 1010, task_id: 'drawing', task_name: '全能绘图|绘图生成', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1014, task_id: 'model_tryon', task_name: '模特与展示', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1027, task_id: 'detail_page_analyze', task_name: '超能详情|AI分析', primary_model_type: 'language', base_cost: 5, per_k_cost: 2, is_active: true, billing_mode: 'per_call' },
  { id: 1028, task_id: 'detail_page_generate', task_name: '超能详情|生成详情页套图', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1021, task_id: 'detail_page_inspiration', task_name: '详情页-灵感', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1022, task_id: 'detail_replica', task_name: '详情页-复刻', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1023, task_id: 'detail_replace', task_name: '详情页-替换', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1024, task_id: 'feature_image', task_name: '买家秀', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1025, task_id: 'model_library', task_name: '模特系统|模特生成', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 1026, task_id: 'white_background', task_name: '白底图生成|生成白底图', primary_model_type: 'drawing', base_cost: 15, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 3001, task_id: 'text2img', task_name: '文生图(自动识别·走 drawing)', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 3002, task_id: 'img2img', task_name: '图生图(自动识别·走 drawing)', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 3004, task_id: 'outpaint', task_name: '扩图', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
  { id: 3005, task_id: 'all_power_drawing', task_name: '全能绘图|提交绘图', primary_model_type: 'drawing', base_cost: 10, per_k_cost: 5, is_active: true, billing_mode: 'per_call' },
]);
