// The white-background prompt: "提取<物体>" keeps only that object; anything else is a supplement
// added under the chosen template (or the built-in baseline when the template is empty).

export const WHITE_BG_BASELINE_PROMPT =
  '纯白色背景，商品主体完整清晰展示，柔光商业摄影风格，电商主图白底规范，背景纯白无杂色，保留商品自然质感和细节，边缘干净利落，高分辨率，8K画质，产品摄影布光';

export interface WhiteBgPromptInput {
  input: string;
  systemPrompt?: string;
  content?: string;
}

// The object runs up to the first space or sentence mark, so "提取 水杯，保持红色" names 水杯.
const EXTRACT_PATTERN = /提取\s*([^\s，。,.!！?？]+)/;

export function extractOnlyPrompt(object: string): string {
  return `仅保留图片中的「${object}」，将画面中其它物体与背景全部移除，替换为纯白色背景，「${object}」保持完整清晰、边缘干净利落，符合电商白底图规范`;
}

export function buildWhiteBgPrompt({ input, systemPrompt, content }: WhiteBgPromptInput): string {
  const text = input.trim();
  const object = EXTRACT_PATTERN.exec(text)?.[1]?.trim();
  if (object) return extractOnlyPrompt(object);
  const base =
    [systemPrompt, content]
      .map((part) => (part ?? '').trim())
      .filter((part) => part !== '')
      .join('\n') || WHITE_BG_BASELINE_PROMPT;
  return text ? `${base}\n${text}` : base;
}
