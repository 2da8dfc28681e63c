// Readers of the shot structures a model answers with. Answers name keys in snake_case or
// camelCase (sometimes inside a `strategy` object); values arrive as texts, numbers or lists.
// Each reader keeps only what the vocabulary allows and leaves a structure out when its core
// is missing.
import { DIRECTOR_MODES, TEMPO_VOCABULARY, type DirectorModeName, type StoryboardContract } from '../../../presets/videoStudio';
import { isPlainObject, type JsonObject } from '../../../services/analysis/jsonScan';
import type {
  CtaPolicy,
  DirectorMode,
  EvidenceSource,
  EvidenceStatus,
  FrameBeat,
  FrameContract,
  HandoffAnchor,
  NextShotHandoff,
  ProofStrategy,
  SemanticEvidence,
  TempoBeat,
  TempoPlan,
  TvcCreativeContract,
} from './types';

export { isPlainObject };
export type { JsonObject };

export function snakeCase(key: string): string {
  return key.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());
}

export function camelCase(key: string): string {
  return key.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

/** The first present value among the names, each tried as written, in camelCase and in snake_case. */
export function field(obj: unknown, ...names: string[]): unknown {
  if (!isPlainObject(obj)) return undefined;
  for (const name of names) {
    for (const key of [name, camelCase(name), snakeCase(name)]) {
      const v = obj[key];
      if (v !== undefined && v !== null) return v;
    }
  }
  return undefined;
}

/** Like `field`, then inside the object's `strategy` record. */
export function fieldOrStrategy(obj: unknown, ...names: string[]): unknown {
  const own = field(obj, ...names);
  if (own !== undefined) return own;
  return field(field(obj, 'strategy'), ...names);
}

export function text(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) return value.map(text).filter(Boolean).join('、');
  if (isPlainObject(value)) return Object.values(value).map(text).filter(Boolean).join('；');
  return '';
}

export function textOf(obj: unknown, ...names: string[]): string {
  return text(field(obj, ...names));
}

/** A list of texts from an array, or from a text split at the given separators. */
export function textList(value: unknown, separators: RegExp = /[；;，,、\n\r]+/): string[] {
  if (Array.isArray(value)) return value.map(text).filter(Boolean);
  if (typeof value === 'string') return value.split(separators).map((s) => s.trim()).filter(Boolean);
  return [];
}

export function numberOr(value: unknown, fallback: number): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value.trim().replace(/s$|秒$/i, ''));
    if (Number.isFinite(n)) return n;
  }
  return fallback;
}

const MODES = new Set<string>(DIRECTOR_MODES);
const isDirectorMode = (v: unknown): v is DirectorModeName => typeof v === 'string' && MODES.has(v.trim());

export function parseDirectorModes(value: unknown): DirectorMode[] {
  if (!Array.isArray(value)) return [];
  const out: DirectorMode[] = [];
  value.forEach((item, i) => {
    const mode = isPlainObject(item) ? text(field(item, 'mode')) : text(item);
    if (!isDirectorMode(mode)) return;
    out.push({
      mode,
      priority: numberOr(field(item, 'priority'), i + 1),
      evidenceFromImages: textOf(item, 'evidenceFromImages'),
      proofGoal: textOf(item, 'proofGoal'),
      safeMotionBoundary: textOf(item, 'safeMotionBoundary'),
    });
  });
  return out;
}

export function parseProofStrategy(value: unknown): ProofStrategy | undefined {
  if (!isPlainObject(value)) return undefined;
  const primary = text(field(value, 'primaryMode'));
  const supporting = Array.isArray(field(value, 'supportingModes')) ? (field(value, 'supportingModes') as unknown[]) : textList(field(value, 'supportingModes'));
  return {
    ...(isDirectorMode(primary) ? { primaryMode: primary } : {}),
    supportingModes: supporting.map(text).filter(isDirectorMode),
    purchaseQuestion: textOf(value, 'purchaseQuestion'),
    visibleProof: textOf(value, 'visibleProof'),
    unsupportedClaims: textOf(value, 'unsupportedClaims'),
  };
}

/** Seconds of a beat; a value that is no number stays NaN so the timing check refuses it. */
function beatSecond(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value.trim().replace(/s$|秒$/i, ''));
  return NaN;
}

const ANCHORS = new Set<HandoffAnchor>(['action', 'visual', 'sound', 'emotion', 'theme']);

function parseHandoff(value: unknown): NextShotHandoff | undefined {
  if (!isPlainObject(value)) return undefined;
  const anchorDescription = textOf(value, 'anchorDescription');
  if (!anchorDescription) return undefined;
  const anchor = textOf(value, 'anchorType') as HandoffAnchor;
  return { anchorType: ANCHORS.has(anchor) ? anchor : 'action', anchorDescription, handoffPurpose: textOf(value, 'handoffPurpose') };
}

export function parseFrameContract(value: unknown): FrameContract | undefined {
  if (!isPlainObject(value)) return undefined;
  const startState = textOf(value, 'startState');
  const endState = textOf(value, 'endState');
  const beats = field(value, 'beats');
  if (!startState || !endState || !Array.isArray(beats)) return undefined;
  const handoff = parseHandoff(field(value, 'nextShotHandoff'));
  return {
    startState,
    beats: beats.filter(isPlainObject).map(
      (b): FrameBeat => ({
        startSecond: beatSecond(field(b, 'startSecond', 'start')),
        endSecond: beatSecond(field(b, 'endSecond', 'end')),
        fromState: textOf(b, 'fromState'),
        triggerAction: textOf(b, 'triggerAction'),
        cameraAction: textOf(b, 'cameraAction'),
        cutReason: textOf(b, 'cutReason'),
        visualFocus: textOf(b, 'visualFocus'),
        visibleEvidence: textOf(b, 'visibleEvidence'),
        toState: textOf(b, 'toState'),
      }),
    ),
    endState,
    ...(handoff ? { nextShotHandoff: handoff } : {}),
  };
}

const inVocabulary = (list: readonly string[], v: string) => list.includes(v);

export function parseTempoPlan(value: unknown): TempoPlan | undefined {
  if (!isPlainObject(value)) return undefined;
  const raw = field(value, 'beats');
  const beats: TempoBeat[] = [];
  for (const b of Array.isArray(raw) ? raw : []) {
    if (!isPlainObject(b)) continue;
    const startSecond = beatSecond(field(b, 'startSecond', 'start'));
    const endSecond = beatSecond(field(b, 'endSecond', 'end'));
    const beat = {
      startSecond,
      endSecond,
      tempo: textOf(b, 'tempo'),
      intensity: textOf(b, 'intensity'),
      informationDensity: textOf(b, 'informationDensity'),
      pauseAfter: textOf(b, 'pauseAfter'),
      motionFunction: textOf(b, 'motionFunction'),
    };
    if (!Number.isFinite(startSecond) || !Number.isFinite(endSecond)) continue;
    const fits = (Object.keys(TEMPO_VOCABULARY) as Array<keyof typeof TEMPO_VOCABULARY>).every((k) =>
      inVocabulary(TEMPO_VOCABULARY[k], beat[k]),
    );
    if (fits) beats.push(beat);
  }
  if (beats.length === 0) return undefined;
  return {
    curve: textOf(value, 'curve') || beats.map((b) => b.tempo).join(' → '),
    beats,
    fastMoment: textOf(value, 'fastMoment'),
    proofPause: textOf(value, 'proofPause'),
    closeMoment: textOf(value, 'closeMoment'),
  };
}

const STATUSES = new Set<EvidenceStatus>(['satisfied', 'partial', 'missing', 'ambiguous']);
const SOURCES = new Set<EvidenceSource>(['static', 'motion', 'tts', 'audio', 'mixed']);

/** Evidence items that name a beat of the contract; others are dropped. */
export function parseSemanticEvidence(value: unknown, contract: StoryboardContract | undefined): SemanticEvidence[] {
  if (!Array.isArray(value) || !contract) return [];
  const beatIds = new Set(contract.orderedBeats.map((b) => b.id));
  const out: SemanticEvidence[] = [];
  for (const item of value) {
    const beatId = textOf(item, 'beatId');
    if (!beatIds.has(beatId)) continue;
    const status = textOf(item, 'status') as EvidenceStatus;
    const source = textOf(item, 'source') as EvidenceSource;
    out.push({
      beatId,
      status: STATUSES.has(status) ? status : 'ambiguous',
      source: SOURCES.has(source) ? source : 'mixed',
      timeRange: textOf(item, 'timeRange'),
      evidence: textOf(item, 'evidence'),
      causalReason: textOf(item, 'causalReason'),
      confidence: numberOr(field(item, 'confidence'), 0),
    });
  }
  return out;
}

const CTA = new Set<CtaPolicy>(['required', 'optional', 'none']);

export function parseTvcCreativeContract(value: unknown): TvcCreativeContract | undefined {
  if (!isPlainObject(value)) return undefined;
  const cta = textOf(value, 'ctaPolicy') as CtaPolicy;
  return {
    brandProposition: textOf(value, 'brandProposition'),
    visualMotif: textOf(value, 'visualMotif'),
    productRevealBeat: textOf(value, 'productRevealBeat'),
    proofBeat: textOf(value, 'proofBeat'),
    brandPayoffBeat: textOf(value, 'brandPayoffBeat'),
    audioArc: textOf(value, 'audioArc'),
    ctaPolicy: CTA.has(cta) ? cta : 'optional',
    noCtaReason: textOf(value, 'noCtaReason'),
  };
}
