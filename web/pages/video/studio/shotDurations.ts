// Bringing storyboard shot lengths into what clip models accept: short shots merge with their
// neighbours inside one storyboard set (6 s at least, 15 s at most), and the lengths are fitted
// to whole seconds between 4 and 15 with a warning when a set misses its target.
import { clampTargetSeconds } from './vocabulary';
import { parsePositiveSeconds, scaleTimeRanges, shiftTimeRanges } from './timeRanges';
import type { CloneShot, FrameContract } from './types';

export const MIN_SHOT_SECONDS = 6;
export const MAX_SHOT_SECONDS = 15;

/** The storyboard set a shot belongs to: its id up to the last "-". */
export function shotSetPrefix(id: string): string {
  const cut = String(id).lastIndexOf('-');
  return cut > 0 ? id.slice(0, cut) : id;
}

const secondsText = (n: number) => String(Math.round(n * 10) / 10);
const joinNonEmpty = (sep: string, ...parts: Array<string | undefined>) => parts.filter((p) => p && p.trim()).join(sep);

function mergeFrames(a: FrameContract | undefined, b: FrameContract | undefined, offset: number): FrameContract | undefined {
  if (!a || !b) return undefined;
  return {
    startState: a.startState,
    beats: [...a.beats, ...b.beats.map((x) => ({ ...x, startSecond: x.startSecond + offset, endSecond: x.endSecond + offset }))],
    endState: b.endState,
    ...(b.nextShotHandoff ? { nextShotHandoff: b.nextShotHandoff } : {}),
  };
}

/** One shot holding two: lengths added, the second's time ranges moved behind the first's. */
export function mergeTwoShots(first: CloneShot, second: CloneShot): CloneShot {
  const a = parsePositiveSeconds(first.duration);
  const b = parsePositiveSeconds(second.duration);
  const total = a + b;
  return {
    ...first,
    duration: secondsText(total),
    title: joinNonEmpty('｜', first.title, second.title),
    motionPrompt: joinNonEmpty('\n', first.motionPrompt, shiftTimeRanges(second.motionPrompt, a)),
    ttsText: joinNonEmpty('\n', first.ttsText, second.ttsText),
    backgroundAudio: first.backgroundAudio || second.backgroundAudio,
    timelineStrategy: joinNonEmpty('\n', first.timelineStrategy, second.timelineStrategy),
    timeline: { ...first.timeline, end: second.timeline?.end ?? '', duration: secondsText(total) },
    timelineRoles: [...new Set([...(first.timelineRoles ?? []), ...(second.timelineRoles ?? [])])],
    frameContract: mergeFrames(first.frameContract, second.frameContract, a),
  };
}

const renumber = (shots: CloneShot[]) => shots.map((s, i) => ({ ...s, index: i + 1 }));

/** Merges short shots of one storyboard set, in order; never across sets. */
export function mergeShortShots(shots: CloneShot[]): CloneShot[] {
  if (shots.length === 0) return [];
  const closed: CloneShot[] = [];
  let current = shots[0];
  for (const next of shots.slice(1)) {
    const cur = parsePositiveSeconds(current.duration);
    if (cur < MIN_SHOT_SECONDS && cur + parsePositiveSeconds(next.duration) <= MAX_SHOT_SECONDS) {
      current = mergeTwoShots(current, next);
    } else {
      closed.push(current);
      current = next;
    }
  }
  const last = parsePositiveSeconds(current.duration);
  const prev = closed[closed.length - 1];
  if (prev && last < MIN_SHOT_SECONDS && parsePositiveSeconds(prev.duration) + last <= MAX_SHOT_SECONDS) {
    closed[closed.length - 1] = mergeTwoShots(prev, current);
  } else {
    closed.push(current);
  }
  return renumber(closed);
}

/** A whole set as one shot of `length` seconds (its own total when not given). */
export function collapseSet(shots: CloneShot[], length?: number): CloneShot[] {
  if (shots.length === 0) return [];
  let merged = shots[0];
  for (const next of shots.slice(1)) merged = mergeTwoShots(merged, next);
  const total = length && length > 0 ? length : parsePositiveSeconds(merged.duration);
  return [
    {
      ...merged,
      index: 1,
      duration: secondsText(total),
      motionPrompt: scaleTimeRanges(merged.motionPrompt, total),
      timeline: { ...merged.timeline, start: '00:00', end: `${secondsText(total)}s`, duration: secondsText(total) },
    },
  ];
}

/** Applies `fn` to each storyboard set, keeping the sets in their order of appearance. */
export function perSet(shots: CloneShot[], fn: (set: CloneShot[]) => CloneShot[]): CloneShot[] {
  const groups = new Map<string, CloneShot[]>();
  for (const s of shots) {
    const key = shotSetPrefix(s.id);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key)!.push(s);
  }
  return [...groups.values()].flatMap(fn);
}

const isNumeric = (v: unknown) => String(v ?? '').trim() !== '' && Number.isFinite(Number(String(v).trim()));

export function normalizeShotDurations(
  shots: CloneShot[],
  target: unknown,
  _mode: 'reference_image_video' | 'video_clone' = 'reference_image_video',
): { shots: CloneShot[]; durationWarning: string } {
  const goal = clampTargetSeconds(target);
  const fitted = shots.map((shot) => {
    let seconds: number;
    if (!isNumeric(shot.duration)) {
      const guess = shots.length === 1 ? Math.round(goal) : Math.max(4, Math.round(goal / shots.length));
      seconds = Math.min(30, Math.max(4, guess));
    } else {
      const n = Number(String(shot.duration).trim());
      seconds = n < 4 ? 4 : n > MAX_SHOT_SECONDS ? MAX_SHOT_SECONDS : Math.round(n);
    }
    const text = String(seconds);
    return { ...shot, duration: text, timeline: { ...shot.timeline, duration: text } };
  });

  const totals = new Map<string, number>();
  for (const s of fitted) totals.set(shotSetPrefix(s.id), (totals.get(shotSetPrefix(s.id)) ?? 0) + Number(s.duration));
  const off: string[] = [];
  for (const [prefix, total] of totals) {
    const diff = Math.round((total - goal) * 10) / 10;
    if (Math.abs(diff) > 2) off.push(`${prefix}：${total}s，目标 ${goal}s，偏差 ${diff > 0 ? '+' : ''}${diff}s`);
  }
  const durationWarning = off.length
    ? `以下分镜表总时长与用户期望偏差超过 ±2s：${off.join('；')}。请用“一键优化分镜”按情节细粒度重规划（合并/拆分有信息价值的镜头），不要手动硬加减 duration。`
    : '';
  return { shots: fitted, durationWarning };
}
