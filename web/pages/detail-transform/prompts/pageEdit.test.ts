import { describe, expect, it } from 'vitest';
import { EDITED_PROMPT_FIELD, pageEditOverride, storePageEdit } from './pageEdit';

describe('pageEditOverride', () => {
  it.each([
    ['a plain edit, exactly as typed', '  主图改为俯拍，突出台面\n', '  主图改为俯拍，突出台面\n'],
    ['the pasted analysis text', '【视觉DNA】\n风格：北欧', undefined],
    ['another analysis heading', '说明\n【侵权规避规则】不复制原文案', undefined],
    ['blank', '  \n ', undefined],
    ['nothing stored', undefined, undefined],
  ])('%s', (_label, edit, expected) => {
    expect(pageEditOverride({ i: 1, [EDITED_PROMPT_FIELD]: edit })).toBe(expected);
  });
});

describe('storePageEdit', () => {
  it('pads a short list and keeps the edited page and the record otherwise intact', () => {
    const record = { style: { design: '北欧' }, pages: [{ i: 1, type: '首屏', goal: '上新' }] };
    const next = storePageEdit(record, 3, 3, '第三页俯拍');
    expect(next.pages).toEqual([
      { i: 1, type: '首屏', goal: '上新' },
      { i: 2, type: 'Custom' },
      { i: 3, type: 'Custom', [EDITED_PROMPT_FIELD]: '第三页俯拍' },
    ]);
    expect(next.style).toBe(record.style);
    expect(record.pages).toHaveLength(1);
    expect(record.pages[0]).not.toHaveProperty(EDITED_PROMPT_FIELD);
  });

  it('builds pages from the per-page lists and clamps page numbers below 1', () => {
    const next = storePageEdit({ page_mapping: [{ reference_page_type: '场景页' }] }, 0, 2, '改');
    const pages = next.pages as Record<string, unknown>[];
    expect(pages).toHaveLength(2);
    expect(pages[0]).toMatchObject({ i: 1, type: '场景页', [EDITED_PROMPT_FIELD]: '改' });
    expect(pages[1]).not.toHaveProperty(EDITED_PROMPT_FIELD);
  });
});
