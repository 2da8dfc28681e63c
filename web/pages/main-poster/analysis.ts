// The creative analysis of the poster page: one image_analysis task, read into product facts,
// a style record and one brief per direction.

import { parseStructuredAnalysis, type DirectionBrief, type ProductFacts, type StyleDNA } from '../../services/analysis/structuredAnalysis';
import { extractAnalysisJson } from '../../services/analysis/analysisParser';
import { submitTask } from '../../services/tasks/submitTask';
import { pollTask } from '../../services/tasks/pollTask';
import { type StructurePreset } from '../../presets/poster';
import { formatAnalysisText, parseStyleDnaText, stripStructuredBlock, countFilledFields, parseDirectionBrief } from '../../kits/prompts/poster/analysisText';
import { ANALYSIS_PREFIX, buildPosterAnalysisPrompt, buildPosterAnalysisSystemPrompt, type StyleImageMode } from '../../kits/prompts/poster/analysisPrompt';
import { ANALYSIS_FALLBACK_TEXT, hasFacts, productSummaryText } from '../../kits/generation/sets';

export interface AnalysisRequest {
  productImages: string[];
  styleImages: string[];
  supplement: string;
  preset: StructurePreset;
  styleMode: StyleImageMode;
  model: string;
  outputLanguage: string;
}

export function analysisRequestText(r: Pick<AnalysisRequest, 'productImages' | 'styleImages' | 'supplement' | 'preset' | 'styleMode'>): string {
  return ANALYSIS_PREFIX + '\n' + buildPosterAnalysisPrompt(r.productImages.length, r.styleImages.length, r.supplement, r.preset, r.styleMode);
}

/** Runs the analysis and answers the raw answer text. */
export async function runPosterAnalysis(r: AnalysisRequest): Promise<string> {
  const { taskId } = await submitTask({
    taskType: 'image_analysis',
    prompt: analysisRequestText(r),
    model: r.model,
    images: [...r.productImages, ...r.styleImages],
    extra: { system_prompt: buildPosterAnalysisSystemPrompt(r.preset), output_language: r.outputLanguage },
  });
  const result = await pollTask(taskId, { timeoutMs: 180000, intervalMs: 3000 });
  if (!result.success) throw new Error(result.error || '分析失败');
  return result.resultText ?? result.imageUrls?.[0] ?? '';
}

export interface ReadAnalysis {
  facts: ProductFacts | null;
  style: StyleDNA | null;
  briefs: Record<string, DirectionBrief> | null;
  promptText: string;
  incomplete: boolean;
}

/** The answer read for the page: structured when it can be, else a readable text. */
export function readAnalysisAnswer(answer: string, preset: StructurePreset): ReadAnalysis {
  const parsed = parseStructuredAnalysis(answer, preset.items);
  const style = parsed?.styleDNA ?? parseStyleDnaText(answer);
  if (parsed && hasFacts(parsed.product)) {
    const briefs = parsed.directions ?? {};
    return {
      facts: parsed.product,
      style,
      briefs,
      promptText: stripStructuredBlock(formatAnalysisText(parsed.product, style, briefs, preset.items)),
      incomplete: !parsed.directions || Object.keys(parsed.directions).length === 0,
    };
  }
  let text = '';
  const json = extractAnalysisJson(answer);
  if (json) {
    try {
      const o = JSON.parse(json) as Record<string, unknown>;
      text = productSummaryText((o.product ?? o) as Record<string, unknown>);
    } catch {
      text = '';
    }
  }
  if (!text || text === answer) text = stripStructuredBlock(answer);
  if (!text) text = ANALYSIS_FALLBACK_TEXT;
  return { facts: null, style, briefs: null, promptText: text, incomplete: false };
}

export type DirectionEdit = { ok: true; brief: DirectionBrief } | { ok: false; debug: string };

/** Reads a direction's edited brief; refuses an edit that lost most of its fields or shifted a label into a value. */
export function applyDirectionEdit(text: string, old: DirectionBrief): DirectionEdit {
  const next = parseDirectionBrief(text, old);
  const before = countFilledFields(old);
  if (before >= 3 && countFilledFields(next) < Math.ceil(before / 2)) return { ok: false, debug: '[main-poster] 方向残缺覆盖被拦截' };
  const onlyLabel = /^[\u4e00-\u9fa5A-Za-z0-9_，、]{1,12}[:：]$/;
  const texts = Object.values(next).filter((v): v is string => typeof v === 'string');
  if (texts.some((v) => onlyLabel.test(v.trim()))) return { ok: false, debug: '[main-poster] 方向标签错位填充被拦截' };
  return { ok: true, brief: next };
}
