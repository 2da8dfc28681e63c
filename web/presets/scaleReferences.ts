// Physical scale anchors and strictness levels. Drawing models love to shrink a sofa into a
// toy or blow a lipstick up to furniture size; these fragments pin the product to real sizes.

export interface ScaleReference {
  key: string;
  label: string;
  hint: string;
  promptFragment: string;
}

export const SCALE_REFERENCES: ScaleReference[] = [
  {
    key: 'human_hand',
    label: '手部参照',
    hint: '商品被手握 / 手持 / 手拿时，手与商品的真实比例',
    promptFragment:
      'product is shown being held, grasped, or operated by a realistic adult human hand (palm width about 9cm, finger length about 7-8cm); size the product exactly as it sits in a real adult hand: a lipstick pinched between thumb and index finger, a smartphone of about 15cm spanning the palm, a bottle of about 7cm diameter gripped by the whole hand, a mug handle taken by one or two fingers; the hand-to-product proportion must stay physically consistent, never miniaturised like a toy nor exaggerated into a giant',
  },
  {
    key: 'human_body',
    label: '人体参照',
    hint: '商品旁边 / 手上 / 背上有真实人体出现时的尺度',
    promptFragment:
      'product is shown with a realistic adult human figure for scale (height about 170cm, head about 23cm, torso about 60cm, hand span about 18cm); size the product consistently with that body: a carry-on suitcase of about 55cm reaches the knee, a backpack of about 45cm covers the upper back, a floor lamp of about 150cm stands near shoulder height, a coat of about 100cm falls to mid-thigh; keep body and product in true proportion, never miniaturised like a toy nor exaggerated into a giant',
  },
  {
    key: 'human_face',
    label: '面部 / 化妆场景',
    hint: '化妆品 / 护肤品 / 眼镜 / 帽子等面部相关商品',
    promptFragment:
      'product is shown next to a realistic adult human face (head height about 23cm, distance between the eyes about 6cm, mouth width about 5cm, nose length about 5cm); size the product consistently with the face: a lipstick about 9cm long and 1.5cm across, a mascara wand about 15cm, a foundation bottle about 10cm tall; a natural photographic face with real skin, no cartoon or miniature face, and the product never miniaturised like a toy nor exaggerated into a giant',
  },
  {
    key: 'everyday_objects',
    label: '日常物件组合',
    hint: '商品与杯子 / 手机 / 笔电 / 书等常见物件同框',
    promptFragment:
      'product is shown alongside standard everyday objects for scale anchoring (a coffee mug about 9cm tall, a drinking glass about 10cm, a smartphone about 15cm, a credit card 8.5×5.4cm, a pen about 14cm, a book about 21cm, an open laptop about 30cm deep, a wine bottle about 30cm, a fork about 18cm); place the product at its true size among them, never miniaturised like a toy nor exaggerated into a giant',
  },
  {
    key: 'furniture',
    label: '家具尺度',
    hint: '商品摆放在桌面 / 椅子 / 沙发 / 床上',
    promptFragment:
      'product is shown on or beside standard furniture for scale (dining table top about 75cm high, desk about 72cm, coffee table about 45cm, mattress surface about 50cm, sofa seat about 45cm, chair seat about 45cm, kitchen counter about 90cm); the product must rest on these surfaces at its real size, never miniaturised like a toy nor exaggerated into a giant',
  },
  {
    key: 'architectural',
    label: '建筑 / 空间尺度',
    hint: '商品在房间 / 门口 / 墙面 / 地板上出现',
    promptFragment:
      'product is shown in architectural context for absolute scale anchoring (interior door about 210cm high and 80cm wide, ceiling about 270cm, floor tile about 30cm, wall outlet about 30cm above the floor, light switch about 120cm, doorknob about 90cm, stair rise about 17cm); the product must occupy the room at its true physical size, never miniaturised like a toy nor exaggerated into a giant',
  },
];

export function getScaleReference(key: string): ScaleReference | undefined {
  return SCALE_REFERENCES.find((r) => r.key === key);
}

export type ScaleStrictnessKey = 'strict' | 'moderate' | 'artistic';

export interface ScaleStrictnessLevel {
  key: ScaleStrictnessKey;
  label: string;
  hint: string;
  promptFragment: string;
  negativeFragment: string;
}

export const SCALE_STRICTNESS_LEVELS: ScaleStrictnessLevel[] = [
  {
    key: 'strict',
    label: '真实（推荐）',
    hint: 'STRICT 真实尺度——商品与参照物必须 1:1 物理一致，禁止任何夸张',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: STRICT] the product must appear at its true-to-life physical size relative to every human, hand and object in the frame, 1:1 physically consistent with the scale anchors; no miniaturisation, no exaggeration, no forced perspective or compositional scaling tricks',
    negativeFragment:
      'physically impossible scale, oversized product dwarfing people, miniature toy-like product, giant product, inconsistent object proportions, forced perspective scale distortion',
  },
  {
    key: 'moderate',
    label: '适度（±20% 构图调整）',
    hint: 'MODERATE 适度——优先真实，但允许 ±20% 构图微调',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: MODERATE] keep the product close to its real physical size relative to humans and objects; realism is preferred, mild compositional scaling of ±20% is allowed for framing, proportions must stay believable',
    negativeFragment: 'extreme scale distortion, product several times its real size, toy-like miniature product, absurd proportions',
  },
  {
    key: 'artistic',
    label: '艺术（允许夸张）',
    hint: 'ARTISTIC 艺术——允许巨物化、纪念碑式或概念化的夸张尺度',
    promptFragment:
      '[PHYSICAL SCALE STRICTNESS: ARTISTIC LICENSE] exaggerated scale and monumental product presence are permitted for conceptual impact; the product may be enlarged or set in surreal scale relationships while its shape, material, colour and details stay accurate',
    negativeFragment: '',
  },
];

export const DEFAULT_SCALE_STRICTNESS: ScaleStrictnessKey = 'strict';

export function getScaleStrictness(key: string): ScaleStrictnessLevel | undefined {
  return SCALE_STRICTNESS_LEVELS.find((l) => l.key === key);
}
