// The fields of an answered shot that product-mode and clone-mode shots read alike: roles,
// model routing, timeline, strategies, quality targets and the audio master.
import { MODEL_CAPABILITIES, TIMELINE_ROLES, CATEGORY_GROUP_BY_MODE, type TimelineRole } from '../../../presets/videoStudio';
import { field, fieldOrStrategy, isPlainObject, text, textList, textOf, type JsonObject } from './readers';
import { globalAudioMasterText } from './vocabulary';
import { STRATEGY_KEYS, type CloneShot, type GlobalAudioPlan, type ShotClass } from './types';

const ROLES = new Set<string>(TIMELINE_ROLES);

export function readRoles(value: unknown): TimelineRole[] {
  const items = Array.isArray(value) ? value.map(text) : textList(value, /[,，、|/\s]+/);
  const out: TimelineRole[] = [];
  for (const r of items) if (ROLES.has(r) && !out.includes(r as TimelineRole)) out.push(r as TimelineRole);
  return out;
}

const SHOT_CLASSES = new Set<ShotClass>(['A_simple', 'B_human_interaction', 'C_complex_scene']);

export function readRouting(value: unknown): CloneShot['modelRouting'] {
  const cls = textOf(value, 'shotClass', 'shot_class') as ShotClass;
  return {
    shotClass: SHOT_CLASSES.has(cls) ? cls : 'A_simple',
    reason: textOf(value, 'reason') || '基于镜头复杂度自动路由',
  };
}

/** A shot's own video model, kept only when it names a model whose capabilities we know. */
export function readModelHint(raw: JsonObject): string {
  const hint = textOf(raw, 'modelHint', 'videoModel');
  const key = Object.keys(MODEL_CAPABILITIES).find((k) => k.toLowerCase() === hint.toLowerCase());
  return key ?? '';
}

const QUALITY_FLAT = ['product', 'camera', 'motion', 'lighting', 'brand'];

/** Flat frame and quality fields some answers use, folded into their records. */
export function foldFlatFields(raw: JsonObject): JsonObject {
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

export function readQualityTargets(raw: JsonObject): Record<string, string> | undefined {
  const t = field(raw, 'qualityTargets');
  if (!isPlainObject(t)) return undefined;
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(t)) if (text(v)) out[k] = text(v);
  return Object.keys(out).length ? out : undefined;
}

export function readTimeline(raw: JsonObject, duration: string): CloneShot['timeline'] {
  const t = field(raw, 'timeline');
  return {
    start: textOf(t, 'start') || '00:00',
    end: textOf(t, 'end'),
    duration,
    transition: textOf(t, 'transition') || textOf(raw, 'transition'),
  };
}

export function readStrategies(raw: JsonObject): Partial<Record<(typeof STRATEGY_KEYS)[number], string>> {
  const out: Partial<Record<(typeof STRATEGY_KEYS)[number], string>> = {};
  for (const key of STRATEGY_KEYS) {
    const v = text(fieldOrStrategy(raw, key, key.replace(/Strategy$/, '')));
    if (v) out[key] = v;
  }
  return out;
}

export function categoryFromModes(modes: CloneShot['directorModes']): string {
  for (const m of modes) if (CATEGORY_GROUP_BY_MODE[m.mode]) return CATEGORY_GROUP_BY_MODE[m.mode];
  return 'other';
}

export function audioMasterOf(...plans: unknown[]): string {
  for (const p of plans) {
    if (typeof p === 'string' && p.trim()) return p.trim();
    if (isPlainObject(p)) {
      const t = globalAudioMasterText(p as GlobalAudioPlan);
      if (t) return t;
    }
  }
  return '';
}
