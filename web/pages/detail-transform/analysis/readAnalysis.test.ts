import { describe, expect, it } from 'vitest';
import { isCutAnswer, readTransformAnalysis } from './readAnalysis';

const pages = (n: number) => Array.from({ length: n }, (_, k) => ({ i: k + 1, type: `页${k + 1}` }));
const fence = (value: unknown, tag = 'json') => '```' + tag + '\n' + JSON.stringify(value, null, 2) + '\n```';

describe('readTransformAnalysis', () => {
  it('reads the three-page block after a think section, whatever the block order', () => {
    const three = { pages: pages(3) };
    const two = { product: { cat: '边几' }, style: { design: '北欧' }, pages: pages(2) };
    const think = '<think>先看参考图 {"pages":[{"i":9}]} 再输出</think>\n';
    expect(readTransformAnalysis(think + fence(three) + '\n' + fence(two))?.pages).toHaveLength(3);
    expect(readTransformAnalysis(think + fence(two, 'JSON') + '\n' + fence(three))?.pages).toHaveLength(3);
  });

  it('takes the earlier of two equally scored blocks', () => {
    const first = { pages: [{ i: 1, type: 'A' }] };
    const second = { pages: [{ i: 1, type: 'B' }] };
    expect(readTransformAnalysis(fence(first) + fence(second))).toEqual(first);
  });

  it('finds the object in prose despite a stray closing brace after it', () => {
    const record = { pages: [{ i: 1, goal: '含}括号的说明' }], avoid: '不复制原文案' };
    const answer = `分析如下：${JSON.stringify(record)}} 以上为完整方案。`;
    expect(readTransformAnalysis(answer)).toEqual(record);
  });

  it('prefers an outer object over the inner ones when only the outer is accepted', () => {
    const record = { note: { a: 1 }, page_mapping: [{ reference_page_type: '首屏' }] };
    expect(readTransformAnalysis(`结果 ${JSON.stringify(record)} 完`)).toEqual(record);
  });

  it('ignores a draft object inside the think section', () => {
    const answer = '<think>草稿 {"pages":[{"i":9}]}</think>\n{"pages":[{"i":1,"type":"首屏"}]}';
    expect(readTransformAnalysis(answer)).toEqual({ pages: [{ i: 1, type: '首屏' }] });
  });

  it.each([
    ['a truncated answer, repaired', '{"pages":[{"i":1}', { pages: [{ i: 1 }] }],
    ['product facts', '{"cat":"边几","name":"胡桃木边几","look":"深棕色木质"}', { cat: '边几', name: '胡桃木边几', look: '深棕色木质' }],
    ['page structure', '  {"page_structure":[]}  ', { page_structure: [] }],
  ])('accepts %s', (_label, answer, expected) => {
    expect(readTransformAnalysis(answer)).toEqual(expected);
  });

  it.each([
    ['a list of numbers', '[1, 2]'],
    ['an object without analysis keys', '{"result":"ok","pages":"3"}'],
    ['facts with a non-text name', '{"cat":"边几","name":3}'],
    ['prose', '抱歉，无法分析这些图片。'],
    ['an empty pair of braces', '说明 {} 结束'],
    ['nothing', undefined],
  ])('rejects %s', (_label, answer) => {
    expect(readTransformAnalysis(answer)).toBeUndefined();
  });
});

describe('isCutAnswer', () => {
  it.each([
    ['stopped inside a later page', '{"product":{"cat":"边几","name":"x"},"pages":[{"i":1},{"i":2,"ty', true],
    ['stopped inside a string of a fenced block', '```json\n{"pages":[{"i":1,"goal":"含}括号', true],
    ['a whole object with a stray brace and prose after it', '分析如下：{"pages":[{"i":1}]}} 以上为完整方案。', false],
    ['an open draft inside the think section only', '<think>草稿 {"pages":[</think>\n{"pages":[{"i":1}]}', false],
    ['a closed fenced block', '```json\n{"pages":[{"i":1}]}\n```', false],
    ['prose', '抱歉，无法分析这些图片。', false],
  ])('%s', (_label, answer, cut) => {
    expect(isCutAnswer(answer)).toBe(cut);
  });
});
