// The try-on page's advanced person and scene options, with their hints and limits.

export interface TryonOption {
  value: string;
  label: string;
}

const o = (value: string, label: string): TryonOption => ({ value, label });
const IGNORE = o('ignore', '忽略');

export const MODEL_SOURCES: readonly TryonOption[] = [o('uploaded', '复用模特'), o('none', '生成模特'), o('ai_reference', '参考模特')];

export const modelSourceLabel = (source: string) => (source === 'none' ? 'AI 自动生成模特' : source === 'ai_reference' ? '参考模特' : '复用模特');

export const TRYON_PERSON_OPTIONS: Readonly<Record<'gender' | 'age' | 'body' | 'region' | 'background' | 'shot', readonly TryonOption[]>> = {
  gender: [IGNORE, o('female', '女'), o('male', '男'), o('neutral', '中性'), o('child', '儿童')],
  age: [IGNORE, o('18-25', '18-25'), o('25-35', '25-35'), o('35-45', '35-45'), o('45+', '45+')],
  body: [IGNORE, o('slim', '纤细'), o('standard', '标准'), o('tall', '高挑'), o('athletic', '健身'), o('plus', '大码')],
  region: [IGNORE, o('asian', '东亚'), o('western', '欧美'), o('south_asian', '南亚'), o('latin', '拉美'), o('middle_east', '中东'), o('african', '非洲'), o('mixed', '多元混血')],
  background: [IGNORE, o('white', '白底棚拍'), o('gray', '灰底棚拍'), o('studio', '摄影棚'), o('keep', '保留原场景'), o('indoor', '室内生活'), o('urban', '城市街区'), o('park', '公园户外')],
  shot: [IGNORE, o('full', '全身'), o('half', '半身'), o('detail', '特写'), o('walking', '行走'), o('sitting', '坐姿')],
};

export type PersonField = keyof typeof TRYON_PERSON_OPTIONS;

export const PERSON_FIELD_LABELS: Readonly<Record<PersonField, string>> = {
  gender: '性别',
  age: '年龄',
  body: '身材',
  region: '人物外貌倾向',
  background: '场景环境',
  shot: '构图镜头',
};

export const optionLabel = (field: PersonField, value: string): string =>
  TRYON_PERSON_OPTIONS[field].find((x) => x.value === value)?.label ?? value;

export const TRYON_HINTS: Readonly<Record<string, string>> = {
  modelSource: '复用模特：上传的模特图随商品图一起提交；生成模特：不提供模特图，人物由 AI 生成；参考模特：只用图片分析出的人物特征生成相似的新模特，不上传模特图。',
  reuseScene: '开启后锁定模特图原场景：广告牌、招牌、英文路牌、灯箱和路人都按原图保留，数量固定为 1。',
  reusePose: '开启后保留模特图的姿势、站位、动作、重心和视线，只替换商品。',
  multiSceneMode: '多人情景会按所选关系生成真实生活互动，选择后性别、年龄、身材不再单独生效。',
  multiSubject: '指定商品主要出现在哪个人物身上；自动时由画面自然决定。',
  gender: '只在单人模式下生效；忽略时按模特图或商品自动匹配。',
  age: '只在单人模式下生效；忽略时按模特图或商品自动匹配。',
  body: '只在单人模式下生效；忽略时保持模特图体型。',
  region: '影响人物肤色、五官、发色与气质倾向，不代表背景地区。',
  background: '指定画面所在的环境；忽略时由情景策略决定。',
  shot: '指定人物景别与动作；忽略时由情景策略决定。',
};

export const TRYON_LIMITS = {
  productsStandard: 8,
  productsMulti: 20,
  models: 20,
  supplementChars: 250,
  folderImages: 500,
} as const;

export const SCENE_COUNT_CHOICES = [1, 2, 3, 4] as const;
