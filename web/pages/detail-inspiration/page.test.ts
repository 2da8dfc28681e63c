import { beforeEach, describe, expect, it } from 'vitest';
import { DETAIL_STRUCTURE_PRESETS } from '../../presets/detailStructurePresets';
import { defaultAdvancedOptions } from '../../kits/generation/advancedOptions';
import { readInspirationAnswer } from './analysis';
import { initialSetEntries } from '../../kits/generation/sets';
import { manifestBase, planRun, saveMetadata, screenSubmission } from './generation';
import { DEFAULT_TICKS, defaultParams, emptySession, loadSession, readParams, saveSession } from './state';

const CLASSIC = DETAIL_STRUCTURE_PRESETS.classic;
const KEYS = CLASSIC.items.map((i) => i.key);

const brief = (key: string) => ({
  goal: key + '_goal',
  consumerIntent: key + '想确认保温多久',
  productFactsToUse: ['316不锈钢内胆'],
  visualFocus: key + '杯身',
  styleApplication: '晨光',
  compositionSuggestion: '居中',
  textStrategy: '主标题：一整天都热',
  avoid: ['夸大'],
});
const product = { productName: '轻野保温杯', category: '水杯', sellingPoints: ['12小时保温'] };
const answerOf = (directions: Record<string, unknown>) =>
  '分析如下。\n【STRUCTURED_DATA】\n' + JSON.stringify({ product, styleDNA: { scene: '清晨窗边', people: [] }, directions });

describe('reading an answer for the page', () => {
  it('an answer cut inside the fifth brief warns with 4/20 and keeps the four briefs', () => {
    const full = answerOf(Object.fromEntries(KEYS.map((k) => [k, brief(k)])));
    const fifth = full.indexOf('"' + KEYS[4] + '"');
    const out = readInspirationAnswer(full.slice(0, fifth + 30), CLASSIC, DEFAULT_TICKS, 7);
    expect(out.notices).toEqual([{ kind: 'warning', text: '分析被截断：已生成 4/20 方向（缺失 16 个）。建议切换非 MiniMax-M3 模型或简化提示词后重试。' }]);
    expect(Object.keys(out.briefs ?? {})).toEqual(KEYS.slice(0, 4));
  });

  it('a whole answer stores facts and briefs and opens the first ticked screen that has one', () => {
    const out = readInspirationAnswer(answerOf({ hero: brief('hero'), scene1: brief('scene1') }), CLASSIC, ['overview', 'scene1', 'hero'], 7);
    expect(out.facts?.productName).toBe('轻野保温杯');
    expect(out.activeKey).toBe('scene1');
    expect(out.notices).toEqual([{ kind: 'success', text: '灵感分析完成，已提取风格DNA，已生成20方向消费信息' }]);
    expect(out.promptText).toContain('【20方向消费信息】');
    expect(out.promptText).not.toContain('【STRUCTURED_DATA】');
  });

  it('briefs that are all empty are dropped with the task id in the box', () => {
    const empty = { goal: 'x', consumerIntent: '', visualFocus: '' };
    const out = readInspirationAnswer(answerOf({ hero: empty, scene1: empty }), CLASSIC, DEFAULT_TICKS, 42);
    expect(out.briefs).toBeNull();
    expect(out.facts?.productName).toBe('轻野保温杯');
    expect(out.promptText).toBe('⚠️ 任务 42 分析返回空内容，方向数=20。请重新分析或切换模型。');
    expect(out.notices[0].text).toBe('分析返回 20 个方向但所有内容字段为空。请刷新页面后重新分析，或切换其它语言模型（如 gemini-2.5-pro）。');
  });

  it('an answer without facts falls back to readable text', () => {
    const out = readInspirationAnswer('模型只回了一句话', CLASSIC, DEFAULT_TICKS, 1);
    expect(out.facts).toBeNull();
    expect(out.promptText).toBe('模型只回了一句话');
    expect(out.notices.map((n) => n.text)).toEqual(['分析结果可能不完整，建议重新分析', '灵感分析完成']);
  });
});

describe('stored parameters and session', () => {
  beforeEach(() => sessionStorage.clear());

  it.each([
    ['ticks of another preset', { structurePresetId: 'classic', enabledStructures: ['kv', 'scene_b'] }, DEFAULT_TICKS],
    ['no ticks', { enabledStructures: [] }, DEFAULT_TICKS],
    ['mixed ticks keep the known ones in preset order', { enabledStructures: ['params', 'kv', 'hero'] }, ['hero', 'params']],
  ])('%s', (_n, raw, ticks) => {
    expect(readParams(raw).enabledStructures).toEqual(ticks);
  });

  it('accepts only the two presets and the reuse mode', () => {
    expect(readParams({ structurePresetId: 'super', styleImageMode: 'copy' })).toMatchObject({ structurePresetId: 'classic', styleImageMode: 'reference' });
    expect(readParams({ structurePresetId: 'control', styleImageMode: 'reuse' })).toMatchObject({ structurePresetId: 'control', styleImageMode: 'reuse' });
  });

  it('keeps one slot per screen, without blob addresses or the regenerating flag', () => {
    const slot = { positionId: 'hero', positionLabel: '首屏海报', taskId: 5, status: 'running', currentVersion: 0, regenerating: true, versions: [{ url: 'blob:x', createdAt: 't' }] };
    saveSession({ ...emptySession(), productImages: ['a.png'], tasks: [slot, { ...slot, taskId: 6 }] });
    const back = loadSession(true);
    expect(back.productImages).toEqual(['a.png']);
    expect(back.tasks).toHaveLength(1);
    expect(back.tasks[0]).toMatchObject({ taskId: 5, regenerating: false, versions: [{ url: '' }] });
    expect(loadSession(false).tasks).toEqual([]);
  });
});

describe('a run', () => {
  const params = { ...defaultParams(), enabledStructures: ['params', 'hero', 'effect1'], platform: '淘宝' };
  const session = { ...emptySession(), productImages: ['p1', 'p2'], styleImages: ['s1'], analysisResult: 'x', prompt: '补充' };

  it('numbers the ticked screens in preset order and names each submission drawing, priced as the set', () => {
    const screens = planRun(params, session, defaultAdvancedOptions(), 'insp-1-abc');
    expect(screens.map((s) => [s.positionId, s.positionLabel, s.imageSeq])).toEqual([
      ['hero', '首屏海报', 1],
      ['effect1', '用户体验1', 2],
      ['params', '商品参数', 3],
    ]);
    expect(screens[1].prompt.startsWith('【参考图场景还原')).toBe(true);
    const sub = screenSubmission({ groupId: 'insp-1-abc', setTitle: 't', ...screens[0] }, params, '', ['p1'], '');
    expect(sub).toMatchObject({ taskType: 'drawing', billing_task_id: 'detail_page_inspiration', extra: { structure_preset: 'classic', position_id: 'hero', position_label: '首屏海报' } });
  });

  it('starts the manifest with one entry per screen, refused ones failed, and saves metadata of the set', () => {
    const screens = planRun(params, session, defaultAdvancedOptions(), 'insp-1-abc');
    const entries = initialSetEntries(screens, '灵感-小店-淘宝-保温杯-经典版-001', new Map([[0, 11], [2, 13]]));
    expect(entries.map((e) => [e.positionId, e.imageSeq, e.status, e.taskId, e.error])).toEqual([
      ['hero', 1, 'queued', '11', undefined],
      ['effect1', 2, 'failed', '', '提交失败'],
      ['params', 3, 'queued', '13', undefined],
    ]);
    const base = manifestBase({ groupId: 'insp-1-abc', title: 'T', storeName: '小店', params, drawingModel: 'm', session, selected: ['hero'] });
    expect(base).toMatchObject({ taskType: 'detail_page_inspiration', structurePresetLabel: '经典版', productImageCount: 2, styleImageCount: 1 });
    const meta = saveMetadata({ ctx: { groupId: 'insp-1-abc', setTitle: 'T', ...screens[0] }, params, model: 'm', styleImageCount: 1 });
    expect(meta).toMatchObject({ group_id: 'insp-1-abc', set_title: 'T', image_seq: '1', taskType: 'detail_page_inspiration', style_logic: 'inspiration-reference' });
  });
});
