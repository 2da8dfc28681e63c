import { describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS, DEFAULT_STRUCTURE_PRESET_ID } from './detailStructurePresets';
import { LAYOUT_POLICIES } from './setLayoutPlan';

const { classic, control, super: sup } = DETAIL_STRUCTURE_PRESETS;
const keys = (p: typeof classic) => p.items.map((i) => i.key);
const TRUST = DETAIL_STRUCTURE_PRESETS.classic.templates.trust.prompt;
const MINIMAL_TITLE = '每张图带一个极简标题（3-6字），从分析结果文案策略中提取。';

describe('detail structure presets', () => {
  it('has three presets of 20 unique screens each, with classic and control on one key set', () => {
    expect(DEFAULT_STRUCTURE_PRESET_ID).toBe('classic');
    for (const [id, p] of Object.entries(DETAIL_STRUCTURE_PRESETS)) {
      expect(p.id).toBe(id);
      expect(p.items).toHaveLength(20);
      expect(new Set(keys(p)).size).toBe(20);
      for (const item of p.items) expect(item.analysisKey).toMatch(/^[a-z]+(_[a-z0-9]+)*$/);
    }
    expect([...keys(control)].sort()).toEqual([...keys(classic)].sort());
    expect(keys(sup).filter((k) => keys(classic).includes(k)).sort()).toEqual(['after_sale', 'compare', 'params']);
  });

  it('moves only deconstruct between classic and control and keeps analysis keys per key', () => {
    expect(keys(classic).indexOf('deconstruct')).toBe(9);
    expect(keys(control).indexOf('deconstruct')).toBe(11);
    const without = (p: typeof classic) => keys(p).filter((k) => k !== 'deconstruct');
    expect(without(control)).toEqual(without(classic));
    for (const item of control.items) expect(item.analysisKey).toBe(classic.items.find((c) => c.key === item.key)!.analysisKey);
    const relabelled = control.items.filter((i) => classic.items.find((c) => c.key === i.key)!.uiLabel !== i.uiLabel).map((i) => i.key);
    expect(relabelled.sort()).toEqual(['detail', 'effect1', 'effect2', 'instructions', 'params', 'value'].sort());
  });

  it('takes every layout policy from the planner table and manages only the listed screens', () => {
    const managed = (p: typeof classic) => p.items.filter((i) => i.layoutPolicy).map((i) => i.key);
    expect(managed(classic)).toEqual(['design', 'material_craft', 'deconstruct', 'detail', 'params', 'instructions']);
    expect(managed(control)).toEqual(['design', 'material_craft', 'deconstruct']);
    expect(managed(sup)).toEqual([]);
    for (const item of [...classic.items, ...control.items].filter((i) => i.layoutPolicy)) {
      const { managed: flag, ...rest } = item.layoutPolicy!;
      expect(flag).toBe(true);
      expect(rest).toEqual(LAYOUT_POLICIES[item.key]);
    }
  });

  it.each([
    ['design', { families: ['hero-inset', 'circle-cluster', 'split-evidence', 'magnifier'], defaultFamily: 'hero-inset', maxInsetCount: 4, allowFullProduct: true }],
    ['deconstruct', { families: ['split-evidence', 'grid-evidence', 'circle-cluster'], defaultFamily: 'split-evidence', maxInsetCount: 4, allowFullProduct: false }],
    ['detail', { families: ['exploded', 'grid-evidence', 'magnifier', 'circle-cluster'], defaultFamily: 'exploded', maxInsetCount: 5, allowFullProduct: false }],
    ['params', { families: ['axis-info'], defaultFamily: 'axis-info', maxInsetCount: 0, allowFullProduct: true }],
  ])('carries the %s screen\'s policy under the stored field names', (key, policy) => {
    expect(classic.items.find((i) => i.key === key)!.layoutPolicy).toMatchObject({ managed: true, ...policy });
  });

  it('writes every guide, template and boundary text in full, in the shape the prompts rely on', () => {
    for (const p of [classic, control, sup]) {
      for (const item of p.items) expect(item.guide.length, `${p.id}/${item.key}`).toBeGreaterThan(60);
      expect(p.boundaryRules.split('\n').length).toBeGreaterThan(5);
    }
    expect(sup.templates).toEqual({});
    expect(sup.boundaryRules.startsWith('【超能详情全局高级感与方向边界】')).toBe(true);
    expect(classic.boundaryRules.startsWith('【经典版全局高级感与方向边界】')).toBe(true);
    expect(control.boundaryRules.startsWith('【禁止跨方向混用】')).toBe(true);
    for (const p of [classic, control]) {
      expect(Object.keys(p.templates).sort()).toEqual(keys(p).sort());
      for (const item of p.items) expect(p.templates[item.key].prompt.length, `${p.id}/${item.key}`).toBeGreaterThan(100);
      expect(p.templates.trust.prompt).toBe(TRUST);
      expect(TRUST.startsWith('生成第16屏信任背书（信用背书页）。竖版淘宝详情页比例（790x1200）。')).toBe(true);
      expect(p.items[0].guide.startsWith('【核心：超强视觉冲击力】')).toBe(true);
    }
    const classicOwn = classic.items.filter((i) => i.key !== 'trust').map((i) => classic.templates[i.key].prompt);
    for (const text of classicOwn) {
      expect(text).toMatch(/^只(生成|表达)/);
      for (const part of ['唯一目标：', '分析结果只消费', '画面策略：', '禁止']) expect(text).toContain(part);
    }
    expect(classicOwn.filter((t) => t.includes('若有风格图'))).toHaveLength(13);
    expect(classicOwn.filter((t) => t.endsWith(MINIMAL_TITLE))).toHaveLength(13);
    expect(classic.templates.trust.prompt.endsWith(MINIMAL_TITLE)).toBe(true);
    control.items.forEach((item, i) => {
      if (item.key === 'trust') return;
      const text = control.templates[item.key].prompt;
      const numbered = [1, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19].includes(i + 1);
      if (item.key === 'overview') expect(text.startsWith('生成当前平台详情页第2屏卖点总览。')).toBe(true);
      else if (numbered) expect(text.startsWith(`生成第${i + 1}屏`), item.key).toBe(true);
      else expect(text).toMatch(/^生成(?!第)/);
      expect(text).toContain('禁止');
    });
    expect(control.items.filter((i) => i.key !== 'trust' && control.templates[i.key].prompt.endsWith(MINIMAL_TITLE))).toHaveLength(10);
    for (const key of ['core', 'value', 'trust', 'params']) expect(control.items.find((i) => i.key === key)!.guide).toContain('【构图-上下分段】');
  });
});
