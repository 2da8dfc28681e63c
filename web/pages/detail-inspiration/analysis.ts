// The inspiration analysis of the page: one image_analysis task, and its answer read into what
// the page stores and tells the seller.

import { pollTask } from '../../services/tasks/pollTask';
import { submitTask, type TaskSubmission } from '../../services/tasks/submitTask';
import { parseStyleDnaText, stripStructuredBlock } from '../../kits/prompts/poster/analysisText';
import type { StructurePreset } from '../../presets/detailStructurePresets';
import type { ProductFacts, StyleDNA } from '../../services/analysis/structuredAnalysis';
import { isPlainObject, tryParse } from '../../services/analysis/jsonScan';
import { INSPIRATION_ANALYSIS_SYSTEM_PROMPT, buildInspirationAnalysisPrompt } from './prompts';
import { briefFillCount, formatInspirationAnalysisText, everyBriefEmpty } from './analysis/analysisText';
import { locateInspirationJson, parseInspirationAnalysis, parseInspirationProduct, type InspirationBrief } from './analysis/inspirationAnalysis';

export interface AnalysisRequest {
  productImages: string[];
  styleImages: string[];
  promptText: string;
  preset: StructurePreset;
  model: string;
}

export function analysisSubmission(r: AnalysisRequest): TaskSubmission {
  return {
    taskType: 'image_analysis',
    prompt: buildInspirationAnalysisPrompt(r.productImages.length, r.styleImages.length, r.promptText, r.preset),
    model: r.model || undefined,
    width: 1024,
    height: 1024,
    count: 1,
    images: [...r.productImages, ...r.styleImages],
    extra: { system_prompt: INSPIRATION_ANALYSIS_SYSTEM_PROMPT, output_language: 'zh' },
  };
}

/** Runs the analysis; answers the task id and the raw answer text. */
export async function runInspirationAnalysis(r: AnalysisRequest): Promise<{ taskId: number | string; answer: string }> {
  const { taskId } = await submitTask(analysisSubmission(r));
  const result = await pollTask(taskId, { timeoutMs: 180000, intervalMs: 3000 });
  if (!result.success) throw new Error(result.error || '分析失败');
  return { taskId, answer: result.resultText || result.imageUrls?.[0] || '' };
}

export type Notice = { kind: 'success' | 'warning'; text: string };

/** What the page takes from an answer. `briefs` null means "clear them". */
export interface AnalysisOutcome {
  facts: ProductFacts | null;
  briefs: Record<string, InspirationBrief> | null;
  style: StyleDNA | null;
  /** The prompt box's new text; undefined leaves the box as it is. */
  promptText?: string;
  /** The screen to edit next ('' = none). */
  activeKey: string;
  notices: Notice[];
}

const FALLBACK_TEXT = '分析已完成，但数据格式无法解析为结构化内容。可以尝试重新分析或在提示词框中输入补充描述。';
const INCOMPLETE = '分析结果可能不完整，建议重新分析';

const hasFacts = (f: ProductFacts | null | undefined): f is ProductFacts =>
  !!f && Object.values(f).some((v) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== ''));

/** The readable fallback of an answer without facts: name, category and points of the located object. */
function fallbackText(answer: string): string {
  let text = '';
  const json = locateInspirationJson(answer);
  const parsed = json ? tryParse(json) : undefined;
  if (parsed?.ok && isPlainObject(parsed.value)) {
    const o = parsed.value;
    const product = (isPlainObject(o.product) ? o.product : o) as Record<string, unknown>;
    const points = Array.isArray(product.sellingPoints) ? product.sellingPoints.map(String) : [];
    text = [
      product.productName ? '产品名称：' + String(product.productName) : '',
      product.category ? '品类：' + String(product.category) : '',
      points.length ? '核心卖点：\n' + points.map((p, i) => `${i + 1}. ${p}`).join('\n') : '',
    ]
      .filter(Boolean)
      .join('\n\n');
  }
  if (!text || text === answer) text = stripStructuredBlock(answer);
  return text || FALLBACK_TEXT;
}

/** Reads an answer for the page, with the ticked keys deciding which screen is edited first. */
export function readInspirationAnswer(answer: string, preset: StructurePreset, ticked: string[], taskId: number | string): AnalysisOutcome {
  const parsed = parseInspirationAnalysis(answer, preset.items);
  const style = parsed?.styleDNA ?? parseStyleDnaText(answer);
  const facts = hasFacts(parsed?.product) ? parsed!.product : parseInspirationProduct(answer);
  const briefs = parsed?.directions ?? null;
  const styleNote = style ? '，已提取风格DNA' : '';

  if (parsed?.incomplete && briefs) {
    const withGoal = Object.values(briefs).filter((b) => b.goal.trim() !== '').length;
    const missing = parsed.missingKeys?.length ?? 0;
    return {
      facts: hasFacts(facts) ? facts : null,
      briefs,
      style,
      promptText: hasFacts(facts) && facts.productName ? formatInspirationAnalysisText(facts, style, briefs, preset.items) : undefined,
      activeKey: '',
      notices: [
        {
          kind: 'warning',
          text: `分析被截断：已生成 ${withGoal}/20 方向${missing ? `（缺失 ${missing} 个）` : ''}。建议切换非 MiniMax-M3 模型或简化提示词后重试。`,
        },
      ],
    };
  }
  if (hasFacts(facts)) {
    const list = briefs ?? {};
    const n = Object.keys(list).length;
    if (n > 0 && everyBriefEmpty(list)) {
      return {
        facts,
        briefs: null,
        style,
        promptText: `⚠️ 任务 ${taskId} 分析返回空内容，方向数=${n}。请重新分析或切换模型。`,
        activeKey: '',
        notices: [{ kind: 'warning', text: `分析返回 ${n} 个方向但所有内容字段为空。请刷新页面后重新分析，或切换其它语言模型（如 gemini-2.5-pro）。` }],
      };
    }
    const activeKey = ticked.find((k) => briefFillCount(list[k]) > 0) ?? '';
    return {
      facts,
      briefs: list,
      style,
      promptText: stripStructuredBlock(formatInspirationAnalysisText(facts, style, list, preset.items)),
      activeKey,
      notices: [n > 0 ? { kind: 'success', text: '灵感分析完成' + styleNote + '，已生成20方向消费信息' } : { kind: 'warning', text: INCOMPLETE }],
    };
  }
  return {
    facts: null,
    briefs: null,
    style,
    promptText: fallbackText(answer),
    activeKey: '',
    notices: [
      { kind: 'warning', text: INCOMPLETE },
      { kind: 'success', text: '灵感分析完成' + styleNote },
    ],
  };
}
