// Checks and polishing around prompts: the advertising-law word check runs in the client,
// polishing and the platform rule check on the service.
import { apiClient } from '../../shell/apiClient';

export const AD_LAW_BANNED_WORDS: readonly string[] = Object.freeze([
  '第一', '顶级', '极品', '国家级', '最高级', '最佳', '最优', '独家', '唯一', '首发',
  '全网', '销量第一', '遥遥领先', '全网最低价', '宇宙第一', '世界领先', '国际级', '假一赔十', '假一罚十', '正品保证',
  '100%正品', '绝对正品', '官方授权', '授权店铺', '稳赚', '无风险', '高回报', '百分百赚', '翻倍', '财富自由',
  '功效', '保健', '医疗', '治疗', '药品', '免疫', '考证', '报名', '升学', '名校',
  '国家机关', '政府', '军队', '警察', '法院', '专利', '保密', '绝密', '专利技术', '行业领先',
]);

export interface ForbiddenWordCheck {
  hasViolations: boolean;
  violations: string[];
  checkedWords: number;
}

export function checkForbiddenWords(text: string | null | undefined): ForbiddenWordCheck {
  if (!text) return { hasViolations: false, violations: [], checkedWords: 0 };
  const lower = text.toLowerCase();
  const violations = AD_LAW_BANNED_WORDS.filter((word) => lower.includes(word.toLowerCase()));
  return { hasViolations: violations.length > 0, violations, checkedWords: AD_LAW_BANNED_WORDS.length };
}

export interface OptimizePromptRequest {
  prompt: string;
  output_language: string;
  model: string;
}

export interface OptimizePromptResponse {
  success: boolean;
  optimized_prompt?: string;
  [key: string]: unknown;
}

export function optimizePrompt(request: OptimizePromptRequest): Promise<OptimizePromptResponse> {
  return apiClient.post<OptimizePromptResponse>('/prompts/optimize', request);
}

export interface PlatformRuleRequest {
  width: number;
  height: number;
  rule_type: 'main_image' | 'detail_page';
}

export function validatePlatformRules(request: PlatformRuleRequest): Promise<{ reasons: string[] }> {
  return apiClient.get<{ reasons: string[] }>('/platform-rules/validate', { params: { ...request } });
}
