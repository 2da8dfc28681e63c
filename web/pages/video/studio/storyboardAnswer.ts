// The product-mode storyboard answer: its directions over the built-in ones, and the shots of
// each direction's storyboard sets, merged and fitted to the target length.
import { STORYBOARD_CONTRACTS } from '../../../presets/videoStudio';
import { parseLooseJson } from './looseJson';
import {
  field,
  isPlainObject,
  parseDirectorModes,
  parseFrameContract,
  parseProofStrategy,
  parseSemanticEvidence,
  parseTempoPlan,
  parseTvcCreativeContract,
  textList,
  textOf,
  type JsonObject,
} from './readers';
import { DEFAULT_QUALITY_SUMMARY, blankShot } from './shotRecord';
import { mergeShortShots, normalizeShotDurations, perSet } from './shotDurations';
import { parsePositiveSeconds } from './timeRanges';
import { cleanIdPart, cleanSetId } from './answerTree';
import {
  audioMasterOf,
  categoryFromModes,
  foldFlatFields,
  readModelHint,
  readQualityTargets,
  readRoles,
  readRouting,
  readStrategies,
  readTimeline,
} from './shotFields';
import type { CloneShot, Direction, GlobalAudioPlan } from './types';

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
