// The two-pass analysis: product facts from the product photos, then the reference (or
// template) pages read against those facts into the analysis record.
import type { JsonObject } from '../../../services/analysis/jsonScan';
import { pollTask } from '../../../services/tasks/pollTask';
import { submitTask } from '../../../services/tasks/submitTask';
import { formatTransformAnalysisText } from '../analysis/analysisText';
import { normalizeTransformAnalysis } from '../analysis/normalize';
import { isCutAnswer, readTransformAnalysis } from '../analysis/readAnalysis';
import type { TransformModeConfig } from '../modes';
import { FACTS_POLL, REFERENCE_POLL, factsSubmission, prepareAll, referenceSubmission } from './submissions';

export interface AnalysisRequest {
  config: TransformModeConfig;
  model: string;
  productImages: string[];
  referenceImages: string[];
  outputLanguage: string;
  promptText: string;
  onProgress: (text: string) => void;
}

export interface AnalysisOutcome {
  raw: string;
  record: JsonObject | null;
  /** The readable text that goes into the prompt box. */
  text: string;
  /** The product category the font strategy follows; '' when unknown. */
  category: string;
  warning: string;
  /** '' when nothing could be read: that is no success to announce. */
  success: string;
}

const CUT_FACTS = '商品分析结果不完整：回答在结尾前被截断，请重新分析';
const CUT_REFERENCE = '结果不完整：回答在结尾前被截断，已保留原有分析，请重新分析';

const byPageNumber = (a: unknown, b: unknown) => {
  const n = (p: unknown) => Number((p as JsonObject | null)?.i);
  const x = n(a);
  const y = n(b);
  return (Number.isFinite(x) ? x : Infinity) - (Number.isFinite(y) ? y : Infinity);
};

/** The record as the workbench keeps it: pages in page order, the first pass's facts as product. */
export function analysisRecord(answer: JsonObject, facts: JsonObject): JsonObject {
  const pages = Array.isArray(answer.pages) ? [...answer.pages].sort(byPageNumber) : answer.pages;
  return { ...answer, ...(pages !== undefined ? { pages } : {}), product: facts };
}

export async function runTransformAnalysis(req: AnalysisRequest): Promise<AnalysisOutcome> {
  const { config } = req;
  const products = await prepareAll(req.productImages);
  const references = await prepareAll(req.referenceImages);

  req.onProgress('正在分析商品信息...');
  const first = await submitTask(factsSubmission(req.model, products, req.outputLanguage));
  const factsResult = await pollTask(first.taskId, FACTS_POLL);
  if (!factsResult.success) throw new Error(`商品分析失败: ${factsResult.error || '无返回'}`);
  const factsAnswer = factsResult.resultText ?? '';
  if (isCutAnswer(factsAnswer)) throw new Error(CUT_FACTS);
  const facts = readTransformAnalysis(factsAnswer);
  if (!facts) throw new Error('商品分析未返回有效结构化结果，请检查语言模型能否正确输出JSON');

  req.onProgress('正在分析参考详情页...');
  const second = await submitTask(referenceSubmission(config, req.model, references, req.outputLanguage, req.promptText, facts));
  const result = await pollTask(second.taskId, REFERENCE_POLL);
  if (!result.success) throw new Error(result.error || '分析失败');
  const raw = result.resultText || result.imageUrls?.[0] || '';
  // Thrown before anything is kept, so the page goes on with its earlier analysis.
  if (isCutAnswer(raw)) throw new Error(`${config.analyzeSuccessVerb}${CUT_REFERENCE}`);
  const answer = readTransformAnalysis(raw);
  const record = answer ? analysisRecord(answer, facts) : null;
  const text = formatTransformAnalysisText(raw, references.length);
  const normalized = record ? normalizeTransformAnalysis(record, references.length) : undefined;
  const category = normalized?.product.category || String(facts.cat ?? facts.category ?? '');
  const pageCount = record && Array.isArray(record.pages) ? record.pages.length : 0;
  let warning = '';
  if (!record) warning = '图片分析结果不是有效结构化 JSON，已保留内部原始结果，但提示词框不会写入 JSON 原文';
  else if (pageCount < references.length)
    warning = `图片分析返回 ${pageCount} 页，少于参考图 ${references.length} 张；缺失页将使用当前摘要兜底，建议重新分析`;
  return {
    raw,
    record,
    text,
    category,
    warning,
    success: record ? `${config.analyzeSuccessVerb}完成，已识别 ${references.length} 张${config.referenceLabel}` : '',
  };
}
