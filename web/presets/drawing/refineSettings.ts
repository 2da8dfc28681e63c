// Prompt-refinement settings of the free drawing pages and the instruction lines they give
// the language model. A field's first option is its default.

import { STYLE_LIBRARY_GROUPS } from './styleLibraries';

export interface RefineOption {
  value: string;
  label: string;
}

export interface RefineField {
  key: keyof RefineSettings;
  label: string;
  options: readonly RefineOption[];
}

export interface RefineSettings {
  refineLevel: string;
  outputLength: string;
  structureRetention: string;
  modelAdaptation: string;
  autoFillMissing: boolean;
  detailDensity: string;
  layoutDescription: string;
  styleFusion: string;
  cinematicLevel: string;
  filmStyle: string;
  emotionStyle: string;
  visualStyle: string;
  languageMode: string;
  preserveUserKeywords: boolean;
  llmRefineEnabled: boolean;
  semanticParseEnabled: boolean;
  validatorEnabled: boolean;
  outputFormat?: string;
  negativePromptMode?: string;
}

const o = (value: string, label: string): RefineOption => ({ value, label });

export const REFINE_FIELDS: readonly RefineField[] = Object.freeze([
  {
    key: 'refineLevel',
    label: '润饰强度',
    options: [o('medium', '中度润饰'), o('fill', '仅补全'), o('light', '轻度润饰'), o('strong', '强度润饰'), o('style_only', '仅优化风格'), o('structure_only', '仅优化结构')],
  },
  { key: 'outputLength', label: '输出长度', options: [o('standard', '标准'), o('minimal', '极简'), o('detailed', '详细'), o('structured_long', '结构化长文')] },
  { key: 'structureRetention', label: '结构保留度', options: [o('high', '高保留'), o('medium', '中保留'), o('low', '低保留'), o('rewrite', '全重写')] },
  { key: 'modelAdaptation', label: '模型适配', options: [o('general', '通用'), o('nano_banana', 'NanoBanana'), o('mj', 'MJ'), o('sd', 'SD'), o('flux', 'Flux')] },
  { key: 'detailDensity', label: '细节密度', options: [o('high', '高'), o('low', '低'), o('medium', '中'), o('ultra', '超高')] },
  { key: 'layoutDescription', label: '布局说明', options: [o('set_design_only', '仅设定图'), o('off', '关闭'), o('always', '始终输出')] },
  { key: 'styleFusion', label: '风格融合', options: [o('single', '单一'), o('main_plus_sub', '主+辅'), o('multi', '多风格'), o('current_only', '仅当前')] },
  { key: 'cinematicLevel', label: '电影感', options: [o('medium', '中度'), o('off', '关闭'), o('light', '轻度'), o('strong', '强度')] },
  {
    key: 'filmStyle',
    label: '影片类型',
    options: [o('none', '自动推断'), o('epic', '⚔️ 史诗影片'), o('short_drama', '🎭 短剧'), o('ad', '📺 广告'), o('documentary', '🎞️ 纪录片'), o('general', '🎬 通用')],
  },
  {
    key: 'emotionStyle',
    label: '情感基调',
    options: [
      o('none', '自动推断'),
      o('温情', '☀️ 温情治愈'),
      o('史诗', '🏔️ 史诗悲壮'),
      o('悬疑', '🌑 悬疑惊悚'),
      o('浪漫', '💕 浪漫深情'),
      o('欢快', '😂 轻松搞笑'),
      o('忧伤', '🌊 沉静忧伤'),
      o('恐怖', '👻 恐怖阴森'),
    ],
  },
  {
    key: 'visualStyle',
    label: '视觉风格',
    options: [o('none', '无'), ...STYLE_LIBRARY_GROUPS.flatMap((g) => g.styles.map((name) => o(name, name)))],
  },
  { key: 'languageMode', label: '语言模式', options: [o('zh_body_en_tech', '中文主体 + 英文技术参数'), o('en_only', '全英文'), o('zh_only', '全中文')] },
]);

/** The fields each section of the free drawing page's refine card shows. */
export const REFINE_SECTIONS: readonly { title: string; keys: readonly (keyof RefineSettings)[] }[] = Object.freeze([
  { title: '基础润饰', keys: ['refineLevel', 'outputLength', 'structureRetention', 'modelAdaptation', 'languageMode'] },
  { title: '自动补全', keys: ['autoFillMissing', 'detailDensity', 'layoutDescription'] },
  { title: '风格 / 电影感', keys: ['styleFusion', 'cinematicLevel', 'filmStyle', 'emotionStyle', 'visualStyle'] },
]);

/** The fields the drawing engine's panel shows. */
export const ENGINE_REFINE_KEYS: readonly (keyof RefineSettings)[] = Object.freeze([
  'refineLevel',
  'outputLength',
  'structureRetention',
  'modelAdaptation',
  'styleFusion',
  'cinematicLevel',
  'autoFillMissing',
]);

function defaultOf(key: keyof RefineSettings): string {
  return REFINE_FIELDS.find((f) => f.key === key)!.options[0].value;
}

export const REFINE_SETTINGS: Readonly<RefineSettings> = Object.freeze({
  refineLevel: defaultOf('refineLevel'),
  outputLength: defaultOf('outputLength'),
  structureRetention: defaultOf('structureRetention'),
  modelAdaptation: defaultOf('modelAdaptation'),
  autoFillMissing: true,
  detailDensity: defaultOf('detailDensity'),
  layoutDescription: defaultOf('layoutDescription'),
  styleFusion: defaultOf('styleFusion'),
  cinematicLevel: defaultOf('cinematicLevel'),
  filmStyle: 'none',
  emotionStyle: 'none',
  visualStyle: 'none',
  languageMode: defaultOf('languageMode'),
  preserveUserKeywords: true,
  llmRefineEnabled: true,
  semanticParseEnabled: true,
  validatorEnabled: true,
});

export const ENGINE_REFINE_SETTINGS: Readonly<RefineSettings> = Object.freeze({
  ...REFINE_SETTINGS,
  outputFormat: 'main_plus_negative',
  negativePromptMode: 'auto',
});

export const LEVEL_TEXT: Record<string, string> = {
  fill: '仅补全缺失内容，不改变现有描述',
  light: '轻度润饰，小幅优化表达',
  medium: '中度润饰，优化视觉与细节描述',
  strong: '强度润饰，大幅优化改写',
  style_only: '仅优化风格描述，其他不变',
  structure_only: '仅优化结构描述，其他不变',
};
export const LENGTH_TEXT: Record<string, string> = {
  minimal: '输出极简短提示词',
  standard: '输出标准长度提示词',
  detailed: '输出详细提示词',
  structured_long: '输出结构化长提示词',
};
export const RETENTION_TEXT: Record<string, string> = { medium: '中等保留原始结构', low: '低保留，大幅调整', rewrite: '完全重写，保留核心意图' };
export const DENSITY_TEXT: Record<string, string> = { low: '低细节密度', medium: '中等细节密度', ultra: '超高细节密度' };
export const ADAPTATION_TEXT: Record<string, string> = {
  nano_banana: '适配 NanoBanana 模型的提示词风格',
  mj: '适配 Midjourney 的提示词格式（英文关键词+参数）',
  sd: '适配 Stable Diffusion 的提示词格式',
  flux: '适配 Flux 模型的提示词风格',
};
export const CINEMATIC_TEXT: Record<string, string> = {
  light: '轻度增加电影感画面描述',
  medium: '增强电影感，增加画面叙事性与情绪氛围',
  strong: '强烈电影感，强调光影、构图、色调与叙事氛围',
};
export const FUSION_TEXT: Record<string, string> = { main_plus_sub: '主风格为主，辅风格为次', multi: '多风格融合', current_only: '仅保留当前选择的风格' };
export const LANGUAGE_TEXT: Record<string, string> = { en_only: '全部使用英文', zh_only: '全部使用中文' };
