// Runs a product analysis end to end: submit an image_analysis task, wait for its answer and
// read it into an ImageAnalyzeResult. The hook shows no messages; the page does.

import { useCallback, useState } from 'react';
import { submitTask } from '../tasks/submitTask';
import { pollTask } from '../tasks/pollTask';
import { getCanonicalModelName } from '../models/modelsConfig';
import { DEFAULT_IMAGE_ANALYSIS_PROMPT } from './analysisPrompts';
import { parseImageAnalyzeAnswer, type ImageAnalyzeResult } from './imageAnalyzeResult';
import { rejectionText } from '../rejectionText';

export interface ImageAnalyzeInput {
  images?: string[];
  imageBase64?: string;
  imageUrl?: string;
  prompt?: string;
  systemPrompt?: string;
  model?: string | number;
}

/** One analysis without React state; fails with the texts the page shows. */
export async function runImageAnalysis(input: ImageAnalyzeInput): Promise<ImageAnalyzeResult> {
  let images = (input.images ?? []).map((u) => (typeof u === 'string' ? u.trim() : '')).filter((u) => u !== '');
  if (images.length === 0) {
    const single = input.imageBase64 || input.imageUrl;
    images = single ? [single] : [];
  }
  const model = input.model === undefined || input.model === '' ? undefined : getCanonicalModelName(input.model) ?? input.model;
  const { taskId } = await submitTask({
    taskType: 'image_analysis',
    prompt: input.prompt && input.prompt.trim() !== '' ? input.prompt : DEFAULT_IMAGE_ANALYSIS_PROMPT,
    model,
    images,
    extra: { system_prompt: input.systemPrompt, output_language: 'zh' },
  });
  const result = await pollTask(taskId, { timeoutMs: 120000, intervalMs: 3000 });
  if (!result.success) throw new Error(result.error || '图片分析失败');
  const answer = result.resultText || result.imageUrls?.[0] || '';
  if (!answer) throw new Error('分析结果为空');
  return parseImageAnalyzeAnswer(answer);
}

export function useImageAnalyze() {
  const [result, setResult] = useState<ImageAnalyzeResult | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const analyze = useCallback(async (input: ImageAnalyzeInput): Promise<ImageAnalyzeResult> => {
    setLoading(true);
    setError(null);
    try {
      const parsed = await runImageAnalysis(input);
      setResult(parsed);
      return parsed;
    } catch (e) {
      const message = rejectionText(e, String(e));
      setError(message);
      throw e;
    } finally {
      setLoading(false);
    }
  }, []);

  const reset = useCallback(() => {
    setResult(null);
    setError(null);
  }, []);

  return { analyze, result, loading, error, reset };
}
