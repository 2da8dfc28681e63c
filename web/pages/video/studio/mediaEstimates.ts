// What the keyframe, clip, narration and music buttons charge, priced on exactly what their
// handlers submit: the shown set's selected shots, keyframes at "1K", clips at the snapped
// length on the shot's own model, one narration, music on the model the submit picks.
import { calculateTaskCost, type CostEstimate } from '../../../services/tasks/costEstimator';
import type { ModelSelectOption } from '../../../services/models/modelsConfig';
import { clipPlan } from './clips';
import { keyframeSize } from './keyframes';
import { pickMusicModel } from './audio';
import { shownSetShots } from './studioFiles';
import type { CloneShot, StudioState } from './types';

const modelOrUndefined = (id: string) => (id ? id : undefined);

/** "绘制选中的关键帧" (count = selected shots of the shown set) and "绘制分镜" (count 1). */
export function keyframeEstimate(s: StudioState, count: number): CostEstimate {
  const size = keyframeSize(s.ratio, s.resolution);
  return calculateTaskCost('drawing', {
    drawingModelId: modelOrUndefined(s.selectedDrawingModel),
    width: size.width,
    height: size.height,
    resolution: '1K',
    count: Math.max(1, count),
  });
}

export function selectedKeyframeCount(s: StudioState): number {
  return shownSetShots(s).filter((x) => x.selected).length;
}

/** One shot's "生成视频". */
export function clipEstimate(s: StudioState, shot: Pick<CloneShot, 'modelHint' | 'duration'>): CostEstimate {
  const plan = clipPlan(shot, s.selectedVideoModel);
  const size = keyframeSize(s.ratio, s.resolution);
  return calculateTaskCost('image_to_video', {
    drawingModelId: modelOrUndefined(plan.model),
    width: size.width,
    height: size.height,
    resolution: s.resolution,
    count: 1,
    duration: plan.duration,
  });
}

/** "生成选中视频": the per-shot estimates added; any error marks the sum. */
export function selectedClipsEstimate(s: StudioState): CostEstimate {
  const shots = shownSetShots(s).filter((x) => x.selected);
  let total = 0;
  let primaryCost = 0;
  let error = '';
  for (const shot of shots) {
    const e = clipEstimate(s, shot);
    if (e.error) error = '部分分镜模型/任务类型配置错误';
    total += e.total;
    primaryCost += e.primaryCost;
  }
  return { total, primaryCost, llmCost: 0, ...(error ? { error } : {}) };
}

/** "生成语音": one narration. */
export function ttsEstimate(s: StudioState): CostEstimate {
  return calculateTaskCost('tts_speech', { drawingModelId: modelOrUndefined(s.selectedSpeechModel), width: 1, height: 1, resolution: 'audio', count: 1 });
}

/** "生成音乐": on the model the submit will pick for the active direction's mode. */
export function musicEstimate(s: StudioState, musicOptions: ModelSelectOption[]): CostEstimate {
  const d = s.directions.find((x) => x.id === s.activeDirectionId);
  const mode = d?.musicMode === 'lyrics' ? 'lyrics' : 'inspiration';
  const model = pickMusicModel(mode, musicOptions, s.selectedMusicModel);
  // Lyrics songs are billed as speech tasks (no billing alias); inspiration music as music.
  return calculateTaskCost(mode === 'lyrics' ? 'tts_speech' : 'music_generation', {
    drawingModelId: modelOrUndefined(model),
    width: 1,
    height: 1,
    resolution: 'audio',
    count: 1,
  });
}

