// Local checks of a generated storyboard: the person policy from the product photos, the
// direction's storyboard contract, each shot's beat timeline, and the prompt checks that
// keep internal analysis labels away from the drawing and clip models. Warnings never block;
// prompt checks throw. The reference-image rules live here too, as they follow the policy.
import {
  ACTION_LABEL_WORDS,
  DIRECTION_FALLBACK_KEYWORDS,
  EVIDENCE_LABEL_WORDS,
  INTERNAL_PROMPT_LABELS,
  KEYFRAME_FORBIDDEN_LABELS,
  PERSONA_WORDS,
  type BeatSource,
} from '../../../presets/videoStudio';
import { contractOf } from './vocabulary';
import { parsePositiveSeconds } from './timeRanges';
import type { CheckFinding, CloneShot, ContractWarning, Direction, ModelPersona, PersonaPolicy, SemanticEvidence } from './types';

// ---------------------------------------------------------------------------
// Person policy
// ---------------------------------------------------------------------------

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** A ban of people: a ban verb, then within 32 characters of one clause, a person target. */
const PERSON_BAN = new RegExp(
  `(?:${PERSONA_WORDS.banVerbs.map(escape).join('|')})[^；;，,。\\n\\r]{0,32}?(?:${PERSONA_WORDS.banTargets.map(escape).join('|')})`,
);

function personaHasStyle(p: ModelPersona): boolean {
  return !!(p.styling || p.clothing || p.vibe || p.pose || (p.transferable && p.transferable.length));
}

export function buildPersonaPolicy(
  persona: ModelPersona | null | undefined,
  avoidItems: string[] = [],
): { policy: PersonaPolicy; avoidFromOtherDirections: string[]; conflicts: string[] } {
  const required = !!persona;
  const policy: PersonaPolicy = {
    storyboardRequirement: required ? 'required' : 'optional',
    identityUsage: required ? 'exact' : 'forbidden',
    styleTransferAllowed: !!persona && personaHasStyle(persona),
    commercialUseRisks: [],
  };
  const conflicts: string[] = [];
  const kept: string[] = [];
  for (const item of avoidItems) {
    if (required && PERSON_BAN.test(item)) conflicts.push(item);
    else kept.push(item);
  }
  return { policy, avoidFromOtherDirections: kept, conflicts };
}

const hasAny = (textValue: string, words: readonly string[]) => words.some((w) => textValue.includes(w));

export function checkPersonaPolicy(policy: PersonaPolicy | null | undefined, shots: CloneShot[]): CheckFinding[] {
  if (!policy || policy.storyboardRequirement === 'optional') return [];
  const { person, noPerson, detailGroups, interaction } = PERSONA_WORDS;
  const findings: CheckFinding[] = [];
  if (policy.storyboardRequirement === 'forbidden') {
    const all = shots.map((s) => `${s.staticPrompt} ${s.motionPrompt}`).join(' ');
    if (hasAny(all, person) && !hasAny(all, noPerson)) {
      findings.push({ code: 'forbidden_persona_present', message: '当前人物策略禁止人物出镜，但分镜提示词仍包含人物。' });
    }
    return findings;
  }
  const personShots = shots.filter((s) => {
    const both = `${s.staticPrompt} ${s.motionPrompt}`;
    return hasAny(both, person) && (!hasAny(both, noPerson) || hasAny(s.motionPrompt, person));
  });
  if (personShots.length === 0) {
    findings.push({ code: 'required_persona_missing', message: '分析已确认人物且策略要求出镜，但所有 static_prompt 都缺少完整人物形象。' });
  } else if (!personShots.some((s) => detailGroups.filter((g) => hasAny(`${s.staticPrompt} ${s.motionPrompt}`, g)).length >= 2)) {
    findings.push({
      code: 'required_persona_details_missing',
      message: 'static_prompt 虽提到人物，但缺少可执行的发型/妆容、服装、姿态细节，不能作为完整模特形象。',
    });
  }
  if (!personShots.some((s) => hasAny(s.motionPrompt, interaction))) {
    findings.push({ code: 'required_interaction_missing', message: '分析已确认人物且策略要求体验商品，但所有 motion_prompt 都缺少具体体验动作。' });
  }
  return findings;
}

// ---------------------------------------------------------------------------
// Frame contracts
// ---------------------------------------------------------------------------

/** A shot's length in seconds for the timing checks; 0 when it is no positive number. */
export const shotSeconds = (duration: unknown): number => parsePositiveSeconds(duration, 0);

const stateKey = (s: string) => s.replace(/\s+/g, ' ').trim().toLowerCase();

export function checkFrameContracts(shots: CloneShot[]): CheckFinding[] {
  const findings: CheckFinding[] = [];
  const ordered = [...shots].sort((a, b) => a.index - b.index);
  for (const shot of ordered) {
    const title = shot.title;
    const add = (code: string, message: string) => findings.push({ code, shotId: shot.id, message });
    const contract = shot.frameContract;
    if (!contract) {
      add('missing_frame_contract', `分镜「${title}」缺少首帧到末帧连续性契约，请重新生成或优化该镜。`);
      continue;
    }
    const length = shotSeconds(shot.duration);
    const beats = contract.beats;
    const badBeat = beats.some(
      (b) =>
        !Number.isFinite(b.startSecond) ||
        !Number.isFinite(b.endSecond) ||
        b.startSecond >= b.endSecond ||
        b.startSecond < 0 ||
        b.endSecond > length,
    );
    if (beats.length === 0 || badBeat) {
      add('invalid_beat_timing', `分镜「${title}」的动态节拍时间轴无效或超出 ${shot.duration}s 时长。`);
      continue;
    }
    const gap =
      beats[0].startSecond !== 0 ||
      beats[beats.length - 1].endSecond !== length ||
      beats.some((b, i) => i > 0 && b.startSecond !== beats[i - 1].endSecond);
    if (gap) add('beat_timing_gap', `分镜「${title}」的动态节拍必须从 0 秒连续覆盖到 ${shot.duration}s，不能留出未定义的时间段。`);
    if (stateKey(beats[0].fromState) !== stateKey(contract.startState)) {
      add('first_beat_not_keyframe_state', `分镜「${title}」第 0 秒动态状态没有从关键帧首帧开始。`);
    }
    beats.forEach((b, i) => {
      if (i === 0) return;
      if (stateKey(b.fromState) !== stateKey(beats[i - 1].toState) && !b.cutReason.trim()) {
        add(
          'beat_state_gap',
          `分镜「${title}」第 ${i + 1} 段状态跳变却未说明切镜动机；请承接前一状态，或填写动作/视线/声音/构图/信息揭示的 cut_reason。`,
        );
      }
    });
    if (stateKey(beats[beats.length - 1].toState) !== stateKey(contract.endState)) {
      add('end_state_mismatch', `分镜「${title}」末段状态与声明的末帧状态不一致。`);
    }
  }
  return findings;
}

/** The throwing form: every finding's message joined by "；". */
export function assertFrameContracts(shots: CloneShot[]): void {
  const findings = checkFrameContracts(shots);
  if (findings.length) throw new Error(findings.map((f) => f.message).join('；'));
}

// ---------------------------------------------------------------------------
// Direction contract
// ---------------------------------------------------------------------------

const SOURCE_ORDER: Record<string, number> = { static: 0, motion: 1, tts: 2, audio: 3, mixed: 1 };
const DEFAULT_SOURCES: BeatSource[] = ['motion', 'tts', 'audio', 'static'];
const PROOF_SPLIT = /[，,、；;。和及与]/;

interface ResolvedBeat {
  resolved: boolean;
  key: number;
}

function firstNumber(textValue: string): number {
  const m = /\d+(?:\.\d+)?/.exec(textValue);
  return m ? Number(m[0]) : Infinity;
}

export function checkDirectionContract(
  direction: Direction,
  shots: CloneShot[],
  source: 'contract' | 'submit' = 'contract',
): ContractWarning[] {
  const contract = contractOf(direction);
  if (!shots.length || !contract) return [];
  const warnings: ContractWarning[] = [];
  const warn = (code: string, message: string) =>
    warnings.push({ code, directionId: direction.id, directionLabel: direction.label, message, source });

  const joined = (pick: (s: CloneShot) => string) => shots.map(pick).join(' ');
  const sourceTexts: Record<BeatSource, string> = {
    static: joined((s) => s.staticPrompt ?? ''),
    motion: joined((s) => s.motionPrompt ?? ''),
    tts: joined((s) => s.ttsText ?? ''),
    audio: joined((s) => s.backgroundAudio ?? ''),
  };
  const all = [sourceTexts.static, sourceTexts.motion, sourceTexts.tts, sourceTexts.audio].join(' ');

  // 1. roles
  const roles = new Set(shots.flatMap((s) => s.timelineRoles ?? []));
  for (const role of contract.requiredRoles) {
    if (!roles.has(role)) warn('DIRECTION_ROLE_MISSING', `缺少「${role}」业务阶段，已保留现有分镜，可继续生成。`);
  }

  // 2. beats
  const evidence: SemanticEvidence[] = direction.semanticEvidence ?? [];
  const state = new Map<string, ResolvedBeat>();
  for (const beat of contract.orderedBeats) {
    const item = evidence.find((e) => e.beatId === beat.id);
    if (item) {
      if (item.status === 'missing') {
        warn('DIRECTION_BEAT_MISSING', `业务节点「${beat.label}」语义证据声明为 missing，请补全后再生成。`);
        state.set(beat.id, { resolved: false, key: Infinity });
      } else if (!item.evidence.trim()) {
        warn('DIRECTION_SEMANTIC_EVIDENCE_EMPTY', `业务节点「${beat.label}」缺少具体证据描述，请补充 evidence 后再生成。`);
        state.set(beat.id, { resolved: false, key: Infinity });
      } else {
        if (item.status === 'partial' || item.status === 'ambiguous') {
          warn('DIRECTION_SEMANTIC_EVIDENCE_PARTIAL', `业务节点「${beat.label}」语义证据为 ${item.status}，建议人工确认是否成立。`);
        }
        state.set(beat.id, { resolved: true, key: firstNumber(item.timeRange) });
      }
      continue;
    }
    const sources = beat.allowedSources.length ? beat.allowedSources : DEFAULT_SOURCES;
    let found: ResolvedBeat = { resolved: false, key: Infinity };
    for (const src of sources) {
      const body = sourceTexts[src] ?? '';
      const keyword = beat.keywords.find((k) => body.includes(k));
      if (keyword) {
        found = { resolved: true, key: SOURCE_ORDER[src] + body.indexOf(keyword) / 1_000_000 };
        break;
      }
    }
    state.set(beat.id, found);
    if (!found.resolved && beat.required) {
      warn('DIRECTION_BEAT_MISSING', `缺少业务节点「${beat.label}」的可执行文本，已保留现有分镜，可继续生成。`);
    }
  }

  // 3. order
  let previous = -Infinity;
  for (const beat of contract.orderedBeats) {
    const s = state.get(beat.id)!;
    if (!s.resolved || !Number.isFinite(s.key)) continue;
    if (s.key < previous) warn('DIRECTION_BEAT_ORDER_INVALID', `业务节点「${beat.label}」未按方向要求顺序出现，已保留现有分镜。`);
    previous = s.key;
  }

  // 4. dependencies
  for (const beat of contract.orderedBeats) {
    const s = state.get(beat.id)!;
    if (!s.resolved) continue;
    for (const dep of beat.dependsOn) {
      const d = state.get(dep);
      if (!d || !d.resolved) {
        warn('DIRECTION_BEAT_DEPENDENCY_MISSING', `业务节点「${beat.label}」依赖「${dep}」但该节点未成立，链路未闭合。`);
      } else if (d.key > s.key) {
        warn('DIRECTION_BEAT_DEPENDENCY_MISSING', `业务节点「${beat.label}」出现在依赖「${dep}」之前，因果顺序异常。`);
      }
    }
  }

  const beats = contract.orderedBeats;
  const allResolved = beats.length > 0 && beats.every((b) => state.get(b.id)?.resolved);
  const resolvedLabels = beats.filter((b) => state.get(b.id)?.resolved).map((b) => b.label);
  const fallback = DIRECTION_FALLBACK_KEYWORDS[direction.id];

  // 5. evidence
  const proofs = shots.map((s) => s.proofStrategy?.visibleProof ?? '').filter((p) => p.trim());
  const fragments = proofs.flatMap((p) => p.split(PROOF_SPLIT)).map((f) => f.trim()).filter((f) => f.length >= 2);
  for (const item of contract.requiredEvidence) {
    const named =
      evidence.some((e) => e.status === 'satisfied' && e.evidence.includes(item)) ||
      all.includes(item) ||
      allResolved ||
      resolvedLabels.some((l) => hasAny(l, EVIDENCE_LABEL_WORDS)) ||
      (beats.length === 0 && !!fallback && hasAny(all, fallback.evidence));
    const proofShown = proofs.length === 0 || allResolved || fragments.some((f) => all.includes(f));
    if (!(named && proofShown)) {
      warn('DIRECTION_EVIDENCE_UNCLEAR', `未在可执行提示词中明确找到「${item}」的可见证据，已保留现有分镜，请在提交前确认。`);
    }
  }

  // 6. actions
  for (const item of contract.requiredActions) {
    const ok =
      evidence.some((e) => e.status !== 'missing' && e.evidence.includes(item)) ||
      all.includes(item) ||
      allResolved ||
      resolvedLabels.some((l) => hasAny(l, ACTION_LABEL_WORDS)) ||
      (!!fallback && hasAny(all, fallback.actions));
    if (!ok) warn('DIRECTION_ACTION_UNCLEAR', `未在可执行提示词中明确找到「${item}」动作，已保留现有分镜。`);
  }

  // 7. forbidden patterns
  for (const pattern of contract.forbiddenPatterns) {
    if (all.includes(pattern)) warn('DIRECTION_FORBIDDEN_PATTERN', `检测到方向风险「${pattern}」，已保留现有分镜并显示警示。`);
  }

  // 8. commercial contract of the TVC direction
  if (direction.id === 'tvc_ad') {
    const tvc = direction.tvcCreativeContract;
    if (!tvc || !tvc.brandProposition.trim()) {
      warn('TVC_BRAND_PROPOSITION_MISSING', 'TVC 缺少品牌命题，请先在方向配置中填写 tvcCreativeContract.brandProposition。');
    } else if (all.trim() && !all.includes(tvc.brandProposition.trim())) {
      warn('TVC_BRAND_PROPOSITION_NOT_CONSUMED', 'TVC 品牌命题未在分镜文本中被引用，请让 brandPayoffBeat 显式回扣该命题。');
    }
    if (tvc && tvc.ctaPolicy === 'none' && !tvc.noCtaReason.trim()) {
      warn('TVC_NO_CTA_REASON_MISSING', 'TVC 选择了无 CTA，请补充 noCtaReason 解释为什么不放 CTA。');
    }
  }

  // 9. nothing to consume
  if (!all.trim()) warn('DIRECTION_PROMPT_EMPTY', '该方向没有可消费的静态/动态提示词，分镜已保留但视频提交前需要补充。');
  return warnings;
}

// ---------------------------------------------------------------------------
// Prompt checks
// ---------------------------------------------------------------------------

export function cleanPrompt(value: unknown): string {
  let t = String(value ?? '').trim();
  t = t.replace(/^```(?:json)?\s*/i, '').replace(/\s*```$/, '');
  for (const label of INTERNAL_PROMPT_LABELS) t = t.split(label).join('');
  t = t
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '' && line !== '-' && line !== '*')
    .join('\n');
  return t.replace(/\n{3,}/g, '\n\n');
}

/** A motion prompt must carry at least one executable time range such as 0-2s. */
const HYGIENE_TIME_RANGE = /\d+(?:\.\d+)?\s*[-~—–至到]\s*\d+(?:\.\d+)?\s*s?/i;

export function checkPromptHygiene(value: string, kind: 'static' | 'motion', title: string): void {
  const kindText = kind === 'static' ? '静态' : '动态';
  if (!String(value ?? '').trim()) {
    throw new Error(`分镜「${title}」${kindText}提示词为空，请重新分解成可直接消费的自然语言分镜提示词`);
  }
  const label = INTERNAL_PROMPT_LABELS.find((l) => value.includes(l));
  if (label) throw new Error(`分镜「${title}」${kindText}提示词仍包含未消费的分析标签「${label}」，请重新分解成自然语言分镜提示词`);
  if (kind === 'motion' && !HYGIENE_TIME_RANGE.test(value)) {
    throw new Error(`分镜「${title}」动态提示词缺少可执行时间轴（如 0-2s、2-6s），请重新分解成可直接图生视频的自然语言`);
  }
}

export function checkKeyframePrompt(value: string, title: string): void {
  if (!String(value ?? '').trim()) throw new Error(`分镜「${title}」关键帧静态提示词为空`);
  const label = KEYFRAME_FORBIDDEN_LABELS.find((l) => value.includes(l));
  if (label) throw new Error(`分镜「${title}」关键帧提示词包含内部编排字段「${label}」，已阻止提交`);
}

// ---------------------------------------------------------------------------
// Reference images
// ---------------------------------------------------------------------------

export function splitReferenceImages(
  policy: PersonaPolicy | null | undefined,
  cap: number,
  productImages: string[],
  styleImages: string[],
): { productReferences: string[]; styleReferences: string[] } {
  const limit = Math.max(0, Math.floor(Number(cap) || 0));
  const reserve = policy?.storyboardRequirement === 'required' && styleImages.length > 0 && limit > 0 ? 1 : 0;
  const productReferences = productImages.slice(0, Math.max(0, limit - reserve));
  const styleReferences = styleImages.slice(0, Math.max(0, limit - productReferences.length));
  return { productReferences, styleReferences };
}

export function interleaveReferences(
  cap: number,
  productImages: string[],
  styleImages: string[],
): Array<{ url: string; type: 'product' | 'style' }> {
  const limit = Math.max(0, Math.floor(Number(cap) || 0));
  const order: Array<{ url: string; type: 'product' | 'style' }> = [];
  if (productImages[0]) order.push({ url: productImages[0], type: 'product' });
  if (styleImages[0]) order.push({ url: styleImages[0], type: 'style' });
  for (const url of productImages.slice(1)) order.push({ url, type: 'product' });
  for (const url of styleImages.slice(1)) order.push({ url, type: 'style' });
  const seen = new Set<string>();
  const out: Array<{ url: string; type: 'product' | 'style' }> = [];
  for (const entry of order) {
    if (out.length >= limit) break;
    if (!entry.url || seen.has(entry.url)) continue;
    seen.add(entry.url);
    out.push(entry);
  }
  return out;
}
