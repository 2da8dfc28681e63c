import { describe, expect, it, vi } from 'vitest';
import {
  mergeShortShots,
  normalizeShotDurations,
  parseCloneDirection,
  parseCloneShotList,
  parseCreativeBrief,
  parseLooseJson,
  parseStoryboardAnalysis,
  productFactsSummary,
} from './parse';
import { blankShot } from './shotRecord';
import { builtInDirections } from './vocabulary';
import type { CloneShot } from './types';

describe('parseLooseJson', () => {
  it.each([
    ['a clean object', '{"a":1}', { a: 1 }],
    ['a fenced answer', '```json\n{"a":1,"b":[2]}\n```', { a: 1, b: [2] }],
    ['prose around the object', '好的，结果如下：{"a":1} 希望有帮助', { a: 1 }],
    ['braces inside strings', '说明 {"a":"含有 } 和 { 的文字","b":"\\"引号\\" ]"}', { a: '含有 } 和 { 的文字', b: '"引号" ]' }],
    ['two objects one after the other', '{"a":1,"b":2}\n{"b":3,"c":4}', { a: 1, b: 2, c: 4 }],
    ['cut off inside a list after an object closed', '{"title":"x","shots":[{"id":1},{"id":2}', { title: 'x', shots: [{ id: 1 }, { id: 2 }] }],
    ['a stray closer inside', '{"a":[1,2}],"b":3}', { a: [1, 2], b: 3 }],
  ])('%s', (_name, input, expected) => {
    expect(parseLooseJson(input)).toEqual(expected);
  });

  it('does not lift keys of objects nested in a parsed one', () => {
    const out = parseLooseJson('前言 {"outer":{"inner":1},"list":[{"deep":2}]} 然后 {"tail":3}');
    expect(Object.keys(out)).toEqual(['outer', 'list', 'tail']);
  });

  it.each([['no object at all', '分析失败，请稍后再试'], ['only an array', '[1,2,3]'], ['empty', '']])('refuses %s', (_n, input) => {
    expect(() => parseLooseJson(input)).toThrow('分析结果不是有效 JSON');
  });
});

const s = (id: string, duration: string, motionPrompt = '', title = id): CloneShot =>
  blankShot({ id, duration, motionPrompt, title, timeline: { start: '00:00', end: `${duration}s`, duration, transition: '' } });

describe('shot lengths', () => {
  it.each([
    [[3, 4, 10], [7, 10]],
    [[5, 5, 5], [15]],
    [[6, 6], [6, 6]],
    [[5, 12], [5, 12]],
    [[2, 2, 2, 2], [8]],
    [[10, 3], [13]],
  ])('merges %j into %j', (lengths, expected) => {
    const shots = lengths.map((n, i) => s(`d-A-${i + 1}`, String(n)));
    const merged = mergeShortShots(shots);
    expect(merged.map((m) => Number(m.duration))).toEqual(expected);
    expect(merged.map((m) => m.index)).toEqual(expected.map((_, i) => i + 1));
  });

  it('moves the second shot time ranges behind the first and joins titles', () => {
    const [m] = mergeShortShots([s('d-A-1', '5', '0-5s 推近杯身', '开场'), s('d-A-2', '5', '0-3s 手握杯子，3~5秒 倒水', '细节')]);
    expect(m.motionPrompt).toBe('0-5s 推近杯身\n5-8s 手握杯子，8~10秒 倒水');
    expect(m.title).toBe('开场｜细节');
    expect(m.timeline).toMatchObject({ start: '00:00', end: '5s', duration: '10' });
  });

  it('fits lengths into 4..15 and warns when a set misses its target', () => {
    const out = normalizeShotDurations([s('d-A-1', '20'), s('d-A-2', '2.4'), s('d-B-1', '9.6')], 30);
    expect(out.shots.map((x) => x.duration)).toEqual(['15', '4', '10']);
    expect(out.shots[0].timeline.duration).toBe('15');
    expect(out.durationWarning).toBe(
      '以下分镜表总时长与用户期望偏差超过 ±2s：d-A：19s，目标 30s，偏差 -11s；d-B：10s，目标 30s，偏差 -20s。请用“一键优化分镜”按情节细粒度重规划（合并/拆分有信息价值的镜头），不要手动硬加减 duration。',
    );
    expect(normalizeShotDurations([s('d-A-1', '约十秒')], 30).shots[0].duration).toBe('30');
    expect(normalizeShotDurations([s('d-A-1', ''), s('d-A-2', '')], 'x').shots.map((x) => x.duration)).toEqual(['8', '8']);
    expect(normalizeShotDurations([s('d-A-1', '15'), s('d-A-2', '15')], 30).durationWarning).toBe('');
  });
});

const answer = (sets: unknown, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ directions: [{ direction_id: 'product_demo', direction_label: '产品演示', storyboard_sets: sets, ...extra }] });

describe('parseStoryboardAnalysis', () => {
  const builtIns = builtInDirections();

  it('builds ids from direction, cleaned set and shot, with dashes kept out of the parts', () => {
    const out = parseStoryboardAnalysis(
      answer([{ set_id: 'A/1', shots: [{ shot_id: 'shot-01', duration: 10, static_prompt: '杯子', motion_prompt: '0-10s 推近' }] }]),
      builtIns,
      10,
    );
    expect(out.cloneShots.map((x) => x.id)).toEqual(['product_demo-A_1-shot_01']);
    const dashed = parseStoryboardAnalysis(
      JSON.stringify({ directions: [{ direction_id: 'my-dir', storyboard_sets: [{ set_id: 'B', shots: [{ shot_id: 's-2', duration: 8 }] }] }] }),
      builtIns,
      8,
    );
    expect(dashed.cloneShots[0].id).toBe('my_dir-B-s_2');
    expect(dashed.directions[0].label).toBe('UGC种草');
  });

  it('merges short shots inside each set only, then reports sets off target', () => {
    const out = parseStoryboardAnalysis(
      answer([
        { set_id: 'A', shots: [{ shot_id: 1, duration: 10 }, { shot_id: 2, duration: 3 }] },
        { set_id: 'B', shots: [{ shot_id: 1, duration: 3 }, { shot_id: 2, duration: 10 }] },
      ]),
      builtIns,
      13,
    );
    expect(out.cloneShots.map((x) => `${x.id}:${x.duration}`)).toEqual(['product_demo-A-1:13', 'product_demo-B-1:13']);
    expect(out.durationWarning).toBe('');
  });

  it('lays the answer over the built-in direction and reads frame, evidence and audio', () => {
    const out = parseStoryboardAnalysis(
      answer(
        [
          {
            set_id: 'A',
            shots: [
              {
                shot_id: 's1',
                timeline: { duration: '10s' },
                timeline_roles: 'establish、proof, nonsense',
                director_modes: [{ mode: 'interaction_operation' }, { mode: 'unknown' }],
                start_state: '杯子静置',
                end_state: '杯盖打开',
                beats: [{ start_second: 0, end_second: 10, from_state: '杯子静置', to_state: '杯盖打开' }],
                frame_handoff_description: '手停在杯盖上',
              },
            ],
          },
        ],
        {
          video_positioning: '三秒看懂开盖',
          semantic_evidence: [{ beat_id: 'before', status: 'odd', evidence: '杯子静置', time_range: '0~3s' }, { beat_id: 'not_a_beat' }],
          global_audio_plan: { ttsFullScript: '一按就开', musicMode: 'lyrics', musicInstrumental: true },
        },
      ),
      builtIns,
      10,
    );
    const [d] = out.directions;
    expect(d.goal).toBe('三秒看懂开盖');
    expect(d.cameraPlan).toBe(builtIns[2].cameraPlan);
    expect(d.semanticEvidence).toEqual([expect.objectContaining({ beatId: 'before', status: 'ambiguous', source: 'mixed', timeRange: '0~3s' })]);
    expect(d).toMatchObject({ globalTtsScript: '一按就开', musicMode: 'lyrics', musicInstrumental: false });
    const [shot] = out.cloneShots;
    expect(shot.timelineRoles).toEqual(['establish', 'proof']);
    expect(shot.directorModes.map((m) => [m.mode, m.priority])).toEqual([['interaction_operation', 1]]);
    expect(shot.categoryGroup).toBe('3c');
    expect(shot.frameContract?.beats[0]).toMatchObject({ startSecond: 0, endSecond: 10 });
    expect(shot.frameContract?.nextShotHandoff).toEqual({ anchorType: 'action', anchorDescription: '手停在杯盖上', handoffPurpose: '' });
    expect(shot.status).toBe('draft');
  });

  it('recovers a partial answer and refuses one without directions', () => {
    const out = parseStoryboardAnalysis(JSON.stringify({ _partial: true, shots: [{ shot_id: 1, duration: 8 }] }), builtIns, 8);
    expect(out.directions[0]).toMatchObject({ id: 'partial_recovered', label: '部分恢复分镜' });
    expect(out.cloneShots[0].id).toBe('partial_recovered-A-1');
    expect(() => parseStoryboardAnalysis('{"product_analysis":{}}', builtIns, 8)).toThrow('分析结果中没有 directions');
  });
});

describe('parseCreativeBrief', () => {
  it('reads facts from wherever they sit, a persona and its policy, and drops conflicting avoid-items', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const brief = parseCreativeBrief(
      JSON.stringify({
        productFacts: { product_name: '保温杯', selling_points: '保温、轻便；防漏', image_inventory: { detected_views: ['正面'] } },
        modelPersona: { presence: '有', gender: '女', clothing: '米色针织衫' },
        campaignDirections: [
          { direction_id: 'product_demo', campaign_role: '演示', avoid_from_other_directions: '不出现图像B人物；避免暗调' },
          { direction_label: '无编号' },
        ],
        assetInventory: [],
      }),
    );
    expect(brief.productFacts.productName).toBe('保温杯');
    expect(brief.productFacts.sellingPoints).toEqual(['保温', '轻便', '防漏']);
    expect(brief.productFacts.detectedViews).toEqual(['正面']);
    expect(brief.productFacts.personaPolicy.storyboardRequirement).toBe('required');
    expect(brief.campaignPlans).toHaveLength(1);
    expect(brief.campaignPlans[0].avoidFromOtherDirections).toEqual(['避免暗调']);
    expect(brief.conflicts).toEqual(['不出现图像B人物']);
    expect(productFactsSummary(brief.productFacts)).toBe('保温杯｜保温、轻便、防漏｜正面');
    expect(warn).toHaveBeenCalledWith('[parseCreativeBrief] assetInventory 字段已停用，LLM 不再消费');
    warn.mockRestore();
    expect(() => parseCreativeBrief('没有 JSON')).toThrow('创意简报不是有效 JSON');
  });

  it('keeps no persona that has nothing to transfer, so people stay optional', () => {
    const brief = parseCreativeBrief('{"productFacts":{"category":"杯子"},"modelPersona":{"presence":"无"}}');
    expect(brief.productFacts.modelPersona).toBeUndefined();
    expect(brief.productFacts.personaPolicy.storyboardRequirement).toBe('optional');
  });
});

describe('clone answers', () => {
  const clone = (shots: unknown[], total = 12) =>
    JSON.stringify({
      productAnalysis: { isWearable: 'true', mustKeepElements: ['杯盖'], forbiddenChanges: '改色' },
      referenceTimelineAnalysis: { estimatedTotalDurationSeconds: total },
      direction: { direction_id: 'clone-1', theme_name: '主题：清晨\n节奏', direction_visual_style: '清透' },
      storyboard_set: { set_id: 'S', shots },
    });

  it('turns a set of 12 s into one 12 s shot with its ranges in place', () => {
    const shots = parseCloneShotList(
      clone([
        { id: 'a', title: '起', duration: 5, staticPrompt: '杯子在窗台', motionPrompt: '0-5s 晨光扫过杯身' },
        { id: 'b', title: '承', duration: 7, staticPrompt: '手握杯子', motionPrompt: '0-7s 拿起杯子喝一口' },
      ]),
    );
    expect(shots).toHaveLength(1);
    expect(shots[0]).toMatchObject({ id: 'clone_1-S-a', duration: '12', title: '起｜承', categoryGroup: 'wearable', visualStyleStrategy: '清透' });
    expect(shots[0].motionPrompt).toBe('0-5s 晨光扫过杯身\n5-12s 拿起杯子喝一口');
    const dir = parseCloneDirection(clone([]));
    expect(dir.directions[0]).toMatchObject({ id: 'clone_1', label: '清晨节奏', productLocks: ['杯盖'], avoidRules: ['改色'], shotCountRange: [1, 12] });
    expect(dir.activeSetId).toBe('clone_1-S');
  });

  it('refuses unusable prompts and answers without shots', () => {
    expect(() => parseCloneShotList(clone([{ id: 'a', staticPrompt: '杯子', motionPrompt: '镜头缓慢推进' }]))).toThrow(
      '分镜「镜头 1」动态提示词缺少可执行时间轴',
    );
    expect(() => parseCloneShotList(clone([{ id: 'a', description: '' }]))).toThrow('分析结果中没有可用分镜 shots');
    expect(() => parseCloneShotList('{"shots":[{"说明":"无"}]}')).toThrow('分析结果中没有可用分镜 shots');
  });
});
