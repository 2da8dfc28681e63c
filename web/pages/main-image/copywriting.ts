// The copywriting call of the main-image page: request body, merge of the answer, and the
// text shown when the call fails.

import { apiClient, errorDetail } from '../../shell/apiClient';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import type { CopySettings } from './prompts/types';
import { DIRECTOR_OPTIONS } from './prompts/vocabulary';
import type { MainImageState } from './state';

export function copywritingBody(s: MainImageState): Record<string, unknown> {
  const a = s.product.analysis;
  return {
    product_name: a?.category || s.product.sellingPoints[0] || '电商商品',
    product_description: [a?.material ?? '', (a?.colors ?? []).join('/')].filter((x) => x !== '').join('；'),
    selling_points: s.product.sellingPoints,
    platform: s.strategy.platforms[0] || 'generic',
    main_image_type: s.strategy.mainImageType,
    mood: s.strategy.director.emotion,
    language: s.strategy.language,
    model: getCanonicalModelName(s.product.analysisModel) ?? s.product.analysisModel,
  };
}

/** An emotion's label for its key; any other text stays as written. */
export function emotionLabel(mood: string): string {
  return DIRECTOR_OPTIONS.emotion.find((o) => o.key === mood.trim())?.label ?? mood;
}

/** The answer's copy fields over the current ones; copy turns on. */
export function mergeCopywriting(current: CopySettings, answer: unknown): CopySettings {
  const cw = (answer && typeof answer === 'object' ? (answer as { copywriting?: unknown }).copywriting : undefined) ?? {};
  const rec = (cw && typeof cw === 'object' ? cw : {}) as Record<string, unknown>;
  const text = (k: keyof CopySettings) => (typeof rec[k] === 'string' ? { [k]: rec[k] as string } : {});
  return {
    ...current,
    ...text('mainTitle'),
    ...text('subTitle'),
    ...text('cta'),
    // The service may answer the emotion's key ("playful"): the field shows its label.
    ...(typeof rec.mood === 'string' ? { mood: emotionLabel(rec.mood) } : {}),
    ...text('position'),
    ...(Array.isArray(rec.sellingTags) ? { sellingTags: rec.sellingTags.map(String).slice(0, 5) } : {}),
    enabled: true,
  };
}

/** The service's detail, else the error's message, else a plain failure text. */
export function copywritingFailureText(error: unknown): string {
  const own = error instanceof Error && error.message ? error.message : '文案生成失败';
  return errorDetail(error, own);
}

export async function requestCopywriting(s: MainImageState): Promise<CopySettings> {
  const answer = await apiClient.post('/main-image/copywriting', copywritingBody(s));
  return mergeCopywriting(s.strategy.copy, answer);
}
