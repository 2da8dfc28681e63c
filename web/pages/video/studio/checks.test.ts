import { describe, expect, it } from 'vitest';
import {
  assertFrameContracts,
  buildPersonaPolicy,
  checkDirectionContract,
  checkFrameContracts,
  checkKeyframePrompt,
  checkPersonaPolicy,
  checkPromptHygiene,
  cleanPrompt,
  interleaveReferences,
  splitReferenceImages,
} from './checks';
import { blankShot } from './shotRecord';
import { VIDEO_DIRECTIONS } from './vocabulary';
import type { CloneShot, FrameBeat, FrameContract } from './types';

const beat = (startSecond: number, endSecond: number, fromState: string, toState: string, cutReason = ''): FrameBeat => ({
  startSecond,
  endSecond,
  fromState,
  toState,
  cutReason,
  triggerAction: '',
  cameraAction: '',
  visualFocus: '',
  visibleEvidence: '',
});

const contract = (beats: FrameBeat[], startState = 'A', endState = beats[beats.length - 1]?.toState ?? 'A'): FrameContract => ({
  startState,
  beats,
  endState,
});

const shot = (fields: Partial<CloneShot>): CloneShot => blankShot({ id: 'product_demo-A-s1', title: '镜头一', ...fields });
const direction = (id: string) => VIDEO_DIRECTIONS.find((d) => d.id === id)!;

describe('frame contracts', () => {
  it.each([
    ['no contract', undefined, '8', ['missing_frame_contract']],
    ['a gap between beats', contract([beat(0, 3, 'A', 'B'), beat(4, 8, 'B', 'C')]), '8', ['beat_timing_gap']],
    ['a beat past the duration', contract([beat(0, 3, 'A', 'B'), beat(3, 9, 'B', 'C')]), '8', ['invalid_beat_timing']],
    ['a duration that is no number', contract([beat(0, 3, 'A', 'B')]), '约', ['invalid_beat_timing']],
    ['ends before the duration', contract([beat(0, 3, 'A', 'B'), beat(3, 6, 'B', 'C')]), '8', ['beat_timing_gap']],
    ['a jump without cut reason', contract([beat(0, 4, 'A', 'B'), beat(4, 8, 'X', 'C')]), '8', ['beat_state_gap']],
    ['a jump with a cut reason', contract([beat(0, 4, 'A', 'B'), beat(4, 8, 'X', 'C', '视线引导切到细节')]), '8', []],
    ['first beat off the keyframe', contract([beat(0, 8, 'Z', 'B')], 'A'), '8', ['first_beat_not_keyframe_state']],
    ['last state not the end state', contract([beat(0, 8, 'A', 'B')], 'A', 'Q'), '8', ['end_state_mismatch']],
    ['states differing only in blanks and case', contract([beat(0, 8, ' 手握  Cup ', 'B')], '手握 cup', 'b'), '8s', []],
  ])('%s', (_name, frame, duration, codes) => {
    const found = checkFrameContracts([shot({ frameContract: frame as FrameContract | undefined, duration })]);
    expect(found.map((f) => f.code)).toEqual(codes);
  });

  it('names the shot and its duration text and joins messages when thrown', () => {
    const shots = [
      shot({ id: 'a', index: 2, title: '细节', duration: '8', frameContract: contract([beat(0, 3, 'A', 'B'), beat(3, 9, 'B', 'C')]) }),
      shot({ id: 'b', index: 1, title: '开场', duration: '6' }),
    ];
    expect(checkFrameContracts(shots)[1].message).toBe('分镜「细节」的动态节拍时间轴无效或超出 8s 时长。');
    expect(() => assertFrameContracts(shots)).toThrow(
      '分镜「开场」缺少首帧到末帧连续性契约，请重新生成或优化该镜。；分镜「细节」的动态节拍时间轴无效或超出 8s 时长。',
    );
  });
});

describe('direction contract', () => {
  const unboxingShot = (staticPrompt: string, motionPrompt: string) =>
    shot({ id: 'unboxing-A-s1', staticPrompt, motionPrompt, timelineRoles: ['hook', 'experience', 'payoff'] });

  it('reads the sealed beat from static prompts only', () => {
    const warnings = checkDirectionContract(direction('unboxing'), [
      unboxingShot('桌面上放着一个快递纸箱', '0-3s 手指沿封口划开胶带，3-6s 拆开纸箱揭晓商品，6-10s 第一次上手体验'),
    ]);
    expect(warnings.map((w) => w.message)).toContain('缺少业务节点「未拆包装」的可执行文本，已保留现有分镜，可继续生成。');
    const sealed = checkDirectionContract(direction('unboxing'), [
      unboxingShot('桌面上放着一个包装完整的快递纸箱', '0-3s 手指划开胶带，3-6s 拆开纸箱揭晓商品，6-10s 第一次上手体验'),
    ]);
    expect(sealed.filter((w) => w.code === 'DIRECTION_BEAT_MISSING')).toEqual([]);
    expect(sealed.filter((w) => w.code === 'DIRECTION_BEAT_ORDER_INVALID')).toEqual([]);
  });

  it('flags a reveal written before the unboxing, by order and by dependency', () => {
    const warnings = checkDirectionContract(direction('unboxing'), [
      unboxingShot('包装完整的礼盒放在桌面', '0-3s 取出商品放在桌上，3-6s 再拆开外层纸盒，6-10s 上手体验'),
    ]);
    const messages = warnings.map((w) => w.message);
    expect(messages).toContain('业务节点「商品揭晓」未按方向要求顺序出现，已保留现有分镜。');
    expect(messages).toContain('业务节点「商品揭晓」出现在依赖「unbox」之前，因果顺序异常。');
    expect(warnings.every((w) => w.directionId === 'unboxing' && w.source === 'contract')).toBe(true);
  });

  it('takes declared evidence over keyword search and reports its status', () => {
    const d = {
      ...direction('product_demo'),
      semanticEvidence: [
        { beatId: 'before', status: 'missing' as const, source: 'static' as const, timeRange: '', evidence: '', causalReason: '', confidence: 0 },
        { beatId: 'operation', status: 'partial' as const, source: 'motion' as const, timeRange: '3~6s', evidence: '按下开关', causalReason: '', confidence: 0.5 },
        { beatId: 'feedback', status: 'satisfied' as const, source: 'motion' as const, timeRange: '', evidence: '', causalReason: '', confidence: 0.9 },
      ],
    };
    const codes = checkDirectionContract(d, [
      shot({ staticPrompt: '操作前的商品', motionPrompt: '0-3s 指示灯点亮，3-6s 使用完成', timelineRoles: ['establish', 'experience', 'proof'] }),
    ]).map((w) => w.code);
    expect(codes).toEqual(
      expect.arrayContaining(['DIRECTION_BEAT_MISSING', 'DIRECTION_SEMANTIC_EVIDENCE_PARTIAL', 'DIRECTION_SEMANTIC_EVIDENCE_EMPTY']),
    );
    // 'before' was declared missing: its static keyword does not rescue it, and 'operation' depends on it
    expect(codes).toContain('DIRECTION_BEAT_DEPENDENCY_MISSING');
  });

  it('reports missing roles, forbidden patterns and empty texts', () => {
    const codes = (shots: CloneShot[], id = 'product_demo') => checkDirectionContract(direction(id), shots).map((w) => w.code);
    expect(codes([shot({ staticPrompt: '商品 虚构功能', timelineRoles: ['hook'] })])).toEqual(
      expect.arrayContaining(['DIRECTION_ROLE_MISSING', 'DIRECTION_FORBIDDEN_PATTERN']),
    );
    expect(codes([shot({})])).toContain('DIRECTION_PROMPT_EMPTY');
    expect(codes([])).toEqual([]);
    expect(codes([shot({ motionPrompt: '0-5s 商品亮相' })], 'tvc_ad')).toContain('TVC_BRAND_PROPOSITION_MISSING');
  });
});

describe('person policy', () => {
  it('turns avoid-items that ban people into conflicts only when a person is present', () => {
    const items = ['不出现图像B人物', '避免误用模特形象', '避免暗调'];
    const withPerson = buildPersonaPolicy({ gender: '女', clothing: '白色衬衫' }, items);
    expect(withPerson.conflicts).toEqual(['不出现图像B人物']);
    expect(withPerson.avoidFromOtherDirections).toEqual(['避免误用模特形象', '避免暗调']);
    expect(withPerson.policy).toEqual({ storyboardRequirement: 'required', identityUsage: 'exact', styleTransferAllowed: true, commercialUseRisks: [] });
    const none = buildPersonaPolicy(null, items);
    expect(none.conflicts).toEqual([]);
    expect(none.policy.storyboardRequirement).toBe('optional');
  });

  it.each([
    ['no person anywhere', '白底商品特写', '0-3s 镜头推近', ['required_persona_missing', 'required_interaction_missing']],
    ['a person without details', '一位女性站在桌旁', '0-3s 她看向镜头', ['required_persona_details_missing', 'required_interaction_missing']],
    ['a complete person who uses it', '一位长发女性，白色上衣，站立在窗边', '0-3s 模特手持杯子试用', []],
  ])('required: %s', (_n, staticPrompt, motionPrompt, codes) => {
    const policy = buildPersonaPolicy({ gender: '女' }).policy;
    expect(checkPersonaPolicy(policy, [shot({ staticPrompt, motionPrompt })]).map((f) => f.code)).toEqual(codes);
  });

  it('forbidden: people in prompts are flagged unless a no-person phrase is there', () => {
    const policy = { storyboardRequirement: 'forbidden' as const, identityUsage: 'forbidden' as const, styleTransferAllowed: false, commercialUseRisks: [] };
    expect(checkPersonaPolicy(policy, [shot({ staticPrompt: '模特手持商品' })]).map((f) => f.code)).toEqual(['forbidden_persona_present']);
    expect(checkPersonaPolicy(policy, [shot({ staticPrompt: '纯商品展示，无模特' })])).toEqual([]);
  });
});

describe('prompt checks', () => {
  it.each([
    ['镜头缓慢推进', 'motion', '分镜「开场」动态提示词缺少可执行时间轴（如 0-2s、2-6s），请重新分解成可直接图生视频的自然语言'],
    ['0至3秒推进', 'motion', null],
    ['0-2s 推近，2~6s 环绕', 'motion', null],
    ['  ', 'static', '分镜「开场」静态提示词为空，请重新分解成可直接消费的自然语言分镜提示词'],
    ['运镜轨迹：缓推 0-3s', 'motion', '分镜「开场」动态提示词仍包含未消费的分析标签「运镜轨迹：」，请重新分解成自然语言分镜提示词'],
    ['白色杯子立在木桌上', 'static', null],
  ] as const)('hygiene of %j (%s)', (value, kind, error) => {
    const run = () => checkPromptHygiene(value, kind, '开场');
    if (error) expect(run).toThrow(error);
    else expect(run).not.toThrow();
  });

  it('refuses keyframe prompts that carry orchestration fields', () => {
    expect(() => checkKeyframePrompt('镜头时长：8s\n白色杯子', '开场')).toThrow('分镜「开场」关键帧提示词包含内部编排字段「镜头时长：」，已阻止提交');
    expect(() => checkKeyframePrompt('', '开场')).toThrow('分镜「开场」关键帧静态提示词为空');
    expect(() => checkKeyframePrompt('白色杯子立在木桌上', '开场')).not.toThrow();
  });

  it('cleans fences, internal labels and empty or bullet-only lines', () => {
    expect(cleanPrompt('```json\n首帧构图：白色杯子居中\n\n-\n  *  \n  光影/色彩：暖光  \n```')).toBe('白色杯子居中\n暖光');
  });
});

describe('reference images', () => {
  const p = (n: number) => Array.from({ length: n }, (_, i) => `p${i + 1}`);
  const s = (n: number) => Array.from({ length: n }, (_, i) => `s${i + 1}`);
  const required = buildPersonaPolicy({ gender: '女' }).policy;
  const optional = buildPersonaPolicy(null).policy;

  it.each([
    ['required keeps one slot for a style image', required, 7, 8, 2, 6, 1],
    ['optional fills with products first', optional, 7, 8, 2, 7, 0],
    ['required without style images takes products only', required, 7, 8, 0, 7, 0],
    ['cap 0 takes nothing', required, 0, 3, 3, 0, 0],
    ['negative cap counts as 0', optional, -2, 3, 3, 0, 0],
    ['room left goes to style images', optional, 7, 2, 9, 2, 5],
  ])('%s', (_n, policy, cap, np, ns, wantP, wantS) => {
    const out = splitReferenceImages(policy, cap, p(np), s(ns));
    expect([out.productReferences.length, out.styleReferences.length]).toEqual([wantP, wantS]);
    expect(out.productReferences).toEqual(p(np).slice(0, wantP));
  });

  it('interleaves the first product and style image ahead of the rest, without repeats', () => {
    expect(interleaveReferences(4, p(3), s(2)).map((r) => r.url)).toEqual(['p1', 's1', 'p2', 'p3']);
    expect(interleaveReferences(9, ['a', 'b'], ['a', 'c']).map((r) => `${r.type}:${r.url}`)).toEqual(['product:a', 'product:b', 'style:c']);
    expect(interleaveReferences(0, p(2), s(2))).toEqual([]);
  });
});
