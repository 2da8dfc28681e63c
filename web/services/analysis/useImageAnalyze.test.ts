import { beforeEach, describe, expect, it, vi } from 'vitest';

const submitTask = vi.fn();
const pollTask = vi.fn();
vi.mock('../tasks/submitTask', () => ({ submitTask: (...a: unknown[]) => submitTask(...a) }));
vi.mock('../tasks/pollTask', () => ({ pollTask: (...a: unknown[]) => pollTask(...a) }));
vi.mock('../models/modelsConfig', () => ({ getCanonicalModelName: (id: unknown) => (String(id) === '3' ? 'vision-pro' : undefined) }));

import { runImageAnalysis } from './useImageAnalyze';
import { DEFAULT_IMAGE_ANALYSIS_PROMPT } from './analysisPrompts';

beforeEach(() => {
  submitTask.mockReset().mockResolvedValue({ taskId: 41, pointsConsumed: 2 });
  pollTask.mockReset();
});

describe('runImageAnalysis', () => {
  it('submits the trimmed images with the model name and parses the answer', async () => {
    pollTask.mockResolvedValue({ success: true, resultText: '【STRUCTURED_DATA】{"product":{"category":"台灯","sellingPoints":["护眼"]}}' });
    const r = await runImageAnalysis({ images: [' http://a/p.png ', ''], imageUrl: 'http://ignored', model: '3' });
    expect(submitTask).toHaveBeenCalledWith({
      taskType: 'image_analysis',
      prompt: DEFAULT_IMAGE_ANALYSIS_PROMPT,
      model: 'vision-pro',
      images: ['http://a/p.png'],
      extra: { system_prompt: undefined, output_language: 'zh' },
    });
    expect(pollTask).toHaveBeenCalledWith(41, { timeoutMs: 120000, intervalMs: 3000 });
    expect(r.category).toBe('台灯');
    expect(r.sellingPoints).toEqual(['护眼']);
  });

  it('falls back to the single image and reports failures with the page texts', async () => {
    pollTask.mockResolvedValueOnce({ success: false });
    await expect(runImageAnalysis({ imageBase64: 'data:image/png;base64,AA', prompt: 'p' })).rejects.toThrow('图片分析失败');
    expect(submitTask.mock.calls[0][0].images).toEqual(['data:image/png;base64,AA']);
    pollTask.mockResolvedValueOnce({ success: false, error: '余额不足' });
    await expect(runImageAnalysis({})).rejects.toThrow('余额不足');
    pollTask.mockResolvedValueOnce({ success: true });
    await expect(runImageAnalysis({})).rejects.toThrow('分析结果为空');
  });
});
