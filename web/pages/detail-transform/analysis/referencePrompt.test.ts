import { describe, expect, it } from 'vitest';
import { answerSkeleton, buildReferenceAnalysisPrompt, referenceSupplement } from './referencePrompt';
import { PRODUCT_FACTS_SYSTEM_PROMPT, REPLACE_SYSTEM_PROMPT, REPLICA_SYSTEM_PROMPT } from './systemPrompts';

const SKELETON_1 =
  '{"style":{"design":"","color":"","light":"","bg":"","density":""},"pages":[{"i":1,"type":"","layout":"","target_object":"","optimization_goal":"","original_layout_strategy":"","improved_visual_direction":"","lighting_strategy":"","original_copy_direction":"","avoid_copying":"","bg_keep":"","background_keep":"","prod_area":"","old_product_region":"","new_product_pose":"","replace_boundary":"","visual":"","people":[{"role":"","gender":"","skin":"","ethnicity":"","age":"","posture":"","body_orientation":"","expression":"","outfit":"","hairstyle":"","conflict_with_product":"","adjustment_reason":""}],"copy_structure":[{"slot":"","role":"","need":"","value":""}],"text_slots":[{"slot":"","position":"","role":"","lines":"","need":"","value":""}],"remove_empty":true,"place":"","keep":""}],"avoid":""}';

const facts = { cat: '床头柜', name: '实木床头柜', facts: { 结构特征: '双抽屉' } };

describe('buildReferenceAnalysisPrompt', () => {
  it('ends in the one-page skeleton exactly, on its own line', () => {
    const lines = buildReferenceAnalysisPrompt(1, 'zh-CN', '', 'replica', facts).split('\n');
    expect(lines[lines.length - 1]).toBe(`STRUCTURED_DATA输出(每个字段必须有具体分析值或合理常规值,不得留空):${SKELETON_1}`);
  });

  it('numbers the skeleton pages and counts them in both modes', () => {
    const pages = JSON.parse(answerSkeleton(3)).pages;
    expect(pages.map((p: { i: number }) => p.i)).toEqual([1, 2, 3]);
    const replace = buildReferenceAnalysisPrompt(3, 'en-US', '', 'replace', facts);
    expect(replace.split('\n')[0]).toBe('所有图均为自有详情页模板（共 3 张），按上传顺序逐页对应。输出语言:English (US)。');
    expect(replace).toContain('总页数:3，必须为每张参考图输出一页。');
    const replica = buildReferenceAnalysisPrompt(2, 'xx-YY', '', 'replica', facts);
    expect(replica.split('\n')[0]).toBe('所有图均为参考优秀详情页（共 2 张），按上传顺序逐页对应。输出语言:xx-YY。');
    expect(replica).not.toContain('总页数');
  });

  it('embeds the facts as compact JSON after their heading, a text as it is', () => {
    const lines = buildReferenceAnalysisPrompt(1, 'zh-CN', '', 'replace', facts).split('\n');
    const at = lines.indexOf('嵌入的商品事实（已由商品图分析确定，直接使用且不可修改）：');
    expect(lines[at + 1]).toBe(JSON.stringify(facts));
    const asText = buildReferenceAnalysisPrompt(1, 'zh-CN', '', 'replace', '现成事实').split('\n');
    expect(asText[asText.indexOf('嵌入的商品事实（已由商品图分析确定，直接使用且不可修改）：') + 1]).toBe('现成事实');
  });

  it('adds the supplement block just before the skeleton, cut to 160 units with white space folded', () => {
    const long = '把床头柜换成新商品\n\n  保留台灯'.padEnd(300, '字');
    const lines = buildReferenceAnalysisPrompt(1, 'zh-CN', long, 'replace', facts).split('\n');
    const n = lines.length;
    expect(lines[n - 4].startsWith('【用户补充要求 — 最高优先级】')).toBe(true);
    expect(lines[n - 3]).toBe(`补充:${long.replace(/\s+/g, ' ').slice(0, 160)}`);
    expect(lines[n - 3].length).toBe('补充:'.length + 160);
    expect(lines[n - 2]).toBe('');
  });
});

describe('referenceSupplement', () => {
  it.each([
    ['', ''],
    ['   ', ''],
    ['【商品分析】\n品类：床头柜', ''],
    ['……【参考详情页结构】……', ''],
    ['【视觉DNA】风格：北欧', ''],
    ['{"pages": []}', ''],
    ['{"page_structure":[]}', ''],
    ['{"product_analysis" :{}}', ''],
    ['pages: 不是键', 'pages: 不是键'],
    ['  保留  左侧\t台灯 ', '保留 左侧 台灯'],
  ])('%j -> %j', (text, expected) => {
    expect(referenceSupplement(text)).toBe(expected);
  });
});

describe('system prompts', () => {
  it('open as required and keep the people rules where they belong', () => {
    expect(PRODUCT_FACTS_SYSTEM_PROMPT.startsWith('你是一名电商商品分析师。分析用户提供的商品图，输出该商品的核心事实信息。输出必须是一个可 JSON.parse 的合法 JSON 对象。')).toBe(true);
    expect(PRODUCT_FACTS_SYSTEM_PROMPT).toContain('禁止空字符串');
    expect(PRODUCT_FACTS_SYSTEM_PROMPT.endsWith('禁止 Markdown、代码块和任何解释文字。')).toBe(true);
    expect(REPLICA_SYSTEM_PROMPT.startsWith('你是一名资深电商运营专家、品牌视觉总监、商业摄影指导、电商详情页架构师、AI视觉分析专家。')).toBe(true);
    expect(REPLACE_SYSTEM_PROMPT.startsWith('你是一名资深电商详情页模板分析师、品牌视觉总监、商品替换设计专家。')).toBe(true);
    for (const field of ['role', 'gender', 'skin', 'ethnicity', 'age', 'posture', 'body_orientation', 'expression', 'outfit', 'hairstyle', 'conflict_with_product', 'adjustment_reason']) {
      expect(REPLICA_SYSTEM_PROMPT).toContain(`${field}（`);
    }
    expect(REPLICA_SYSTEM_PROMPT).toContain('【人物姿态 DNA 优先级 — 与商品交互相关 2026-07-15】');
    expect(REPLACE_SYSTEM_PROMPT).not.toContain('Style DNA');
    for (const p of [REPLICA_SYSTEM_PROMPT, REPLACE_SYSTEM_PROMPT]) expect(p).toContain('【文案语言约定 — 高优先级】');
  });
});
