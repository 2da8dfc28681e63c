// The creative analysis of the poster page: one image_analysis task, read into product facts,
// a style record and one brief per direction.

import { parseStructuredAnalysis, type DirectionBrief, type ProductFacts, type StyleDNA } from '../../services/analysis/structuredAnalysis';
import { extractAnalysisJson } from '../../services/analysis/analysisParser';
import { submitTask } from '../../services/tasks/submitTask';
import { pollTask } from '../../services/tasks/pollTask';
import {
  ANALYSIS_PREFIX,
  buildPosterAnalysisPrompt,
  buildPosterAnalysisSystemPrompt,
  formatAnalysisText,
  parseStyleDnaText,
  stripStructuredBlock,
  type StructurePreset,
  type StyleImageMode,
} from '../../presets/poster';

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

const FALLBACK_TEXT = '分析已完成，但数据格式无法解析为结构化内容。可以尝试重新分析或在提示词框中输入补充描述。';

const hasFacts = (f: ProductFacts) => Object.values(f).some((v) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== ''));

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
      const product = (o.product ?? o) as Record<string, unknown>;
      const points = Array.isArray(product.sellingPoints) ? product.sellingPoints.map(String) : [];
      text = [
        product.productName ? '产品名称：' + String(product.productName) : '',
        product.category ? '品类：' + String(product.category) : '',
        points.length ? '核心卖点：\n' + points.map((p, i) => `${i + 1}. ${p}`).join('\n') : '',
      ]
        .filter(Boolean)
        .join('\n\n');
    } catch {
      text = '';
    }
  }
  if (!text || text === answer) text = stripStructuredBlock(answer);
  if (!text) text = FALLBACK_TEXT;
  return { facts: null, style, briefs: null, promptText: text, incomplete: false };
}
