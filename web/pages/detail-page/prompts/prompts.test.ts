import { describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS } from '../../../presets/detailStructurePresets';
import {
  NO_BRIEF_TEXT,
  SCENE_RESTORATION_BLOCK,
  SUPER_ANALYSIS_SYSTEM_PROMPT,
  appliedFieldNames,
  buildSuperAnalysisPrompt,
  buildSuperScreenPrompt,
  deriveParamsFromAnalysis,
  directionText,
  emptyBrief,
  guardAnalysisClauses,
  initialDetailParams,
  parseDirectionText,
  parseSuperAnalysis,
  renderDirectionBrief,
  type SuperAnalysis,
} from '.';

const SUPER = DETAIL_STRUCTURE_PRESETS.super;

function params(over: Partial<ReturnType<typeof initialDetailParams>> = {}) {
  return { ...initialDetailParams(), ...over };
}

describe('super analysis prompt', () => {
  it('is written line by line, always naming all 20 keys whatever is ticked', () => {
    const text = buildSuperAnalysisPrompt(2, 1, params({ structure: ['kv', 'params', 'after_sale'], platform: '淘宝' }), '突出静音');
    const lines = text.split('\n');
    expect(lines.slice(0, 9)).toEqual([
      '图片顺序：1-2=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。',
      '3-3=品牌图/品牌参考图，只提取品牌视觉DNA，不复制其中的其它商品、Logo、文字或包装。',
      '',
      '当前用户参数：平台=淘宝；人群=通用；商品类型=通用；风格=通用；镜头=通用；灯光=通用；主目标=提升CTR；辅助目标=去AI感、高级摄影感；语言=中文（中国大陆）；商业化强度=20；细节密度=60；信息密度=65。',
      '',
      '候选项限制：productType=通用、3C数码、美妆护肤、服饰鞋包、食品饮料、家具家居、母婴、宠物、户外运动、珠宝奢品；audience=通用、女性、男性、Z世代、白领、高净值、宝妈、学生、极客玩家；style=通用、Apple极简、Dyson科技、INS生活方式、日系治愈、高级电影感、未来科技、北欧极简、户外大片；lens=通用、微距、广角、长焦、人像镜头、电影镜头；lighting=通用、冷调科技光、高级柔光、戏剧化灯光、自然光、暖调氛围光。',
      '',
      '方向key必须全覆盖：' + SUPER.items.map((i) => i.key).join(','),
      '方向级目标边界：',
    ]);
    expect(lines.slice(9, 29)).toEqual(SUPER.items.map((i) => `${i.key}(${i.analysisKey})：${i.guide}`));
    expect(lines.slice(29)).toEqual(['', '用户/模板补充：突出静音', '', '请输出 STRUCTURED_DATA JSON。']);
    expect(buildSuperAnalysisPrompt(1, 0, params(), '').split('\n')[1]).toBe('无品牌参考图，请基于商品自身品类和用户参数建立原创品牌视觉策略。');
  });

  it('opens the system prompt with the role and carries the whole boundary text', () => {
    expect(SUPER_ANALYSIS_SYSTEM_PROMPT.startsWith('你是电商详情页图片分析师、品牌视觉策略师和高级电商视觉策划。')).toBe(true);
    expect(SUPER_ANALYSIS_SYSTEM_PROMPT).toContain(SUPER.boundaryRules);
    expect(SUPER_ANALYSIS_SYSTEM_PROMPT.endsWith('输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。')).toBe(true);
  });
});

describe('reading the analysis answer', () => {
  const answer = (obj: unknown, before = '分析如下：\n【STRUCTURED_DATA】') => `${before}${JSON.stringify(obj)}\n以上。`;

  it('reads the object after the marker, fills missing briefs and normalises lists', () => {
    const a = parseSuperAnalysis(
      answer({
        product: { productName: '静音风扇', sellingPoints: '1、轻薄；2、静音', styleNote: 'x', specs: [{ name: '高', value: '30cm' }] },
        styleDNA: { lighting: '柔光', avoid: '暗调、剪影' },
        directions: { kv: { goal: '停留', styleApplication: '留白', avoid: ['参数 ', ''] } },
        selectedParams: { productType: '家居' },
      }),
    )!;
    expect(a.product.sellingPoints).toEqual(['轻薄', '静音']);
    expect('styleNote' in a.product).toBe(false);
    expect(a.product.specs).toEqual([{ name: '高', value: '30cm' }]);
    expect(a.brandDNA.lighting).toBe('柔光');
    expect(a.brandDNA.avoid).toEqual(['暗调', '剪影']);
    expect(a.directions.kv).toMatchObject({ goal: '停留', brandApplication: '留白', avoid: ['参数'] });
    expect(a.directions.after_sale).toEqual({ ...emptyBrief('aftersale_service') });
    expect(Object.keys(a.directions)).toEqual(SUPER.items.map((i) => i.key));
  });

  it('reads an answer without the marker, an object without product, a fenced or cut answer', () => {
    expect(parseSuperAnalysis('{"productName":"台灯","category":"家居"}')!.product.productName).toBe('台灯');
    expect(parseSuperAnalysis('```json\n{"product":{"productName":"杯子"},}\n```')!.product.productName).toBe('杯子');
    const cut = '【STRUCTURED_DATA】{"product":{"productName":"风扇","category":"家电"},"directions":{"kv":{"goal":"首屏停';
    expect(parseSuperAnalysis(cut)?.product.productName).toBe('风扇');
    for (const bad of ['', '没有任何结构', '【STRUCTURED_DATA】']) expect(parseSuperAnalysis(bad)).toBeNull();
  });

  it('derives parameters by loose matching, with the product facts as fallback', () => {
    const base = parseSuperAnalysis(JSON.stringify({ product: { productName: ' 实木边几 ', category: '家居', targetAudience: '年轻白领女性', sellingPoints: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'] }, brandDNA: {} }))!;
    const d = deriveParamsFromAnalysis({ ...base, selectedParams: { productType: '', style: 'Apple极简风', lens: '' } });
    expect(d).toMatchObject({ productType: '家具家居', audience: '女性', style: 'Apple极简', productTitle: '实木边几' });
    expect(d.lens).toBeUndefined();
    expect(d.sellingPoints).toHaveLength(8);
    expect(d.brandDNA).toBe('');
    expect(appliedFieldNames(d)).toEqual(['商品标题', '卖点', '商品类型', '目标人群', '风格']);
    const withDna = deriveParamsFromAnalysis({ ...base, brandDNA: { ...base.brandDNA, lighting: '暖调氛围光为主', emotion: '安静' } });
    expect(withDna.lighting).toBe('暖调氛围光');
    expect(withDna.brandDNA).toBe('灯光：暖调氛围光为主\n情绪：安静');
    expect(appliedFieldNames(withDna)).toContain('品牌DNA');
  });
});

describe('direction briefs as editable text', () => {
  it('renders only the filled lines; no brief gives the fallback text', () => {
    expect(renderDirectionBrief({ ...emptyBrief('只讲静音') })).toBe('【目标】只讲静音');
    expect(renderDirectionBrief(null)).toBe(NO_BRIEF_TEXT);
    expect(directionText(null, 'kv', '用户补充')).toBe('用户补充');
    const full = { ...emptyBrief('g'), productFactsToUse: ['轻薄', '静音'], avoid: ['参数'] };
    expect(renderDirectionBrief(full)).toBe('【目标】g\n【本方向使用商品事实】轻薄；静音\n【必须避开】参数');
  });

  it('reads edited text back: labelled lines overlay the old brief, unlabelled text becomes the goal', () => {
    const old = { ...emptyBrief('旧目标'), visualFocus: '旧焦点', avoid: ['旧'] };
    expect(parseDirectionText('视觉焦点：出风口特写', old)).toEqual({ ...old, visualFocus: '出风口特写' });
    expect(parseDirectionText('【必须避开】1、参数；2、售后，价格', old).avoid).toEqual(['参数', '售后', '价格']);
    expect(parseDirectionText('构图: 左右分栏\n文字：晨光木语', null)).toEqual({ ...emptyBrief(''), compositionSuggestion: '左右分栏', textStrategy: '晨光木语' });
    expect(parseDirectionText('  只拍侧面  ', old)).toEqual({ ...old, goal: '只拍侧面' });
    expect(parseDirectionText('', old).goal).toBe('旧目标');
    const round = { ...emptyBrief('停留'), consumerIntent: '想要安静', productFactsToUse: ['静音'], textStrategy: '静享' };
    expect(parseDirectionText(renderDirectionBrief(round), null)).toEqual(round);
  });
});

describe('screen prompt', () => {
  const analysis = parseSuperAnalysis(JSON.stringify({ product: { productName: '风扇' }, brandDNA: { lighting: '柔光', avoid: ['暗调'] }, directions: { kv: { goal: '停留', visualFocus: '整机' } } })) as SuperAnalysis;
  const input = {
    editableText: '突出静音',
    analysis,
    screenKey: 'kv',
    params: params({ style: '日系治愈', lens: '微距' }),
    fontConfig: { enabled: false },
    productCount: 2,
    brandCount: 0,
    advancedOptionsText: '',
    textFidelityBlock: '',
    textFidelitySuffix: '',
  };

  it('starts with the designer line without a brand image and with the scene block with one', () => {
    const plain = buildSuperScreenPrompt(input);
    expect(plain.split('\n').slice(0, 7)).toEqual([
      '你是一名世界级电商详情页视觉设计师。本次只生成当前方向的一张详情页图片，不输出提示词文档。',
      '',
      '【当前方向】首屏KV（kv）',
      '【方向执行要求】只生成当前方向的一张图，只表达当前方向的一个核心信息，不加入其它方向内容。',
      '【当前方向消费信息】',
      '【目标】停留',
      '【视觉焦点】整机',
    ]);
    expect(plain).toContain('当前没有品牌参考图，只依据商品和当前方向信息原创设计。');
    expect(plain).toContain('灯光：柔光\n色彩：日系治愈\n字体/版式：现代电商可读排版\n构图：微距');
    expect(plain).toContain('避让：暗调');
    expect(plain).not.toContain('【字体方案】');
    const branded = buildSuperScreenPrompt({ ...input, brandCount: 1, textFidelityBlock: '【文字保真】', textFidelitySuffix: '保留原字', advancedOptionsText: '【高级】' });
    expect(branded.startsWith(SCENE_RESTORATION_BLOCK + '\n你是一名世界级电商详情页视觉设计师。')).toBe(true);
    expect(branded).toContain('商品图在前，后续1张为品牌参考图；');
    expect(branded).toContain('\n\n【文字保真】\n\n【商品执行约束】');
    expect(branded.endsWith('都必须服务当前方向。【高级】\n（商品文字保真）保留原字')).toBe(true);
  });

  it('is refused when a brief echoes an analysis-layer clause, naming the first clause found', () => {
    const echoed = { ...analysis, directions: { ...analysis.directions, kv: { ...emptyBrief('分析结果消费原则：只用自己的字段'), textStrategy: 'STRUCTURED_DATA' } } };
    const prompt = buildSuperScreenPrompt({ ...input, analysis: echoed });
    expect(() => guardAnalysisClauses(prompt, '超能详情/kv')).toThrow('超能详情/kv 包含分析层内部条款「分析结果消费原则」，已阻止提交');
    expect(guardAnalysisClauses(buildSuperScreenPrompt(input), '超能详情/kv')).toContain('【当前方向】');
  });
});
