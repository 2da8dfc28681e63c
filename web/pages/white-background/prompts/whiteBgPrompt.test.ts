import { describe, expect, it } from 'vitest';
import { WHITE_BG_BASELINE_PROMPT, buildWhiteBgPrompt } from './whiteBgPrompt';

describe('buildWhiteBgPrompt', () => {
  it('an extract request keeps only the named object and ignores the template and the rest', () => {
    expect(buildWhiteBgPrompt({ input: '提取 水杯，保持红色', systemPrompt: 'S', content: 'C' })).toBe(
      '仅保留图片中的「水杯」，将画面中其它物体与背景全部移除，替换为纯白色背景，「水杯」保持完整清晰、边缘干净利落，符合电商白底图规范',
    );
  });

  it.each([
    ['the object ends at an English stop', '请提取蓝牙耳机. 谢谢', '蓝牙耳机'],
    ['the object ends at a space', '  提取   台灯 放中间', '台灯'],
    ['the object ends at a question mark', '提取保温杯？', '保温杯'],
  ])('%s', (_name, input, object) => {
    expect(buildWhiteBgPrompt({ input })).toBe(buildWhiteBgPrompt({ input: `提取${object}` }));
    expect(buildWhiteBgPrompt({ input })).toContain(`仅保留图片中的「${object}」`);
  });

  it.each([
    ['a supplement goes on its own line under system prompt and content', { input: '保持红色', systemPrompt: 'S', content: 'C' }, 'S\nC\n保持红色'],
    ['empty input gives the template alone, trimmed', { input: '   ', systemPrompt: '  ', content: ' 模板内容 ' }, '模板内容'],
    ['an empty template falls back to the baseline', { input: '', systemPrompt: '', content: '' }, WHITE_BG_BASELINE_PROMPT],
    ['the baseline takes a supplement too', { input: ' 阴影柔和 ' }, `${WHITE_BG_BASELINE_PROMPT}\n阴影柔和`],
    ['a bare 提取 with nothing after it is a supplement', { input: '提取，', content: 'C' }, 'C\n提取，'],
  ])('%s', (_name, args, expected) => {
    expect(buildWhiteBgPrompt(args)).toBe(expected);
  });
});
