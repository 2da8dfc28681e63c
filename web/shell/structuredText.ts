const MARKERS = [
  '【STRUCTURED_DATA】',
  '【风格DNA】',
  '【商品分析】',
  '【创意方向】',
  'STRUCTURED_DATA',
  '风格DNA',
  '商品分析结果',
  'sellingPoints',
  '视觉风格建议',
  '核心卖点',
  'productName',
];

/** Whether a text looks like an analysis answer rather than a user's own prompt. */
export function looksLikeStructuredAnalysis(text: string | null | undefined): boolean {
  if (!text) return false;
  if (text.length > 1000) return true;
  return MARKERS.some((m) => text.includes(m));
}
