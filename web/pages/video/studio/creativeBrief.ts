// The creative brief answer: product facts (with the model persona and scene seen in the
// pictures) and each direction's campaign plan.
import { buildPersonaPolicy } from './checks';
import { parseLooseJson } from './looseJson';
import { field, isPlainObject, textList, textOf, type JsonObject } from './readers';
import { findList, findObject, firstObject, hasKey } from './answerTree';
import type { CampaignPlan, ModelPersona, ProductFacts, SceneContext } from './types';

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
