import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyImageAnalyzeResult } from '../../services/analysis/imageAnalyzeResult';
import { defaultAdvancedOptions } from '../../kits/generation/advancedOptions';
import type { RunningTask } from '../../services/cloud/taskTypes';
import {
  ANALYSIS_COST_KEY,
  STATE_KEY,
  clearAllPageStorage,
  clearOnNavigationReload,
  defaultState,
  loadSection,
  loadState,
  type ResultEntry,
} from './state';
import {
  activeTemplate,
  applyTemplate,
  createCustomTemplate,
  deleteCustomTemplate,
  findTemplateFunction,
  readStrategyTemplates,
  storedAnalysisTemplate,
  storeActiveAnalysisText,
  upsertUserMapping,
} from './templateStore';
import { entriesSavedLater, finishedEntries, mainImageSubmission, missingEntries, planGeneration, replaceTaskEntries, runPriceSubmissions, runRatios, submitPlan } from './generation';
import { chargeBasisOf } from '../../services/tasks/pricing';
import { defaultLibraryTab } from './sellingPointLibraries';
import { buildMainImageAnalysisPrompt, MAIN_IMAGE_JSON_ANALYSIS_PROMPT } from './prompts/analysisRequest';
import { chooseAnalysisModel, chooseDrawingModel } from '../../services/models/pageModels';
import type { MainImagePromptContext } from './prompts/mainImagePrompt';
import { NAV_RELOAD_FLAG } from '../../shell/pageMemory';

vi.mock('../../services/tasks/submitTask', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../services/tasks/submitTask')>()),
  submitTask: vi.fn(),
}));
import { submitTask } from '../../services/tasks/submitTask';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => vi.mocked(submitTask).mockReset());

describe('stored state', () => {
  it('loads each section by the overlay rules and never restores the generating flag', () => {
    localStorage.setItem(
      STATE_KEY,
      JSON.stringify({
        product: { sellingPoints: ['防水'], drawingModel: '7', bogus: undefined },
        strategy: { language: 'ja-JP', director: { scene: 'dark_texture' } },
        output: { abKeys: 'premium' },
        results: { not: 'a list' },
        selectedIndex: 2,
        generating: true,
      }),
    );
    const s = loadState();
    const d = defaultState();
    expect(s.product).toEqual({ ...d.product, sellingPoints: ['防水'], drawingModel: '7' });
    expect(s.strategy.language).toBe('ja-JP');
    expect(s.strategy.director).toEqual({ ...d.strategy.director, scene: 'dark_texture' });
    expect(s.strategy.copy).toEqual(d.strategy.copy);
    expect(s.output.abKeys).toEqual(d.output.abKeys); // a damaged list inside a section is not taken
    expect(s.results).toEqual([]);
    expect(s.selectedIndex).toBe(2);
    expect(s).not.toHaveProperty('generating');
    expect(s.fontConfig.enabled).toBe(true);
  });

  it('reads damaged storage as the defaults', () => {
    localStorage.setItem(STATE_KEY, '{broken');
    expect(loadState()).toEqual(defaultState());
    expect(loadSection([1], 'x')).toEqual([1]);
    expect(loadSection({ a: 1 }, 5)).toEqual({ a: 1 });
  });

  it('keeps the template library on a navigation reload and drops it only on the page reset', () => {
    localStorage.setItem(STATE_KEY, '{}');
    localStorage.setItem(ANALYSIS_COST_KEY, '5');
    localStorage.setItem('qz_reference_images', '[]');
    localStorage.setItem('main_image_custom_product_standard', '[{"id":"custom_1","name":"我的","prompt":"p"}]');
    localStorage.setItem('main_image_tpl_ab_ctr', 'mine');
    localStorage.setItem('other_key', 'x');

    expect(clearOnNavigationReload()).toBe(false);
    expect(localStorage.getItem(STATE_KEY)).toBe('{}');

    sessionStorage.setItem(NAV_RELOAD_FLAG, '1');
    expect(clearOnNavigationReload()).toBe(true);
    expect(sessionStorage.getItem(NAV_RELOAD_FLAG)).toBeNull();
    expect(localStorage.getItem(STATE_KEY)).toBeNull();
    expect(localStorage.getItem(ANALYSIS_COST_KEY)).toBeNull();
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBe('mine');
    expect(localStorage.getItem('main_image_custom_product_standard')).not.toBeNull();

    clearAllPageStorage();
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBeNull();
    expect(localStorage.getItem('main_image_custom_product_standard')).toBeNull();
    expect(localStorage.getItem('other_key')).toBe('x');
  });
});

describe('template library', () => {
  it('creates, applies and deletes analysis templates', () => {
    const fn = findTemplateFunction('selling_point')!;
    storeActiveAnalysisText(fn);
    expect(localStorage.getItem('main_image_tpl_selling_point')).toBe(fn.defaultPrompt);
    const mine = createCustomTemplate(fn, '我的卖点聚焦提取', '只看卖点');
    expect(() => createCustomTemplate(fn, '我的卖点聚焦提取', 'x')).toThrow('模板「我的卖点聚焦提取」已存在');
    expect(() => createCustomTemplate(fn, '卖点聚焦提取', 'x')).toThrow('已存在');
    applyTemplate(fn, mine.id, '只看卖点，改过');
    expect(storedAnalysisTemplate()).toBe('只看卖点，改过');
    expect(activeTemplate(fn).id).toBe(mine.id);
    deleteCustomTemplate(fn, mine.id);
    expect(activeTemplate(fn).id).toBe('sys_selling_point');
    expect(storedAnalysisTemplate()).toBe(fn.defaultPrompt);
  });

  it('treats a strategy system template in its own words as no override', () => {
    const fn = findTemplateFunction('ab_ctr')!;
    applyTemplate(fn, 'sys_ab_ctr', 'bold english direction');
    expect(readStrategyTemplates()).toEqual({ ctr: 'bold english direction' });
    applyTemplate(fn, 'sys_ab_ctr', fn.defaultPrompt);
    expect(readStrategyTemplates()).toEqual({});
    const t = createCustomTemplate(fn, '我的强 CTR', 'custom ctr');
    applyTemplate(fn, t.id, 'custom ctr');
    deleteCustomTemplate(fn, t.id);
    expect(localStorage.getItem('main_image_tpl_ab_ctr')).toBeNull();
  });

  it('builds the analysis request with the supplement first', () => {
    expect(buildMainImageAnalysisPrompt('', null)).toBe(MAIN_IMAGE_JSON_ANALYSIS_PROMPT);
    const p = buildMainImageAnalysisPrompt('  这是一款儿童保温杯  ', '模板');
    expect(p.startsWith('【用户补充事实 — 最高优先级】\n用户输入内容：这是一款儿童保温杯\n')).toBe(true);
    expect(p.endsWith('\n\n模板')).toBe(true);
    expect(buildMainImageAnalysisPrompt('字'.repeat(400), null)).toContain('用户输入内容：' + '字'.repeat(300) + '\n');
  });
});

describe('benefit mappings', () => {
  it('requires all fields and replaces by label', () => {
    expect(() => upsertUserMapping([], { label: '待机', keywords: [], visual: 'v' })).toThrow('请完整填写 标签名、触发词、视觉描述');
    const one = upsertUserMapping([], { label: '待机', keywords: ['待机'], visual: 'moon' });
    const two = upsertUserMapping(one, { label: '防晒', keywords: ['防晒'], visual: 'sun' });
    const edited = upsertUserMapping(two, { label: '超长待机', keywords: ['待机'], visual: 'moon 2' }, '待机');
    expect(edited.map((m) => m.label)).toEqual(['超长待机', '防晒']);
  });
});

describe('library tab and model choice', () => {
  it.each([
    ['蓝牙耳机 3C', '3c'],
    ['女装连衣裙', 'clothing'],
    ['儿童保温杯', 'motherbaby'],
    ['冰箱', 'jiaju'],
    ['宠物窝', 'general'],
  ])('%s opens the %s library', (category, tab) => {
    expect(defaultLibraryTab(category)).toBe(tab);
  });

  it('replaces a stale analysis model and fills an empty drawing model', () => {
    const options = [
      { label: 'A', value: '1', _modelName: 'vision-a', _sortOrder: 1 },
      { label: 'B', value: '2', _modelName: 'vision-b', _sortOrder: 2 },
    ];
    expect(chooseAnalysisModel('9', options, 'vision-b')).toBe('2');
    expect(chooseAnalysisModel('9', options, '')).toBe('1');
    expect(chooseAnalysisModel('1', options, '2')).toBe('1');
    expect(chooseDrawingModel('', options, '2')).toBe('2');
    expect(chooseDrawingModel('42', options, '2')).toBe('42');
  });
});

const analysis = { ...emptyImageAnalyzeResult(), category: '保温杯', material: '316不锈钢', colors: ['奶白'] };
const ctx: MainImagePromptContext = {
  product: { image: { id: 'p', url: 'data:image/png;base64,AA', type: 'product', weight: 1 }, analysis, analysisModel: '', drawingModel: '7', sellingPoints: ['12小时保温'] },
  strategy: defaultState().strategy,
  posterMode: false,
  userPrompt: '',
  fontConfig: defaultState().fontConfig,
  advancedOptions: defaultAdvancedOptions(),
};

describe('generation', () => {
  it('plans one task per strategy and ratio with ratio labels', () => {
    const plan = planGeneration({
      ctx,
      abKeys: ['premium', 'ctr'],
      ratios: runRatios(true, ['1:1', '3:4', '16:9'], '1:1'),
      editedCards: { ctr: '【强 CTR】目标：用户改过的卡片' },
      drawingModel: '7',
      resolution: '2K',
      negative: 'neg',
      productUrl: 'data:image/png;base64,AA',
    });
    expect(plan.map((p) => p.label)).toEqual(['高级艺术-1:1', '高级艺术-3:4', '高级艺术-16:9', '强 CTR-1:1', '强 CTR-3:4', '强 CTR-16:9']);
    expect(plan[3].prompt).toContain('【强 CTR】目标：用户改过的卡片');
    expect(plan[0].prompt).toContain('【高级艺术】目标：提升高级感与价格感');
    expect(plan[1].request).toMatchObject({ aspect_ratio: '3:4', resolution: '2K', negative_prompt: 'neg', image_url: 'data:image/png;base64,AA' });
    expect(runRatios(false, ['3:4'], '4:3')).toEqual(['4:3']);
    expect(runRatios(true, [], undefined)).toEqual(['1:1']);
  });

  it('refuses the whole run when a card carries analysis clauses', () => {
    expect(() =>
      planGeneration({
        ctx,
        abKeys: ['premium', 'ctr'],
        ratios: ['1:1'],
        editedCards: { ctr: '方向key必须全覆盖' },
        drawingModel: '7',
        resolution: '2K',
        negative: '',
        productUrl: '',
      }),
    ).toThrow('超能主图 Prompt 包含分析层内部条款「方向key必须全覆盖」，已阻止提交');
  });

  it('submits in parallel, keeps a lost answer under its placeholder and reports the refusal', async () => {
    const plan = planGeneration({ ctx, abKeys: ['premium', 'ctr'], ratios: ['1:1', '3:4'], editedCards: {}, drawingModel: '7', resolution: '2K', negative: 'n', productUrl: 'u' });
    const lost = Object.assign(new Error('Network Error'), { __qzpTempId: 'pending-1-2' });
    vi.mocked(submitTask)
      .mockResolvedValueOnce({ taskId: 11, pointsConsumed: 45 })
      .mockRejectedValueOnce(lost)
      .mockRejectedValueOnce(new Error('积分不足：本次需要 45 珀币，当前可用 10 珀币'))
      .mockRejectedValueOnce(new Error('其他原因'));
    const outcome = await submitPlan(plan, '7', 'u');
    expect(outcome.accepted.map((a) => [a.taskId, a.reconciling])).toEqual([[11, false], ['pending-1-2', true]]);
    expect(outcome.refused.map((r) => r.index)).toEqual([2, 3]);
    expect(outcome.message).toBe('2/4 个任务提交失败：积分不足：本次需要 45 珀币，当前可用 10 珀币');
    expect(vi.mocked(submitTask).mock.calls[0][0]).toMatchObject({
      taskType: 'main_image',
      billing_task_id: 'main_image',
      count: 1,
      images: ['u'],
      sizeValue: { ratio: '1:1', resolution: '2K' },
      extra: { negative_prompt: 'n', image_url: 'u' },
      page: 'main-image',
      pageContext: { label: '高级艺术-1:1' },
    });
  });

  it('prices exactly the submissions a run makes', () => {
    localStorage.setItem(
      'modelConfigs',
      JSON.stringify([{ id: 7, model_name: 'draw-7', model_type: 'drawing', param_definitions: [{ name: 'ratio', options: ['1:1', '16:9'] }, { name: 'resolution', options: ['1K', '2K', '4K'] }] }]),
    );
    for (const resolution of ['1K', '2K', '4K', undefined]) {
      const args = { ctx, abKeys: ['premium', 'ctr'], ratios: ['1:1', '16:9'], editedCards: {}, drawingModel: '7', resolution, negative: 'n', productUrl: 'u' };
      const submitted = planGeneration(args).map((t) => chargeBasisOf(mainImageSubmission(t, '7', 'u')));
      const priced = runPriceSubmissions(args.abKeys, args.ratios, '7', resolution).map(chargeBasisOf);
      expect(priced).toEqual(submitted);
      expect(priced).toHaveLength(4);
    }
    expect(runPriceSubmissions([], ['1:1'], '7', '2K')).toHaveLength(1);
    localStorage.removeItem('modelConfigs');
  });

  const running: ResultEntry = {
    id: '11-0', taskId: 11, url: '', sourcePath: '', localPath: '', label: '高级艺术', prompt: 'P', status: 'running', errorMessage: '', size: '2048x2048',
  };
  const task = (over: Partial<RunningTask> = {}): RunningTask => ({
    id: 11, taskNo: 'MAIN_IMAGE-11', taskType: 'main_image', status: 'success', prompt: 'P', submittedAt: 0,
    resultData: { imageUrls: ['http://127.0.0.1:1/media/a.png', 'http://127.0.0.1:1/media/b.png'] },
    ...over,
  });
  const settings = { drawingModel: 'nano-banana-2', customNegative: ' no text ', fontConfig: { ...defaultState().fontConfig, enabled: false } };

  it('submits each task with the plan its pictures are saved by, its PNG text as at the click', () => {
    const [planned] = planGeneration({ ctx, abKeys: ['premium'], ratios: ['1:1'], editedCards: {}, drawingModel: '7', resolution: '2K', negative: 'n', productUrl: 'u' });
    const sub = mainImageSubmission(planned, '7', 'u', settings);
    const { width, height } = planned.request as { width: number; height: number };
    expect(sub.savePlan).toEqual({
      kind: 'picture',
      root: '',
      name: { route: '/ecommerce/main-image' },
      metadata: { prompt: planned.prompt, model: 'nano-banana-2', negative_prompt: 'no text', size: `${width}x${height}` },
    });
    expect(sub.pageContext).not.toHaveProperty('save');
  });

  const saved = { state: 'saved' as const, paths: ['/shop/功能图/超能主图/a.png', '/shop/功能图/超能主图/b.png'] };
  const pending = { state: 'pending' as const, paths: [], reason: '写入文件失败：Permission denied' };

  it.each([
    ['saved', saved, [['11-0', '/shop/功能图/超能主图/a.png', 'success', ''], ['11-1', '/shop/功能图/超能主图/b.png', 'success', '']]],
    ['pending', pending, [['11-0', '', 'unsaved', '未保存：写入文件失败：Permission denied'], ['11-1', '', 'unsaved', '未保存：写入文件失败：Permission denied']]],
  ])('shows a finished task as the saver left it (%s), never as saved when it is not', (_n, save, rows) => {
    const next = finishedEntries(task(), [running], save);
    expect(next!.map((e) => [e.id, e.localPath, e.status, e.errorMessage])).toEqual(rows);
    expect(next!.map((e) => e.url)).toEqual(['http://127.0.0.1:1/media/a.png', 'http://127.0.0.1:1/media/b.png']);
    expect(next![0]).toMatchObject({ label: '高级艺术', size: '2048x2048', prompt: 'P' });
    // a second success report of the same task changes nothing once it is shown saved
    if (save.state === 'saved') expect(finishedEntries(task(), next!, save)).toBeUndefined();
  });

  it('turns entries shown as not saved into saved ones once the saver writes them, and prefers inline pictures', () => {
    const unsaved = finishedEntries(task(), [running], pending)!;
    const later = task({ savePlan: { kind: 'picture', root: '/shop', name: {} }, save: { state: 'saved', paths: saved.paths, attempts: 2, at: 1 } });
    expect(entriesSavedLater(later, unsaved)!.map((e) => [e.status, e.localPath])).toEqual([['success', saved.paths[0]], ['success', saved.paths[1]]]);
    expect(entriesSavedLater(later, [running])).toBeUndefined();
    const inline = finishedEntries(task({ resultData: { imageUrls: ['http://x/a.png'], base64Data: ['iVBORw0KGgo='] } }), [running], pending);
    expect(inline![0].url).toBe('data:image/png;base64,iVBORw0KGgo=');
    expect(finishedEntries(task({ resultData: {} }), [running], saved)).toBeUndefined();
  });

  it('re-binds store tasks the page lost on a reload', () => {
    const rebound = missingEntries([running], [
      task({ id: 11 }),
      task({ id: 12, status: 'queued', prompt: 'Q', pageContext: { label: '强CTR-3:4', size: '1728x2304' } }),
      task({ id: 13, reconciledFrom: '11' }),
    ]);
    expect(rebound).toEqual([expect.objectContaining({ id: '12-0', taskId: 12, status: 'running', label: '强CTR-3:4', size: '1728x2304', prompt: 'Q' })]);
  });

  it('replaces only the finished task\'s entries, in place', () => {
    const other = { ...running, id: '12-0', taskId: 12 };
    const done = [{ ...running, status: 'success' as const, id: '11-0' }, { ...running, status: 'success' as const, id: '11-1' }];
    expect(replaceTaskEntries([running, other], 11, done).map((e) => e.id)).toEqual(['11-0', '11-1', '12-0']);
    expect(replaceTaskEntries([other, running], 11, done).map((e) => e.id)).toEqual(['12-0', '11-0', '11-1']);
  });
});
