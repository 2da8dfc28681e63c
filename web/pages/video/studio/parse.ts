// Turning the studio's analysis answers into its records: product facts and campaign plans,
// directions and storyboard shots (product mode), one clone direction and its shots (clone
// mode). Pure functions of the answer text and the built-in tables.
import { MODEL_CAPABILITIES, STORYBOARD_CONTRACTS, TIMELINE_ROLES, CATEGORY_GROUP_BY_MODE, type TimelineRole } from '../../../presets/videoStudio';
import { buildPersonaPolicy, checkPromptHygiene, cleanPrompt } from './checks';
import { NOT_JSON, parseLooseJson } from './looseJson';
import {
  field,
  fieldOrStrategy,
  isPlainObject,
  parseDirectorModes,
  parseFrameContract,
  parseProofStrategy,
  parseSemanticEvidence,
  parseTempoPlan,
  parseTvcCreativeContract,
  text,
  textList,
  textOf,
  type JsonObject,
} from './readers';
import { DEFAULT_QUALITY_SUMMARY, blankShot } from './shotRecord';
import { collapseSet, mergeShortShots, normalizeShotDurations, perSet, shotSetPrefix } from './shotDurations';
import { parsePositiveSeconds } from './timeRanges';
import { DIRECTION_AUDIO_DEFAULTS, globalAudioMasterText } from './vocabulary';
import {
  STRATEGY_KEYS,
  type CampaignPlan,
  type CloneShot,
  type Direction,
  type GlobalAudioPlan,
  type ModelPersona,
  type ProductFacts,
  type SceneContext,
  type ShotClass,
} from './types';

export { parseLooseJson, NOT_JSON };
export { mergeShortShots, normalizeShotDurations, shotSetPrefix };
export { parsePositiveSeconds };
export { globalAudioMasterText };

// ---------------------------------------------------------------------------
// Ids
// ---------------------------------------------------------------------------

/** A set id as it goes into shot ids: only letters, digits, "_" and "-". */
export function cleanSetId(value: unknown, fallback: string): string {
  const t = text(value).replace(/[^a-zA-Z0-9_-]/g, '_');
  return t || fallback;
}

/**
 * A direction or shot part of a new shot id. A dash inside it would move the shot into
 * another set, since the set is read as everything before the last dash.
 */
export function cleanIdPart(value: unknown, fallback: string): string {
  return cleanSetId(value, fallback).replace(/-/g, '_');
}

// ---------------------------------------------------------------------------
// Walking an answer
// ---------------------------------------------------------------------------

/** The first object, depth first and parents before children, that satisfies `test`. */
function findObject(value: unknown, test: (o: JsonObject) => boolean): JsonObject | undefined {
  if (isPlainObject(value)) {
    if (test(value)) return value;
    for (const v of Object.values(value)) {
      const hit = findObject(v, test);
      if (hit) return hit;
    }
  } else if (Array.isArray(value)) {
    for (const v of value) {
      const hit = findObject(v, test);
      if (hit) return hit;
    }
  }
  return undefined;
}

function findList(value: unknown, test: (first: unknown) => boolean): unknown[] | undefined {
  if (Array.isArray(value)) {
    if (value.length && test(value[0])) return value;
    for (const v of value) {
      const hit = findList(v, test);
      if (hit) return hit;
    }
  } else if (isPlainObject(value)) {
    for (const v of Object.values(value)) {
      const hit = findList(v, test);
      if (hit) return hit;
    }
  }
  return undefined;
}

const hasKey = (o: unknown, keys: readonly string[]) => isPlainObject(o) && keys.some((k) => o[k] !== undefined && o[k] !== null);
const firstObject = (v: unknown): JsonObject | undefined => (Array.isArray(v) ? v.find(isPlainObject) : isPlainObject(v) ? v : undefined);

// ---------------------------------------------------------------------------
// Creative brief
// ---------------------------------------------------------------------------

const FACT_KEYS = ['category', 'structure', 'material', 'sellingPoints', 'selling_points', 'colors', 'mainView', 'mustKeep', 'must_keep'];
const PERSONA_KEYS = ['presence', 'presence_status', 'has_person', 'gender', 'styling', 'clothing', '服饰', 'vibe', 'pose', 'transferable'];
const SCENE_KEYS = ['sceneType', 'scene_type', '场景类型', 'setting', '场所', 'lighting', '灯光', 'palette', '色调', 'atmosphere'];
const CAMPAIGN_KEYS = ['directionId', 'direction_id', 'directionLabel', 'direction_label', 'campaignRole', 'campaign_role'];
const AVOID_SPLIT = /[；;\n\r]+/;

function readFacts(root: JsonObject): Omit<ProductFacts, 'personaPolicy'> {
  const base = firstObject(field(root, 'productFacts', 'productAnalysis')) ?? {};
  const found = findObject(root, (o) => hasKey(o, FACT_KEYS)) ?? {};
  const f: JsonObject = { ...base, ...found };
  const inventory = field(f, 'imageInventory');
  const list = (...names: string[]) => textList(field(f, ...names) ?? field(inventory, ...names));
  return {
    productName: textOf(f, 'productName', 'name'),
    category: textOf(f, 'category'),
    structure: textOf(f, 'structure'),
    color: textOf(f, 'color', 'colors'),
    material: textOf(f, 'material', 'materials'),
    sellingPoints: textList(field(f, 'sellingPoints')),
    primaryProductView: textOf(f, 'primaryProductView', 'mainView'),
    detectedViews: list('detectedViews'),
    missingViews: list('missingViews'),
    usableMotionLanguage: list('usableMotionLanguage'),
    motionRiskWarning: textOf(f, 'motionRiskWarning', 'safetyLanguage') || textOf(inventory, 'motionRiskWarning'),
    mustKeep: textList(field(f, 'mustKeep', 'mustKeepElements')),
    mustNotChange: textList(field(f, 'mustNotChange', 'forbiddenChanges')),
  };
}

const PERSONA_FIELDS = ['gender', 'ageRange', 'skinTone', 'facialFeatures', 'hairStyle', 'styling', 'clothing', 'vibe', 'pose', 'notes', 'summary'] as const;

function readPersona(root: JsonObject): ModelPersona | undefined {
  const p = findObject(root, (o) => hasKey(o, PERSONA_KEYS));
  if (!p) return undefined;
  const persona: ModelPersona = {};
  for (const k of PERSONA_FIELDS) {
    const v = textOf(p, k, ...(k === 'clothing' ? ['服饰'] : []));
    if (v) persona[k] = v;
  }
  const transferable = textList(field(p, 'transferable', 'transferableFeatures'));
  if (transferable.length) persona.transferable = transferable;
  return persona.transferable || persona.summary || persona.gender ? persona : undefined;
}

function readScene(root: JsonObject): SceneContext | undefined {
  const s = findObject(root, (o) => hasKey(o, SCENE_KEYS));
  if (!s) return undefined;
  return {
    sceneType: textOf(s, 'sceneType', '场景类型'),
    setting: textOf(s, 'setting', '场所'),
    lighting: textOf(s, 'lighting', '灯光'),
    palette: textOf(s, 'palette', '色调'),
    props: textList(field(s, 'props', '道具')),
    atmosphere: textOf(s, 'atmosphere', '氛围'),
    notes: textOf(s, 'notes', '备注'),
  };
}

function campaignList(root: JsonObject): unknown[] {
  const direct = field(root, 'campaignDirections');
  if (Array.isArray(direct)) return direct;
  if (hasKey(root, CAMPAIGN_KEYS)) return [root];
  for (const key of ['directions', 'directionList']) if (Array.isArray(root[key])) return root[key] as unknown[];
  const facts = field(root, 'productFacts');
  if (isPlainObject(facts)) {
    const inner = Object.values(facts).find((v) => Array.isArray(v) && v.length && hasKey(v[0], CAMPAIGN_KEYS));
    if (inner) return inner as unknown[];
    if (hasKey(facts, CAMPAIGN_KEYS)) return [facts];
  }
  return findList(root, (first) => hasKey(first, CAMPAIGN_KEYS)) ?? [];
}

const CAMPAIGN_TEXT_FIELDS = [
  'campaignRole',
  'primaryPurchaseReason',
  'valueHook',
  'valueProof',
  'experiencePayoff',
  'sharingPayoff',
  'targetAudienceState',
  'hookType',
  'primaryScene',
  'proofType',
  'payoffType',
  'tempoCurve',
] as const;

function readCampaign(item: unknown): CampaignPlan | undefined {
  const directionId = textOf(item, 'directionId');
  if (!directionId) return undefined;
  const plan = { directionId, directionLabel: textOf(item, 'directionLabel') } as CampaignPlan;
  for (const k of CAMPAIGN_TEXT_FIELDS) plan[k] = textOf(item, k);
  plan.avoidFromOtherDirections = textList(field(item, 'avoidFromOtherDirections'), AVOID_SPLIT);
  return plan;
}

export interface CreativeBrief {
  productFacts: ProductFacts;
  campaignPlans: CampaignPlan[];
  conflicts: string[];
}

export function parseCreativeBrief(answer: string): CreativeBrief {
  let root: JsonObject;
  try {
    root = parseLooseJson(answer);
  } catch {
    throw new Error('创意简报不是有效 JSON');
  }
  if (root.assetInventory !== undefined) console.warn('[parseCreativeBrief] assetInventory 字段已停用，LLM 不再消费');
  if (root.globalConstraints !== undefined) console.warn('[parseCreativeBrief] globalConstraints 字段已停用，LLM 不再消费');
  const persona = readPersona(root);
  const sceneContext = readScene(root);
  const conflicts: string[] = [];
  const campaignPlans: CampaignPlan[] = [];
  const allAvoid: string[] = [];
  for (const item of campaignList(root)) {
    const plan = readCampaign(item);
    if (!plan) continue;
    const built = buildPersonaPolicy(persona, plan.avoidFromOtherDirections);
    allAvoid.push(...plan.avoidFromOtherDirections);
    plan.avoidFromOtherDirections = built.avoidFromOtherDirections;
    for (const c of built.conflicts) if (!conflicts.includes(c)) conflicts.push(c);
    campaignPlans.push(plan);
  }
  const { policy } = buildPersonaPolicy(persona, allAvoid);
  const productFacts: ProductFacts = {
    ...readFacts(root),
    ...(persona ? { modelPersona: persona } : {}),
    ...(sceneContext ? { sceneContext } : {}),
    personaPolicy: policy,
  };
  return { productFacts, campaignPlans, conflicts };
}

/** The product facts as one line, for judging whether the analysis saw enough. */
export function productFactsSummary(f: ProductFacts): string {
  return [
    f.productName,
    f.category,
    f.structure,
    f.color,
    f.material,
    f.sellingPoints.join('、'),
    f.primaryProductView,
    f.detectedViews.join('、'),
    f.missingViews.join('、'),
    f.usableMotionLanguage.join('、'),
    f.motionRiskWarning,
  ]
    .filter((t) => t && t.trim())
    .join('｜');
}

// ---------------------------------------------------------------------------
// Shots
// ---------------------------------------------------------------------------

const ROLES = new Set<string>(TIMELINE_ROLES);

function readRoles(value: unknown): TimelineRole[] {
  const items = Array.isArray(value) ? value.map(text) : textList(value, /[,，、|/\s]+/);
  const out: TimelineRole[] = [];
  for (const r of items) if (ROLES.has(r) && !out.includes(r as TimelineRole)) out.push(r as TimelineRole);
  return out;
}

const SHOT_CLASSES = new Set<ShotClass>(['A_simple', 'B_human_interaction', 'C_complex_scene']);

function readRouting(value: unknown): CloneShot['modelRouting'] {
  const cls = textOf(value, 'shotClass', 'shot_class') as ShotClass;
  return {
    shotClass: SHOT_CLASSES.has(cls) ? cls : 'A_simple',
    reason: textOf(value, 'reason') || '基于镜头复杂度自动路由',
  };
}

/** A shot's own video model, kept only when it names a model whose capabilities we know. */
function readModelHint(raw: JsonObject): string {
  const hint = textOf(raw, 'modelHint', 'videoModel');
  const key = Object.keys(MODEL_CAPABILITIES).find((k) => k.toLowerCase() === hint.toLowerCase());
  return key ?? '';
}

const QUALITY_FLAT = ['product', 'camera', 'motion', 'lighting', 'brand'];

/** Flat frame and quality fields some answers use, folded into their records. */
function foldFlatFields(raw: JsonObject): JsonObject {
  const out: JsonObject = { ...raw };
  const frame: JsonObject = isPlainObject(field(raw, 'frameContract')) ? { ...(field(raw, 'frameContract') as JsonObject) } : {};
  let touched = false;
  for (const k of ['start_state', 'beats', 'end_state']) {
    const v = field(raw, k);
    if (v !== undefined && field(frame, k) === undefined) {
      frame[k] = v;
      touched = true;
    }
  }
  const handoffDesc = field(raw, 'frame_handoff_description');
  if (handoffDesc !== undefined && field(frame, 'next_shot_handoff') === undefined) {
    frame.next_shot_handoff = {
      anchor_type: field(raw, 'frame_handoff_type'),
      anchor_description: handoffDesc,
      handoff_purpose: field(raw, 'frame_handoff_purpose'),
    };
    touched = true;
  }
  if (touched) out.frame_contract = frame;
  const targets: JsonObject = isPlainObject(field(raw, 'qualityTargets')) ? { ...(field(raw, 'qualityTargets') as JsonObject) } : {};
  for (const q of QUALITY_FLAT) {
    const v = field(raw, `quality_${q}_consistency`);
    if (v !== undefined) targets[`${q}_consistency`] = v;
  }
  if (Object.keys(targets).length) out.quality_targets = targets;
  return out;
}

function readQualityTargets(raw: JsonObject): Record<string, string> | undefined {
  const t = field(raw, 'qualityTargets');
  if (!isPlainObject(t)) return undefined;
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(t)) if (text(v)) out[k] = text(v);
  return Object.keys(out).length ? out : undefined;
}

function readTimeline(raw: JsonObject, duration: string): CloneShot['timeline'] {
  const t = field(raw, 'timeline');
  return {
    start: textOf(t, 'start') || '00:00',
    end: textOf(t, 'end'),
    duration,
    transition: textOf(t, 'transition') || textOf(raw, 'transition'),
  };
}

function readStrategies(raw: JsonObject): Partial<Record<(typeof STRATEGY_KEYS)[number], string>> {
  const out: Partial<Record<(typeof STRATEGY_KEYS)[number], string>> = {};
  for (const key of STRATEGY_KEYS) {
    const v = text(fieldOrStrategy(raw, key, key.replace(/Strategy$/, '')));
    if (v) out[key] = v;
  }
  return out;
}

function categoryFromModes(modes: CloneShot['directorModes']): string {
  for (const m of modes) if (CATEGORY_GROUP_BY_MODE[m.mode]) return CATEGORY_GROUP_BY_MODE[m.mode];
  return 'other';
}

function audioMasterOf(...plans: unknown[]): string {
  for (const p of plans) {
    if (typeof p === 'string' && p.trim()) return p.trim();
    if (isPlainObject(p)) {
      const t = globalAudioMasterText(p as GlobalAudioPlan);
      if (t) return t;
    }
  }
  return '';
}

/** One product-mode shot from its answer record. */
function readProductShot(
  rawShot: unknown,
  prefix: string,
  position: number,
  directionPlan: unknown,
  answerPlan: unknown,
): CloneShot {
  const raw = foldFlatFields(isPlainObject(rawShot) ? rawShot : {});
  const duration = String(parsePositiveSeconds(field(field(raw, 'timeline'), 'duration') ?? field(raw, 'duration')));
  const modes = parseDirectorModes(field(raw, 'directorModes'));
  const category = categoryFromModes(modes);
  const qualityTargets = readQualityTargets(raw);
  const frameContract = parseFrameContract(field(raw, 'frameContract'));
  const proofStrategy = parseProofStrategy(field(raw, 'proofStrategy'));
  const tempoPlan = parseTempoPlan(field(raw, 'tempoPlan'));
  return blankShot({
    id: `${prefix}-${cleanIdPart(field(raw, 'shotId', 'id'), String(position))}`,
    index: Math.round(Number(field(raw, 'shotIndex', 'index'))) || position,
    title: textOf(raw, 'shotTitle', 'title') || `镜头 ${position}`,
    duration,
    shotType: textOf(raw, 'shotType') || '产品镜头',
    timelineRoles: readRoles(field(raw, 'timelineRoles', 'timelineRole', 'role')),
    shotTarget: textOf(raw, 'shotTarget'),
    modelHint: readModelHint(raw),
    previewFrameDescription: textOf(raw, 'frameDescription', 'previewFrameDescription'),
    staticPrompt: textOf(raw, 'staticPrompt'),
    motionPrompt: textOf(raw, 'motionPrompt'),
    ttsText: textOf(raw, 'ttsText'),
    backgroundAudio: textOf(raw, 'backgroundMusic', 'backgroundAudio'),
    directorModes: modes,
    categoryGroup: category,
    isWearable: modes.some((m) => m.mode === 'wear_fit_identity'),
    ...(proofStrategy ? { proofStrategy } : {}),
    ...(frameContract ? { frameContract } : {}),
    ...(tempoPlan ? { tempoPlan } : {}),
    ...readStrategies(raw),
    timeline: readTimeline(raw, duration),
    modelRouting: readRouting(field(raw, 'modelRouting')),
    qualitySummary: textOf(raw, 'qualitySummary') || DEFAULT_QUALITY_SUMMARY,
    ...(qualityTargets ? { qualityTargets } : {}),
    globalAudioMaster: audioMasterOf(field(raw, 'globalAudioMaster'), field(raw, 'globalAudioPlan'), directionPlan, answerPlan),
    status: 'draft',
  });
}

// ---------------------------------------------------------------------------
// Product-mode storyboard
// ---------------------------------------------------------------------------

function readAudioFields(plan: unknown): Partial<Direction> {
  if (!isPlainObject(plan)) return {};
  const mode = textOf(plan, 'musicMode') || 'inspiration';
  const instrumental = field(plan, 'musicInstrumental');
  return {
    globalTtsScript: textOf(plan, 'ttsFullScript'),
    globalMusicDesc: textOf(plan, 'backgroundMusic'),
    globalTtsStyle: textOf(plan, 'ttsStyle'),
    musicTitle: textOf(plan, 'musicTitle'),
    musicMode: mode,
    musicInstrumental: mode === 'lyrics' ? false : instrumental === undefined ? true : instrumental === true || instrumental === 'true',
    musicStyleDesc: textOf(plan, 'musicStyleDesc'),
    globalMusicLyrics: textOf(plan, 'lyrics'),
  };
}

/** Texts of an answered direction that replace the built-in ones when present. */
const DIRECTION_TEXTS: ReadonlyArray<[keyof Direction, string[]]> = [
  ['label', ['directionLabel']],
  ['finalPrompt', ['directionPrompt']],
  ['adCopy', ['adCopy']],
  ['backgroundAudio', ['backgroundAudio']],
  ['goal', ['goal', 'videoPositioning']],
  ['cameraPlan', ['cameraPlan']],
  ['motionPlan', ['motionPlan']],
  ['lightingPlan', ['lightingPlan']],
  ['rhythmPlan', ['videoRhythm', 'rhythmPlan']],
  ['scenePlan', ['scenePlan']],
  ['storyPlan', ['storyPlan']],
];

const VALUE_ARC: ReadonlyArray<keyof Direction> = ['valueHook', 'valueProof', 'experiencePayoff', 'sharingPayoff'];

function readDirection(raw: JsonObject, builtIns: Direction[], answerPlan: unknown): Direction {
  const id = cleanIdPart(field(raw, 'directionId', 'id'), builtIns[0]?.id ?? 'direction_1');
  const base = builtIns.find((d) => d.id === id) ?? builtIns[0];
  const contract = STORYBOARD_CONTRACTS[base.id] ?? base.storyboardContract;
  const d: Direction = { ...base, id, storyboardContract: contract };
  const out = d as unknown as Record<string, unknown>;
  for (const [key, names] of DIRECTION_TEXTS) {
    const v = textOf(raw, ...names);
    if (v) out[key] = v;
  }
  const arc = field(raw, 'valueArc');
  for (const key of VALUE_ARC) {
    const v = textOf(arc, key) || textOf(raw, key);
    if (v) out[key] = v;
  }
  const locks = textList(field(raw, 'productLocks'));
  if (locks.length) d.productLocks = locks;
  const tempo = field(raw, 'tempoPlan');
  const plan = parseTempoPlan(tempo);
  if (plan) d.tempoPlan = plan;
  else if (typeof tempo === 'string' && tempo.trim()) d.tempoPlan = tempo.trim();
  const audio = readAudioFields(field(raw, 'globalAudioPlan') ?? answerPlan);
  for (const [k, v] of Object.entries(audio)) if (v !== '' && v !== undefined) out[k] = v;
  const tvc = parseTvcCreativeContract(field(raw, 'tvcCreativeContract'));
  if (tvc) d.tvcCreativeContract = tvc;
  d.semanticEvidence = parseSemanticEvidence(field(raw, 'semanticEvidence'), contract);
  return d;
}

export interface StoryboardAnalysis {
  directions: Direction[];
  cloneShots: CloneShot[];
  globalAudioPlan?: GlobalAudioPlan;
  durationWarning: string;
}

export function parseStoryboardAnalysis(answer: string, builtIns: Direction[], target: unknown): StoryboardAnalysis {
  const root = parseLooseJson(answer);
  let list = field(root, 'directions') ?? field(field(root, 'productAnalysis'), 'directions');
  if (!Array.isArray(list) && root._partial && Array.isArray(root.shots)) {
    list = [{ direction_id: 'partial_recovered', direction_label: '部分恢复分镜', storyboard_sets: [{ set_id: 'A', shots: root.shots }] }];
  }
  if (!Array.isArray(list) || !list.some(isPlainObject)) throw new Error('分析结果中没有 directions');
  const answerPlan = field(root, 'globalAudioPlan', 'audioPlan');

  const directions: Direction[] = [];
  let shots: CloneShot[] = [];
  for (const rawDirection of list.filter(isPlainObject)) {
    const direction = readDirection(rawDirection, builtIns, answerPlan);
    directions.push(direction);
    const directionPlan = field(rawDirection, 'globalAudioPlan');
    const sets = field(rawDirection, 'storyboardSets');
    if (Array.isArray(sets) && sets.length) {
      sets.filter(isPlainObject).forEach((set, si) => {
        const prefix = `${direction.id}-${cleanSetId(field(set, 'setId'), `set${si + 1}`)}`;
        const raw = field(set, 'shots');
        (Array.isArray(raw) ? raw : []).forEach((s, i) => shots.push(readProductShot(s, prefix, i + 1, directionPlan, answerPlan)));
      });
    } else if (Array.isArray(field(rawDirection, 'shots'))) {
      (field(rawDirection, 'shots') as unknown[]).forEach((s, i) => shots.push(readProductShot(s, direction.id, i + 1, directionPlan, answerPlan)));
    }
  }
  if (shots.length === 0 && Array.isArray(root.shots)) {
    (root.shots as unknown[]).forEach((s, i) => shots.push(readProductShot(s, 'root', i + 1, undefined, answerPlan)));
  }
  shots = perSet(shots, mergeShortShots);
  const normalized = normalizeShotDurations(shots, target, 'reference_image_video');
  return {
    directions,
    cloneShots: normalized.shots,
    ...(isPlainObject(answerPlan) ? { globalAudioPlan: answerPlan as GlobalAudioPlan } : {}),
    durationWarning: normalized.durationWarning,
  };
}

// ---------------------------------------------------------------------------
// Clone mode
// ---------------------------------------------------------------------------

function cloneDirectionSource(root: JsonObject): JsonObject {
  for (const key of ['creativeDirection', 'creative_direction', 'creativeDirections', 'creative_directions', 'direction', 'directionInfo']) {
    const v = root[key];
    const o = firstObject(v);
    if (o) return o;
  }
  return {};
}

function cloneSet(root: JsonObject, direction: JsonObject): JsonObject | undefined {
  return firstObject(field(direction, 'storyboardSet')) ?? firstObject(field(root, 'storyboardSet'));
}

function cleanLabel(value: string): string {
  return value
    .replace(/[\r\n]+/g, '')
    .replace(/^\s*(主题名|方向名|视频方向|主题|方向)\s*[:：]?\s*/, '')
    .trim();
}

const EMPTY_DIRECTION: Omit<Direction, 'id' | 'label'> = {
  modelHint: '参考图生视频',
  goal: '',
  audience: '',
  narrativeArc: [],
  shotCountRange: [1, 12],
  staticFrameRules: [],
  motionRules: [],
  cameraPlan: '',
  motionPlan: '',
  lightingPlan: '',
  rhythmPlan: '',
  scenePlan: '',
  productLocks: [],
  avoidRules: [],
  qualityBar: '',
  modelRoutingPreference: [],
  finalPrompt: '',
  adCopy: '',
  backgroundAudio: '',
  storyPlan: '',
  valueHook: '',
  valueProof: '',
  experiencePayoff: '',
  sharingPayoff: '',
  ...DIRECTION_AUDIO_DEFAULTS,
};

export interface CloneDirectionResult {
  directions: Direction[];
  activeDirectionId: string;
  activeSetId: string;
  enabledDirectionIds: string[];
  globalAudioPlan?: GlobalAudioPlan;
}

export function parseCloneDirection(answer: string): CloneDirectionResult {
  const root = parseLooseJson(answer);
  const raw = cloneDirectionSource(root);
  const set = cloneSet(root, raw) ?? {};
  const product = firstObject(field(root, 'productAnalysis')) ?? {};
  const id = cleanIdPart(field(raw, 'directionId'), 'clone_direction_1');
  const label = cleanLabel(textOf(raw, 'themeName', 'directionTheme', 'theme', 'directionLabel', 'label')) || '视频复刻方向 1';
  const narrativeArc = textList(field(raw, 'narrativeArc'));
  const arc = field(raw, 'valueArc');
  const tempo = field(raw, 'tempoPlan');
  const direction: Direction = {
    ...EMPTY_DIRECTION,
    id,
    label,
    goal: textOf(raw, 'directionGoal', 'goal') || '迁移参考视频表现语言，重构当前商品视频',
    narrativeArc,
    staticFrameRules: textList(field(set, 'sourceReferenceLogic'), /[\n\r]+/),
    motionRules: textList(field(raw, 'cameraPatterns')),
    cameraPlan: textOf(raw, 'cameraPlan'),
    motionPlan: textOf(raw, 'motionPlan'),
    rhythmPlan: textOf(raw, 'videoRhythm', 'rhythmPlan') || narrativeArc.join(' → '),
    tempoPlan: parseTempoPlan(tempo) ?? (typeof tempo === 'string' ? tempo : undefined),
    lightingPlan: textOf(raw, 'lightingPlan', 'directionLighting'),
    scenePlan: textOf(raw, 'scenePlan'),
    storyPlan: textOf(raw, 'storyPlan'),
    valueHook: textOf(arc, 'valueHook') || (typeof arc === 'string' ? arc : ''),
    valueProof: textOf(arc, 'valueProof'),
    experiencePayoff: textOf(arc, 'experiencePayoff'),
    sharingPayoff: textOf(arc, 'sharingPayoff'),
    productLocks: textList(field(product, 'mustKeepElements')),
    avoidRules: textList(field(product, 'forbiddenChanges')),
    qualityBar: textOf(raw, 'qualityRules'),
    enabled: true,
  };
  const plan = field(root, 'globalAudioPlan');
  return {
    directions: [direction],
    activeDirectionId: id,
    activeSetId: `${id}-${cleanSetId(field(set, 'setId'), 'set1')}`,
    enabledDirectionIds: [id],
    ...(isPlainObject(plan) ? { globalAudioPlan: plan as GlobalAudioPlan } : {}),
  };
}

function mappingBlock(mapping: unknown): string {
  if (!isPlainObject(mapping)) return '';
  const lines = ['复刻时长/映射约束：'];
  const start = textOf(mapping, 'start', 'referenceStart');
  const end = textOf(mapping, 'end', 'referenceEnd');
  const seconds = textOf(mapping, 'duration', 'referenceDuration');
  if (start || end) lines.push(`原视频片段：${start}-${end}`);
  if (seconds) lines.push(`时长 ${seconds}s。`);
  const rows: Array<[string, string[]]> = [
    ['构图', ['composition']],
    ['运镜', ['cameraMotion']],
    ['动作风格', ['action', 'actionStyle']],
    ['场景', ['scene']],
    ['人物', ['people', 'person']],
    ['道具', ['props']],
    ['光线', ['lighting']],
    ['色彩', ['color', 'colorTone']],
    ['主题作用', ['themeFunction']],
  ];
  for (const [label, names] of rows) {
    const v = textOf(mapping, ...names);
    if (v) lines.push(`${label}：${v}`);
  }
  return lines.length > 1 ? lines.join('\n') : '';
}

const CLONE_QUALITY_SUMMARY = '复刻参考视频的节奏、运镜与动作语言，商品外观、结构、颜色材质与LOGO文字只以商品图为准，全程保持一致。';

function referenceTotal(root: JsonObject, set: JsonObject | undefined): number {
  const candidates = [
    field(field(root, 'referenceTimelineAnalysis'), 'estimatedTotalDurationSeconds'),
    field(field(set, 'durationPlan'), 'referenceTotalDuration', 'referenceTotalDurationSeconds', 'totalDuration'),
    field(field(root, 'durationPlan'), 'referenceTotalDuration', 'referenceTotalDurationSeconds'),
  ];
  for (const c of candidates) {
    const n = parsePositiveSeconds(c, 0);
    if (n > 0) return n;
  }
  return 0;
}

const sameShot = (a: CloneShot, b: CloneShot) =>
  a.id === b.id &&
  a.duration === b.duration &&
  a.timeline.start === b.timeline.start &&
  a.timeline.end === b.timeline.end &&
  a.title === b.title &&
  a.staticPrompt === b.staticPrompt &&
  a.motionPrompt === b.motionPrompt;

export function parseCloneShotList(answer: string): CloneShot[] {
  const root = parseLooseJson(answer);
  const product = firstObject(field(root, 'productAnalysis')) ?? {};
  const wearableFlag = field(product, 'isWearable');
  const isWearable = wearableFlag === true || wearableFlag === 'true';
  const rawDirection = cloneDirectionSource(root);
  const directionId = cleanIdPart(field(rawDirection, 'directionId'), 'clone_direction_1');
  const set = cloneSet(root, rawDirection);

  let rawShots: unknown[] = [];
  let prefix = 'clone';
  const setShots = field(set, 'shots');
  if (Array.isArray(setShots) && setShots.length) {
    rawShots = setShots;
    prefix = `${directionId}-${cleanSetId(field(set, 'setId'), 'set1')}`;
  } else if (Array.isArray(field(rawDirection, 'shots'))) {
    rawShots = field(rawDirection, 'shots') as unknown[];
    prefix = `${directionId}-set1`;
  } else {
    const top = field(root, 'shots', '镜头列表');
    rawShots = (Array.isArray(top) ? top : []).filter(
      (s) => isPlainObject(s) && Object.keys(s).some((k) => k !== '说明' && k !== 'description'),
    );
  }
  if (rawShots.length === 0) throw new Error('分析结果中没有可用分镜 shots');

  const fallbacks: Partial<Record<(typeof STRATEGY_KEYS)[number], string>> = {
    visualStyleStrategy: textOf(rawDirection, 'directionVisualStyle'),
    lightingStrategy: textOf(rawDirection, 'directionLighting'),
    audioStrategy: textOf(rawDirection, 'directionAudio'),
    categoryStrategy: textOf(rawDirection, 'directionProductConsistency'),
  };
  const directionGoal = textOf(rawDirection, 'directionGoal', 'goal');

  const shots: CloneShot[] = [];
  rawShots.forEach((item, i) => {
    const raw = isPlainObject(item) ? item : {};
    const position = i + 1;
    const mapping = field(raw, 'referenceShotMapping');
    const duration = String(
      parsePositiveSeconds(field(field(raw, 'timeline'), 'duration') ?? field(raw, 'duration', '时长') ?? field(mapping, 'duration')),
    );
    const motionPrompt = cleanPrompt(text(field(raw, 'motionPrompt', 'promptMotion', 'prompt', '动态提示词')));
    const staticPrompt = cleanPrompt(text(field(raw, 'staticPrompt', 'promptStatic', '静态提示词', 'previewFrameDescription')));
    if (!motionPrompt && !staticPrompt) return;
    const title = textOf(raw, 'title', 'shotTitle') || `镜头 ${position}`;
    checkPromptHygiene(staticPrompt, 'static', title);
    checkPromptHygiene(motionPrompt, 'motion', title);
    const strategies = { ...fallbacks, ...readStrategies(raw) };
    const block = mappingBlock(mapping);
    if (block) strategies.timelineStrategy = [strategies.timelineStrategy, block].filter(Boolean).join('\n');
    for (const k of Object.keys(strategies) as Array<keyof typeof strategies>) if (!strategies[k]) delete strategies[k];
    shots.push(
      blankShot({
        id: `${prefix}-${cleanIdPart(field(raw, 'id', 'shotId'), `shot_${String(position).padStart(2, '0')}`)}`,
        index: Math.round(Number(field(raw, 'index', 'shotIndex'))) || position,
        title,
        duration,
        shotType: textOf(raw, 'shotType') || '产品镜头',
        timelineRoles: readRoles(field(raw, 'timelineRoles', 'role')),
        shotTarget: textOf(raw, 'shotTarget'),
        previewFrameDescription: textOf(raw, 'previewFrameDescription'),
        staticPrompt,
        motionPrompt,
        ttsText: textOf(raw, 'ttsText'),
        backgroundAudio: textOf(raw, 'backgroundAudio', 'backgroundMusic'),
        categoryGroup: isWearable ? 'wearable' : 'other',
        isWearable,
        directionGoal,
        ...strategies,
        timeline: readTimeline(raw, duration),
        modelRouting: readRouting(field(raw, 'modelRouting')),
        qualitySummary: textOf(raw, 'qualitySummary') || CLONE_QUALITY_SUMMARY,
        ...(mapping !== undefined ? { referenceShotMapping: mapping } : {}),
        status: 'draft',
      }),
    );
  });

  if (shots.length === 0) throw new Error('分析结果中没有可用分镜 shots');
  const unique: CloneShot[] = [];
  for (const s of shots) {
    if (unique.some((u) => sameShot(u, s))) {
      console.warn(`[ImageToVideo] 丢弃完全重复分镜 id=${s.id} title=${s.title}`);
      continue;
    }
    unique.push(s);
  }

  const fitSet = (group: CloneShot[]) => {
    const total = group.reduce((sum, s) => sum + parsePositiveSeconds(s.duration), 0);
    return total <= 15 ? collapseSet(group) : mergeShortShots(group);
  };
  let fitted = perSet(unique, fitSet);
  const reference = referenceTotal(root, set);
  // A short reference film is one keyframe's worth: every set collapses to its length.
  if (reference > 0 && reference <= 15 && fitted.length > 1) fitted = perSet(fitted, (g) => collapseSet(g, reference));

  const normalized = normalizeShotDurations(fitted, reference > 0 ? reference : '30', 'video_clone');
  if (reference > 0) {
    const totals = new Map<string, number>();
    for (const s of normalized.shots) totals.set(shotSetPrefix(s.id), (totals.get(shotSetPrefix(s.id)) ?? 0) + Number(s.duration));
    const off = [...totals].filter(([, t]) => Math.abs(t - reference) > 2);
    if (off.length) {
      console.warn(
        `[ImageToVideo] 分镜总时长与参考视频存在偏差（${off.map(([p, t]) => `${p}: ${t}s / 原视频约 ${reference}s`).join('；')}），已保留分镜供用户查看。`,
      );
    }
  }
  return normalized.shots;
}
