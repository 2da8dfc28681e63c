// "分镜评审" grades the storyboards with a language model; "一键优化分镜" rewrites the reviewed
// directions from that review. Only the answered directions change, and a shot the rewrite
// leaves as it was keeps its keyframe, clip and narration.
import { blankShot } from './shotRecord';
import { submitTask } from '../../../services/tasks/submitTask';
import { pollTask } from '../../../services/tasks/pollTask';
import { answerTextOf, ANALYSIS_WAIT, enabledDirectionsOf } from './analyze';
import { checkFrameContracts, checkPromptHygiene, cleanPrompt } from './checks';
import { cleanIdPart, parseLooseJson } from './parse';
import {
  field,
  isPlainObject,
  parseDirectorModes,
  parseFrameContract,
  parseProofStrategy,
  text,
  textOf,
  type JsonObject,
} from './readers';
import { buildOptimizePayload, buildOptimizePrompt, buildReviewPrompt, shotsOfDirection } from './reviewPrompts';
import { parsePositiveSeconds } from './timeRanges';
import type { StudioPort } from './port';
import { getCapForModel, globalAudioMasterText } from './vocabulary';
import { STRATEGY_KEYS, type CloneShot, type Direction, type GlobalAudioPlan, type StoryboardReview, type StudioState } from './types';
import { rejectionText } from '../../../services/rejectionText';
import { beginBusy, endBusy, isBusy } from './busy';

export { ReviewResultModal } from './ReviewResultModal';

/** The directions a review covers: the clone directions when there are any, else the enabled ones. */
export function reviewedDirections(state: StudioState): Direction[] {
  return state.cloneDirections.length ? state.cloneDirections : enabledDirectionsOf(state);
}

export async function reviewShotDirections(port: StudioPort): Promise<void> {
  const s = port.get();
  const directions = reviewedDirections(s);
  if (directions.length === 0) return port.toast('error', '请至少选择一个视频方向');
  const shots = directions.flatMap((d) => shotsOfDirection(s.cloneShots, d.id));
  if (s.cloneShots.length === 0 || shots.length === 0) return port.toast('error', '请先生成分镜');
  if (isBusy('reviewingShotDirections')) return;
  beginBusy(port, 'reviewingShotDirections');
  try {
    const submitted = await submitTask({
      taskType: 'image_analysis',
      prompt: buildReviewPrompt(directions, s.cloneShots),
      model: s.selectedImageAnalysisModel || undefined,
      extra: {
        mode: 'storyboard_review',
        params: { analysisKind: 'storyboard_review_text_only', directionCount: directions.length, shotCount: shots.length, mediaInput: 'none' },
      },
    });
    port.toast('info', '分镜评审已提交，正在分析质量...');
    const result = await pollTask(submitted.taskId, ANALYSIS_WAIT);
    if (!result.success) return port.toast('error', result.error || '分镜评审失败');
    const review = parseLooseJson(answerTextOf(result)) as StoryboardReview;
    port.set({ shotDirectionReviewResult: review, reviewModalVisible: true });
    port.toast('success', '分镜评审完成');
  } catch (e) {
    port.toast('error', rejectionText(e, '分镜评审失败'));
  } finally {
    endBusy(port, 'reviewingShotDirections');
  }
}

// ---------------------------------------------------------------------------
// Applying a rewrite
// ---------------------------------------------------------------------------

const KEYFRAME_CLIP_AUDIO: ReadonlyArray<keyof CloneShot> = [
  'previewLocalPath',
  'previewRemoteUrl',
  'previewImageUrl',
  'videoTaskId',
  'videoLocalPath',
  'videoPreviewUrl',
  'videoRemoteUrl',
  'previewMode',
  'audioLocalPath',
  'audioRemoteUrl',
  'audioUrl',
  'mixedVideoLocalPath',
  'mixedVideoUrl',
];

/** Deep equality of plain data, where a missing key equals undefined. */
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((x, i) => same(x, b[i]));
  }
  if (isPlainObject(a) && isPlainObject(b)) {
    const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
    for (const k of keys) if (!same(a[k], b[k])) return false;
    return true;
  }
  const blank = (v: unknown) => v === undefined || v === null || v === '';
  return blank(a) && blank(b);
}

const strategySet = (s: CloneShot) => ({
  directorModes: s.directorModes,
  proofStrategy: s.proofStrategy,
  frameContract: s.frameContract,
  strategies: Object.fromEntries(STRATEGY_KEYS.map((k) => [k, s[k] ?? ''])),
  transition: s.timeline?.transition ?? '',
});

/** The fields an optimised shot answers; what it leaves out stays as the old shot had it. */
function answeredFields(raw: JsonObject): Partial<CloneShot> {
  const out: Partial<CloneShot> = {};
  const has = (...names: string[]) => field(raw, ...names) !== undefined;
  if (has('shot_title')) out.title = textOf(raw, 'shot_title');
  if (has('shot_type')) out.shotType = textOf(raw, 'shot_type');
  if (has('shot_target')) out.shotTarget = textOf(raw, 'shot_target');
  if (has('duration')) out.duration = String(parsePositiveSeconds(field(raw, 'duration')));
  if (has('tts_text')) out.ttsText = textOf(raw, 'tts_text');
  if (has('background_music')) out.backgroundAudio = textOf(raw, 'background_music');
  if (has('director_modes')) out.directorModes = parseDirectorModes(field(raw, 'director_modes'));
  if (has('proof_strategy')) out.proofStrategy = parseProofStrategy(field(raw, 'proof_strategy'));
  if (has('frame_contract')) out.frameContract = parseFrameContract(field(raw, 'frame_contract'));
  for (const key of STRATEGY_KEYS) if (has(key)) out[key] = text(field(raw, key));
  const qt = field(raw, 'quality_targets');
  if (isPlainObject(qt)) out.qualityTargets = Object.fromEntries(Object.entries(qt).map(([k, v]) => [k, text(v)]));
  const routing = field(raw, 'model_routing');
  if (isPlainObject(routing)) {
    const cls = textOf(routing, 'shot_class');
    if (cls === 'A_simple' || cls === 'B_human_interaction' || cls === 'C_complex_scene') {
      out.modelRouting = { shotClass: cls, reason: textOf(routing, 'reason') || '基于镜头复杂度自动路由' };
    }
  }
  return out;
}

export type OptimizationOutcome =
  | { ok: true; directions: Direction[]; cloneDirections: Direction[]; shots: CloneShot[] }
  | { ok: false; error: string; directions: Direction[]; cloneDirections: Direction[] };

const DIRECTION_PLANS: ReadonlyArray<[keyof Direction, string]> = [
  ['goal', 'direction_goal'],
  ['storyPlan', 'story_plan'],
  ['rhythmPlan', 'rhythm_plan'],
  ['cameraPlan', 'camera_plan'],
  ['motionPlan', 'motion_plan'],
];

function updatePlans(list: Direction[], answered: JsonObject[]): Direction[] {
  return list.map((d) => {
    const a = answered.find((x) => textOf(x, 'direction_id') === d.id);
    if (!a) return d;
    const next = { ...d } as Record<string, unknown>;
    for (const [key, name] of DIRECTION_PLANS) {
      const v = textOf(a, name);
      if (v) next[key] = v;
    }
    return next as unknown as Direction;
  });
}

/**
 * The storyboard after a rewrite: the old shots and the rewrite's answer in, the new shot
 * list (or the reason it cannot be applied) out. Direction plans are updated either way.
 */
export function applyOptimization(
  oldShots: CloneShot[],
  state: Pick<StudioState, 'directions' | 'cloneDirections'>,
  answer: string,
): OptimizationOutcome {
  let root: JsonObject;
  try {
    root = parseLooseJson(answer);
  } catch (e) {
    return { ok: false, error: rejectionText(e), directions: state.directions, cloneDirections: state.cloneDirections };
  }
  const list = field(root, 'directions');
  if (!Array.isArray(list)) {
    return { ok: false, error: '分镜优化结果中没有 directions', directions: state.directions, cloneDirections: state.cloneDirections };
  }
  const answered = list.filter(isPlainObject).filter((d) => textOf(d, 'direction_id'));
  const directions = updatePlans(state.directions, answered);
  const cloneDirections = updatePlans(state.cloneDirections, answered);
  const fail = (error: string): OptimizationOutcome => ({ ok: false, error, directions, cloneDirections });

  const byId = new Map(oldShots.map((s) => [s.id, s]));
  const answeredIds = answered.map((d) => cleanIdPart(textOf(d, 'direction_id'), ''));
  const newShots: CloneShot[] = [];
  for (const rawDirection of answered) {
    const directionId = cleanIdPart(textOf(rawDirection, 'direction_id'), '');
    const plan = field(rawDirection, 'global_audio_plan');
    const newMaster = isPlainObject(plan) ? globalAudioMasterText(plan as GlobalAudioPlan) : '';
    const rawShots = field(rawDirection, 'shots');
    const own: CloneShot[] = [];
    const items = Array.isArray(rawShots) ? rawShots.filter(isPlainObject) : [];
    for (let i = 0; i < items.length; i++) {
      const raw = items[i];
      const given = textOf(raw, 'shot_id');
      const id = given.startsWith(`${directionId}-`)
        ? given
        : `${directionId}-${cleanIdPart(given || textOf(raw, 'shot_index', 'index'), String(i + 1))}`;
      const old = byId.get(id);
      const staticPrompt = field(raw, 'static_prompt') !== undefined ? cleanPrompt(text(field(raw, 'static_prompt'))) : old?.staticPrompt ?? '';
      const motionPrompt = field(raw, 'motion_prompt') !== undefined ? cleanPrompt(text(field(raw, 'motion_prompt'))) : old?.motionPrompt ?? '';
      const fields = answeredFields(raw);
      const title = fields.title || old?.title || `镜头 ${i + 1}`;
      try {
        checkPromptHygiene(staticPrompt, 'static', title);
        checkPromptHygiene(motionPrompt, 'motion', title);
      } catch (e) {
        return fail(rejectionText(e));
      }
      const timeline = isPlainObject(field(raw, 'timeline'))
        ? {
            start: textOf(field(raw, 'timeline'), 'start') || old?.timeline.start || '00:00',
            end: textOf(field(raw, 'timeline'), 'end') || old?.timeline.end || '',
            duration: fields.duration ?? old?.duration ?? '',
            transition: textOf(field(raw, 'timeline'), 'transition'),
          }
        : old?.timeline ?? { start: '00:00', end: '', duration: fields.duration ?? '', transition: '' };
      const base: CloneShot = old ?? blankShot({ id, index: i + 1, title, timeline, qualitySummary: '' });
      const next: CloneShot = {
        ...base,
        ...fields,
        id,
        index: Math.round(Number(field(raw, 'shot_index'))) || base.index || i + 1,
        title,
        staticPrompt,
        motionPrompt,
        timeline,
        globalAudioMaster: newMaster || old?.globalAudioMaster || '',
      };
      const changed =
        !!old &&
        (old.staticPrompt !== next.staticPrompt ||
          old.motionPrompt !== next.motionPrompt ||
          old.duration !== next.duration ||
          !same(strategySet(old), strategySet(next)) ||
          (old.globalAudioMaster ?? '') !== next.globalAudioMaster);
      if (changed || !old) {
        for (const k of KEYFRAME_CLIP_AUDIO) delete (next as unknown as Record<string, unknown>)[k as string];
        next.status = 'draft';
      }
      own.push(next);
    }
    const findings = checkFrameContracts(own);
    if (findings.length) return fail(findings.map((f) => f.message).join('；'));
    newShots.push(...own);
  }
  const kept = oldShots.filter((s) => !answeredIds.some((id) => s.id.startsWith(`${id}-`)));
  return { ok: true, directions, cloneDirections, shots: [...kept, ...newShots] };
}

export async function oneClickOptimize(port: StudioPort): Promise<void> {
  const s = port.get();
  const review = s.shotDirectionReviewResult;
  if (!review || !Array.isArray(review.directions_review)) return port.toast('error', '请先完成分镜评审才能优化');
  if (isBusy('optimizingShotDirections')) return;
  beginBusy(port, 'optimizingShotDirections');
  port.set({ storyboardWarnings: [] });
  try {
    const directions = reviewedDirections(s);
    const capability = getCapForModel(s.selectedVideoModel);
    const payload = buildOptimizePayload({ totalDuration: s.totalDuration, capability, directions, shots: s.cloneShots, review });
    const shotCount = directions.reduce((n, d) => n + shotsOfDirection(s.cloneShots, d.id).length, 0);
    const submitted = await submitTask({
      taskType: 'image_analysis',
      prompt: buildOptimizePrompt(payload, capability),
      model: s.selectedImageAnalysisModel || undefined,
      extra: {
        mode: 'storyboard_optimize',
        params: {
          analysisKind: 'storyboard_optimize_text_only',
          directionCount: enabledDirectionsOf(s).length,
          shotCount,
          mediaInput: 'none',
        },
      },
    });
    port.toast('info', '分镜优化已提交，正在生成...');
    const result = await pollTask(submitted.taskId, ANALYSIS_WAIT);
    if (!result.success) return port.toast('error', result.error || '分镜优化失败');
    const outcome = applyOptimization(port.get().cloneShots, port.get(), answerTextOf(result));
    port.set({ directions: outcome.directions, cloneDirections: outcome.cloneDirections });
    if (!outcome.ok) return port.toast('error', outcome.error);
    port.set({ cloneShots: outcome.shots });
    port.toast('success', '分镜优化完成，已仅应用到参与评审的方向；其它方向及其关键帧、视频、音频资产已保留');
  } catch (e) {
    port.toast('error', rejectionText(e, '分镜优化失败'));
  } finally {
    endBusy(port, 'optimizingShotDirections');
  }
}
