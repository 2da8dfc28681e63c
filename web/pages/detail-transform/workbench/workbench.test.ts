import { describe, expect, it } from 'vitest';
import { TRANSFORM_MODE_CONFIGS, isFastReplace } from '../modes';
import { analysisRecord } from './analysisRun';
import { manifestBase, pageMetadata, type SetContext } from './generationRun';
import { restoreTransformSlots, persistTransformSlot, countTransformSlots, blankSlot, type TransformSlot } from './slots';
import { factsSubmission, needsInlining, planPage, referenceSubmission, type PageInputs } from './submissions';

const replace = TRANSFORM_MODE_CONFIGS.replace;
const replica = TRANSFORM_MODE_CONFIGS.replica;

function inputs(over: Partial<PageInputs> = {}): PageInputs {
  return {
    config: replace,
    productImages: ['p1', 'p2'],
    referenceImages: ['t1', 't2', 't3'],
    referenceSizes: [{ width: 790, height: 1200 }, null, { width: 750, height: 1000 }],
    analysisJson: null,
    promptText: '',
    aspectRatio: 'auto',
    resolution: '1k',
    outputLanguage: 'en-US',
    drawingModel: 'm',
    ...over,
  };
}

describe('fast replace threshold', () => {
  it.each([
    ['', 'replace', true],
    ['字'.repeat(99), 'replace', true],
    ['字'.repeat(100), 'replace', false],
    ['😀'.repeat(99), 'replace', true],
    ['😀'.repeat(100), 'replace', false],
    [`  ${'字'.repeat(99)}  `, 'replace', true],
    ['', 'replica', false],
  ] as const)('%j in %s -> %s', (text, mode, fast) => {
    expect(isFastReplace(mode, text)).toBe(fast);
  });
});

describe('planPage', () => {
  it('sends a fast page with the template last, its index, no language and the replace opening', () => {
    const plan = planPage(inputs({ promptText: '保留台灯' }), 2);
    const s = plan.submission;
    expect(plan.promptMode).toBe('fast_replace');
    expect(s.taskType).toBe('detail_replace');
    expect(s.images).toEqual(['p1', 'p2', 't2']);
    expect(s.extra).toMatchObject({ template_image_index: 3, prompt_mode: 'fast_replace', position_id: 'page-2', replace_page_index: 2, replace_total_pages: 3, aspect_ratio: 'auto' });
    expect(s.extra).not.toHaveProperty('output_language');
    expect(s.prompt!.startsWith('你是一名电商视觉总监、商业摄影师和广告合成专家。执行详情页商品替换，不是重新设计页面。')).toBe(true);
    expect(s.prompt).toContain('\n\n【补充要求】保留台灯\n\n');
    expect(s.prompt).toContain('未读取到当前页参考图尺寸');
    // No size read for page 2: the usual detail-page shape.
    expect([s.width, s.height, s.extra!.reference_ratio]).toEqual([672, 1024, 'auto(790:1200)']);
  });

  it('sends an analysed replace page with its language, and a replica page without the reference', () => {
    const record = { pages: [{ i: 1, type: '首屏海报', goal: '新品上市' }] };
    const analysed = planPage(inputs({ promptText: '长'.repeat(120), analysisJson: record }), 1).submission;
    expect(analysed.extra).toMatchObject({ prompt_mode: 'analyzed_replace', output_language: 'en-US', position_label: '第1页 首屏海报｜新品上市' });
    const rep = planPage(inputs({ config: replica, analysisJson: record, aspectRatio: '3:4' }), 3).submission;
    expect(rep.taskType).toBe('detail_replica');
    expect(rep.images).toEqual(['p1', 'p2']);
    expect(rep.extra).not.toHaveProperty('template_image_index');
    expect(rep.extra).toMatchObject({ prompt_mode: 'replica', replica_page_index: 3, replica_total_pages: 3, position_label: '第3页 Page 3' });
    expect([rep.width, rep.height]).toEqual([768, 1024]);
  });

  it('keeps a fast page fast on a redraw and takes an edited prompt as it is', () => {
    const long = inputs({ promptText: '长'.repeat(120), analysisJson: { pages: [] } });
    expect(planPage(long, 1, undefined, 'fast_replace').promptMode).toBe('fast_replace');
    const edited = planPage(inputs(), 1, '只改这一句');
    expect(edited.prompt).toBe('只改这一句');
    expect(edited.promptMode).toBe('analyzed_replace');
  });
});

describe('analysis submissions', () => {
  it('sends products only to the first pass and references only to the second', () => {
    const first = factsSubmission('lm', ['p1', 'p2'], 'zh-CN');
    expect(first.prompt).toBe('分析以下 2 张商品图，提取商品核心事实。');
    expect(first.images).toEqual(['p1', 'p2']);
    const second = referenceSubmission(replica, 'lm', ['r1', 'r2', 'r3'], 'zh-CN', '', { cat: '床头柜' });
    expect(second.images).toEqual(['r1', 'r2', 'r3']);
    expect(second.extra).toMatchObject({ product_image_count: 0, reference_detail_image_count: 3, system_prompt: replica.analysisSystemPrompt });
  });

  it('keeps the pages in page order and the first pass facts as product', () => {
    const facts = { cat: '台灯', name: '护眼台灯' };
    const record = analysisRecord({ product: { cat: '别的' }, pages: [{ i: 3 }, { i: 1 }, { i: 2 }] }, facts);
    expect((record.pages as Array<{ i: number }>).map((p) => p.i)).toEqual([1, 2, 3]);
    expect(record.product).toEqual(facts);
  });

  it.each([
    ['blob:http://x/1', true],
    ['http://127.0.0.1:9000/file?p=a.png', true],
    ['http://localhost:1234/a.png', true],
    ['data:image/png;base64,AAAA', false],
    ['https://cdn.example.com/a.png', false],
  ])('%s needs inlining: %s', (url, expected) => {
    expect(needsInlining(url)).toBe(expected);
  });
});

describe('manifest fields', () => {
  const ctx = (promptText: string): SetContext => ({
    ...inputs({ promptText, productImages: ['data:image/png;base64,AAAA'], referenceImages: ['https://x/t1.png'] }),
    root: 'shop',
    shopName: '店',
    languageModel: 'lm',
    fontStrategy: 'modern-business',
  });

  it('records no language, font or analysis for a fast replace', () => {
    const fast = manifestBase(ctx(''), { groupId: 'replace-1-abcdef', title: 't', createdAt: 'now', promptMode: 'fast_replace' });
    expect(fast).not.toHaveProperty('outputLanguage');
    expect(fast).not.toHaveProperty('fontStrategy');
    expect(fast).not.toHaveProperty('analysisSummary');
    expect(fast.params).toEqual({ aspectRatio: 'auto', resolution: '1k', drawingModel: 'm', languageModel: 'lm', promptMode: 'fast_replace' });
    expect(fast.sourceImages).toEqual([
      { role: 'product', index: 1, type: 'data-url-upload', url: '', embedded: true, note: '用户本地上传图片，未在元数据中写入base64内容' },
      { role: 'reference', index: 1, type: 'url', url: 'https://x/t1.png' },
    ]);
    const analysed = manifestBase(ctx('长'.repeat(120)), { groupId: 'g', title: 't', createdAt: 'now', promptMode: 'analyzed_replace' });
    expect(analysed).toMatchObject({ outputLanguage: 'en-US', fontStrategy: 'modern-business', analysisSummary: { pageCount: 0 } });
  });

  it('records a shop photo by its path below the shop, which outlives the file server of the day; a dead object address by nothing', () => {
    // The file server's address of a staged upload, as the host serves it today.
    const staged = `http://127.0.0.1:47531/${encodeURIComponent('/shops/s1/用户数据/staging/detail-set-transform/p1.png')}`;
    const base = manifestBase({ ...ctx(''), root: '/shops/s1', productImages: [staged, 'blob:http://x/gone'] }, { groupId: 'g', title: 't', createdAt: 'now', promptMode: 'fast_replace' });
    expect(base.productImages).toEqual([
      { role: 'product', index: 1, type: 'url', url: '用户数据/staging/detail-set-transform/p1.png' },
      { role: 'product', index: 2, type: 'blob-upload', url: '' },
    ]);
  });
});

describe('stored slots', () => {
  it('keeps the version mode and the lost receipt, drops blob addresses, regenerating and repeats', () => {
    const slot: TransformSlot = {
      ...blankSlot(1, '第1页', 'unconfirmed'),
      tempId: 'pending-1',
      regenerating: true,
      versions: [{ url: 'blob:http://x/9', createdAt: 'c', metadata: { promptMode: 'fast_replace' }, originUrl: 'https://x/r.png' }],
    };
    const back = restoreTransformSlots([persistTransformSlot(slot), { ...persistTransformSlot(slot), status: 'failed' }]);
    expect(back).toHaveLength(1);
    expect(back[0]).toMatchObject({ status: 'unconfirmed', tempId: 'pending-1', regenerating: false });
    expect(back[0].versions[0]).toMatchObject({ url: '', originUrl: 'https://x/r.png', metadata: { promptMode: 'fast_replace' } });
  });

  it('counts queued, running, unconfirmed and regenerating pages as in progress, idle ones not', () => {
    const s = (status: string, regenerating = false) => ({ ...blankSlot(1, 'x', 'idle'), status, regenerating });
    expect(countTransformSlots([s('idle'), s('queued'), s('running'), s('unconfirmed'), s('success'), s('failed'), s('success', true)])).toEqual({ total: 7, active: 4, success: 1, failed: 1 });
  });
});

describe('saved page text', () => {
  it('names the drawing model by its name when the page holds its id, and a fast replace records no language or font', () => {
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 1001, model_name: 'draw-pro', model_type: 'image', is_active: true }]));
    const ctx = { drawingModel: '1001', aspectRatio: 'auto', resolution: '2k', outputLanguage: 'en-US', fontStrategy: 'keep' };
    const slot = { positionId: 'page_2', positionLabel: '第2页' };
    const analysed = pageMetadata(ctx, replica, slot, { prompt: 'p', groupId: 'g', promptMode: 'replica' });
    expect(analysed).toMatchObject({ model: 'draw-pro', position_id: 'page_2', outputLanguage: 'en-US', fontStrategy: 'keep' });
    const fast = pageMetadata(ctx, replace, slot, { prompt: 'p', groupId: 'g', promptMode: 'fast_replace' });
    expect(fast.model).toBe('draw-pro');
    expect(Object.keys(fast)).not.toContain('outputLanguage');
    localStorage.clear();
  });
});
