// The creative brief prompt: product facts, model persona and scene from the pictures, and
// each direction's campaign role.
import type { Direction } from './types';
import { hintBlock, json } from './promptParts';

/** The brief's answer shape; the merged request's skeleton reuses its two parts. */
export const BRIEF_SKELETON = {
  productFacts: {
    productName: '',
    category: '',
    structure: '',
    color: '',
    material: '',
    sellingPoints: [],
    mainView: '',
    detectedViews: [],
    missingViews: [],
    usableMotionLanguage: [],
    motionRiskWarning: '',
    mustKeep: [],
    mustNotChange: [],
    modelPersona: {
      presence: '无/有/不可辨',
      gender: '',
      ageRange: '',
      styling: '',
      clothing: '',
      vibe: '',
      pose: '',
      transferable: [],
      notes: '',
    },
    sceneContext: { sceneType: '', setting: '', lighting: '', palette: '', props: [], atmosphere: '', notes: '' },
  },
  campaignDirections: [
    {
      directionId: '',
      directionLabel: '',
      campaignRole: '',
      primaryPurchaseReason: '',
      valueHook: '',
      valueProof: '',
      experiencePayoff: '',
      sharingPayoff: '',
      targetAudienceState: '',
      hookType: '',
      primaryScene: '',
      proofType: '',
      payoffType: '',
      tempoCurve: '',
      avoidFromOtherDirections: [],
    },
  ],
};

export function buildCreativeBriefPrompt(directions: Direction[], hint?: string): string {
  const list = directions.map((d) => ({ direction_id: d.id, direction_label: d.label, goal: d.goal }));
  return [
    '你是商品广告创意总监。只根据上传图片输出严格 JSON，不要 Markdown 或解释。',
    '',
    '本次需要完成两项工作：',
    '（1）商品识别：把图片中一切可见事实整理成三个维度，三个维度都必须输出。',
    '- productFacts：商品名称（图片上看不到品牌或名称时写“无法从图片确认”）、品类、结构、颜色、材质、卖点、主视角、已识别视角与缺失视角、可安全使用的动作语言、动作风险提示、必须保持的元素、禁止改变的元素。只写看得见的事实，不推测参数和功能。',
    '- modelPersona：图片中人物的出现情况 presence（无/有/不可辨）、性别、年龄段、造型、服装、气质、姿态、可迁移特征（发型、妆容、服饰、姿态等可以在视频中复用的特征）和中性备注。',
    '- sceneContext：场景类型、场所、光线、色调、道具、氛围和备注。',
    '（2）方向分工：为下列每个视频方向写出它在本次投放中的分工：campaignRole、primaryPurchaseReason、valueHook、valueProof、experiencePayoff、sharingPayoff、targetAudienceState、hookType、primaryScene、proofType、payoffType、tempoCurve、avoidFromOtherDirections。不同方向必须在购买理由、主场景、钩子、证据、收益、光线或节奏上明显区分，不能换个说法重复同一条思路。',
    '',
    '【视频方向列表】',
    json(list),
    ...hintBlock(hint),
    '',
    '【规则】',
    '1. 不得照抄空 schema：每个字段都要写入从图片得到的具体内容，确实看不到的写“无法从图片确认”。',
    '2. modelPersona 和 sceneContext 即使图片中没有人物或场景也必须输出，分别写“无”或“不可辨”。',
    '3. 图片中出现人物时，avoidFromOtherDirections 不得写出禁止或避免出现人物、模特、形象或落座的条目。',
    '4. 已识别的参考特征（人物造型、场景、道具、光线）是要在视频中复用的资产，不得把它们写成避让项。',
    '5. 商品的结构、颜色、材质、比例、LOGO 与文字以图片为唯一依据，不得改写或美化。',
    '',
    '【输出结构】',
    json(BRIEF_SKELETON),
  ].join('\n');
}
