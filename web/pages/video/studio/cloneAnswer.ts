// The clone-mode answers: the one direction taken from the reference video, and its shot list
// mapped onto the reference film's timeline and fitted to its length.
import { checkPromptHygiene, cleanPrompt } from './checks';
import { parseLooseJson } from './looseJson';
import { field, isPlainObject, parseTempoPlan, text, textList, textOf, type JsonObject } from './readers';
import { blankShot } from './shotRecord';
import { collapseSet, mergeShortShots, normalizeShotDurations, perSet, shotSetPrefix } from './shotDurations';
import { parsePositiveSeconds } from './timeRanges';
import { DIRECTION_AUDIO_DEFAULTS } from './vocabulary';
import { cleanIdPart, cleanSetId, firstObject } from './answerTree';
import { readRoles, readRouting, readStrategies, readTimeline } from './shotFields';
import { STRATEGY_KEYS, type CloneShot, type Direction, type GlobalAudioPlan } from './types';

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
