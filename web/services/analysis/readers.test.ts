import { describe, expect, it, vi } from 'vitest';
import { extractAnalysisJson, normalizeList } from './analysisParser';
import { parseImageAnalyzeAnswer } from './imageAnalyzeResult';
import { parseStructuredAnalysis, repairTruncatedJson } from './structuredAnalysis';

const PRODUCT = {
  product: {
    productName: '降噪蓝牙耳机 Pro',
    category: '头戴式降噪耳机',
    materials: ['磨砂PC', '蛋白皮'],
    surfaceFinish: '哑光磨砂',
    shapeLanguage: '圆润流线',
    colors: ['月光白', '雾霾蓝'],
    targetAudience: '通勤上班族',
    priceRange: '中高端 500-800元',
    sellingPoints: ['40H超长续航', '主动降噪', '蓝牙5.3'],
    scenes: ['地铁通勤', '办公室'],
  },
  visualStrategy: { visualKeywords: ['静谧', '科技'], suitableStyles: ['极简科技'] },
};
const CLEAN = JSON.stringify(PRODUCT);

describe('parseImageAnalyzeAnswer on real-looking answers', () => {
  const expectProduct = (r: ReturnType<typeof parseImageAnalyzeAnswer>) => {
    expect(r.category).toBe('头戴式降噪耳机');
    expect(r.material).toBe('磨砂PC、蛋白皮');
    expect(r.surfaceTechnique).toBe('哑光磨砂');
    expect(r.sellingPoints).toEqual(['40H超长续航', '主动降噪', '蓝牙5.3']);
    expect(r.colors).toEqual(['月光白', '雾霾蓝']);
    expect(r.visualKeywords).toEqual(['静谧', '科技']);
    expect(r.suitableStyles).toEqual(['极简科技']);
    expect(r.suitableScenes).toEqual(['地铁通勤', '办公室']);
  };

  it.each([
    ['clean marker answer', '【STRUCTURED_DATA】' + CLEAN],
    ['bare object', CLEAN],
    ['prose around it', '好的，以下是我对这张图片的分析。\n\n【STRUCTURED_DATA】\n' + JSON.stringify(PRODUCT, null, 2) + '\n\n如需调整请告诉我。'],
    ['fenced block', '分析结果如下：\n```json\n' + JSON.stringify(PRODUCT, null, 2) + '\n```\n'],
    ['lower-case marker with spaces', '【 structured_data 】 ' + CLEAN],
    ['wrapped in a STRUCTURED_DATA key', '{"STRUCTURED_DATA": ' + CLEAN + '}'],
    ['trailing commas', '【STRUCTURED_DATA】' + CLEAN.replace('"蓝牙5.3"]', '"蓝牙5.3",]').replace('"办公室"]}', '"办公室"],}')],
    [
      'Chinese quotes and colons as syntax',
      '【STRUCTURED_DATA】' + CLEAN.replace(/"category":"头戴式降噪耳机"/, '“category”：“头戴式降噪耳机”'),
    ],
  ])('%s', (_name, answer) => {
    const r = parseImageAnalyzeAnswer(answer);
    expectProduct(r);
    expect(r.raw).toBe(answer);
  });

  it('reads a value with a stray unescaped quote', () => {
    const r = parseImageAnalyzeAnswer('【STRUCTURED_DATA】' + CLEAN.replace('"主动降噪"', '"主动"降噪"'));
    expect(r.category).toBe('头戴式降噪耳机');
    expect(r.sellingPoints).toEqual(['40H超长续航', '主动"降噪', '蓝牙5.3']);
  });

  it('repairs an answer cut off in the middle of a string', () => {
    const cut = '【STRUCTURED_DATA】' + CLEAN.slice(0, CLEAN.indexOf('主动降噪') + 2);
    const r = parseImageAnalyzeAnswer(cut);
    expect(r.category).toBe('头戴式降噪耳机');
    expect(r.sellingPoints).toEqual(['40H超长续航', '主动']);
  });

  it('reads Chinese keys and separated texts', () => {
    const r = parseImageAnalyzeAnswer('【STRUCTURED_DATA】{"品类":"保温杯","卖点":"316不锈钢、12小时保温；一键开盖","主色":"奶白"}');
    expect(r.category).toBe('保温杯');
    expect(r.sellingPoints).toEqual(['316不锈钢', '12小时保温', '一键开盖']);
    expect(r.colors).toEqual(['奶白']);
  });

  it('takes scenes from the style record and the first direction, capped per source', () => {
    const answer = JSON.stringify({
      product: { category: '沙发', scenes: ['客厅'] },
      styleDNA: { scenes: '客厅, 书房' },
      directions: { hero: { background: ['落地窗', '地毯', '绿植', '壁炉', '书架'] } },
    });
    expect(parseImageAnalyzeAnswer(answer).suitableScenes).toEqual(['客厅', '书房', '落地窗', '地毯', '绿植', '壁炉']);
  });

  it('keeps leading digits that belong to the text and strips list numbers', () => {
    const r = parseImageAnalyzeAnswer(
      '{"category":"面霜","sellingPoints":["1. 24H水润","2、3C数码同款包装","- 0添加","•  7天无理由","3.5mm精细喷头","24H水润"]}',
    );
    expect(r.sellingPoints).toEqual(['24H水润', '3C数码同款包装', '0添加', '7天无理由', '3.5mm精细喷头']);
  });

  it('caps selling points at eight and colours at six', () => {
    const points = Array.from({ length: 12 }, (_, i) => `卖点${i + 1}`);
    const colors = ['红', '橙', '黄', '绿', '青', '蓝', '紫'];
    const r = parseImageAnalyzeAnswer(JSON.stringify({ category: 'x', sellingPoints: points, colors }));
    expect(r.sellingPoints).toHaveLength(8);
    expect(r.colors).toEqual(colors.slice(0, 6));
  });

  it('reads the bracketed form', () => {
    const answer = [
      '[品类]：户外冲锋衣',
      '【材质】: 三层复合面料。',
      '表面工艺：压胶防水拉链',
      '**主色**：松石绿、炭黑',
      '[卖点]：防水; 轻便; 防水，透气',
      '[风险元素]：',
    ].join('\n');
    const r = parseImageAnalyzeAnswer(answer);
    expect(r.category).toBe('户外冲锋衣');
    expect(r.material).toBe('三层复合面料');
    expect(r.surfaceTechnique).toBe('压胶防水拉链');
    expect(r.colors).toEqual(['松石绿', '炭黑']);
    expect(r.sellingPoints).toEqual(['防水', '轻便', '透气']);
    expect(r.riskElements).toEqual([]);
  });

  it('falls back to a numbered list for selling points', () => {
    const lines = Array.from({ length: 10 }, (_, i) => `${i + 1}. 卖点${i + 1}`);
    const r = parseImageAnalyzeAnswer('这款商品的卖点有：\n' + lines.join('\n') + '\n* 卖点11');
    expect(r.sellingPoints).toEqual(lines.slice(0, 8).map((_, i) => `卖点${i + 1}`));
  });

  it('gives the empty record, raw kept, when nothing is found', () => {
    const answer = '抱歉，我无法识别这张图片中的商品。';
    expect(parseImageAnalyzeAnswer(answer)).toEqual({
      category: '', material: '', surfaceTechnique: '', shapeLanguage: '', targetAudience: '', priceRange: '',
      colors: [], sellingPoints: [], visualKeywords: [], suitableStyles: [], suitableScenes: [],
      ecommerceClickElements: [], platformSuggestions: [], riskElements: [], raw: answer,
    });
    expect(parseImageAnalyzeAnswer('').raw).toBe('');
  });
});

describe('extractAnalysisJson', () => {
  it('returns none for blank text or text without an object', () => {
    expect(extractAnalysisJson('')).toBeUndefined();
    expect(extractAnalysisJson('   ')).toBeUndefined();
    expect(extractAnalysisJson('没有JSON')).toBeUndefined();
  });

  it('unwraps a STRUCTURED_DATA object', () => {
    expect(JSON.parse(extractAnalysisJson('结果：{"STRUCTURED_DATA": {"a": 1, "b": [2]}}')!)).toEqual({ a: 1, b: [2] });
  });

  it('keeps the largest of several objects', () => {
    const text = '{"x":1} 然后 {"product":{"category":"灯具","sellingPoints":["护眼"]}} 最后 {"y":2}';
    expect(JSON.parse(extractAnalysisJson(text)!)).toEqual({ product: { category: '灯具', sellingPoints: ['护眼'] } });
  });

  it.each([
    ['a list item that lost its brace and quote', '{"specs":[{"name":"长度","value":"1"}, name":"宽度","value":"2"}]}', {
      specs: [{ name: '长度', value: '1' }, { name: '宽度', value: '2' }],
    }],
    ['a missing array close before the next key', '{"items":[{"a":1},{"b":2}, "next": true}', { items: [{ a: 1 }, { b: 2 }], next: true }],
    ['an object closed inside an array', '{"list":["a","b"}', { list: ['a', 'b'] }],
    ['a truncated object', '{"a":{"b":[1,2', { a: { b: [1, 2] } }],
    ['unescaped quotes in a value', '{"title":"他说"好用"真的","n":1}', { title: '他说"好用"真的', n: 1 }],
  ])('repairs %s', (_name, text, expected) => {
    expect(JSON.parse(extractAnalysisJson(text)!)).toEqual(expected);
  });
});

describe('repairTruncatedJson', () => {
  it.each([
    ['valid text as it is', '{"a":1}', '{"a":1}'],
    ['noise after a complete object', '{"a":{"b":1}} 以上', '{"a":{"b":1}}'],
    ['a cut inside a string', '{"a":{"b":"hel', '{"a":{"b":"hel"}}'],
    ['a trailing comma', '{"a":[1,2],', '{"a":[1,2]}'],
    ['a dangling key', '{"a":1, "b":', '{"a":1}'],
    ['a dangling unterminated key', '{"a":"x", "b', '{"a":"x"}'],
    ['a first key without value', '{"a":', '{"a":null}'],
    ['a cut after a backslash', '{"a":"x\\', '{"a":"x"}'],
  ])('closes %s', (_name, text, expected) => {
    const repaired = repairTruncatedJson(text);
    expect(repaired).toBeDefined();
    expect(JSON.parse(repaired!)).toEqual(JSON.parse(expected));
  });

  it('gives none without an object', () => {
    expect(repairTruncatedJson('')).toBeUndefined();
    expect(repairTruncatedJson('abc')).toBeUndefined();
  });
});

describe('normalizeList', () => {
  it('splits a separated text and keeps list items untrimmed', () => {
    expect(normalizeList('防水，轻便、耐磨;透气\n 保暖 ')).toEqual(['防水', '轻便', '耐磨', '透气', '保暖']);
    expect(normalizeList(['  防水 ', '', '   '])).toEqual(['  防水 ']);
    expect(normalizeList(42)).toEqual([]);
    expect(normalizeList(null)).toEqual([]);
  });
});

describe('parseStructuredAnalysis', () => {
  const items = [
    { key: 'hero_scene', analysisKey: 'hero_scene' },
    { key: 'function', analysisKey: 'function_demo' },
  ];

  it('maps list directions by direction_id and fills missing items', () => {
    const answer =
      '【STRUCTURED_DATA】' +
      JSON.stringify({
        product: { productName: '台灯', sellingPoints: '1. 护眼；2、无频闪', specs: '长度: 120 cm\n- 功率：12W\n颜色' },
        styleDNA: { scene: '书房', people: [{ gender: '女' }, 'x'] },
        directions: [{ direction_id: 'hero_scene', visualFocus: '灯光', avoid: '杂乱；人物' }, { direction_id: 'other' }],
      });
    const r = parseStructuredAnalysis(answer, items)!;
    expect(r.product.productName).toBe('台灯');
    expect(r.product.sellingPoints).toEqual(['护眼', '无频闪']);
    expect(r.product.specs).toEqual([
      { name: '长度', value: '120', unit: 'cm' },
      { name: '功率', value: '12W', unit: '' },
      { name: '颜色', value: '', unit: '' },
    ]);
    expect(r.styleDNA!.scene).toBe('书房');
    expect(r.styleDNA!.people).toEqual([{ gender: '女' }]);
    expect(Object.keys(r.directions!)).toEqual(['hero_scene', 'function']);
    expect(r.directions!.hero_scene.visualFocus).toBe('灯光');
    expect(r.directions!.hero_scene.avoid).toEqual(['杂乱', '人物']);
    expect(r.directions!.hero_scene.goal).toBe('hero_scene');
    expect(r.directions!.function.goal).toBe('function_demo');
    expect(r.directions!.function.visualFocus).toBe('');
  });

  it('finds a brief under the analysis key', () => {
    const r = parseStructuredAnalysis(JSON.stringify({ directions: { function_demo: { goal: '演示' } } }), items)!;
    expect(r.directions!.function.goal).toBe('演示');
    expect(r.styleDNA).toBeNull();
  });

  it('repairs a stray object before a direction key and a truncated answer', () => {
    const stray = '【STRUCTURED_DATA】{"product":{"category":"鞋"},"directions":{"hero_scene":{"goal":"a"},{"use_case":{"goal":"b"}}}';
    const r = parseStructuredAnalysis(stray, [{ key: 'use_case', analysisKey: 'use_case' }]);
    expect(r!.directions!.use_case.goal).toBe('b');

    const truncated = '【STRUCTURED_DATA】{"product":{"category":"鞋","sellingPoints":["轻","透';
    expect(parseStructuredAnalysis(truncated, items)!.product.sellingPoints).toEqual(['轻', '透']);
  });

  it('gives none when nothing can be read', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseStructuredAnalysis('【STRUCTURED_DATA】没有对象')).toBeNull();
    expect(parseStructuredAnalysis('')).toBeNull();
    warn.mockRestore();
  });
});

describe('numbered list texts', () => {
  it('drops list numbers before splitting and keeps values that only begin with digits', () => {
    const cases: Array<[string, string[]]> = [
      ['1、轻薄；2、静音', ['轻薄', '静音']],
      ['1. 防水\n2. 轻便、耐磨', ['防水', '轻便', '耐磨']],
      ['24H水润，3C数码；7天无理由', ['24H水润', '3C数码', '7天无理由']],
      ['3.5mm接口、0添加', ['3.5mm接口', '0添加']],
      ['1、；2、', []],
    ];
    for (const [text, want] of cases) expect(normalizeList(text), text).toEqual(want);
  });
});
