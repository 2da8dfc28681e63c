import { describe, expect, it } from 'vitest';
import { FUSION_CONTROL_PARAGRAPHS, FUSION_MODE_DEFAULTS, fusionControls, type FusionMode } from '../../../presets/fusion/index';
import { FUSION_ANALYSIS_SYSTEM_PROMPT, buildImageOrderProtocol } from './analysisRequest';
import { FUSION_SCENE_RESTORE_PARAGRAPH, buildFusionPrompt } from './fusionPrompt';

const prompt = (mode: FusionMode, n: number, m: number, extra: Partial<Parameters<typeof buildFusionPrompt>[0]> = {}) =>
  buildFusionPrompt({ mode, controls: FUSION_MODE_DEFAULTS[mode], productCount: n, backgroundCount: m, ...extra });

describe('mode defaults', () => {
  it('every default of every mode is one of its parameter options', () => {
    for (const [mode, values] of Object.entries(FUSION_MODE_DEFAULTS)) {
      for (const c of fusionControls) {
        expect(c.options.map((o) => o.value), `${mode}.${c.key}`).toContain(values[c.key]);
      }
    }
  });

  it('every option except preservation has a prompt paragraph', () => {
    const withText = new Map(FUSION_CONTROL_PARAGRAPHS.map((p) => [p.key, p.texts]));
    expect(withText.has('preservation')).toBe(false);
    for (const c of fusionControls.filter((c) => c.key !== 'preservation')) {
      expect(Object.keys(withText.get(c.key) ?? {}).sort(), c.key).toEqual(c.options.map((o) => o.value).sort());
    }
  });
});

describe('buildFusionPrompt', () => {
  it('reuse with 3 products and 2 backgrounds opens with the scene restoration and numbers the pictures', () => {
    const text = prompt('reuse', 3, 2);
    expect(text.startsWith(FUSION_SCENE_RESTORE_PARAGRAPH + '\n\n你是「商业级 AI 产品融合导演系统')).toBe(true);
    expect(text).toContain('\n- 图片 1-3：商品参考图（要融合的实际商品）\n- 图片 4-5：背景/场景参考图\n\n第一张图片是主商品。');
    expect(text).not.toContain('无背景图提供');
    expect(text).toContain('【参考图使用模式：复用背景】');
  });

  it('reuse defaults give the locked angle and strong shadow paragraphs and nothing for preservation', () => {
    const text = prompt('reuse', 1, 1);
    expect(text).toContain('【产品视角】\n严格锁定产品的原始拍摄角度。');
    expect(text).toContain('【阴影融合】\n增强阴影，突出空间层次，提升真实感。');
    expect(text).not.toContain('absolute_lock');
    expect(text).not.toMatch(/保真度|极强锁定/);
    // the eleven paragraphs come in their fixed order
    const headings = FUSION_CONTROL_PARAGRAPHS.map((p) => text.indexOf(p.heading + '\n'));
    expect(headings.every((at) => at > 0)).toBe(true);
    expect([...headings].sort((a, b) => a - b)).toEqual(headings);
  });

  it('a value without a text adds no paragraph', () => {
    const text = buildFusionPrompt({ mode: 'style', controls: { angle: 'sideways', tone: 'warm' }, productCount: 1, backgroundCount: 1 });
    expect(text).not.toContain('【产品视角】');
    expect(text).toContain('【色调】\n暖色调，温馨舒适。');
  });

  it.each([
    ['style without backgrounds says none was given', 'style' as FusionMode, 2, 0, '- 图片 1-2：商品参考图（要融合的实际商品）\n\n- 无背景图提供\n'],
    ['pure_ai leaves both background lines empty', 'pure_ai' as FusionMode, 1, 0, '- 图片 1-1：商品参考图（要融合的实际商品）\n\n\n第一张'],
    ['no products are written N', 'style' as FusionMode, 0, 2, '- 图片 1-N：商品参考图（要融合的实际商品）\n- 图片 1-2：背景/场景参考图'],
  ])('%s', (_name, mode, n, m, fragment) => {
    const text = prompt(mode, n, m);
    expect(text).toContain(fragment);
    expect(text.includes('【参考图场景还原')).toBe(m > 0 && mode !== 'pure_ai');
  });

  it('pure_ai names its theme, falls back to home and asks for a batch only when a count is given', () => {
    const twelve = prompt('pure_ai', 1, 0, { theme: 'camping', quantity: '12' });
    expect(twelve).toContain('【场景主题】\n露营场景，帐篷配篝火和金色黄昏氛围\n\n【批量数量】\n生成 12 个不同场景，');
    const auto = prompt('pure_ai', 1, 0, { theme: 'nowhere', quantity: 'auto' });
    expect(auto).toContain('【场景主题】\n现代家居室内，优雅家具配柔和环境光');
    expect(auto).not.toContain('【批量数量】');
    expect(prompt('reuse', 1, 1, { theme: 'camping', quantity: '12' })).not.toMatch(/场景主题|批量数量/);
  });

  it('left-out blocks keep their blank lines and the facts come last before the closing line', () => {
    const text = prompt('pure_ai', 1, 0, { analysis: '  商品：木质摇椅  ' });
    expect(text.startsWith('\n\n你是「')).toBe(true);
    expect(text.endsWith('【商品事实】\n商品：木质摇椅\n\n生成一张最终的融合图片。产品必须像是本来就存在于这个世界中，而不是粘贴上去的。')).toBe(true);
    expect(prompt('pure_ai', 1, 0)).toContain('背景和添加的简短标题/标签必须使用 zh-CN。\n\n\n\n生成一张最终的融合图片。');
  });
});

describe('analysis request', () => {
  it('numbers products and backgrounds and adds the supplement before the JSON request', () => {
    expect(buildImageOrderProtocol(2, 3, ' 户外露营 ').split('\n')).toEqual([
      '图片数组协议:模型不会自动理解图片业务功能,必须严格按以下顺序解释输入图片。',
      '图片顺序:1-2=商品图,只识别当前商品真实外观/材质/结构/功能/卖点。',
      '3-5=背景图,只提取场景/空间/光影/构图/色彩/环境氛围,不复制背景图商品/品牌/文字。',
      '',
      '补充:户外露营',
      '请输出 JSON。',
    ]);
    const none = buildImageOrderProtocol(1, 0, '  ');
    expect(none).toContain('无背景图;建议 fusionPlan.recommendMode = pure_ai。\n\n请输出 JSON。');
    expect(none).not.toContain('补充');
  });

  it('the system prompt has nine lines and enumerates every parameter value in table order', () => {
    const lines = FUSION_ANALYSIS_SYSTEM_PROMPT.split('\n');
    expect(lines).toHaveLength(9);
    expect(lines[2]).toBe('只输出【STRUCTURED_DATA】后接合法 JSON 对象；禁止 Markdown、解释文字。');
    const [, enumeration] = lines[8].split('。每项从预定义枚举选取。枚举：');
    const entries = enumeration.split('；');
    expect(entries.map((e) => e.split('=')[0])).toEqual(fusionControls.map((c) => c.key));
    expect(entries[1]).toBe('angle=auto/lock_original/lock_front/lock_45/lock_top');
    expect(entries[4]).toBe('placement=flat/standing/floating/handheld/desktop/ground/wall/auto');
    expect(lines.every((l) => l.trim().length > 20)).toBe(true);
  });
});
