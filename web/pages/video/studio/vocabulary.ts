// The studio's readings of its vocabulary tables: the built-in directions with their
// contracts and audio defaults, a clip model's capabilities, the direction brief and
// director lines sent in prompts, and the one shot that stands for a whole direction.
import { findModelConfig, getAllModelConfigs } from '../../../services/models/modelsConfig';
import { modelName as nameOf } from '../../../services/cloud/taskTypes';
import {
  DEFAULT_TTS_EMOTION,
  DEFAULT_TTS_VOICE,
  DIRECTION_PRESETS,
  MODEL_CAPABILITIES,
  PRODUCT_DIRECTOR_OPTIONS,
  PRODUCT_PROTECTION_LINE,
  SHOT_COUNT_GUIDANCE,
  STORYBOARD_CONTRACTS,
  UNKNOWN_MODEL_CAPABILITY,
  type ModelCapability,
  type ProductDirectorSettings,
  type StoryboardContract,
} from '../../../presets/videoStudio';
import type { CloneShot, Direction, GlobalAudioPlan } from './types';

/** Audio fields every direction starts with. */
export const DIRECTION_AUDIO_DEFAULTS = Object.freeze({
  globalTtsScript: '',
  globalMusicDesc: '',
  globalTtsStyle: '',
  useGlobalTtsInCompose: true,
  useGlobalMusicInCompose: true,
  musicTitle: '',
  musicMode: 'inspiration',
  musicInstrumental: true,
  musicStyleDesc: '',
  globalMusicLyrics: '',
  ttsVoiceId: DEFAULT_TTS_VOICE,
  ttsEmotion: DEFAULT_TTS_EMOTION,
  ttsSpeed: 1,
  ttsPitch: 0,
});

function builtInDirection(id: string): Direction {
  const preset = DIRECTION_PRESETS.find((d) => d.id === id)!;
  return { ...preset, ...DIRECTION_AUDIO_DEFAULTS, storyboardContract: STORYBOARD_CONTRACTS[id] };
}

/** The eight built-in directions, each a fresh copy. */
export function builtInDirections(): Direction[] {
  return DIRECTION_PRESETS.map((d) => builtInDirection(d.id));
}

export const VIDEO_DIRECTIONS: readonly Direction[] = Object.freeze(builtInDirections());

/** The direction's own contract, else the built-in one of its id. */
export function contractOf(direction: Pick<Direction, 'id' | 'storyboardContract'> | undefined): StoryboardContract | undefined {
  if (!direction) return undefined;
  return direction.storyboardContract ?? STORYBOARD_CONTRACTS[direction.id];
}

// ---------------------------------------------------------------------------
// Clip model capabilities
// ---------------------------------------------------------------------------

function capabilityByName(name: string | undefined): ModelCapability | undefined {
  if (!name) return undefined;
  const lower = name.toLowerCase();
  const key = Object.keys(MODEL_CAPABILITIES).find((k) => k.toLowerCase() === lower);
  return key ? MODEL_CAPABILITIES[key] : undefined;
}

/** The capability key of a model id or name, when the table knows the model. */
export function capabilityKeyOf(idOrName: string | number | null | undefined): string | undefined {
  if (idOrName === null || idOrName === undefined || String(idOrName).trim() === '') return undefined;
  const text = String(idOrName).trim();
  const byId = findModelConfig(text);
  const lower = text.toLowerCase();
  const byName = byId ?? getAllModelConfigs().find((m) => String(nameOf(m) ?? '').toLowerCase() === lower);
  const candidates = [byName ? nameOf(byName) : undefined, text];
  for (const c of candidates) {
    if (!c) continue;
    const key = Object.keys(MODEL_CAPABILITIES).find((k) => k.toLowerCase() === String(c).toLowerCase());
    if (key) return key;
  }
  return undefined;
}

/** What the chosen clip model accepts; an unknown model accepts everything. */
export function getCapForModel(idOrName: string | number | null | undefined): ModelCapability {
  const key = capabilityKeyOf(idOrName);
  return (key && capabilityByName(key)) || UNKNOWN_MODEL_CAPABILITY;
}

export function isKnownCapabilityModel(idOrName: string | number | null | undefined): boolean {
  return capabilityKeyOf(idOrName) !== undefined;
}

/** The positive clip lengths a model supports, as numbers. */
export function supportedPositiveDurations(cap: ModelCapability): number[] {
  return cap.durations.map(Number).filter((n) => Number.isFinite(n) && n > 0);
}

// ---------------------------------------------------------------------------
// Prompt pieces
// ---------------------------------------------------------------------------

/** The target seconds of a storyboard set: 4..120, 15 when not a number. */
export function clampTargetSeconds(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(String(value ?? '').trim());
  if (!Number.isFinite(n) || String(value ?? '').trim() === '') return 15;
  return Math.min(120, Math.max(4, n));
}

/** The advanced director parameters as prompt lines, with the fixed protection line last. */
export function directorLines(settings: ProductDirectorSettings | undefined): string[] {
  const lines = PRODUCT_DIRECTOR_OPTIONS.map((option) => {
    const value = settings?.[option.key] ?? 'auto';
    const label = option.values.find((v) => v.value === value)?.label ?? value;
    return `- ${option.label}：${label}`;
  });
  return [...lines, PRODUCT_PROTECTION_LINE];
}

/** The direction brief the storyboard prompt carries, one entry per direction. */
export function directionSpecification(directions: Direction[]): string {
  const list = directions.map((d) => ({
    direction_id: d.id,
    direction_label: d.label,
    model_hint: d.modelHint,
    goal: d.goal || d.finalPrompt,
    audience: d.audience,
    narrative_arc: d.narrativeArc,
    shot_count_guidance: SHOT_COUNT_GUIDANCE,
    static_frame_rules: d.staticFrameRules,
    motion_rules: d.motionRules,
    camera_plan: d.cameraPlan,
    motion_plan: d.motionPlan,
    lighting_plan: d.lightingPlan,
    rhythm_plan: d.rhythmPlan,
    tempo_plan: d.tempoPlan ?? null,
    scene_plan: d.scenePlan,
    story_plan: d.storyPlan,
    value_arc: {
      value_hook: d.valueHook,
      value_proof: d.valueProof,
      experience_payoff: d.experiencePayoff,
      sharing_payoff: d.sharingPayoff,
    },
    product_locks: d.productLocks,
    avoid_rules: d.avoidRules,
    quality_bar: d.qualityBar,
    model_routing_preference: d.modelRoutingPreference,
    storyboard_contract: contractOf(d) ?? null,
    tvc_creative_contract: d.tvcCreativeContract ?? null,
    base_prompt: d.finalPrompt,
  }));
  return JSON.stringify(list, null, 2);
}

// ---------------------------------------------------------------------------
// Audio master text
// ---------------------------------------------------------------------------

const AUDIO_MASTER_LABELS: ReadonlyArray<[keyof GlobalAudioPlan, string]> = [
  ['ttsFullScript', '统一TTS脚本'],
  ['ttsStyle', '统一TTS音色/语气'],
  ['ttsLoudness', '统一TTS响度/音量'],
  ['voiceConsistency', '统一语音表演强度'],
  ['backgroundMusic', '统一背景音乐'],
  ['musicTempo', 'BGM节奏'],
  ['mixingRule', '统一混音比例'],
  ['musicEmotion', 'BGM情绪'],
  ['soundEffects', '统一音效'],
  ['soundConsistencyRule', '一致性规则'],
];

const AUDIO_MASTER_RULE =
  '所有分镜必须沿用同一说话人、同一音色、同一语速/情绪、同一语音响度、同一语气表演强度、同一BGM风格与人声/BGM混音比例；不得每个分镜随机换声、换曲风、重启一首新音乐，也不得出现某个分镜口播突然很大或很小。';

function audioValue(value: unknown): string {
  if (Array.isArray(value)) return value.map((v) => String(v ?? '').trim()).filter(Boolean).join('、');
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? '' : String(value).trim();
}

/** The film's one-voice, one-music rule for every shot, from an audio plan; empty without values. */
export function globalAudioMasterText(plan: Partial<GlobalAudioPlan> | null | undefined): string {
  if (!plan || typeof plan !== 'object') return '';
  const lines: string[] = [];
  for (const [key, label] of AUDIO_MASTER_LABELS) {
    const value = audioValue((plan as Record<string, unknown>)[key as string]);
    if (value) lines.push(`${label}：${value}`);
  }
  if (lines.length === 0) return '';
  return [...lines, AUDIO_MASTER_RULE].join('\n');
}

/** The audio plan a direction's own fields describe. */
export function directionAudioPlan(direction: Direction): GlobalAudioPlan {
  return {
    ttsFullScript: direction.globalTtsScript || direction.adCopy || '',
    ttsStyle: direction.globalTtsStyle || '',
    backgroundMusic: direction.globalMusicDesc || direction.backgroundAudio || '',
  };
}

// ---------------------------------------------------------------------------
// The direction-level quick shot
// ---------------------------------------------------------------------------

/** One shot standing for the whole direction, for the direction-level clip road. */
export function directionToVirtualShot(direction: Direction, clipLength: unknown, model: string): CloneShot {
  const length = clampTargetSeconds(clipLength);
  const contract = contractOf(direction);
  const beats = contract?.orderedBeats ?? [];
  const staticLines = [direction.finalPrompt];
  if (direction.scenePlan) staticLines.push(`【首帧场景】${direction.scenePlan}`);
  if (direction.productLocks?.length) staticLines.push(`【商品锁定】${direction.productLocks.join('、')}`);
  const motionPrompt = beats.length
    ? `按以下业务节点连续推进：按真实动作顺序连续完成：${beats.map((b) => b.label).join(' → ')}。每个节点都必须在对应动作、状态变化或商品证据出现时落实。`
    : `0~${length}秒：${direction.label}内容推进`;
  return {
    id: `direction-virtual-${direction.id}`,
    index: 1,
    title: direction.label,
    duration: String(length),
    shotType: 'direction_quick',
    timelineRoles: [...(contract?.requiredRoles ?? [])],
    shotTarget: direction.goal,
    modelHint: model,
    selected: true,
    previewFrameDescription: '',
    staticPrompt: staticLines.filter(Boolean).join('\n'),
    motionPrompt,
    ttsText: direction.globalTtsScript || direction.adCopy || '',
    backgroundAudio: direction.backgroundAudio,
    directorModes: [],
    categoryGroup: 'other',
    isWearable: false,
    proofStrategy: {
      supportingModes: [],
      purchaseQuestion: contract?.primaryQuestion || direction.goal,
      visibleProof: (contract?.requiredEvidence ?? []).join('、'),
      unsupportedClaims: '',
    },
    globalAudioMaster: globalAudioMasterText(directionAudioPlan(direction)),
    timeline: { start: '0s', end: `${length}s`, duration: String(length), transition: '' },
    modelRouting: { shotClass: 'C_complex_scene', reason: '方向级快速生成' },
    qualitySummary: '',
    status: 'storyboard_done',
  };
}
