// The two modes of the replica/replace workbench as data: everything that differs between the
// 复刻 and 替换 pages lives in this table, the workbench reads nothing else.
import { REPLACE_SYSTEM_PROMPT, REPLICA_SYSTEM_PROMPT } from './analysis/systemPrompts';
import type { TransformMode } from './analysis/textRules';

export interface TransformModeConfig {
  mode: TransformMode;
  title: string;
  route: string;
  galleryDir: string;
  galleryPath: string;
  sessionTaskKey: string;
  sessionParamKey: string;
  taskSource: 'detail_replica' | 'detail_replace';
  saveTaskType: string;
  groupPrefix: string;
  setTitle: string;
  analysisButtonText: string;
  generateButtonText: string;
  resultTitle: string;
  referenceLabel: string;
  referenceAddedMessage: string;
  promptPlaceholder: string;
  analyzeRequiredMessage: string;
  analyzeSuccessVerb: string;
  analysisSystemPrompt: string;
  includeCurrentReferenceInDrawing: boolean;
  /** Default of the ratio picker. */
  defaultAspectRatio: string;
}

export const TRANSFORM_MODE_CONFIGS: Record<TransformMode, TransformModeConfig> = {
  replica: {
    mode: 'replica',
    title: '详情页-复刻',
    route: '/ecommerce/detail-replica',
    galleryDir: 'xiangqingye-fuke',
    galleryPath: 'gallery/xiangqingye-fuke',
    sessionTaskKey: 'detailReplica:tasks',
    sessionParamKey: 'detailReplica:params',
    taskSource: 'detail_replica',
    saveTaskType: 'detail_page_replica',
    groupPrefix: 'repl',
    setTitle: '复刻-详情页',
    analysisButtonText: '复刻分析',
    generateButtonText: '生成复刻详情页',
    resultTitle: '复刻详情页方案',
    referenceLabel: '参考详情页',
    referenceAddedMessage: '已添加到参考详情页',
    promptPlaceholder: '先点击「复刻分析」，分析结果会显示在这里；也可以补充要求后再分析。',
    analyzeRequiredMessage: '请先执行复刻分析',
    analyzeSuccessVerb: '复刻分析',
    analysisSystemPrompt: REPLICA_SYSTEM_PROMPT,
    includeCurrentReferenceInDrawing: false,
    defaultAspectRatio: '3:4',
  },
  replace: {
    mode: 'replace',
    title: '详情页-替换',
    route: '/ecommerce/detail-replace',
    galleryDir: 'xiangqingye-tihuan',
    galleryPath: 'gallery/xiangqingye-tihuan',
    sessionTaskKey: 'detailReplace:tasks',
    sessionParamKey: 'detailReplace:params',
    taskSource: 'detail_replace',
    saveTaskType: 'detail_page_replace',
    groupPrefix: 'replace',
    setTitle: '替换-详情页',
    analysisButtonText: '图片分析',
    generateButtonText: '生成替换详情页',
    resultTitle: '替换详情页方案',
    referenceLabel: '自有详情页模板',
    referenceAddedMessage: '已添加到自有详情页模板',
    promptPlaceholder:
      '留空：极速替换，仅替换商品并保留原详情页文案和版式；少量文字（<100字）：作为极速替换补充要求；长提示词/分析结果：进入分析生成模式，可改文案并受语言控制。',
    analyzeRequiredMessage: '请先执行图片分析，或清空/输入少量补充要求后使用极速替换',
    analyzeSuccessVerb: '图片分析',
    analysisSystemPrompt: REPLACE_SYSTEM_PROMPT,
    includeCurrentReferenceInDrawing: true,
    defaultAspectRatio: 'auto',
  },
};

export type PromptMode = 'replica' | 'analyzed_replace' | 'fast_replace';

export const FAST_REPLACE_LIMIT = 100;

/** Counted in code points after trimming, so an emoji is one character. */
export function promptLength(text: string | null | undefined): number {
  return [...(text ?? '').trim()].length;
}

export function isFastReplace(mode: TransformMode, promptText: string | null | undefined): boolean {
  return mode === 'replace' && promptLength(promptText) < FAST_REPLACE_LIMIT;
}

export function promptModeFor(mode: TransformMode, fast: boolean): PromptMode {
  if (mode === 'replica') return 'replica';
  return fast ? 'fast_replace' : 'analyzed_replace';
}
