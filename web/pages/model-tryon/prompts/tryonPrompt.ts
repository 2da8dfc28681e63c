// The drawing prompt of one try-on picture.
import { displayBaseText } from '../../../presets/tryon/baseText';
import { displayModeLabel } from '../../../presets/tryon/displayModes';
import { scenePreset } from '../../../presets/tryon/scenePresets';
import { multiSceneModeOf, MULTI_SUBJECTS, resolveMainSubject } from '../../../presets/tryon/multiPerson';
import { optionLabel, type PersonField } from '../../../presets/tryon/options';
import { sceneOfPicture, withoutStrategySection } from './answer';

/** The page settings a picture's prompt depends on. */
export interface TryonPromptSettings {
  mode: string;
  productType: string;
  prompt: string;
  modelSource: string;
  multiSceneMode: string;
  multiSubject: string;
  reuseScene: boolean;
  reusePose: boolean;
  pairingMode: string;
  gender: string;
  age: string;
  body: string;
  region: string;
  background: string;
  shot: string;
  productCount: number;
  /** True when the scene count is fixed to 1 (reuse scene, or a folder batch). */
  sceneLocked: boolean;
}

export interface TryonPicture {
  modelIndex: number;
  sceneIndex: number;
  sceneTotal: number;
  productIndex?: number;
}

const KEEP_ITEMS =
  '模特身上与本次商品无对应关系的物品（包、眼镜、首饰、手表、帽子等）全部保留原样；只移除画面中的贴纸、水印、签名和 AI 生成痕迹。新商品与原场景的边缘无缝衔接，光向、色温、颗粒与景深和原图一致。';

const SCENE_BLOCKS: Record<'scenePose' | 'sceneOnly' | 'restorePose' | 'restore', string> = {
  scenePose: [
    '【复用场景 + 复用姿态（默认启用 · 仅复用姿态模式 · 绝对硬约束 · 优先级低于商品保真/人物一致性）】',
    '完整保留模特图的场景：建筑、街景、室内陈设、广告牌、招牌、任何语言的文字与路牌、灯箱、路人和光影全部按原图还原，不增不减不挪位；完整保留模特的姿势、站位、手势、重心和视线，只把商品替换上身或放到手中。',
    KEEP_ITEMS,
  ].join('\n'),
  sceneOnly: [
    '【复用场景开关（默认启用 · 绝对硬约束 · 优先级低于商品保真/人物一致性）】',
    '完整保留模特图的场景：建筑、街景、室内陈设、广告牌、招牌、任何语言的文字与路牌、灯箱、路人和光影全部按原图还原，不增不减不挪位。',
    '【姿态可重新设计】人物的姿势、动作与朝向可以围绕商品展示重新设计，但人物在场景中的位置与比例须合理，脚下与地面接触真实。',
    KEEP_ITEMS,
  ].join('\n'),
  restorePose: [
    '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】',
    '当画面场景与模特图同源时，保持原场景的空间结构、主要陈设和光线方向，可按情景策略调整时间与局部道具；保持模特原有的姿势、重心与视线，只替换商品。',
    KEEP_ITEMS,
  ].join('\n'),
  restore: [
    '【参考图场景还原（绝对硬约束 · 与参考图同源时启用）】',
    '当画面场景与模特图同源时，保持原场景的空间结构、主要陈设和光线方向，可按情景策略调整时间、局部道具与人物动作；场景切换到新地点时，按情景策略完整重建一个真实可信的白天环境。',
    KEEP_ITEMS,
  ].join('\n'),
};

function sceneBlock(s: TryonPromptSettings): string {
  if (s.modelSource !== 'uploaded' && s.modelSource !== 'ai_reference') return '';
  if (s.reuseScene) return s.reusePose ? SCENE_BLOCKS.scenePose : SCENE_BLOCKS.sceneOnly;
  return s.reusePose ? SCENE_BLOCKS.restorePose : SCENE_BLOCKS.restore;
}

// The statement ends with its line or at the next "【" head, whichever comes first: what
// follows it is the seller's own text.
const OLD_ORDER_PARAGRAPH = /【图片顺序说明】\s*图1是模特图[^\n【]*\n?/g;
const OLD_ORDER_LINE = /^(?:图片顺序：图1=模特图|当前处理：以图1（模特图).*$\n?/gm;

/** The prompt box text without image-order statements left over from older versions. */
export const cleanVisiblePrompt = (text: string) => text.replace(OLD_ORDER_PARAGRAPH, '').replace(OLD_ORDER_LINE, '').trim();

function consumptionBlock(s: TryonPromptSettings): string {
  const box = cleanVisiblePrompt(s.prompt);
  if (!box) return '';
  const modeLine =
    s.mode === 'feature_generation'
      ? '本次为参考模特生成：模特图不会提交给绘图模型，下方【模特特征】与【参考模特】文字是人物外貌的唯一依据，请据此生成一位气质相似的全新模特。'
      : '本次为复用模特生成：模特图会随商品图一起提交，只提供人物五官、发型、肤色、体态与自然姿态，绝不提供其原有服装或随身商品。';
  return [
    '【用户可编辑提示词消费规则】',
    modeLine,
    '下方用户可见提示词的每一个段落（商品保真、模特特征、场景适配、融合关系、视觉世界观、比例锚点等）都必须在画面中得到体现，不得遗漏或自行改写。',
    '【商品外观保真（最高优先级 · 绝对硬约束）】商品外观以商品图为准，文字描述与商品图冲突时一律服从商品图。',
    '【无缝融合硬约束 — 服装/鞋/包/配饰替换时必须消除接缝暗边】',
    '1. 商品与人体、商品与背景的交界处不得出现暗色描边、白色光晕或生硬的抠图边缘；',
    '2. 商品附近的皮肤受光与整体光源一致，不出现局部偏色或亮度断层；',
    '3. 商品与身上保留的其它衣物自然衔接，领口、袖口、腰线、裤脚处的接缝平顺；',
    '4. 商品边缘顺着人体轮廓过渡进阴影，褶皱与投影方向和光源一致。',
    '【质量边界】不出现任何文字、水印、促销标签或虚假认证，不改变商品设计与比例。',
    '【比例硬约束】人物按 165-175cm 真实身高，商品按真实物理尺寸。',
    '【用户可见提示词】',
    withoutStrategySection(box),
  ].join('\n');
}

const PERSON_LINES: ReadonlyArray<[PersonField, string]> = [
  ['gender', '模特性别'],
  ['age', '模特年龄'],
  ['body', '模特身材'],
];

const GENERATION_LINES = {
  reference:
    '生成方式：参考模特。模特图不提交给绘图模型；依据分析得到的人物特征生成一位气质、年龄段与外貌倾向相似的全新原创模特，不复制任何真实个体的身份。',
  scenePose:
    '生成方式：复用模特。绘图时商品图在前、模特图在后；保持模特图人物的面部身份、发型、肤色、体态以及原有姿势和场景完全一致，只把商品真实地替换或添加到人物身上。',
  sceneOnly:
    '生成方式：复用模特。绘图时商品图在前、模特图在后；保持模特图人物的面部身份、发型、肤色与体态一致，原场景完整保留，姿势可以围绕商品展示重新设计。',
  free:
    '生成方式：复用模特。绘图时商品图在前、模特图在后；保持模特图人物的面部身份、发型、肤色与体态一致，场景沿用原图的视觉风格并可按情景加入叙事道具，但禁止出现英文、促销或品牌文字。',
};

export function buildTryonPrompt(s: TryonPromptSettings, pic: TryonPicture): string {
  const single = (s.pairingMode === 'multi_product' || s.pairingMode === 'paired') && pic.productIndex !== undefined && pic.productIndex >= 0;
  const l = single ? pic.productIndex! : 0;
  const n = Math.max(1, s.productCount);
  const oneRef = single || n === 1;
  const products = oneRef ? `图1（商品图第 ${l + 1} 张）` : `图1-${n}`;
  const modelImage = `图${(single ? 1 : n) + 1}`;
  const what = single ? `一个独立商品（商品图第 ${l + 1} 张，就是本图唯一要展示的商品，不是其它商品的角度图）` : '同一商品的多角度/细节参考，是唯一商品/服装来源';
  const label = displayModeLabel(s.productType);
  const analysed = sceneOfPicture(s.prompt, pic.sceneIndex);
  const sceneText = analysed || scenePreset(s.productType, pic.sceneIndex);
  const kind = analysed ? '图片分析定制情景' : '默认创意情景';
  const multi = multiSceneModeOf(s.multiSceneMode);
  const isMulti = multi.value !== 'single';

  const lines: string[] = [];
  if (s.modelSource === 'uploaded') lines.push(`图片顺序：${products}=商品图（${what}），${modelImage}=模特参考图（只提供五官/发型/肤色/体态/表情/气质，不提供目标服装）。`);
  else if (s.modelSource === 'ai_reference') lines.push(`图片顺序：${products}=商品图（${what}）。模特图不会提交给绘图模型；人物仅依据图片分析结果中的【模特特征/参考模特】文字生成。`);
  else lines.push(`图片顺序：${products}=商品图（${what}）。不提供模特图，人物由 AI 根据展示方式和高级选项生成。`);

  if (single && s.pairingMode === 'multi_product') {
    lines.push(`【多商品模式 · 本图硬约束】本图只展示商品 ${l + 1}（商品图第 ${l + 1} 张），由同一位贯穿全批次的同一模特穿戴/使用；不得出现本批次的其它商品，模特的脸型五官、发型、肤色与身材在所有画面中保持一致。`);
  } else if (single && s.pairingMode === 'paired') {
    lines.push(`【配对模式 · 本图硬约束】本图是商品 ${l + 1} 与模特 ${pic.modelIndex + 1} 的专属配对，只使用这位模特的身份特征展示这一件商品，不得借用其它配对的人物或商品。`);
  }
  lines.push(`展示方式：${label}。`);
  if (single && s.sceneLocked) lines.push('本图严格沿用所选模特与场景，只更换为本图对应的商品。');
  else {
    // pictures of one product that are not locked to one scene still need a scene each
    lines.push(`${kind}：第 ${pic.sceneIndex + 1}/${pic.sceneTotal} 个，${sceneText}`);
    lines.push('同一模特图的多个情景必须在场景、人物动作、镜头语言、光影氛围或商品互动方式上形成明显差异；不要重复同一背景或同一姿势。');
  }
  if (s.mode === 'feature_generation') lines.push(GENERATION_LINES.reference);
  else if (s.reuseScene) lines.push(s.reusePose ? GENERATION_LINES.scenePose : GENERATION_LINES.sceneOnly);
  else lines.push(GENERATION_LINES.free);
  if (s.modelSource === 'none') lines.push('【人物来源：不提供（AI 自动生成）】根据商品品类、展示方式与高级选项生成一位最合适的原创商业模特，五官自然、身材比例真实，不像任何已有真实个体。');
  if (s.modelSource === 'ai_reference') lines.push('【人物来源：参考模特】人物外貌只依据图片分析得到的【模特特征】与【参考模特】文字，生成一位气质相似的全新模特，不复刻参考人物的身份与精确五官。');
  if (isMulti && s.multiSubject !== 'first') {
    const subjectLabel = MULTI_SUBJECTS.find((x) => x.value === s.multiSubject)?.label ?? s.multiSubject;
    lines.push(`主展示对象：${subjectLabel}。商品应清晰出现在主展示对象身上/手上/身边。`);
  }
  if (isMulti) {
    lines.push(`【多人情景模式：${multi.label}】`);
    lines.push(`人物清单（共 ${multi.persons.length} 人）：`);
    for (const p of multi.persons) lines.push(`  - ${p.role}：${p.gender} · ${p.age} · ${p.desc}`);
    lines.push(`主展示对象：${resolveMainSubject(multi.value, s.multiSubject)}（商品穿戴或使用在该人物身上，其他人物作为关系与情绪的陪衬）。`);
    lines.push('人物之间要有真实的眼神、肢体与情绪互动，像被偶然抓拍到的生活瞬间；每个人物的比例、年龄特征与身高关系真实；商品只出现在主展示对象身上或手中，其他人物不穿戴同款；人物、商品与场景的空间关系清楚，不互相遮挡商品。');
    lines.push('多人纪实真实生活瞬间（按以下场景生成，所有场景必须白天光量充足）：');
    for (const line of multi.scenes) lines.push(line);
    lines.push('禁忌：禁止 5 人以上拥挤合影式摆拍、禁止卡通化家庭海报、禁止棚拍全家福、禁止广告大片、禁止暗调夜光。');
  } else {
    for (const [field, head] of PERSON_LINES) if (s[field] !== 'ignore') lines.push(`${head}：${optionLabel(field, s[field])}。`);
  }
  if (s.region !== 'ignore') lines.push(`人物外貌倾向：${optionLabel('region', s.region)}；影响人物肤色、五官、发色和整体气质倾向，不代表背景地区。`);
  if (s.background !== 'ignore') lines.push(`场景环境：${optionLabel('background', s.background)}；多人模式下必须保持真实生活互动，不做拥挤合影式摆拍。`);
  if (s.shot !== 'ignore') lines.push(`构图镜头：${optionLabel('shot', s.shot)}；多人模式下即使是特写，也要保留人物关系线索和共享空间。`);
  lines.push('保真等级：高保真。商品外观硬保真（绝对硬约束）：廓形、比例、主色、面料或材质质感、图案、Logo 与关键结构必须与商品图保持像素级一致，不许改变、新增、删减、变形、换色、偏移。');

  const person = isMulti
    ? '主展示对象'
    : s.modelSource === 'uploaded'
      ? `${modelImage}（模特图${pic.modelIndex + 1}）`
      : s.modelSource === 'ai_reference'
        ? '参考模特特征生成的新商业模特'
        : 'AI 自动生成的人物';
  const count = oneRef ? '1 个独立商品' : `${n}张商品图，同一商品多角度`;
  if (s.productType === 'clothing') {
    lines.push(`当前处理：把${products}（${count}）的服装真实穿到画面中${person}的人物身上；**仅替换商品本身**：移除人物原有的对应衣物，其余保留的衣物、配饰和发型不变，服装的版型、颜色、面料与细节完全按商品图还原。`);
  } else {
    const autoRule = s.productType === 'auto' ? '先判断商品品类，再选择最合适的人物与商品互动方式（穿着、佩戴、手持、携带、使用或陈列）；' : '';
    lines.push(`当前处理：把${products}（${count}）的商品按"${label}"方式自然展示到画面中${person}/场景中；${autoRule}商品外观完全按商品图还原，与人物的接触、受力和比例真实可信。`);
  }

  return [sceneBlock(s), displayBaseText(s.productType), consumptionBlock(s), lines.filter(Boolean).join('\n')].filter(Boolean).join('\n\n');
}

/** The short label of a picture's scene preset (the card's scene variant). */
export { scenePresetLabel } from '../../../presets/tryon/scenePresets';
