// The analysis texts the poster and inspiration pages handle alike: the prompt box as a
// supplement, the readable fallback of an answer without facts, an edited whole analysis taken
// back into the session, and the font a read category switches to.
import type { ProductFacts, StyleDNA } from '../../../services/analysis/structuredAnalysis';
import { getFontStrategy, matchFontStrategyForCategory } from '../../../presets/promptVocabulary';
import { looksLikeStructuredAnalysis } from '../../../shell/structuredText';
import { isInsufficientPointsMessage } from '../InsufficientPointsDialog';
import { toast } from '../toast';
import { failureText } from './failureText';

/** The prompt box's text counts as a supplement only when it is not an analysis dump. */
export const supplementOf = (prompt: string) => (looksLikeStructuredAnalysis(prompt) ? '' : prompt);

export const ANALYSIS_FALLBACK_TEXT = '分析已完成，但数据格式无法解析为结构化内容。可以尝试重新分析或在提示词框中输入补充描述。';

export const hasFacts = (f: ProductFacts | null | undefined): f is ProductFacts =>
  !!f && Object.values(f).some((v) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' && v.trim() !== ''));

/** Name, category and numbered selling points of an answer's product object, as readable text. */
export function productSummaryText(product: Record<string, unknown>): string {
  const points = Array.isArray(product.sellingPoints) ? product.sellingPoints.map(String) : [];
  return [
    product.productName ? '产品名称：' + String(product.productName) : '',
    product.category ? '品类：' + String(product.category) : '',
    points.length ? '核心卖点：\n' + points.map((p, i) => `${i + 1}. ${p}`).join('\n') : '',
  ]
    .filter(Boolean)
    .join('\n\n');
}

export interface ReadAnalysisText<B> {
  product: ProductFacts;
  styleDNA?: StyleDNA | null;
  directions?: Record<string, B> | null;
}

/** The session change of an edited prompt box: the text, and what it reads back as, when it does. */
export function analysisTextPatch<B>(text: string, directionData: Record<string, B> | null, parsed: ReadAnalysisText<B> | null) {
  return {
    prompt: text,
    ...(parsed
      ? {
          structuredData: parsed.product,
          ...(parsed.styleDNA ? { styleDNA: parsed.styleDNA } : {}),
          ...(parsed.directions ? { directionData: { ...(directionData ?? {}), ...parsed.directions } } : {}),
        }
      : {}),
  };
}

/** Switches to the font a category calls for, and says so; a category without one changes nothing. */
export function switchFontForCategory(category: string, setFont: (font: string) => void): void {
  const font = matchFontStrategyForCategory(category);
  if (!font) return;
  setFont(font);
  toast('info', '已根据品类「' + category + '」自动切换为「' + (getFontStrategy(font)?.mood ?? font) + '」字体');
}

/** A failed analysis: too few points opens the points dialog, anything else is shown and said. */
export function reportAnalysisFailure(e: unknown, onNoPoints: () => void, showError: (text: string) => void): void {
  const m = failureText(e, '');
  if (isInsufficientPointsMessage(m)) return onNoPoints();
  showError(m || '分析异常');
  toast('error', m || '分析失败');
}
