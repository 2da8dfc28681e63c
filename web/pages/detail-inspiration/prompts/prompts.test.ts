import { describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import {
  CLASSIC_DETAIL_ADDENDUM,
  CLASSIC_DIVERSITY_RULES,
  INSPIRATION_DIRECTION_BOUNDARIES,
  NON_SCENE_NORM,
  SCENE_NORM,
  TECH_CATEGORY_ADDENDA,
} from '../../../presets/inspirationDirections';
import { buildAdvancedOptionsPrompt } from '../../../kits/generation/advancedOptions';
import { emptyStyleDNA } from '../../../kits/prompts/poster/analysisText';
import {
  INSPIRATION_ANALYSIS_SYSTEM_PROMPT,
  buildInspirationAnalysisPrompt,
  buildInspirationDirectionInfo,
  buildInspirationPrompt,
  inspirationDirectionBoundary,
  type InspirationPromptInput,
} from '.';

const CLASSIC = DETAIL_STRUCTURE_PRESETS.classic;
const CONTROL = DETAIL_STRUCTURE_PRESETS.control;
const item = (preset: typeof CLASSIC, key: string) => preset.items.find((i) => i.key === key)!;

const ADVANCED = buildAdvancedOptionsPrompt({ preserveText: true });

function input(over: Partial<InspirationPromptInput> = {}): InspirationPromptInput {
  return {
    baseText: '一款保温杯',
    style: null,
    key: 'hero',
    fontStrategy: 'modern-business',
    outputLanguage: 'zh-CN',
    platform: '淘宝',
    facts: null,
    briefs: null,
    productImageCount: 1,
    reusedStyleImageCount: 0,
    preset: CLASSIC,
    styleMode: 'reference',
    styleImageCount: 0,
    advancedOptionsText: ADVANCED,
    textFidelityBlock: '',
    ...over,
  };
}

describe('inspiration tables', () => {
  it('cover every screen key with the quoted openings and dated norms', () => {
    const keys = CLASSIC.items.map((i) => i.key);
    expect(Object.keys(INSPIRATION_DIRECTION_BOUNDARIES).sort()).toEqual([...keys].sort());
    expect(Object.keys(TECH_CATEGORY_ADDENDA).sort()).toEqual([...keys].sort());
    expect(Object.keys(CLASSIC_DIVERSITY_RULES).sort()).toEqual(keys.filter((k) => !['trust', 'detail', 'deconstruct'].includes(k)).sort());
    expect(INSPIRATION_DIRECTION_BOUNDARIES.hero.startsWith('【核心：超强视觉冲击力】海报模式首屏。')).toBe(true);
    for (const k of keys) expect(TECH_CATEGORY_ADDENDA[k].startsWith('仅当商品属于家电/3C/电子/精密机械/智能硬件等科技品类时：')).toBe(true);
    for (const k of ['material_craft', 'detail', 'deconstruct', 'instructions']) expect(TECH_CATEGORY_ADDENDA[k]).toContain('【说明类·核心技术优先】');
    for (const [k, rule] of Object.entries(CLASSIC_DIVERSITY_RULES)) {
      expect(rule.startsWith('经典版多样化：')).toBe(true);
      expect(rule.endsWith(SCENE_NORM)).toBe(/^scene\d$/.test(k));
      expect(rule.endsWith(NON_SCENE_NORM)).toBe(['core', 'instructions', 'package', 'after_sale'].includes(k));
    }
    for (const k of ['scene1', 'scene2', 'scene3', 'scene4']) expect(INSPIRATION_DIRECTION_BOUNDARIES[k].endsWith(SCENE_NORM)).toBe(true);
    for (const k of ['core', 'deconstruct', 'trust', 'instructions', 'package', 'after_sale']) {
      expect(INSPIRATION_DIRECTION_BOUNDARIES[k].endsWith(NON_SCENE_NORM)).toBe(true);
    }
  });
});

describe('direction boundary', () => {
  it('is the preset guide alone on control, and composed per key on classic', () => {
    for (const it of CONTROL.items) expect(inspirationDirectionBoundary(it, CONTROL)).toBe(it.guide);
    expect(inspirationDirectionBoundary(item(CLASSIC, 'core'), CLASSIC)).toBe(
      [INSPIRATION_DIRECTION_BOUNDARIES.core, TECH_CATEGORY_ADDENDA.core, CLASSIC_DIVERSITY_RULES.core].join(' '),
    );
    expect(inspirationDirectionBoundary(item(CLASSIC, 'detail'), CLASSIC)).toBe(
      [item(CLASSIC, 'detail').guide, TECH_CATEGORY_ADDENDA.detail, CLASSIC_DETAIL_ADDENDUM].join(' '),
    );
    expect(inspirationDirectionBoundary(item(CLASSIC, 'trust'), CLASSIC)).toBe([item(CLASSIC, 'trust').guide, TECH_CATEGORY_ADDENDA.trust].join(' '));
  });

  it('falls back to the analysis key, then the key, for an item nobody describes', () => {
    expect(inspirationDirectionBoundary({ key: 'x', uiLabel: 'X', analysisKey: 'x_key', guide: '' }, CONTROL)).toBe('x_key');
    expect(inspirationDirectionBoundary({ key: 'x', uiLabel: 'X', analysisKey: '', guide: '' }, CLASSIC)).toBe('x');
  });
});

describe('analysis prompt', () => {
  it('declares the image ranges, the preset, every key and one boundary line per screen', () => {
    const lines = buildInspirationAnalysisPrompt(4, 2, '', CLASSIC).split('\n');
    expect(lines.slice(0, 5)).toEqual([
      '图片顺序：1-4=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。',
      '5-6=风格参考图，只提取场景/道具/模特/光影/色彩/构图/人物氛围/摄影语言，不复制参考图产品/品牌/文字。',
      '当前详情页结构版本：经典版。',
      '方向key必须全覆盖：' + CLASSIC.items.map((i) => i.key).join(','),
      '短版方向定义：' + CLASSIC.items.map((i) => `${i.key}(${i.analysisKey})`).join('，') + '。',
    ]);
    expect(lines[5].startsWith('【20页套图分工 — 高优先级】')).toBe(true);
    expect(lines[6]).toBe('方向级目标边界：');
    expect(lines[7]).toBe('hero(hero_keyvisual)：' + inspirationDirectionBoundary(CLASSIC.items[0], CLASSIC));
    expect(lines).toHaveLength(7 + 20 + 1);
    expect(lines[27].startsWith('每个 directions[key] 只写该方向需要消费的商品事实')).toBe(true);
    expect(buildInspirationAnalysisPrompt(1, 0, '', CONTROL).split('\n').slice(1, 3)).toEqual(['无风格参考图。', '当前详情页结构版本：专业版。']);
  });

  it.each([
    ['a plain supplement leads as the top-priority block', '  北欧实木餐椅，座高45cm  ', '北欧实木餐椅，座高45cm'],
    ['a long supplement is cut to 250 characters', '椅'.repeat(300), '椅'.repeat(250)],
  ])('%s', (_name, text, expected) => {
    const lines = buildInspirationAnalysisPrompt(1, 0, text, CLASSIC).split('\n');
    expect(lines[0]).toBe('【用户补充事实 — 最高优先级】');
    expect(lines[1]).toBe('用户输入内容：' + expected);
    expect(lines[3]).toBe('');
    expect(lines[4].startsWith('图片顺序：1-1=商品图')).toBe(true);
  });

  it('adds no supplement for an edited analysis pasted back or an empty box', () => {
    for (const text of ['【20方向消费信息】\n【hero】…', '   ']) {
      expect(buildInspirationAnalysisPrompt(1, 0, text, CLASSIC).startsWith('图片顺序：')).toBe(true);
    }
  });

  it('system prompt runs from the role line to the drawing-model closing line', () => {
    expect(INSPIRATION_ANALYSIS_SYSTEM_PROMPT.startsWith('你是电商详情页图片分析师与高级电商视觉策划。')).toBe(true);
    expect(INSPIRATION_ANALYSIS_SYSTEM_PROMPT.endsWith('输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。')).toBe(true);
    for (const part of ['效果方面全面优化和提升', '【STRUCTURED_DATA】', '无法从图片确认', '20页套图蓝图', '【文案铁律 — 高优先级】', 'relationshipToProduct']) {
      expect(INSPIRATION_ANALYSIS_SYSTEM_PROMPT).toContain(part);
    }
  });
});

describe('screen prompt', () => {
  it('classic buyer-show screen: photo director, caption words, no platform, market, style DNA or advanced text', () => {
    const text = buildInspirationPrompt(input({ key: 'effect1', styleImageCount: 0, style: { ...emptyStyleDNA(), scene: '午后客厅' } }));
    expect(text.startsWith('你是一名擅长真实用户内容的生活摄影指导。\n\n经典模式用户体验1：')).toBe(true);
    const title = text.split('\n').find((l) => l.startsWith('【标题要求】'))!;
    expect(title).toContain('「买家自拍」「正面展示」');
    for (const absent of ['【电商平台视觉语法】', '【目标市场审美】', '【风格参考（StyleDNA）】', ADVANCED]) expect(text).not.toContain(absent);
    expect(text).toContain('【文字语言铁律】所有新增的随手说明文字必须使用 简体中文 书写');
  });

  it('control effect1 is an ordinary designed screen with the platform block and advanced text', () => {
    const text = buildInspirationPrompt(input({ key: 'effect1', preset: CONTROL }));
    expect(text.startsWith('你是一名世界级电商视觉设计师。')).toBe(true);
    expect(text).toContain('【电商平台视觉语法】\n当前平台：淘宝');
    expect(text).toContain('场景或动作必须服务当前方向');
    expect(text.endsWith(ADVANCED)).toBe(true);
  });

  it.each([
    ['en-US', 'effect2', '"daily use" "daily snap"'],
    ['ar-ME', 'effect1', '自拍、正面、日常使用等'],
  ])('caption words for %s %s', (lang, key, words) => {
    expect(buildInspirationPrompt(input({ key, outputLanguage: lang }))).toContain('描述方式类似 ' + words + ' 这类随口说明');
  });

  it('reuse mode names the fifth input image as the start of the reuse references after four products', () => {
    const text = buildInspirationPrompt(input({ key: 'scene1', productImageCount: 4, styleImageCount: 2, reusedStyleImageCount: 2, styleMode: 'reuse' }));
    expect(text.startsWith('【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】')).toBe(true);
    expect(text).toContain('输入图片中第5张及之后为风格复用参考；');
    expect(text).toContain('【人物要求 - 必须执行】');
  });

  it('reference mode shows the style DNA and a people rule only when a DNA exists', () => {
    const base = input({ key: 'scene2', styleImageCount: 1, styleMode: 'reference' });
    const without = buildInspirationPrompt(base);
    expect(without).not.toContain('【风格参考（StyleDNA）】');
    expect(without).not.toContain('【人物一致性要求 — 参考模式】');
    expect(without).toContain('风格参考仅通过已提取的视觉特征参与绘图');
    const people = [{ gender: '女', age: '28岁', outfit: '米白针织衫', action: '倒水' }];
    const withDna = buildInspirationPrompt({ ...base, style: { ...emptyStyleDNA(), lighting: '北窗柔光', people } });
    expect(withDna).toContain('\n光线：北窗柔光\n');
    expect(withDna).toContain('模特特征：女 28岁 米白针织衫 倒水');
    expect(withDna).toContain('【人物一致性要求 — 参考模式】');
    const noPeople = buildInspirationPrompt({ ...base, style: { ...emptyStyleDNA(), lighting: '北窗柔光' } });
    expect(noPeople).toContain('【人物使用要求】\n- 未从风格参考图识别到人物时，不要为了套图一致性强行添加人物。');
  });

  it('uses the screen brief when there is one, else the direction facts, else the base text', () => {
    const facts = { ...emptyFacts(), productName: '保温杯', category: '杯具', sellingPoints: ['12小时保温'] };
    const brief = {
      goal: 'g', consumerIntent: '能保温多久', productFactsToUse: ['316不锈钢'], visualFocus: '杯口（无完整人脸）',
      styleApplication: '', compositionSuggestion: '', textStrategy: '标题使用「一整天都热」，短句', avoid: ['不出现人物', '不做参数表'],
    };
    const info = buildInspirationDirectionInfo(brief, facts, 'scene1');
    expect(info).toBe(
      ['【产品名称】保温杯', '【品类】杯具', '【方向消费目标】能保温多久', '【本方向使用商品事实】316不锈钢', '【视觉焦点】杯口', '【文案策略】，短句', '【避免】不做参数表'].join('\n'),
    );
    expect(buildInspirationPrompt(input({ key: 'scene1', facts, briefs: { scene1: brief } }))).toContain('【产品信息】\n' + info + '\n');
    expect(buildInspirationPrompt(input({ key: 'hero' }))).toContain('【产品信息】\n一款保温杯\n');
  });

  it('renders the font plan from the strategy mood and the set-wide font rule', () => {
    const text = buildInspirationPrompt(input({ fontStrategy: 'tech-sans' }));
    expect(text).toContain('【字体方案】\n画面字体采用未来感设计风格，中等字重');
    expect(text).toContain('【套图统一字体规范】\n本套详情图统一使用同一字体体系：标题为几何无衬线');
  });
});

function emptyFacts() {
  return {
    productName: '', category: '', targetAudience: '', designStyle: '', brandStory: '', packaging: '', afterSalePolicy: '',
    styleNote: '', colorScheme: '', sellingPoints: [], materials: [], craftDetails: [], detailFeatures: [], scenes: [],
    functions: [], comparisonPoints: [], specs: [],
  };
}
