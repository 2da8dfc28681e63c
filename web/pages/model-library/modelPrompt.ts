// The model library's settings, its recommendation of attributes and the prompt of one picture.
import { CHILD_AGES, attributePhrase, type AttributeTable } from '../../presets/modelAttributes';

export interface ModelSettings {
  gender: string;
  selectedAges: string[];
  perAgeCount: number;
  region: string;
  skin: string;
  body: string;
  faceFeatures: string[];
  hairLength: string;
  hairStyle: string;
  temperaments: string[];
  identities: string[];
  expression: string;
  market: string;
  pose: string;
  shot: string;
  angle: string;
  commercialStyle: string;
  photographyStyle: string;
  lighting: string;
  referenceMode: string;
  lens: string;
  depth: string;
  aspectRatio: string;
  size: string;
  extraPrompt: string;
  recommendationTouched: Record<string, boolean>;
}

export const DEFAULT_MODEL_SETTINGS: Readonly<ModelSettings> = Object.freeze({
  gender: 'female',
  selectedAges: ['young_adult', 'mature_young'],
  perAgeCount: 1,
  region: 'east_asia',
  skin: 'natural',
  body: 'standard',
  faceFeatures: ['oval'],
  hairLength: 'auto',
  hairStyle: 'auto',
  temperaments: ['friendly'],
  identities: ['fashion'],
  expression: 'confident',
  market: 'auto',
  pose: 'standing',
  shot: 'full',
  angle: 'eye',
  commercialStyle: 'premium',
  photographyStyle: 'catalog',
  lighting: 'commercial',
  referenceMode: 'attributes',
  lens: '85mm',
  depth: 'natural',
  aspectRatio: '3:4',
  size: '1K',
  extraPrompt: '自然光影，干净高级背景，适合电商详情页和主图延展使用。',
  recommendationTouched: {},
});

export const MAX_MODEL_PICTURES = 12;
export const MAX_MODEL_REFERENCES = 3;

type Recommendable = Pick<
  ModelSettings,
  'region' | 'skin' | 'body' | 'faceFeatures' | 'hairLength' | 'hairStyle' | 'temperaments' | 'identities' | 'expression' | 'photographyStyle' | 'lighting' | 'commercialStyle'
>;

export const RECOMMENDED_FIELDS: ReadonlyArray<keyof Recommendable> = [
  'region',
  'skin',
  'body',
  'faceFeatures',
  'hairLength',
  'hairStyle',
  'temperaments',
  'identities',
  'expression',
  'photographyStyle',
  'lighting',
  'commercialStyle',
];

const BASE: Recommendable = {
  region: 'east_asia',
  skin: 'natural',
  body: 'standard',
  faceFeatures: ['oval'],
  hairLength: 'auto',
  hairStyle: 'auto',
  temperaments: ['friendly'],
  identities: ['fashion'],
  expression: 'confident',
  photographyStyle: 'catalog',
  lighting: 'commercial',
  commercialStyle: 'premium',
};

const MARKET_PRESETS: Record<string, Partial<Recommendable>> = {
  western: { region: 'western', skin: 'fair', faceFeatures: ['cheekbones', 'thick_brows'], temperaments: ['professional', 'friendly'], expression: 'confident', photographyStyle: 'lifestyle', lighting: 'natural', commercialStyle: 'amazon' },
  japan: { region: 'east_asia', skin: 'fair', faceFeatures: ['oval', 'double_eyelids'], temperaments: ['gentle', 'friendly'], expression: 'smile', photographyStyle: 'catalog', lighting: 'soft', commercialStyle: 'premium' },
  korea: { region: 'east_asia', skin: 'fair', faceFeatures: ['oval', 'long_lashes'], hairLength: 'medium', hairStyle: 'wavy', temperaments: ['luxury', 'elegant'], expression: 'confident', photographyStyle: 'editorial', lighting: 'soft', commercialStyle: 'zara' },
  southeast_asia: { region: 'southeast_asia', skin: 'natural', temperaments: ['friendly', 'vibrant'], expression: 'smile', photographyStyle: 'lifestyle', lighting: 'natural' },
  middle_east: { region: 'middle_east', skin: 'tan', faceFeatures: ['cheekbones'], temperaments: ['luxury', 'elegant'], expression: 'confident', photographyStyle: 'campaign', lighting: 'commercial', commercialStyle: 'premium' },
  latin: { region: 'latin', skin: 'tan', faceFeatures: ['cheekbones'], temperaments: ['vibrant', 'friendly'], expression: 'happy', photographyStyle: 'lifestyle', lighting: 'natural' },
};

const GENDER_PRESETS: Record<string, Partial<Recommendable>> = {
  female: { body: 'tall', faceFeatures: ['oval', 'long_lashes'], hairLength: 'long', hairStyle: 'wavy', identities: ['fashion'] },
  male: { body: 'athletic', faceFeatures: ['square', 'thick_brows'], hairLength: 'short', hairStyle: 'straight', identities: ['fashion', 'professional'] },
  androgynous: { body: 'standard', faceFeatures: ['oval', 'cheekbones'], hairLength: 'medium', hairStyle: 'straight', identities: ['fashion'] },
};

const union = (...lists: Array<readonly string[] | undefined>) => [...new Set(lists.flatMap((l) => l ?? []))];

/** The recommended attributes of a gender and a market. */
export function recommend(gender: string, market: string): Recommendable {
  const m = MARKET_PRESETS[market] ?? {};
  const g = GENDER_PRESETS[gender] ?? {};
  const picked = m.temperaments?.length || g.temperaments?.length ? union(m.temperaments, g.temperaments) : union(BASE.temperaments, m.temperaments, g.temperaments);
  return {
    ...BASE,
    ...m,
    ...g,
    faceFeatures: union(BASE.faceFeatures, m.faceFeatures, g.faceFeatures).slice(0, 4),
    temperaments: picked.slice(0, 3),
    identities: union(BASE.identities, m.identities, g.identities).slice(0, 2),
  };
}

/** Settings with the recommendation applied to every field the user has not set by hand. */
export function applyRecommendation(s: ModelSettings, all = false): ModelSettings {
  const r = recommend(s.gender, s.market);
  const next: ModelSettings = { ...s, ...(all ? { recommendationTouched: {} } : {}) };
  for (const f of RECOMMENDED_FIELDS) if (all || !s.recommendationTouched[f]) (next as unknown as Record<string, unknown>)[f] = r[f];
  return next;
}

const phrases = (table: AttributeTable, keys: string[]) => keys.map((k) => attributePhrase(table, k)).filter(Boolean).join(', ');

export function buildModelPrompt(s: ModelSettings, age: string, referenceCount: number): string {
  const identity = s.referenceMode === 'identity';
  const lines = [
    '生成一位原创电商商业模特。',
    `性别： ${attributePhrase('gender', s.gender)}`,
    `年龄： ${attributePhrase('age', age)}`,
    `市场： ${attributePhrase('market', s.market)}`,
    `地区： ${attributePhrase('region', s.region)}`,
    `肤色： ${attributePhrase('skin', s.skin)}`,
    `身材： ${attributePhrase('body', s.body)}`,
    `面部特征： ${phrases('faceFeatures', s.faceFeatures) || '自然真实的面部特征'}`,
    `发型发长： ${attributePhrase('hairLength', s.hairLength)}, ${attributePhrase('hairStyle', s.hairStyle)}`,
    `气质： ${phrases('temperaments', s.temperaments)}`,
    `身份定位： ${phrases('identities', s.identities)}`,
    `表情： ${attributePhrase('expression', s.expression)}`,
    `姿态： ${attributePhrase('pose', s.pose)}`,
    `镜头与构图： ${[attributePhrase('shot', s.shot), attributePhrase('angle', s.angle), attributePhrase('lens', s.lens), attributePhrase('depth', s.depth)].join(', ')}`,
    `灯光： ${attributePhrase('lighting', s.lighting)}`,
    `摄影风格： ${attributePhrase('photographyStyle', s.photographyStyle)}`,
    `商业风格： ${attributePhrase('commercialStyle', s.commercialStyle)}`,
    referenceCount > 0 ? attributePhrase('referenceMode', s.referenceMode) : '',
    identity ? '垫图形象保持模式：保持上传模特为同一个人，不要生成不同面孔；在所有生成结果中保持人物身份一致。' : '生成一个完全原创的新人物；不要像任何已有真实个体。',
    '专业电商时尚摄影，自然皮肤质感，真实面部结构，真实可信的光影，高质量商业广告质感，干净背景，适合电商营销使用。',
    CHILD_AGES.has(age) ? '儿童安全的商业摄影，服装符合年龄，表情自然纯真，不要诱导性姿态，不要成人化造型。' : '',
    s.extraPrompt.trim(),
  ];
  return lines.filter((l) => l !== '').join('\n');
}

const NEGATIVE_IDENTITY = '低质量，模糊，面部畸形，不真实人体结构，变成不同人物，身份改变，面部不一致，重复人物，文字，水印，标志，过度磨皮的塑料质感皮肤';
const NEGATIVE_ORIGINAL = '低质量，模糊，面部畸形，不真实人体结构，重复人物，文字，水印，标志，过度磨皮的塑料质感皮肤，复制参考人物身份';

export const modelNegative = (referenceMode: string) => (referenceMode === 'identity' ? NEGATIVE_IDENTITY : NEGATIVE_ORIGINAL);
