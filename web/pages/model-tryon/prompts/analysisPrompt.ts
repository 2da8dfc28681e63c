// The request text of the try-on image analysis: a JSON plan of the whole batch of pictures.
import type { PairingMode } from '../../../presets/tryon/displayModes';

export interface TryonAnalysisInput {
  productCount: number;
  /** Model photos sent along (0 when the person is generated). */
  modelCount: number;
  displayLabel: string;
  sourceLabel: string;
  sceneCount: number;
  supplement: string;
  reuseScene: boolean;
  reusePose: boolean;
  pairingMode: PairingMode | string;
}

/** Put in front of the analysis prompt: the product photo itself goes to the drawing model. */
export const TRYON_INDEXING_NOTE =
  '注意：商品图会作为图生图输入直接提交给绘图模型,商品外观以商品图本身为准。productFidelity 只需建立主要特征索引（品类、版型廓形、主色、面料类别、关键结构、五金类别），不要逐颗罗列纽扣、缝线、拼接或五金细节，不要凭猜测堆砌无法从图中确认的材质与工艺描述。';

/** Sections an earlier rendered analysis carries; a prompt box holding one is no user supplement. */
export const ANALYSIS_ECHO_MARKERS = ['【用户可编辑提示词消费规则】', '【商品保真】', '【模特场景适配】', '【比例锚点】', '【创意情景策略】'];

export type SupplementVerdict = { use: true; text: string } | { use: false; notice?: string };

/** Whether the prompt box counts as the user's supplement to the analysis. */
export function supplementOf(text: string, limit = 250): SupplementVerdict {
  const trimmed = text.trim();
  if (!trimmed) return { use: false };
  if (ANALYSIS_ECHO_MARKERS.some((m) => trimmed.includes(m))) return { use: false };
  const n = [...trimmed].length;
  if (n > limit) return { use: false, notice: `输入内容 ${n} 字，超过 ${limit} 字上限，本次不作为「用户补充事实」参与分析` };
  return { use: true, text: trimmed };
}

const differentProducts = (n: number) =>
  `第 1 张至第 ${n} 张（共 ${n} 张，是 ${n} 件互不相同的独立商品，必须逐一建档为 商品1 至 商品${n}，不得当作同一商品的多角度参考）`;

function inputDescription(i: TryonAnalysisInput): string {
  const n = i.productCount;
  const m = i.modelCount;
  const products = i.pairingMode === 'standard' ? `第 1 张至第 ${n} 张（共 ${n} 张，同一商品的多角度/细节参考，是唯一商品来源）` : differentProducts(n);
  const tail = `展示方式：${i.displayLabel}。生成方式：${i.sourceLabel}。`;
  if (m > 0) {
    const aim =
      i.pairingMode === 'multi_product'
        ? '同一模特逐个展示多件商品'
        : i.pairingMode === 'paired'
          ? '商品与模特一一配对展示'
          : `每张模特图需要生成 ${i.sceneCount} 个差异化创意情景`;
    return (
      `输入说明：共 ${n + m} 张图片，按提交顺序编号。商品图序号：${products}；模特图序号：第 ${n + 1} 张至第 ${n + m} 张（共 ${m} 张，只提供人物身份/五官/发型/肤色/体态/气质参考，不是目标商品）。` +
      `请严格按序号识别每张图的角色，不得混淆商品图与模特图。${tail}${aim}`
    );
  }
  return `输入说明：共 ${n} 张图片，全部为商品图（序号：${products}；不提供模特图，模特由 AI 自动生成）。${tail}共需 ${i.sceneCount} 个差异化创意情景。`;
}

const MULTI_PRODUCT_RULE = [
  '【多商品模式 · 绝对硬约束】',
  '本批次由同一位模特逐个展示每一件商品，每张画面只展示一件商品。请先锁定这位模特的身份特征（脸型五官、发型发色、肤色、身材与气质），在所有画面中保持完全一致；sceneStrategies 第 i 项专属于商品 i，sceneRole 写作「商品 i 展示」，场景、动作与镜头围绕该商品的品类和使用方式设计，不得把其它商品带入画面。',
].join('\n');

const PAIRED_RULE = [
  '【配对模式 · 绝对硬约束】',
  '商品 i 只与模特 i 配对，模特 i 是全部商品图之后的第 i 张模特图；sceneStrategies 第 i 项专属于第 i 对，sceneRole 写作「配对 i 展示」，不得交叉使用其它模特的身份或其它商品的外观。',
].join('\n');

const REUSE_SCENE_RULE = [
  '【复用场景开关（默认启用 · image_analysis 阶段绝对硬约束）】',
  '用户要求沿用模特图的原场景：背景建筑、街景、室内陈设、广告牌、招牌、任何语言的路牌、灯箱和路人都视为场景的一部分，必须原样保留。',
  '【对 image_analysis JSON 的硬约束】',
  '每一项 sceneStrategies 的 scene 都必须描述并保持模特图的原场景，不得改换地点；distinctFrom 不得写入任何场景切换；avoid 中不得把模特图里原有的招牌、文字、道具或路人列为需要规避的内容；差异只能来自动作、镜头、光影细节和商品互动方式。',
].join('\n');

const REUSE_POSE_RULE = [
  '【复用姿态开关（默认启用 · image_analysis 阶段绝对硬约束）】',
  '用户要求沿用模特图的姿态：身体朝向、站姿或坐姿、手势、重心分布和视线方向都必须保持不变；action 只描述商品如何自然适配这一姿态，不得声明任何姿态切换或新动作。',
].join('\n');

const PLANNER = [
  '你是高级电商视觉策划与商业摄影指导。请先通读全部输入图，理解商品的品类、价值与使用方式，再为整批画面制定一套统一而有差异的视觉方案。每张画面只能从以下四种策略中选择其一，并说明理由：',
  '1. 纪实生活：真实生活瞬间与抓拍感，强调可信与代入感；',
  '2. 高端商业/时装编辑：杂志级构图与造型，强调质感与品牌调性；',
  '3. 品牌叙事：用一个小故事或情绪线索串联人物与商品；',
  '4. 创意联想：从商品的材质、功能或情绪出发，做克制而有想象力的视觉联想，但商品外观与人物仍须真实。',
].join('\n');

const LIGHT_RULE =
  '光线规则：所有画面默认为白天，光量充足，以明亮窗户光、午后阳光或树荫斑驳光为主光；禁止暗调、夜景、霓虹和大面积阴影压暗商品；同一批次的色温与明暗基调保持统一，差异体现在光的方向、软硬和落点上。';

function jsonTemplate(withModel: boolean): string {
  const template = {
    productFidelity: '商品主要特征索引：品类、版型与廓形、主色、面料或材质类别、关键结构、五金类别，用一段话写清，不逐一罗列细小辅料',
    productValue: '这件商品值得被看见的生活价值、审美价值、功能价值或自我表达价值，用具体画面语言描述，不写销售话术',
    modelFeatures: withModel
      ? '模特图中人物的外貌、脸型五官、发型发色、肤色、身材体态与表情气质，并注明该图是全身、半身、头像还是局部裁切'
      : '不提供模特图：规划一位最适合该商品的 AI 模特，写清性别、年龄段、脸型五官、发型、肤色、身材与气质',
    modelSceneFit: withModel
      ? '结合模特图的气质与原场景，写出最适合的场景、动作、人物与镜头的距离和情绪，并说明所选策略及理由'
      : '结合规划的 AI 模特与商品，写出最适合的场景、动作、距离和情绪，并说明所选策略及理由',
    displayGoal: '当前展示方式需要证明的事：例如穿着合身、上脚舒适、容量够用、操作顺手或氛围到位',
    fusionScene: '人物、商品与场景之间的接触、受力、遮挡、比例、镜头与构图关系，写成可直接执行的拍摄说明',
    creativeCore: '整批画面共同的一个创意母题，用一句话概括',
    visualWorld: '整批画面共享的色彩、空间、材质、光线、构图与情绪基调',
    sceneStrategies: [
      {
        sceneRole: '本张画面在整套图中的职责',
        creativeMechanism: '所用策略（纪实生活/高端商业/品牌叙事/创意联想）与具体创意手法',
        scene: '具体时间、地点与环境细节',
        action: '人物正在做的具体动作及与商品的互动',
        productVisibility: '商品在画面中的位置、朝向、露出比例与清晰度要求',
        camera: '景别、机位、焦段与构图',
        lighting: '光源、方向、软硬与色温',
        distinctFrom: '与本批其它画面至少三个维度的差异',
        avoid: '本张需要规避的问题',
      },
    ],
    avoidScenes: '整批画面需要规避的场景、道具、动作与风格',
    scaleAnchor: '商品相对 165-175cm 真实人物或常见家具的尺寸锚点，例如长度到哪个身体部位、占桌面多大比例',
    referenceFeatures: withModel
      ? '用于绘图的人物描述：参考模特时写一位与模特图气质相似但全新的模特；复用模特时概括模特图人物的可辨识特征'
      : '用于绘图的唯一人物依据：完整描述规划的 AI 模特的外貌、发型、肤色、身材、气质与着装基调',
  };
  return JSON.stringify(template, null, 2);
}

function countRule(i: TryonAnalysisInput): string {
  if (i.pairingMode === 'multi_product') {
    return `sceneStrategies 必须严格为 ${i.productCount} 项（每项对应一个不同商品，由同一模特展示），商品按「商品1：…；商品2：…」逐一编号描述`;
  }
  if (i.pairingMode === 'paired') {
    return `sceneStrategies 必须严格为 ${i.productCount} 项（每项对应一组商品-模特配对），商品按「商品1：…；商品2：…」、模特按「模特1：…；模特2：…」逐一编号描述`;
  }
  return `sceneStrategies 必须严格为 ${i.sceneCount} 项`;
}

export function buildTryonAnalysisPrompt(i: TryonAnalysisInput): string {
  const parts: string[] = [];
  if (i.supplement.trim()) {
    parts.push(
      [
        '【用户补充事实 — 最高优先级】',
        `用户输入内容：${i.supplement.trim()}`,
        '以上是用户明确给出的事实与要求（如商品是什么、人物如何与商品互动），优先级高于你从图片中推测的任何结论；与图片推测冲突时以用户补充为准，并在相关字段中体现。',
      ].join('\n'),
    );
  }
  parts.push('请分析这组电商展示输入图，只输出 JSON，不要输出 Markdown，不要输出解释文字。');
  parts.push(inputDescription(i));
  if (i.pairingMode === 'multi_product') parts.push(MULTI_PRODUCT_RULE);
  if (i.pairingMode === 'paired') parts.push(PAIRED_RULE);
  if (i.reuseScene) parts.push(REUSE_SCENE_RULE);
  if (i.reusePose) parts.push(REUSE_POSE_RULE);
  parts.push(PLANNER);
  parts.push(LIGHT_RULE);
  parts.push('JSON 字段必须使用以下结构，所有值用中文自然语言字符串：\n' + jsonTemplate(i.modelCount > 0));
  const differentGoods = i.pairingMode !== 'standard';
  const diversity = differentGoods
    ? '各画面展示的是不同商品：可以共用同一场景与同一模特，但每张只展示自己对应的商品，不得混入其它商品。'
    : '每张画面都要有自己的 sceneRole，并在场景、叙事时刻、动作、景别、机位、光线、商品展示维度、创意机制这八个方面中至少三个方面与其它画面不同。';
  parts.push(['要求：', countRule(i) + '，每项均为对象且字段不能为空；先在内部完成整套图蓝图再输出。', diversity].join('\n'));
  return parts.join('\n\n');
}

/** The page's full analysis request: the indexing note in front of the prompt. */
export const tryonAnalysisRequest = (i: TryonAnalysisInput) => `${TRYON_INDEXING_NOTE}\n\n${buildTryonAnalysisPrompt(i)}`;
