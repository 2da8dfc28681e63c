import { describe, expect, it } from 'vitest';
import { ANALYSIS_PARSE_FAILURE, formatTransformAnalysisText } from './analysisText';

describe('formatTransformAnalysisText', () => {
  it.each([
    ['an unreadable object', '{ 分析中断：图片过多', ANALYSIS_PARSE_FAILURE],
    ['a quoted key in prose', '结果 "product" : 损坏', ANALYSIS_PARSE_FAILURE],
    ['plain prose, as it is', '抱歉，图片过暗无法分析。', '抱歉，图片过暗无法分析。'],
    ['nothing', undefined, ''],
  ])('%s', (_label, answer, text) => {
    expect(formatTransformAnalysisText(answer, 1)).toBe(text);
  });

  it('writes every section and pads pages to the reference count', () => {
    const answer = JSON.stringify({
      product: { cat: '边几', name: '胡桃木边几', look: '深棕色', facts: { color: '棕' }, points: ['静音'] },
      style: { design: '北欧', light: '侧光', bg: '浅灰墙' },
      page_structure: [{ page_type: '首屏', page_goal: '上新' }],
      avoid: { logo: '不复制' },
    });
    const text = formatTransformAnalysisText(answer, 2);
    expect(text).toContain('【商品分析】\n品类：边几\n名称线索：胡桃木边几\n外观/材质：深棕色\n可见事实：颜色=棕\n核心卖点：静音\n使用场景：\n');
    expect(text).toContain('第1页：首屏｜上新\n');
    expect(text).toContain('第2页：Custom｜\n- 版式：\n');
    expect(text).toContain('- 文案架构/槽位：无可用槽位或模板无文案');
    expect(text).toContain('【视觉DNA】\n风格：北欧\n色彩：\n光影/背景：侧光；浅灰墙\n');
    expect(text.endsWith('【侵权规避规则】\n{\n  "logo": "不复制"\n}')).toBe(true);
    expect(text).not.toMatch(/\n\n\n|[ \t]\n/);
  });
});
