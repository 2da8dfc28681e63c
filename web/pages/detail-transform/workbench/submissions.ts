// What the workbench sends: the two analysis passes and one drawing task per page. Pure apart
// from the image preparation, so the estimate prices exactly what a click submits.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { dataUrlToPngDataUrl } from '../../../services/files/imageExif';
import type { TaskSubmission } from '../../../services/tasks/submitTask';
import { PRODUCT_FACTS_SYSTEM_PROMPT } from '../analysis/systemPrompts';
import { buildReferenceAnalysisPrompt } from '../analysis/referencePrompt';
import { transformPageTitle } from '../analysis/pageTitle';
import { buildAnalyzedPagePrompt, buildFastReplacePrompt } from '../prompts/pagePrompts';
import { pageEditOverride } from '../prompts/pageEdit';
import { resolveTransformSize, type ReferenceSize } from '../prompts/transformSize';
import { isFastReplace, promptModeFor, type PromptMode, type TransformModeConfig } from '../modes';

export const MAX_PRODUCT_IMAGES = 8;
export const MAX_REFERENCE_IMAGES = 20;
const MAX_SUBMIT_EDGE = 2048;

export const FACTS_POLL = { timeoutMs: 120000, intervalMs: 3000, preferWebSocket: false } as const;
export const REFERENCE_POLL = { timeoutMs: 180000, intervalMs: 3000, preferWebSocket: false } as const;
export const PAGE_POLL = { timeoutMs: 300000, intervalMs: 2500, preferWebSocket: false } as const;

const LOOPBACK = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d+)?\//i;

/** Whether the service could not read the address itself: a blob, or this machine's file server. */
export function needsInlining(url: string): boolean {
  return url.startsWith('blob:') || LOOPBACK.test(url);
}

/** Addresses the service can read; a local picture becomes PNG data no larger than 2048 px. */
export async function prepareForSubmit(url: string): Promise<string> {
  if (!needsInlining(url)) return url;
  try {
    return await dataUrlToPngDataUrl(url, MAX_SUBMIT_EDGE);
  } catch (e) {
    console.warn('[DetailTransform] 本地图片转换失败，保留原地址:', e);
    return url;
  }
}

export const prepareAll = (urls: readonly string[]) => Promise.all(urls.map(prepareForSubmit));

export function factsPrompt(productCount: number): string {
  return `分析以下 ${productCount} 张商品图，提取商品核心事实。`;
}

export function factsSubmission(model: string, productImages: string[], outputLanguage: string): TaskSubmission {
  return {
    taskType: 'image_analysis',
    prompt: factsPrompt(productImages.length),
    model: model || undefined,
    images: productImages,
    extra: { system_prompt: PRODUCT_FACTS_SYSTEM_PROMPT, output_language: outputLanguage },
  };
}

export function referenceSubmission(
  config: TransformModeConfig,
  model: string,
  referenceImages: string[],
  outputLanguage: string,
  promptText: string,
  facts: unknown,
): TaskSubmission {
  return {
    taskType: 'image_analysis',
    prompt: buildReferenceAnalysisPrompt(referenceImages.length, outputLanguage, promptText, config.mode, facts),
    model: model || undefined,
    images: referenceImages,
    extra: {
      system_prompt: config.analysisSystemPrompt,
      output_language: outputLanguage,
      product_image_count: 0,
      reference_detail_image_count: referenceImages.length,
    },
  };
}

/** What one run draws with; every page of the run reads the same inputs. */
export interface PageInputs {
  config: TransformModeConfig;
  productImages: string[];
  referenceImages: string[];
  referenceSizes: Array<ReferenceSize | null | undefined>;
  analysisJson: JsonObject | null;
  promptText: string;
  aspectRatio: string;
  resolution: string;
  outputLanguage: string;
  drawingModel: string;
}

export interface PagePlan {
  submission: TaskSubmission;
  prompt: string;
  promptMode: PromptMode;
}

export function ratioText(size: ReferenceSize | null | undefined): string {
  return size && size.width > 0 && size.height > 0 ? `${size.width}:${size.height}` : '未读取到当前页参考图尺寸，使用默认详情页竖图比例';
}

/**
 * Page N's drawing task. `editedPrompt` is a seller's rewrite from the card menu; `versionMode`
 * is the mode the page's current picture was drawn in (a fast page stays fast on a redraw).
 */
export function planPage(inputs: PageInputs, pageNumber: number, editedPrompt?: string, versionMode?: string): PagePlan {
  const { config } = inputs;
  const total = inputs.referenceImages.length;
  const reference = inputs.referenceImages[pageNumber - 1];
  const size = inputs.referenceSizes[pageNumber - 1] ?? null;
  const edited = editedPrompt?.trim() ? editedPrompt : '';
  const fast =
    config.mode === 'replace' && (versionMode === 'fast_replace' || (!edited && isFastReplace(config.mode, inputs.promptText)));
  const promptMode = promptModeFor(config.mode, fast);
  const ratio = ratioText(size);
  const prompt =
    edited ||
    (fast
      ? buildFastReplacePrompt(pageNumber, total, inputs.productImages.length, ratio, inputs.promptText)
      : buildAnalyzedPagePrompt(inputs.analysisJson, pageNumber, total, inputs.productImages.length, ratio, config.mode));
  const images = [...inputs.productImages, ...(config.includeCurrentReferenceInDrawing && reference ? [reference] : [])];
  const target = resolveTransformSize(size, inputs.aspectRatio, inputs.resolution);
  const label = pageLabelFor(inputs.analysisJson, pageNumber);
  const extra: Record<string, unknown> = {
    ...(config.includeCurrentReferenceInDrawing ? { template_image_index: images.length } : {}),
    aspect_ratio: inputs.aspectRatio === 'auto' ? 'auto' : inputs.aspectRatio,
    negative_prompt: '',
    position_id: `page-${pageNumber}`,
    position_label: label,
    task_source: config.taskSource,
    [`${config.mode}_page_index`]: pageNumber,
    [`${config.mode}_total_pages`]: total,
    reference_ratio: target.effectiveRatio,
    ...(fast ? { prompt_mode: 'fast_replace' } : { output_language: inputs.outputLanguage, prompt_mode: promptMode }),
  };
  return {
    prompt,
    promptMode,
    submission: {
      taskType: config.taskSource,
      prompt,
      model: inputs.drawingModel || undefined,
      width: target.width,
      height: target.height,
      images,
      extra,
    },
  };
}

/** Whether page N has an edit of its own that stands as its whole text. */
export function pageHasEdit(record: JsonObject | null, pageNumber: number): boolean {
  const pages = record && Array.isArray(record.pages) ? (record.pages as JsonObject[]) : [];
  return !!pageEditOverride(pages[pageNumber - 1]);
}

export function pageLabelFor(record: JsonObject | null, pageNumber: number): string {
  return transformPageTitle(record, pageNumber - 1);
}
