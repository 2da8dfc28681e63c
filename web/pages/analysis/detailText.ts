// The detail-copy request: one product picture and optional text posted as a form; the reply
// is the copy, a refusal, or (when the service has no such endpoint) example copy.

import { apiClient, errorDetail, httpStatus } from '../../shell/apiClient';
import { dataUrlToBytes, downloadFile } from '../../services/files/downloadFile';

export const DETAIL_TEXT_PATH = '/submit/generate-detail-text';

export interface DetailTextInput {
  /** The picked file, when the picture came from one. */
  file: File | null;
  /** The picture's address otherwise (gallery, restored session). */
  imageUrl: string;
  textContent: string;
  supplementaryMode: boolean;
  outputLanguage: string;
}

export type DetailTextOutcome =
  | { kind: 'success'; text: string; notice: string }
  | { kind: 'sample'; text: string; notice: string }
  | { kind: 'error'; notice: string };

/** A picture that did not come from a file goes as "product.png" read from its address. */
async function pictureOf(input: DetailTextInput): Promise<Blob | null> {
  if (input.file) return input.file;
  if (!input.imageUrl) return null;
  const url = input.imageUrl;
  let bytes: Uint8Array;
  if (url.startsWith('data:')) bytes = dataUrlToBytes(url);
  else if (/^(blob:|https?:\/\/127\.0\.0\.1|https?:\/\/localhost|asset:|app:)/.test(url)) bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
  else bytes = await downloadFile(url);
  return new Blob([bytes as BlobPart], { type: 'image/png' });
}

export async function buildDetailTextForm(input: DetailTextInput): Promise<FormData> {
  const form = new FormData();
  const picture = await pictureOf(input);
  if (picture) form.append('image', picture, input.file ? input.file.name : 'product.png');
  form.append('text_content', input.textContent);
  form.append('supplementary_mode', input.supplementaryMode ? 'true' : 'false');
  form.append('output_language', input.outputLanguage);
  return form;
}

export function sampleDetailText(supplementaryMode: boolean, text: string): string {
  if (supplementaryMode) {
    return (
      '【商品特点】\n本产品采用优质材料制作，设计简约大方，适合多种场景使用。\n\n【详细描述】\n' +
      (text || '根据商品图片自动生成的详情页描述文字，涵盖产品外观、材质、使用方法等信息。')
    );
  }
  return text || '直接使用用户输入的文字内容作为详情页描述。';
}

export function readDetailReply(reply: { success?: boolean; text?: string; error?: string } | null | undefined): DetailTextOutcome {
  if (reply?.success && typeof reply.text === 'string') return { kind: 'success', text: reply.text, notice: '详情页文字生成成功！' };
  return { kind: 'error', notice: reply?.error || '生成失败' };
}

export async function generateDetailText(input: DetailTextInput, post = apiClient.post): Promise<DetailTextOutcome> {
  try {
    const form = await buildDetailTextForm(input);
    return readDetailReply(await post(DETAIL_TEXT_PATH, form));
  } catch (e) {
    const detail = errorDetail(e, '');
    if (httpStatus(e) === 404 || /not found/i.test(detail)) {
      return { kind: 'sample', text: sampleDetailText(input.supplementaryMode, input.textContent), notice: '详情页文字生成成功（模拟数据）！' };
    }
    const body = (e as { response?: { data?: { error?: unknown } } })?.response?.data;
    if (body && typeof body.error === 'string' && body.error) return { kind: 'error', notice: body.error };
    return { kind: 'error', notice: detail || '生成失败，请重试' };
  }
}

export const detailTextFileName = (now = Date.now()) => `详情页文字_${now}.txt`;
