import { describe, expect, it } from 'vitest';
import { buildTryonAnalysisPrompt, supplementOf, tryonAnalysisRequest, TRYON_INDEXING_NOTE, type TryonAnalysisInput } from './analysisPrompt';
import { INCOMPLETE_ANALYSIS_TEXT, readTryonAnswer, renderTryonAnswer, sceneOfPicture, sceneStrategyCount } from './answer';
import { buildTryonPrompt, cleanVisiblePrompt, type TryonPromptSettings } from './tryonPrompt';
import { DISPLAY_GOAL_TEXTS, DISPLAY_MODES } from '../../../presets/tryon/displayModes';
import { scenePreset, scenePresetLabel, scenePresetsOf } from '../../../presets/tryon/scenePresets';
import { MULTI_SCENE_MODES, resolveMainSubject } from '../../../presets/tryon/multiPerson';
import { displayBaseText } from '../../../presets/tryon/baseText';

const analysisInput = (p: Partial<TryonAnalysisInput>): TryonAnalysisInput => ({
  productCount: 2,
  modelCount: 1,
  displayLabel: '服装穿搭',
  sourceLabel: '复用模特',
  sceneCount: 3,
  supplement: '',
  reuseScene: false,
  reusePose: false,
  pairingMode: 'standard',
  ...p,
});

describe('try-on analysis prompt', () => {
  it('numbers products and models for the standard mode', () => {
    const text = buildTryonAnalysisPrompt(analysisInput({}));
    expect(text).toContain(
      '输入说明：共 3 张图片，按提交顺序编号。商品图序号：第 1 张至第 2 张（共 2 张，同一商品的多角度/细节参考，是唯一商品来源）；模特图序号：第 3 张至第 3 张（共 1 张，只提供人物身份/五官/发型/肤色/体态/气质参考，不是目标商品）。',
    );
    expect(text).toContain('展示方式：服装穿搭。生成方式：复用模特。每张模特图需要生成 3 个差异化创意情景');
    expect(text).toContain('sceneStrategies 必须严格为 3 项，每项均为对象且字段不能为空；先在内部完成整套图蓝图再输出。');
    expect(text).not.toContain('【多商品模式 · 绝对硬约束】');
    expect(text).not.toContain('【用户补充事实 — 最高优先级】');
  });

  it('counts one strategy per product in the multi-product mode, and carries the switches and supplement', () => {
    const text = buildTryonAnalysisPrompt(analysisInput({ productCount: 4, pairingMode: 'multi_product', sceneCount: 1, reuseScene: true, reusePose: true, supplement: '这是一件羊绒开衫' }));
    expect(text).toContain('商品图序号：第 1 张至第 4 张（共 4 张，是 4 件互不相同的独立商品，必须逐一建档为 商品1 至 商品4');
    expect(text).toContain('模特图序号：第 5 张至第 5 张（共 1 张');
    expect(text).toContain('同一模特逐个展示多件商品');
    expect(text).toContain('sceneStrategies 必须严格为 4 项（每项对应一个不同商品，由同一模特展示）');
    expect(text).not.toContain('sceneStrategies 必须严格为 1 项');
    for (const head of ['【多商品模式 · 绝对硬约束】', '【复用场景开关（默认启用 · image_analysis 阶段绝对硬约束）】', '【对 image_analysis JSON 的硬约束】', '【复用姿态开关（默认启用 · image_analysis 阶段绝对硬约束）】']) {
      expect(text).toContain(head);
    }
    expect(text.startsWith('【用户补充事实 — 最高优先级】\n用户输入内容：这是一件羊绒开衫')).toBe(true);
  });

  it('describes pictures without model photos and puts the indexing note first', () => {
    const req = tryonAnalysisRequest(analysisInput({ modelCount: 0, sourceLabel: 'AI 自动生成模特', sceneCount: 2 }));
    expect(req.startsWith(TRYON_INDEXING_NOTE + '\n\n')).toBe(true);
    expect(req).toContain('输入说明：共 2 张图片，全部为商品图（序号：第 1 张至第 2 张（共 2 张，同一商品的多角度/细节参考，是唯一商品来源）；不提供模特图，模特由 AI 自动生成）。展示方式：服装穿搭。生成方式：AI 自动生成模特。共需 2 个差异化创意情景。');
    expect(req).toContain('不提供模特图：规划一位最适合该商品的 AI 模特');
  });

  it('refuses echoes of an analysis and over-long texts as a supplement', () => {
    expect(supplementOf('【商品保真】上衣')).toEqual({ use: false });
    expect(supplementOf('   ')).toEqual({ use: false });
    expect(supplementOf('字'.repeat(251))).toEqual({ use: false, notice: '输入内容 251 字，超过 250 字上限，本次不作为「用户补充事实」参与分析' });
    expect(supplementOf(' 模特手持商品 ')).toEqual({ use: true, text: '模特手持商品' });
  });
});

const plan = {
  productFidelity: '米色针织开衫，短款廓形',
  modelFeatures: '长发女性，半身照',
  sceneStrategies: [
    { sceneRole: '主图', scene: '清晨卧室', action: '整理衣角', camera: '中景' },
    '情景2：午后咖啡馆侧身端杯',
    { scene: '公园长椅', lighting: '树荫斑驳' },
  ],
  avoidScenes: ['夜景'],
  referenceFeatures: '温柔的东亚女性',
};

describe('try-on answer rendering', () => {
  it('renders a fenced STRUCTURED_DATA wrapper exactly like the bare plan', () => {
    const bare = renderTryonAnswer(JSON.stringify(plan), 'image_to_image');
    const wrapped = renderTryonAnswer('```json\n' + JSON.stringify({ STRUCTURED_DATA: plan }, null, 2) + '\n```', 'image_to_image');
    expect(wrapped).toBe(bare);
    expect(bare).toBe(
      [
        '【商品保真】米色针织开衫，短款廓形',
        '【模特特征】长发女性，半身照',
        '【创意情景策略】情景1：职责=主图；场景=清晨卧室；动作=整理衣角；镜头=中景',
        '情景2：午后咖啡馆侧身端杯',
        '情景3：场景=公园长椅；光线=树荫斑驳',
        '【规避方向】夜景',
        '【人物参考】温柔的东亚女性',
      ].join('\n'),
    );
    expect(renderTryonAnswer(JSON.stringify(plan), 'feature_generation')).toContain('【参考模特】温柔的东亚女性');
  });

  it('answers the incomplete text for anything unparsable, and falls back to the tolerant reader', () => {
    for (const bad of ['好的，我来分析', '[1, 2]', '```json\n"text"\n```', '']) expect(renderTryonAnswer(bad, 'image_to_image')).toBe(INCOMPLETE_ANALYSIS_TEXT);
    // a trailing comma is not JSON; the tolerant reader still finds the plan
    expect(readTryonAnswer('结果如下 {"productFidelity": "白色T恤", "avoidScenes": "夜景",} 完')).toMatchObject({ productFidelity: '白色T恤' });
    expect(sceneStrategyCount(JSON.stringify(plan))).toBe(3);
  });

  it('takes one picture\'s scene from the rendered prompt', () => {
    const prompt = renderTryonAnswer(JSON.stringify(plan), 'image_to_image');
    expect(sceneOfPicture(prompt, 1)).toBe('午后咖啡馆侧身端杯');
    expect(sceneOfPicture(prompt, 2)).toBe('场景=公园长椅；光线=树荫斑驳');
    expect(sceneOfPicture(prompt, 3)).toBe('');
    expect(sceneOfPicture('【创意情景策略】情景 1 : 海边\n情景2: 山顶', 0)).toBe('海边');
    expect(sceneOfPicture('没有情景', 0)).toBe('');
  });
});

const settings = (p: Partial<TryonPromptSettings>): TryonPromptSettings => ({
  mode: 'image_to_image',
  productType: 'clothing',
  prompt: '',
  modelSource: 'uploaded',
  multiSceneMode: 'single',
  multiSubject: 'first',
  reuseScene: true,
  reusePose: false,
  pairingMode: 'standard',
  gender: 'ignore',
  age: 'ignore',
  body: 'ignore',
  region: 'ignore',
  background: 'ignore',
  shot: 'ignore',
  productCount: 1,
  sceneLocked: true,
  ...p,
});

describe('buildTryonPrompt', () => {
  it('names the one product and the model of a multi-product picture', () => {
    const text = buildTryonPrompt(settings({ pairingMode: 'multi_product', productCount: 5 }), { modelIndex: 0, sceneIndex: 0, sceneTotal: 1, productIndex: 2 });
    expect(text).toContain('图片顺序：图1（商品图第 3 张）=商品图（一个独立商品（商品图第 3 张，就是本图唯一要展示的商品，不是其它商品的角度图）），图2=模特参考图');
    expect(text).toContain('【多商品模式 · 本图硬约束】本图只展示商品 3（');
    expect(text).toContain('本图严格沿用所选模特与场景，只更换为本图对应的商品。');
    expect(text).not.toContain('默认创意情景');
    expect(text).toContain('图2（模特图1）的人物身上');
    expect(text.startsWith('【复用场景开关（默认启用 · 绝对硬约束 · 优先级低于商品保真/人物一致性）】')).toBe(true);
    expect(text).toContain(displayBaseText('clothing'));
  });

  it('uses the analysed scene when there is one and a preset otherwise', () => {
    const analysed = renderTryonAnswer(JSON.stringify(plan), 'image_to_image');
    const base = settings({ reuseScene: false, sceneLocked: false, productCount: 3, prompt: analysed });
    const withScene = buildTryonPrompt(base, { modelIndex: 1, sceneIndex: 1, sceneTotal: 3 });
    expect(withScene).toContain('图片分析定制情景：第 2/3 个，午后咖啡馆侧身端杯');
    expect(withScene).toContain('图片顺序：图1-3=商品图（同一商品的多角度/细节参考，是唯一商品/服装来源），图4=模特参考图');
    // the consumption block carries the box text without its scene strategies
    expect(withScene).toContain('【用户可见提示词】\n【商品保真】米色针织开衫，短款廓形\n【模特特征】长发女性，半身照\n【规避方向】夜景');
    expect(withScene.split('【创意情景策略】').length).toBe(1);
    const preset = buildTryonPrompt({ ...base, prompt: '' }, { modelIndex: 0, sceneIndex: 9, sceneTotal: 3 });
    expect(preset).toContain('默认创意情景：第 10/3 个，' + scenePreset('clothing', 1));
    expect(preset).not.toContain('【用户可编辑提示词消费规则】');
  });

  it('writes the person lines of each source and the multi-person block', () => {
    const none = buildTryonPrompt(settings({ modelSource: 'none', mode: 'feature_generation', productType: 'food', gender: 'female', region: 'western' }), { modelIndex: 0, sceneIndex: 0, sceneTotal: 1 });
    expect(none).toContain('不提供模特图，人物由 AI 根据展示方式和高级选项生成。');
    expect(none).toContain('【人物来源：不提供（AI 自动生成）】');
    expect(none).toContain('模特性别：女。');
    expect(none).toContain('人物外貌倾向：欧美；');
    expect(none).not.toContain('【复用场景');
    expect(none).toContain('当前处理：把图1（商品图第 1 张）（1 个独立商品）的商品按"食饮氛围"方式自然展示到画面中AI 自动生成的人物/场景中；');

    const family = buildTryonPrompt(settings({ multiSceneMode: 'family', multiSubject: 'main_child', gender: 'female' }), { modelIndex: 0, sceneIndex: 0, sceneTotal: 1 });
    expect(family).toContain('【多人情景模式：家庭（父母+孩子）】\n人物清单（共 3 人）：\n  - 母亲：女 · 30-40 · ');
    expect(family).toContain('主展示对象：主孩子。商品应清晰出现在主展示对象身上/手上/身边。');
    expect(family).toContain('主展示对象：孩子（');
    expect(family).not.toContain('模特性别');
  });

  it('drops image-order statements of older prompt versions from the box text', () => {
    const box = '【图片顺序说明】\n图1是模特图，图2是商品图\n\n图片顺序：图1=模特图，图2=商品\n当前处理：以图1（模特图）为准\n保留这一行';
    expect(cleanVisiblePrompt(box)).toBe('保留这一行');
  });

  it.each([
    ['the next line', '【图片顺序说明】\n图1是模特图，图2是商品图\n【模特特征】短发女性\n【场景适配】海边'],
    ['a head on the same line', '【图片顺序说明】图1是模特图，图2是商品图【模特特征】短发女性\n【场景适配】海边'],
  ])('keeps the seller analysis that follows an old image-order statement on %s', (_label, box) => {
    expect(cleanVisiblePrompt(box)).toBe('【模特特征】短发女性\n【场景适配】海边');
    const prompt = buildTryonPrompt(settings({ prompt: box }), { modelIndex: 0, sceneIndex: 0, sceneTotal: 1 });
    expect(prompt).toContain('【用户可见提示词】\n【模特特征】短发女性\n【场景适配】海边');
    expect(prompt).not.toContain('图1是模特图');
  });
});

describe('try-on tables', () => {
  it('has a goal text for every display mode and eight scenes per list', () => {
    for (const { value, label } of DISPLAY_MODES) {
      expect(DISPLAY_GOAL_TEXTS[value]?.startsWith(`展示目标：${label}。`)).toBe(true);
      expect(DISPLAY_GOAL_TEXTS[value]).toContain('**商品外观硬保真（绝对硬约束）**');
      expect(scenePresetsOf(value)).toHaveLength(8);
    }
    expect(scenePresetsOf('food')).toBe(scenePresetsOf('auto'));
    expect(scenePresetLabel('shoes', 8)).toBe('晨起出门情景');
    expect(MULTI_SCENE_MODES.filter((m) => m.value !== 'single').every((m) => m.scenes.length === 6)).toBe(true);
  });

  it('resolves the main subject with the documented fallbacks', () => {
    expect(resolveMainSubject('couple', 'main_child')).toBe('副');
    expect(resolveMainSubject('classmates', 'main_child')).toBe('同学 C');
    expect(resolveMainSubject('family', 'main_parent')).toBe('母亲');
    expect(resolveMainSubject('extended_family', 'main_grandparent')).toBe('祖母');
    expect(resolveMainSubject('friends', 'main_grandparent')).toBe('朋友 A');
    expect(resolveMainSubject('family', 'first')).toBe('由画面自然决定（不要刻意强调某一人）');
  });
});
