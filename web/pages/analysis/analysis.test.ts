import { describe, expect, it } from 'vitest';
import { activeAfterDelete, chatSubmission, reportText, splitReport, FALLBACK_TEMPLATE } from './imageAnalysis';
import { buildDetailTextForm, generateDetailText, readDetailReply, sampleDetailText } from './detailText';

describe('chat submissions', () => {
  const img = 'data:image/png;base64,AAAA';

  it('sends a typed prompt with the length rule, the image inline', () => {
    const sub = chatSubmission({ prompt: '看看', model: 'm', outputLanguage: 'zh', imageBase64: img });
    expect(sub).toMatchObject({ taskType: 'image_analysis', prompt: '看看\n\n输出不超过5000个文字', extra: { image_base64: img, output_language: 'zh' } });
  });

  it('chats without an image through text generation', () => {
    const sub = chatSubmission({ prompt: '你好', model: 'm', outputLanguage: 'zh' });
    expect(sub).toMatchObject({ taskType: 'text_generation', prompt: '你好', extra: { temperature: 0.7, max_tokens: 2000, output_language: 'zh' } });
  });

  it.each([
    [{ ...FALLBACK_TEMPLATE }, '请分析这张电商图片', undefined],
    [{ ...FALLBACK_TEMPLATE, content: '按八个维度分析', systemPrompt: '你是视觉总监' }, '按八个维度分析', '你是视觉总监'],
  ])('an empty prompt with an image uses the template content, else the default', (template, prompt, system) => {
    const sub = chatSubmission({ prompt: '', model: 'm', outputLanguage: 'zh', imageUrl: 'http://x/a.png', template });
    expect(sub).toMatchObject({ prompt, images: ['http://x/a.png'] });
    expect((sub as { extra: Record<string, unknown> }).extra.system_prompt).toBe(system);
  });

  it('refuses an over-long prompt and an empty chat', () => {
    expect(chatSubmission({ prompt: 'a'.repeat(1501), model: 'm', outputLanguage: 'zh' })).toBe('提示词不能超过1500个文字');
    expect(chatSubmission({ prompt: '  ', model: 'm', outputLanguage: 'zh' })).toBe('请输入提示词');
  });
});

describe('conversations and report', () => {
  it.each([
    [2, [2], -1],
    [2, [0], 1],
    [2, [3], 2],
    [3, [0, 1], 1],
    [-1, [0], -1],
  ])('active %i after deleting %j is %i', (active, removed, next) => {
    expect(activeAfterDelete(active, removed)).toBe(next);
  });

  it('writes the report and splits an answer at its sections', () => {
    expect(reportText([{ prompt: 'a', response: 'b' }, { prompt: 'c', response: 'd' }])).toBe('--- 对话 1 ---\n[用户] a\n[AI] b\n\n--- 对话 2 ---\n[用户] c\n[AI] d');
    const r = splitReport('总述\n## 一、主体\n内容1\n## 二、色彩\n内容2');
    expect(r.intro).toBe('总述');
    expect(r.sections).toEqual([{ title: '一、主体', content: '内容1' }, { title: '二、色彩', content: '内容2' }]);
    expect(splitReport('没有小节').sections).toEqual([]);
  });
});

describe('detail text', () => {
  const input = { file: null, imageUrl: 'data:image/png;base64,iVBORw0KGgo=', textContent: '纯棉T恤', supplementaryMode: true, outputLanguage: 'zh' };

  it.each([
    [{ success: true, text: 'X' }, { kind: 'success', text: 'X', notice: '详情页文字生成成功！' }],
    [{ success: false, error: 'E' }, { kind: 'error', notice: 'E' }],
    [{ success: false }, { kind: 'error', notice: '生成失败' }],
  ])('reads %j', (reply, outcome) => {
    expect(readDetailReply(reply)).toEqual(outcome);
  });

  it('sends a gallery picture as product.png with the form fields', async () => {
    const form = await buildDetailTextForm(input);
    const image = form.get('image') as File;
    expect(image.name).toBe('product.png');
    expect(image.size).toBe(8);
    expect(form.get('text_content')).toBe('纯棉T恤');
    expect(form.get('supplementary_mode')).toBe('true');
    expect(form.get('output_language')).toBe('zh');
  });

  it('shows example copy when the service has no endpoint, and the refusal otherwise', async () => {
    const notFound = Object.assign(new Error('x'), { response: { status: 404, data: { detail: 'Not Found' } } });
    const sample = await generateDetailText(input, async () => Promise.reject(notFound));
    expect(sample).toEqual({ kind: 'sample', text: sampleDetailText(true, '纯棉T恤'), notice: '详情页文字生成成功（模拟数据）！' });
    expect(sample.kind === 'sample' && sample.text.endsWith('【详细描述】\n纯棉T恤')).toBe(true);
    const refused = Object.assign(new Error('x'), { response: { status: 400, data: { success: false, error: '缺少商品图片' } } });
    expect(await generateDetailText(input, async () => Promise.reject(refused))).toEqual({ kind: 'error', notice: '缺少商品图片' });
    expect(sampleDetailText(false, '')).toBe('直接使用用户输入的文字内容作为详情页描述。');
  });
});
