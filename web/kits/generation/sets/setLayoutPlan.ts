// The plan of a set: the supplement read for people and regions, the model and cast fixed by the
// group id, the layouts of the positions, and the prompt blocks each of them writes.
import { REGION_KEYS, REGION_LABELS, REGION_BY_LANGUAGE, REGION_BY_MARKET, LAYOUT_POLICIES, LAYOUT_VARIANTS, type RegionKey, type LayoutFamily, type LayoutVariant } from '../../../presets/setLayoutPlan';

const own = <T>(table: Record<string, T>, key: string | undefined | null): T | undefined =>
  key && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

export type ValueSource = 'user' | 'reference' | 'language_default';

export interface SourcedValue {
  value?: string;
  source: ValueSource | 'none';
}

export interface ModelDna {
  ethnicityRegion: SourcedValue;
  genderPresentation: SourcedValue;
  ageBand: SourcedValue;
  faceProfile: SourcedValue;
  hairIdentity: SourcedValue;
  bodyProfile: SourcedValue;
  visualTemperament: SourcedValue;
  wardrobeSignature: SourcedValue;
  accessoriesSignature: SourcedValue;
  action: SourcedValue;
  productRelationship: SourcedValue;
  lockIdentity: boolean;
  hasPrimaryModel: boolean;
  excludedRegions?: RegionKey[];
}

/** A person in the style images, as the analysis describes them. */
export interface ReferencePerson {
  gender?: string;
  age?: string;
  ethnicityOrRegion?: string;
  faceImpression?: string;
  hairstyle?: string;
  bodyPosture?: string;
  outfit?: string;
  temperament?: string;
  style?: string;
  action?: string;
  relationshipToProduct?: string;
  accessories?: string;
}

export type CastCount = 1 | 2 | 3 | 'group';

export type CastComposition = 'solo' | 'pair' | 'small_group' | 'crowd';

export interface SupportingRole {
  role: string;
  relationship: string;
  ethnicityRegion: string;
  genderPresentation: string;
  ageBand: string;
  wardrobeDirection: string;
  action: string;
}

export interface CastPlan {
  enabled: boolean;
  count: CastCount;
  primary: ModelDna;
  supporting: SupportingRole[];
  composition: CastComposition;
  interaction: string;
  emotionalOutcome: string;
  identityConsistency: 'primary_locked' | 'natural_group';
}

export interface ModelDnaInput {
  userSupplement?: string;
  referencePerson?: ReferencePerson | Record<string, unknown> | null;
  outputLanguage?: string;
  targetRegion?: string;
  productCategory?: string;
  pageId?: string;
  pageNeedsPerson?: boolean;
  lockIdentity?: boolean;
  /** Fixes the casting draw for a whole set (the set's group id). */
  castSeed?: string;
  /** Uniform [0, 1) source for the casting draw when no seed is given. */
  random?: () => number;
}

export interface CastPlanInput extends ModelDnaInput {
  referencePeople?: (ReferencePerson | Record<string, unknown> | null | undefined)[];
}

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

const given = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

const PERSON_FIELDS: (keyof ReferencePerson)[] = [
  'gender', 'age', 'ethnicityOrRegion', 'faceImpression', 'hairstyle', 'bodyPosture', 'outfit',
  'temperament', 'style', 'action', 'relationshipToProduct', 'accessories',
];

/** A person record with only its text fields, or null when none is filled. */
export function toReferencePerson(raw: unknown): ReferencePerson | null {
  if (!raw || typeof raw !== 'object') return null;
  const src = raw as Record<string, unknown>;
  const person: ReferencePerson = {};
  for (const f of PERSON_FIELDS) {
    const v = text(src[f]);
    if (v) person[f] = v;
  }
  return Object.keys(person).length > 0 ? person : null;
}

// ---------------------------------------------------------------------------
// Supplement reading
// ---------------------------------------------------------------------------

const CN_NEGATION = '(?:不要|禁用|排除|不用|不许|不可|避免|没有|无)';

const CN_ENDING = '(?:人|族|裔|模特|皮肤|面孔|脸|形象|外貌|，|。|；|;|$)';

const CN_NEGATED = new RegExp(`${CN_NEGATION}(?:了|的)?\\s*([\\u4e00-\\u9fa5a-zA-Z_-]{1,8}?)(${CN_ENDING})`, 'g');

const EN_NEGATION = '\\b(?:no|exclude|forbid|without|avoid|never|not)';

const EN_NEGATED_STRIP = new RegExp(`${EN_NEGATION}\\s+[a-z_-]{2,15}`, 'gi');

const EN_NEGATED_PHRASE = new RegExp(`${EN_NEGATION}\\s+([a-z_-]{2,15})(?=[\\s,.;]|$)`, 'gi');

type RegionTest = [RegionKey, RegExp];

const PREFERRED_TESTS: RegionTest[] = [
  ['southeast_asian', /东南亚|southeast\s*asian/],
  ['east_asian', /东亚|中国|日本|韩国|east\s*asian|chinese|japanese|korean|east_asian/],
  ['south_asian', /南亚|印度|巴基斯坦|孟加拉|south\s*asian|indian/],
  ['middle_eastern', /中东|阿拉伯|伊朗|土耳其|middle\s*eastern|arab/],
  ['black_african_diaspora', /非洲黑人|黑人|black\s*african|african\s*diaspora/],
  ['european_white', /欧美白人|白人|欧洲|欧洲白人|european\s*white|white/],
  ['latino_hispanic', /拉丁|西语裔|拉美|latino|hispanic/],
  ['mixed_unspecified', /混血|mixed/],
  ['no_preference', /无偏好|不限|不指定|no\s*preference|任意/],
];

const NO_PREFERENCE_TEST = PREFERRED_TESTS[PREFERRED_TESTS.length - 1][1];

// south_asian sits before east_asian: "asian" alone is east Asian, "south asian" is not
const EXCLUSION_TESTS: RegionTest[] = [
  ['southeast_asian', /东南亚|越南|泰国|印尼|菲律宾|马来|southeast[\s_-]?asian/],
  ['south_asian', /南亚|印度|巴基斯坦|孟加拉|south[\s_-]?asian|indian/],
  ['east_asian', /东亚|中国|日本|韩国|华人|华裔|亚洲人|east[\s_-]?asian|chinese|japanese|korean|asian/],
  ['middle_eastern', /中东|阿拉伯|伊朗|土耳其|middle[\s_-]?eastern|arab/],
  ['black_african_diaspora', /黑人|非裔|非洲人|黑色|黑皮肤|黑面孔|黑肤|^黑$|black|african|afro/],
  ['european_white', /白人|欧美|欧洲人|高加索|金发碧眼|欧裔|^白$|白皮肤|白肤|white|european|caucasian|western/],
  ['latino_hispanic', /拉丁|西语裔|拉美|墨西哥|巴西人|阿根廷|latino|hispanic/],
];

const firstRegion = (tests: RegionTest[], s: string, alone?: string): RegionKey | undefined =>
  tests.find(([, re]) => re.test(s) || (alone !== undefined && re.test(alone)))?.[0];

/** The region the text asks for, negated mentions removed first. */
export function readPreferredRegion(supplement: string): RegionKey | undefined {
  const stripped = supplement.replace(CN_NEGATED, ' ').replace(EN_NEGATED_STRIP, ' ').toLowerCase();
  const found = firstRegion(PREFERRED_TESTS, stripped);
  if (found) return found;
  // "无偏好" and "no preference" start with a negation word and are stripped above
  return NO_PREFERENCE_TEST.test(supplement.toLowerCase()) ? 'no_preference' : undefined;
}

/** Every region the text rules out, in order of discovery. */
export function readExcludedRegions(supplement: string): RegionKey[] {
  const found: { at: number; region: RegionKey }[] = [];
  for (const m of supplement.matchAll(CN_NEGATED)) {
    const run = m[1];
    const region = firstRegion(EXCLUSION_TESTS, (run + m[2]).toLowerCase(), run);
    if (region) found.push({ at: m.index ?? 0, region });
  }
  for (const m of supplement.matchAll(EN_NEGATED_PHRASE)) {
    const region = firstRegion(EXCLUSION_TESTS, m[1].toLowerCase());
    if (region) found.push({ at: m.index ?? 0, region });
  }
  found.sort((a, b) => a.at - b.at);
  return [...new Set(found.map((f) => f.region))];
}

const UP_TO_CLAUSE = '([^，,。；;\\r\\n]+)';

const UP_TO_SENTENCE = '([^。；;\\r\\n]+)';

const after = (labels: string, capture: string) => new RegExp(`(?:${labels})\\s*[=:：]?\\s*${capture}`, 'i');

interface FieldReader {
  field: 'gender' | 'age' | 'hair' | 'face' | 'body' | 'wardrobe' | 'temperament';
  patterns: RegExp[];
}

const FIELD_READERS: FieldReader[] = [
  {
    field: 'gender',
    patterns: [
      after('性别呈现|性别|(?<![a-z])gender', '(女性|男性|女|男|中性|female|male|androgynous)'),
      /(女性|女生|女模特|男性|男生|男模特|中性)/,
    ],
  },
  {
    field: 'age',
    patterns: [after('年龄段|年龄|(?<![a-z])age(?![a-z])', UP_TO_CLAUSE), /(\d{2}岁)/, /(儿童|少年|青年|成年|中年|熟龄|老年)/],
  },
  { field: 'hair', patterns: [after('发型|头发|(?<![a-z])hairstyle|(?<![a-z])hair', UP_TO_CLAUSE)] },
  { field: 'face', patterns: [after('脸部|面部|五官|样貌|(?<![a-z])face', UP_TO_CLAUSE)] },
  { field: 'body', patterns: [after('体态|身形|(?<![a-z])body', UP_TO_CLAUSE)] },
  { field: 'wardrobe', patterns: [after('服饰|穿着|穿搭|(?<![a-z])outfit|(?<![a-z])wardrobe', UP_TO_SENTENCE)] },
  { field: 'temperament', patterns: [after('风格气质|气质|(?<![a-z])temperament', UP_TO_CLAUSE)] },
];

export interface SupplementReading {
  region?: RegionKey;
  excludedRegions: RegionKey[];
  gender?: string;
  age?: string;
  hair?: string;
  face?: string;
  body?: string;
  wardrobe?: string;
  temperament?: string;
}

export function readSupplement(raw: string | undefined | null): SupplementReading {
  const s = (raw ?? '').trim();
  const reading: SupplementReading = { excludedRegions: s ? readExcludedRegions(s) : [] };
  if (!s) return reading;
  reading.region = readPreferredRegion(s);
  for (const { field, patterns } of FIELD_READERS) {
    for (const re of patterns) {
      const value = re.exec(s)?.[1]?.trim();
      if (value) {
        reading[field] = value;
        break;
      }
    }
  }
  return reading;
}

/** A region key as written, else read like a supplement. */
export function normalizeRegion(value: unknown): RegionKey | undefined {
  const t = text(value);
  if (!t) return undefined;
  const key = t.toLowerCase();
  if ((REGION_KEYS as readonly string[]).includes(key)) return key as RegionKey;
  return readPreferredRegion(t);
}

// ---------------------------------------------------------------------------
// fnv1a32 and picking
// ---------------------------------------------------------------------------

/** FNV-1a over the UTF-16 code units of the text (not its bytes), unsigned. */
export function fnv1a32(s: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i++) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h >>> 0;
}

const pick = (key: string, n: number) => (n > 0 ? fnv1a32(key) % n : 0);

// ---------------------------------------------------------------------------
// resolveModelDna / resolveCastPlan
// ---------------------------------------------------------------------------

const SPORTS_MUSIC_WORDS = [
  '音乐', '运动', '体育', '舞蹈', '健身', '瑜伽', '球', '乐器', '跑', '健', '体操', '健美', '吉他', '钢琴', '鼓', '琴',
  '唱歌', '演唱', '篮', '足', '排', '网', '羽毛', '乒', '乒乓', '跑步', '徒步', '攀岩', '滑雪', '冲浪', '滑板', 'sport',
  'sports', 'fitness', 'music', 'dance', 'yoga', 'gym', 'ball', 'football', 'basketball', 'running', 'athlete',
  'volleyball', 'tennis', 'baseball', 'swimming', 'musician', 'guitar', 'piano', 'drum', 'singing', 'singer',
  'hiphop', 'rapper',
];

const PERSON_PAGE_WORDS = [
  'scene', 'use_case', 'selling_detail', 'effect', 'hero', 'brand_kv', 'poster_scene', 'poster_social', 'poster_creative',
];

// the cast block leaves brand_kv to the DNA rule alone
const CAST_PAGE_WORDS = PERSON_PAGE_WORDS.filter((w) => w !== 'brand_kv');

const pageHas = (pageId: string | undefined, words: string[]) => {
  const id = (pageId ?? '').toLowerCase();
  return words.some((w) => id.includes(w));
};

const MULTI_PEOPLE = /多人|群像|人群|两位|二人|两人|三位|三人|2人|3人|two\s+people|three\s+people/i;

function defaultRegion(outputLanguage?: string, targetRegion?: string): RegionKey {
  return own(REGION_BY_LANGUAGE, outputLanguage) ?? own(REGION_BY_MARKET, targetRegion) ?? 'no_preference';
}

function castingDraw(input: ModelDnaInput): boolean {
  if (input.castSeed) return fnv1a32(input.castSeed + ':cast') % 10 < 3;
  return (input.random ?? Math.random)() < 0.3;
}

const sourced = (...candidates: [unknown, ValueSource][]): SourcedValue => {
  for (const [value, source] of candidates) {
    if (given(value)) return { value: value.trim(), source };
  }
  return { source: 'none' };
};

export function resolveModelDna(input: ModelDnaInput): ModelDna {
  const supplement = (input.userSupplement ?? '').trim();
  const user = readSupplement(supplement);
  const ref = toReferencePerson(input.referencePerson) ?? {};
  const excluded = user.excludedRegions;

  const base = defaultRegion(input.outputLanguage, input.targetRegion);
  let drawn = base;
  const category = (input.productCategory ?? '').toLowerCase();
  if (base === 'european_white' && SPORTS_MUSIC_WORDS.some((w) => category.includes(w)) && castingDraw(input)) {
    drawn = 'black_african_diaspora';
  }
  const candidate = !excluded.includes(drawn) ? drawn : !excluded.includes(base) ? base : 'no_preference';

  const personPage = input.pageNeedsPerson ?? pageHas(input.pageId, PERSON_PAGE_WORDS);
  const userGaveField = [user.gender, user.age, user.hair, user.face, user.body, user.wardrobe, user.temperament].some(given);
  const personInfo =
    userGaveField || user.region !== undefined || Object.keys(ref).length > 0 || MULTI_PEOPLE.test(supplement);
  const hasPrimaryModel = personPage && (personInfo || candidate !== 'no_preference');

  const dna: ModelDna = {
    ethnicityRegion: hasPrimaryModel
      ? sourced([user.region, 'user'], [normalizeRegion(ref.ethnicityOrRegion), 'reference'], [candidate, 'language_default'])
      : { source: 'none' },
    genderPresentation: sourced([user.gender, 'user'], [ref.gender, 'reference']),
    ageBand: sourced([user.age, 'user'], [ref.age, 'reference']),
    faceProfile: sourced([user.face, 'user'], [ref.faceImpression, 'reference']),
    hairIdentity: sourced([user.hair, 'user'], [ref.hairstyle, 'reference']),
    bodyProfile: sourced([user.body, 'user'], [ref.bodyPosture, 'reference']),
    visualTemperament: sourced([user.temperament, 'user'], [ref.temperament, 'reference'], [ref.style, 'reference']),
    wardrobeSignature: sourced([user.wardrobe, 'user'], [ref.outfit, 'reference']),
    accessoriesSignature: sourced([ref.accessories, 'reference']),
    action: sourced([ref.action, 'reference']),
    productRelationship: sourced([ref.relationshipToProduct, 'reference']),
    lockIdentity: input.lockIdentity ?? true,
    hasPrimaryModel,
  };
  if (excluded.length > 0) dna.excludedRegions = excluded;
  return dna;
}

const COUNT_RULES: [RegExp, CastCount][] = [
  [/群像|人群|crowd|多人/i, 'group'],
  [/三位|三人|3人|three\s+people/i, 3],
  [/两位|二人|两人|2人|two\s+people/i, 2],
];

const COMPOSITION: Record<string, CastComposition> = { 1: 'solo', 2: 'pair', 3: 'small_group', group: 'crowd' };

const SHARING = /分享|朋友|家人|情侣|伴侣|共同|share|friends|family|couple/i;

const EMOTION = /热闹|开心|满足|沉醉|唯美|分享|愉悦|开心满足|joy|happy|celebration/i;

export function resolveCastPlan(input: CastPlanInput): CastPlan {
  const people = (input.referencePeople ?? []).map(toReferencePerson).filter((p): p is ReferencePerson => p !== null);
  const referencePerson = toReferencePerson(input.referencePerson) ?? people[0] ?? null;
  const primary = resolveModelDna({ ...input, referencePerson });
  const supplement = (input.userSupplement ?? '').trim();

  const count: CastCount =
    COUNT_RULES.find(([re]) => re.test(supplement))?.[1] ?? (people.length > 2 ? 'group' : people.length === 2 ? 2 : 1);
  const enabled =
    primary.hasPrimaryModel &&
    (MULTI_PEOPLE.test(supplement) || people.length > 1 || pageHas(input.pageId, ['selling_detail', 'use_case', 'scene']));

  const n = count === 'group' ? people.length : count - 1;
  const supporting = people.slice(1, n + 1).map((p, i) => ({
    role: i === 0 ? '陪伴者/共同使用者' : '场景配角',
    relationship: p.relationshipToProduct || '与主模特共同参与当前情境',
    ethnicityRegion: p.ethnicityOrRegion ?? '',
    genderPresentation: p.gender ?? '',
    ageBand: p.age ?? '',
    wardrobeDirection: p.outfit ?? '',
    action: p.action ?? '',
  }));

  return {
    enabled,
    count,
    primary,
    supporting,
    composition: COMPOSITION[String(count)],
    interaction: SHARING.test(supplement) ? '多人共同分享或共同使用商品' : '人物与商品建立一个清晰的主互动关系',
    emotionalOutcome: EMOTION.test(supplement) ? supplement : '由商品场景选择一个可信的典型消费情绪',
    identityConsistency: count === 1 ? 'primary_locked' : 'natural_group',
  };
}

// ---------------------------------------------------------------------------
// Prompt blocks
// ---------------------------------------------------------------------------

const sourcedLine = (label: string, v: SourcedValue) => (given(v.value) ? `${label}${v.value}（${v.source}）` : '');

const IDENTITY_LINES: [string, keyof ModelDna][] = [
  ['人种/区域：', 'ethnicityRegion'],
  ['性别呈现：', 'genderPresentation'],
  ['年龄段：', 'ageBand'],
  ['脸部/样貌印象：', 'faceProfile'],
  ['发型：', 'hairIdentity'],
  ['体态：', 'bodyProfile'],
  ['气质：', 'visualTemperament'],
];

const NO_FORCED_PERSON =
  '【人物规则】本页不因套图一致性要求而强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。';

export function buildModelDnaPrompt(dna: ModelDna | null | undefined, pageId: string): string {
  if (!dna || !dna.hasPrimaryModel || !pageHas(pageId, PERSON_PAGE_WORDS)) return NO_FORCED_PERSON;
  const lines = ['【主模特 DNA - 必须遵守】'];
  for (const [label, field] of IDENTITY_LINES) {
    const line = sourcedLine(label, dna[field] as SourcedValue);
    if (line) lines.push(line);
  }
  const signature = [dna.wardrobeSignature, dna.accessoriesSignature]
    .filter((v) => given(v.value))
    .map((v) => `${v.value}（${v.source}）`);
  if (signature.length > 0) lines.push('造型签名：' + signature.join('；'));
  if (dna.excludedRegions && dna.excludedRegions.length > 0) {
    lines.push('禁止人种：' + dna.excludedRegions.map((r) => REGION_LABELS[r]).join('、') + '（这些形象在所有图中均不得出现）');
  }
  lines.push(
    '来源优先级：用户显式要求 > 参考图补全 > 语言/市场低优先级候选。',
    dna.lockIdentity ? '本套图锁定同一主模特身份。' : '本页允许重新选角，但单张图内人物身份必须自洽。',
    '不可随页面改变：已确定的人种/区域、性别呈现、年龄段、脸部与肤色印象、发型、体态、核心气质。',
    '允许随页面变化：姿势、动作、表情、拍摄角度、场景、道具和商品互动关系。',
    pageId.startsWith('effect') || pageId === 'use_case' ? '本页按真实消费者呈现，不得随机更换主模特身份 DNA。' : '',
  );
  return lines.join('\n');
}

const countText = (count: CastCount) => (count === 'group' ? '小群像/人群' : `${count}人`);

function castPageLine(pageId: string): string {
  if (pageId === 'selling_detail') return '人物只辅助最强视觉冲击，商品轮廓、色彩和视觉记忆点优先。';
  if (pageId === 'use_case' || /^scene\d+$/.test(pageId)) return '人物/群像是主叙事，必须只有一个共同互动和一个情绪结果。';
  if (pageId === 'effect1' || pageId === 'effect2') return '人物为效果展示服务，商品与人物的对比/配合是核心。';
  return '人物只服务当前页面唯一任务。';
}

export function buildCastPlanPrompt(plan: CastPlan | null | undefined, pageId: string): string {
  if (!plan || !plan.enabled || !pageHas(pageId, CAST_PAGE_WORDS)) {
    return '【人物/群像策略】本页不强制新增人物；如使用手部或局部人物，也不得与已确定的人物 DNA 冲突。';
  }
  if (plan.count === 1 && plan.supporting.length === 0) return buildModelDnaPrompt(plan.primary, pageId);
  const supportingLines =
    plan.supporting.length > 0
      ? plan.supporting.map(
          (r, i) =>
            `${i + 2}号配角：` +
            [r.role, r.relationship, r.genderPresentation, r.ageBand, r.wardrobeDirection, r.action].filter(given).join('，'),
        )
      : ['配角：如无明确群像要求，不额外添加配角。'];
  return [
    '【人物/群像策略 - 必须遵守】',
    '人数：' + countText(plan.count) + '；构图：' + plan.composition,
    buildModelDnaPrompt(plan.primary, pageId),
    ...supportingLines,
    '互动关系：' + plan.interaction,
    '情绪结果：' + plan.emotionalOutcome,
    castPageLine(pageId),
    '所有人物必须共享一个清晰的互动关系，不生成互不相关的多人拼贴；不得把参考图多个人物的脸、发型或服饰拼成一个人；主模特身份不可随机更换，配角不得抢占商品或主模特焦点。',
  ].join('\n');
}

const COMPOSITION_NAMES: Record<CastComposition, string> = { solo: '单人', pair: '成对', small_group: '小群', crowd: '人群' };

export function summarizeCastPlan(plan: CastPlan | null | undefined): string {
  if (!plan || !plan.enabled) return '';
  const parts = [
    '人数：' + countText(plan.count) + '（' + COMPOSITION_NAMES[plan.composition] + '）',
    plan.interaction,
    plan.emotionalOutcome,
  ];
  if (plan.supporting.length > 0) {
    parts.push(
      `配角 ${plan.supporting.length} 位：` +
        plan.supporting.map((r) => [r.role, r.genderPresentation, r.ageBand, r.wardrobeDirection].join('/')).join('；'),
    );
  }
  return parts.join(' · ');
}

export interface LayoutPlan extends Omit<LayoutVariant, 'family'> {
  family: LayoutFamily;
  managed: boolean;
  positionId: string;
  avoidFamilies: LayoutFamily[];
  signature: string;
}

const variantSignature = (v: LayoutVariant) =>
  [v.family, v.mainRegion, v.readingDirection, v.productScale, v.insetShape, v.insetCount, v.hierarchy, v.annotation, v.productFacing].join('|');

export function unmanagedLayout(positionId: string): LayoutPlan {
  return {
    id: 'unmanaged',
    family: 'hero-inset',
    mainRegion: 'center',
    readingDirection: 'ltr',
    productScale: 'full',
    insetShape: 'none',
    insetCount: 0,
    hierarchy: 'one-main',
    annotation: 'none',
    productFacing: 'front',
    managed: false,
    positionId,
    avoidFamilies: [],
    signature: 'unmanaged',
  };
}

/** One layout per position, repeatable for the same inputs; neighbours avoid each other's families. */
export function planLayouts(
  positions: string[],
  presetId: string,
  groupId: string,
  attempt = 0,
): Record<string, LayoutPlan> {
  const usedFamilies: LayoutFamily[] = [];
  const usedSignatures = new Set<string>();
  const plans: Record<string, LayoutPlan> = {};
  for (const position of positions) {
    const rule = own(LAYOUT_POLICIES, position);
    if (!rule) {
      plans[position] = unmanagedLayout(position);
      continue;
    }
    const seed = `${groupId}:${presetId}:${position}:${attempt}`;
    const fresh = rule.families.filter((f) => !usedFamilies.includes(f));
    const families = fresh.length > 0 ? fresh : rule.families;
    const family = families[pick(seed + ':family', families.length)] ?? rule.defaultFamily;

    let variants = LAYOUT_VARIANTS.filter(
      (v) => v.family === family && v.insetCount <= rule.maxInsetCount && !rule.forbiddenFamilies.includes(v.family),
    );
    if (variants.length === 0) variants = LAYOUT_VARIANTS.filter((v) => v.family === rule.defaultFamily);
    let variant = variants[pick(seed + ':variant', variants.length)];
    if (usedSignatures.has(variantSignature(variant)) && variants.length > 1) {
      variant = variants.find((v) => !usedSignatures.has(variantSignature(v))) ?? variant;
    }
    const signature = variantSignature(variant);
    const shrink = !rule.allowFullProduct && (variant.productScale === 'full' || variant.productScale === 'large');
    plans[position] = {
      ...variant,
      productScale: shrink ? 'partial' : variant.productScale,
      managed: true,
      positionId: position,
      avoidFamilies: usedFamilies.slice(-2),
      signature,
    };
    usedFamilies.push(variant.family);
    usedSignatures.add(signature);
  }
  return plans;
}

export function buildLayoutPlanPrompt(plan: LayoutPlan | null | undefined, previous?: LayoutPlan | null): string {
  if (!plan || !plan.managed) return '';
  const avoided = [...new Set([...plan.avoidFamilies, ...(previous?.family ? [previous.family] : [])])];
  return [
    '【本套图布局执行方案】',
    '布局族：' + plan.family,
    '布局变体：' + plan.id,
    '主区域：' + plan.mainRegion,
    '阅读方向：' + plan.readingDirection,
    '商品展示级别：' + plan.productScale,
    '副图形状：' + plan.insetShape,
    '副图数量：' + plan.insetCount,
    '主次层级：' + plan.hierarchy,
    '标注方式：' + plan.annotation,
    '商品朝向：' + plan.productFacing,
    '套图避让：不要复用' +
      (avoided.length > 0 ? avoided.join('、') : '不要与相邻说明页重复') +
      '布局族；保持商品真实结构、比例、颜色、材质、Logo和原有文字不变。',
  ].join('\n');
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

const normalizePath = (p: string) => p.replace(/\\/g, '/').replace(/\/+/g, '/').replace(/\/$/, '');

/** The path relative to the folder, or "" when it is not inside (also "" for the folder itself). */
export function relativePathUnder(path: string | null | undefined, folder: string | null | undefined): string {
  const p = normalizePath(path ?? '');
  const f = normalizePath(folder ?? '');
  if (!p || !f) return '';
  if (p === f) return '';
  return p.startsWith(f + '/') ? p.slice(f.length + 1) : '';
}
