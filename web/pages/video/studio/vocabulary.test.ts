import { afterEach, describe, expect, it } from 'vitest';
import {
  DIRECTION_FALLBACK_KEYWORDS,
  DIRECTION_PRESETS,
  DIRECTOR_MODES,
  DURATION_VALUES,
  MODEL_CAPABILITIES,
  STORYBOARD_CONTRACTS,
  TIMELINE_ROLES,
} from '../../../presets/videoStudio';
import { directionSpecification, directionToVirtualShot, directorLines, getCapForModel, globalAudioMasterText, VIDEO_DIRECTIONS } from './vocabulary';
import { IMAGE_TO_VIDEO_HELP } from '../helpGuide';

afterEach(() => localStorage.removeItem('modelConfigs'));

describe('clip model capabilities', () => {
  it('finds a model by its name in any case, by its configured id, and allows everything for an unknown one', () => {
    expect(getCapForModel('RUNNINGHUB-H3-REF2V')).toBe(MODEL_CAPABILITIES['runninghub-h3-ref2v']);
    expect(getCapForModel('RUNNINGHUB-H3-REF2V').resolutions).toEqual([]);
    localStorage.setItem('modelConfigs', JSON.stringify([{ id: 41, model_name: 'runninghub-sora2-image-to-video', is_active: true }]));
    expect(getCapForModel(41).durations).toEqual(['10', '15']);
    expect(getCapForModel('41').maxImages).toBe(1);
    const unknown = getCapForModel('someone-else');
    expect(unknown.maxImages).toBe(9);
    expect(unknown.durations).toEqual([...DURATION_VALUES]);
    expect(getCapForModel('')).toEqual(unknown);
  });

  it('lists every whole second of a range', () => {
    expect(MODEL_CAPABILITIES['runninghub-grok1.5-reference-image-video'].durations).toEqual(
      ['-1', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15', '20', '25', '30'],
    );
    expect(DURATION_VALUES).toHaveLength(16);
  });
});

describe('direction tables', () => {
  it('hold eight directions in order, each with a complete contract, fallback words and written texts', () => {
    expect(DIRECTION_PRESETS.map((d) => d.id)).toEqual([
      'ugc_seed', 'drama_sell', 'product_demo', 'product_talk', 'tvc_ad', 'pain_solution', 'unboxing', 'reaction_show',
    ]);
    let beatCount = 0;
    for (const d of DIRECTION_PRESETS) {
      const c = STORYBOARD_CONTRACTS[d.id];
      expect(c, d.id).toBeDefined();
      expect(DIRECTION_FALLBACK_KEYWORDS[d.id], d.id).toBeDefined();
      expect(d.narrativeArc).toHaveLength(5);
      expect(d.shotCountRange[0]).toBeLessThanOrEqual(d.shotCountRange[1]);
      for (const [k, v] of Object.entries(d)) {
        if (k === 'adCopy') expect(v).toBe('');
        else if (Array.isArray(v)) expect(v.length, `${d.id}.${k}`).toBeGreaterThan(0);
        else if (typeof v === 'string') expect(v.trim(), `${d.id}.${k}`).not.toBe('');
      }
      for (const text of [c.primaryQuestion, c.openingRule, c.endingRule, c.audioRule]) expect(text.trim()).not.toBe('');
      expect(c.requiredRoles.every((r) => (TIMELINE_ROLES as readonly string[]).includes(r))).toBe(true);
      c.orderedBeats.forEach((b, i) => {
        beatCount++;
        expect(b.required).toBe(true);
        expect(b.dependsOn).toEqual(i === 0 ? [] : [c.orderedBeats[i - 1].id]);
        expect(b.keywords.length).toBeGreaterThan(0);
        expect(b.purpose && b.semanticCriteria, `${d.id}.${b.id}`).toBeTruthy();
        expect(b.allowedSources.every((s) => ['static', 'motion', 'tts', 'audio'].includes(s))).toBe(true);
      });
    }
    expect(beatCount).toBe(36);
    expect(DIRECTOR_MODES).toHaveLength(8);
    expect(VIDEO_DIRECTIONS.every((d) => d.storyboardContract === STORYBOARD_CONTRACTS[d.id] && d.ttsVoiceId === 'Elegant_Man')).toBe(true);
  });

  it('writes the director lines with labels and the fixed protection line', () => {
    expect(directorLines({ storyGranularity: 'detailed', audioPlanMode: 'odd' })).toEqual([
      '- 情节细粒度：细节丰富',
      '- 镜头数量倾向：自动',
      '- 运镜强度：自动',
      '- 光照风格：自动',
      '- 节奏风格：自动',
      '- 场景复杂度：自动',
      '- 音频策略：odd',
      '- 商品保护强度：严格（固定，不由用户调整）',
    ]);
  });

  it('specifies a direction for the prompt with its contract and the shot-count guide', () => {
    const [spec] = JSON.parse(directionSpecification([VIDEO_DIRECTIONS[2]]));
    expect(spec.direction_id).toBe('product_demo');
    expect(spec.storyboard_contract.primaryQuestion).toBe('商品如何操作并产生什么真实反馈');
    expect(spec.shot_count_guidance).toMatch(/^仅作内容容量参考/);
    expect(spec.tvc_creative_contract).toBeNull();
    expect(spec.value_arc.value_hook).toBe(VIDEO_DIRECTIONS[2].valueHook);
  });
});

describe('direction-level shot and audio master', () => {
  it('stands for the whole direction with its beats, locks and clamped length', () => {
    const d = { ...VIDEO_DIRECTIONS[2], globalTtsScript: '三步上手' };
    const shot = directionToVirtualShot(d, '200', 'm1');
    expect(shot.id).toBe('direction-virtual-product_demo');
    expect(shot.duration).toBe('120');
    expect(directionToVirtualShot(d, 'x', 'm1').duration).toBe('15');
    expect(shot.staticPrompt.split('\n')).toEqual([d.finalPrompt, `【首帧场景】${d.scenePlan}`, '【商品锁定】可见结构、开合/接口/部件、商品比例、颜色材质、LOGO/文字']);
    expect(shot.motionPrompt).toBe(
      '按以下业务节点连续推进：按真实动作顺序连续完成：操作前状态 → 操作商品 → 可见操作反馈 → 使用结果。每个节点都必须在对应动作、状态变化或商品证据出现时落实。',
    );
    expect(shot.timelineRoles).toEqual(['establish', 'experience', 'proof']);
    expect(shot.proofStrategy?.purchaseQuestion).toBe('商品如何操作并产生什么真实反馈');
    expect(shot.ttsText).toBe('三步上手');
    expect(shot.globalAudioMaster).toMatch(/^统一TTS脚本：三步上手\n统一背景音乐：/);
    expect(shot.timeline).toMatchObject({ start: '0s', end: '120s' });
    const bare = directionToVirtualShot({ ...d, storyboardContract: { ...d.storyboardContract!, orderedBeats: [] } }, 8, '');
    expect(bare.motionPrompt).toBe('0~8秒：产品演示内容推进');
  });

  it('lists the plan values in order, lists joined, then the consistency rule; empty without values', () => {
    const text = globalAudioMasterText({ soundEffects: ['按键声', '提示音'], ttsFullScript: '你好', musicTempo: '' });
    const lines = text.split('\n');
    expect(lines.slice(0, 2)).toEqual(['统一TTS脚本：你好', '统一音效：按键声、提示音']);
    expect(lines[2]).toMatch(/^所有分镜必须沿用同一说话人/);
    expect(globalAudioMasterText({ musicTempo: '  ' })).toBe('');
    expect(globalAudioMasterText(null)).toBe('');
  });
});

describe('studio help', () => {
  it('names exactly the directions the studio offers', () => {
    const line = IMAGE_TO_VIDEO_HELP.split('\n').find((l) => l.startsWith('- 每次只选一个方向：'))!;
    const named = line.slice('- 每次只选一个方向：'.length, line.indexOf('。')).split('、');
    expect(named).toEqual(VIDEO_DIRECTIONS.map((d) => d.label));
    expect(named).toContain('带货短剧');
  });
});
