import { describe, expect, it } from 'vitest';
import {
  DEFAULT_ADVANCED_OPTIONS,
  advancedOptionsSummary,
  buildAdvancedOptionsPrompt,
  buildScaleReferencePrompt,
  defaultAdvancedOptions,
  deriveScaleControl,
} from './advancedOptions';
import { getScaleReference, getScaleStrictness } from '../../presets/scaleReferences';

const off = { enabled: false, humanScale: false, dailyObjectScale: false, furnitureScale: false, doorHeightScale: false };

describe('buildAdvancedOptionsPrompt', () => {
  it('is empty with protection off, no references and every legacy switch off', () => {
    expect(buildAdvancedOptionsPrompt({ preserveText: false, scaleRefs: [], scaleStrictness: 'strict', scaleControl: { ...off, enabled: true } })).toBe('');
  });

  it('carries the text rule and all four legacy lines by default', () => {
    const text = buildAdvancedOptionsPrompt(defaultAdvancedOptions());
    const [rule, scale] = text.split('\n\n');
    expect(rule.startsWith('商品文字处理：商品表面的文字、Logo、变形字、错体字均作为图案纹理保留')).toBe(true);
    expect(scale.split('\n').map((l) => l.slice(0, 7))).toEqual(['【真实尺度约束', '人体尺度参照：', '日常物件尺度：', '家具陈设尺度：', '建筑门高尺度：']);
  });

  it('prefers references over the legacy lines; unknown keys drop out', () => {
    const text = buildAdvancedOptionsPrompt({ preserveText: false, scaleControl: { ...off, enabled: true, humanScale: true }, scaleRefs: ['furniture', 'sofa?'], scaleStrictness: 'moderate' });
    expect(text).toBe(getScaleStrictness('moderate')!.promptFragment + '\nscale reference: ' + getScaleReference('furniture')!.promptFragment);
    expect(buildScaleReferencePrompt(['', 'nope'], 'strict')).toBe('');
    expect(buildScaleReferencePrompt(['human_face'], 'weird').startsWith('[PHYSICAL SCALE STRICTNESS: STRICT]')).toBe(true);
  });
});

describe('scale switches and summary', () => {
  it('turns switches on with references and never off', () => {
    const on = deriveScaleControl({ ...off, furnitureScale: true }, ['human_hand']);
    expect(on).toEqual({ enabled: true, humanScale: true, dailyObjectScale: false, furnitureScale: true, doorHeightScale: false });
    expect(deriveScaleControl(on, []).furnitureScale).toBe(true);
  });

  it('reports only what is active', () => {
    expect(advancedOptionsSummary(defaultAdvancedOptions())).toBe('已启用： 文字保护 尺度参照(0项)');
    expect(advancedOptionsSummary({ ...defaultAdvancedOptions(), preserveText: false, scaleControl: off, scaleRefs: ['furniture', 'architectural'] })).toBe('已启用： 尺度参照(2项)');
    expect(advancedOptionsSummary({ ...defaultAdvancedOptions(), preserveText: false, scaleControl: off })).toBe('');
  });

  it('hands out fresh defaults', () => {
    const a = defaultAdvancedOptions();
    a.scaleRefs.push('furniture');
    a.scaleControl.enabled = false;
    expect(defaultAdvancedOptions().scaleRefs).toEqual([]);
    expect(DEFAULT_ADVANCED_OPTIONS.scaleControl.enabled).toBe(true);
  });
});
