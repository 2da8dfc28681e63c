import { describe, expect, it } from 'vitest';
import { CREATIVE_STYLES, DESIGN_TYPES, REFINE_SETTINGS, VIEW_SWITCHES, designTypeSwitches, viewSwitchLabel } from './index';
import { buildRefineInstruction } from '../../pages/all-power-drawing/prompts/refineInstruction';
import { CREATIVE_EXPANSION_INSTRUCTION, buildCreativeExpansionRequest } from '../../pages/all-power-drawing/prompts/creativeInstruction';

describe('buildRefineInstruction', () => {
  it('gives exactly four lines at the defaults', () => {
    expect(buildRefineInstruction({ ...REFINE_SETTINGS }).split('\n')).toEqual([
      '润饰强度：中度润饰，优化视觉与细节描述',
      '输出长度：输出标准长度提示词',
      '自动补全提示词中缺失的维度（主体、场景、光影、色调等）',
      '保留用户原始关键词不丢失',
    ]);
  });

  it('adds a line only for a setting moved off its default, in reading order', () => {
    const text = buildRefineInstruction({
      ...REFINE_SETTINGS,
      refineLevel: 'fill',
      outputLength: 'structured_long',
      structureRetention: 'rewrite',
      detailDensity: 'ultra',
      modelAdaptation: 'mj',
      cinematicLevel: 'strong',
      visualStyle: '国风',
      filmStyle: 'ad',
      emotionStyle: '温情',
      styleFusion: 'multi',
      autoFillMissing: false,
      languageMode: 'en_only',
      preserveUserKeywords: false,
      layoutDescription: 'always',
    });
    expect(text.split('\n')).toEqual([
      '润饰强度：仅补全缺失内容，不改变现有描述',
      '输出长度：输出结构化长提示词',
      '结构保留：完全重写，保留核心意图',
      '细节密度：超高细节密度',
      '模型适配：适配 Midjourney 的提示词格式（英文关键词+参数）',
      '电影感：强烈电影感，强调光影、构图、色调与叙事氛围',
      '视觉风格：国风',
      '影片类型风格：ad',
      '情感基调：温情',
      '风格融合：多风格融合',
      '语言模式：全部使用英文',
    ]);
  });

  it.each([
    ['cinematicLevel', 'off', '电影感'],
    ['cinematicLevel', 'medium', '电影感'],
    ['styleFusion', 'single', '风格融合'],
    ['layoutDescription', 'off', '布局'],
  ])('%s %s adds no %s line', (key, value, word) => {
    expect(buildRefineInstruction({ ...REFINE_SETTINGS, [key]: value })).not.toContain(word);
  });
});

describe('view switches and layout types', () => {
  it('has 26 switches with unique keys, and every layout default is a known switch', () => {
    const keys = VIEW_SWITCHES.flatMap((g) => g.switches.map((w) => w.key));
    expect(keys).toHaveLength(26);
    expect(new Set(keys).size).toBe(26);
    for (const list of Object.values(DESIGN_TYPES)) for (const k of list) expect(keys).toContain(k);
  });

  it('gives the scene layout its 11 switches and the general layout none', () => {
    const scene = designTypeSwitches('场景设定图');
    expect(scene).toHaveLength(11);
    expect(scene.map(viewSwitchLabel).slice(0, 2)).toEqual(['主视图', '多视角/透视']);
    expect(designTypeSwitches('通用绘图')).toEqual([]);
    expect(viewSwitchLabel('no_such_switch')).toBe('no_such_switch');
  });
});

describe('creative styles', () => {
  it('has 55 styles with unique keys and a full guide each', () => {
    expect(CREATIVE_STYLES).toHaveLength(55);
    expect(new Set(CREATIVE_STYLES.map((st) => st.key)).size).toBe(55);
    for (const st of CREATIVE_STYLES) {
      expect(st.guide.split('，').length, st.key).toBeGreaterThanOrEqual(5);
      expect(st.guide).not.toMatch(/TODO|待补充|\.\.\./);
    }
  });

  it('sends the style guide in place of the built-in instruction', () => {
    expect(buildCreativeExpansionRequest('一杯咖啡', 'ecom_food')).toBe(
      '[风格指引：美食摄影风格，暖色调，浅景深，诱人光泽，新鲜质感，自然光拍摄，强调食材纹理和温度感，适合餐饮电商]\n\n用户提示词：一杯咖啡',
    );
    const plain = buildCreativeExpansionRequest('一杯咖啡', 'none');
    expect(plain.startsWith('你是专业 AI Prompt 优化专家。')).toBe(true);
    expect(plain.endsWith(`${CREATIVE_EXPANSION_INSTRUCTION.split('\n').pop()}\n\n用户提示词：一杯咖啡`)).toBe(true);
  });
});
