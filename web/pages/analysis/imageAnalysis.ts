// The image-analysis chat apart from the component: what a submit sends, the conversation
// list, the report file and the structured view of an answer.

import type { TaskSubmission } from '../../services/tasks/submitTask';
import type { FeatureTemplate } from '../../services/templates/featureTemplateStore';
import { decodeBlob, createCanvas } from '../../services/files/canvasCodec';
import { scaledSize } from '../../services/files/imageExif';

export const PAGE_KEY = 'image-analysis';
export const FEATURE_KEY = 'image-analysis';
export const FUNCTION_KEY = 'image_analysis';
export const REPORT_CATEGORY = 'gallery/image-analysis';
export const MAX_PROMPT = 1500;
export const CONVERSATIONS_KEY = 'pm_image-analysis_conversations';
export const ACTIVE_KEY = 'pm_image-analysis_activeIdx';
export const IMAGE_KEY = 'pm_image-analysis_image';
export const TASK_KEY = 'pm_image-analysis_taskId';
export const RESULT_KEY = 'pm_image-analysis_result';
export const TEMPLATE_ID_KEY = 'image_analysis_template_id';

export const FALLBACK_TEMPLATE: FeatureTemplate = {
  id: '__default_fallback__',
  featureKey: FEATURE_KEY,
  name: '系统兜底',
  content: '',
  source: 'system',
  isDefault: true,
  createdAt: '',
  updatedAt: '',
};

export interface Conversation {
  prompt: string;
  response: string;
}

export interface ChatRequest {
  prompt: string;
  model: string;
  outputLanguage: string;
  /** data URL of the image, when it travels inline */
  imageBase64?: string;
  /** an address the service fetches itself */
  imageUrl?: string;
  template?: FeatureTemplate | null;
}

/** The submission of one chat turn; a refusal text when nothing can be sent. */
export function chatSubmission(r: ChatRequest): TaskSubmission | string {
  if (r.prompt.length > MAX_PROMPT) return '提示词不能超过1500个文字';
  const typed = r.prompt.trim();
  const withImage = !!(r.imageBase64 || r.imageUrl);
  if (withImage) {
    const useTemplate = !typed && !!r.template?.content;
    const prompt = typed ? r.prompt + '\n\n输出不超过5000个文字' : useTemplate ? r.template!.content : '请分析这张电商图片';
    return {
      taskType: 'image_analysis',
      prompt,
      model: r.model,
      images: r.imageUrl && !r.imageBase64 ? [r.imageUrl] : [],
      extra: {
        ...(r.imageBase64 ? { image_base64: r.imageBase64 } : {}),
        output_language: r.outputLanguage,
        ...(useTemplate && r.template?.systemPrompt ? { system_prompt: r.template.systemPrompt } : {}),
      },
      page: PAGE_KEY,
    };
  }
  if (!typed) return '请输入提示词';
  return {
    taskType: 'text_generation',
    prompt: r.prompt,
    model: r.model,
    extra: { output_language: r.outputLanguage, temperature: 0.7, max_tokens: 2000 },
    page: PAGE_KEY,
  };
}

export const conversationPrompt = (prompt: string) => (prompt.trim() ? prompt.slice(0, 200) : '(无提示词)');

/** The report text of the whole list. */
export function reportText(list: Conversation[]): string {
  return list.map((c, i) => `--- 对话 ${i + 1} ---\n[用户] ${c.prompt}\n[AI] ${c.response}`).join('\n\n');
}

export const reportFileName = (now = Date.now()) => `analysis_${now}.md`;

/** Deleting entries moves the active index with them: removed clears it, earlier ones shift it down. */
export function activeAfterDelete(active: number, removed: number[]): number {
  if (active < 0 || removed.includes(active)) return -1;
  return active - removed.filter((i) => i < active).length;
}

export interface ReportSection {
  title: string;
  content: string;
}

/** Introduction and "## " sections of an answer; no sections when it has no such line. */
export function splitReport(answer: string): { intro: string; sections: ReportSection[] } {
  const lines = answer.split('\n');
  const intro: string[] = [];
  const sections: ReportSection[] = [];
  for (const line of lines) {
    if (line.startsWith('## ')) sections.push({ title: line.slice(3).trim(), content: '' });
    else if (sections.length === 0) intro.push(line);
    else sections[sections.length - 1].content += (sections[sections.length - 1].content ? '\n' : '') + line;
  }
  return { intro: intro.join('\n').trim(), sections };
}

/** Large files are re-encoded (longer side 2048, JPEG 0.85); the smaller of the two is kept. */
export async function shrinkImageFile(file: File): Promise<File> {
  if (file.size <= 1.5 * 1024 * 1024) return file;
  try {
    const decoded = await decodeBlob(file);
    const { width, height } = scaledSize(decoded.width, decoded.height, 2048);
    const { canvas, ctx } = createCanvas(width, height);
    ctx.drawImage(decoded.source as CanvasImageSource, 0, 0, width, height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.85));
    decoded.release?.();
    if (!blob || blob.size >= file.size) return file;
    const stem = file.name.replace(/\.[^.]+$/, '') || 'image';
    return new File([blob], stem + '.jpg', { type: 'image/jpeg' });
  } catch (e) {
    console.warn('[image-analysis] 图片压缩失败，使用原图:', e);
    return file;
  }
}
