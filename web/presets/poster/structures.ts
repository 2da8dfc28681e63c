// The two set modes of the poster page: 电商 (classic, shop main images) and 海报 (control,
// outdoor large-format posters). Each has eight directions; the first three are the core set.
// Every direction carries a guide, a drawing template and the boundary text the analysis
// request uses to keep neighbouring directions from taking each other's job.

import type { DirectionTemplate } from '../detailStructure/types';

export type { DirectionTemplate };

export type StructurePresetId = 'classic' | 'control';

export interface StructureItem {
  key: string;
  label: string;
  analysisKey: string;
  group: 'core' | 'extension';
  guide: string;
}

export interface StructurePreset {
  id: StructurePresetId;
  label: string;
  items: StructureItem[];
  templates: Record<string, DirectionTemplate>;
}

type ItemRow = [key: string, label: string, analysisKey: string, group: 'core' | 'extension', guide: string];

const CLASSIC_ITEMS: ItemRow[] = [
  ['hero_scene', '完整海报图', 'hero_scene', 'core',
    '【主图·完整海报图】整套主图的第一张：完整商品居于视觉中心，配一句短标题和品牌级背景，像一张可以直接投放的完整海报。商品轮廓完整清晰，画面干净有秩序，负责建立全套的色调、光源和字体气质。'],
  ['selling_detail', '最强视觉氛围图', 'selling_detail', 'core',
    '【主图·最强视觉氛围图】用商品最强的一个视觉记忆点（色彩、轮廓、光泽或标志性结构）制造停留：大胆的光影、特写或戏剧化构图，让人在信息流里一眼停下。只放大一个记忆点，不讲参数，不堆卖点。'],
  ['use_case', '经典使用氛围图', 'use_case', 'core',
    '【主图·经典使用氛围图】真实可信的典型使用瞬间：目标用户在合适的场景里正在使用商品，表情和动作传递使用后的满足感。场景服务商品，商品清晰可辨，突出情绪价值而非功能说明。'],
  ['brand_kv', '工艺细节图', 'brand_kv', 'extension',
    '【主图·工艺细节图】只证明一个可从商品图确认的加工工艺细节（缝线、包边、抛光、焊点、雕刻等）：微距或局部大特写，侧光勾勒工艺纹理，可配一句工艺短标题和一条引线标注。'],
  ['comparison', '材料/原料细节图', 'comparison', 'extension',
    '【主图·材料/原料细节图】只证明一种材料或原料的真实质感：纤维、木纹、金属拉丝、皮面毛孔或食材原料的近景，光线贴合材质表现触感，可配材料名称短标签，不做功能与场景叙事。'],
  ['function', '功能', 'function_demo', 'extension',
    '【电商主图·扩展项：功能发生瞬间】抓住核心功能正在发生的一瞬间：出水、加热、折叠、吸附、发光等动作被清楚看见，用动势线或局部放大说明结果，一张图只演示一个功能。'],
  ['combo', '组合', 'combo', 'extension',
    '【电商主图·扩展项：套装关系】展示套装、配件、多角度或包装带来的价值：整齐的平铺或阶梯陈列，每件物品都清楚可数，只出现商品图中确认存在的组件，不虚构赠品。'],
  ['hot_ctr', '爆款', 'hot_ctr', 'extension',
    '【电商主图·扩展项：单一抓眼理由】为货架和信息流点击率而设计：一个最强购买理由配高对比主标题，商品大而清晰，色块利落，保持真实可信，不用夸张促销和虚构数据。'],
];

const CONTROL_ITEMS: ItemRow[] = [
  ['poster_brand', '品牌KV', 'poster_brand_kv', 'core',
    '【通用海报·核心3张之1 — 品牌记忆锚点】户外大画幅品牌主视觉：一个商品、一个标志性姿态、一句2-6字的品牌级短标题，大色域背景和充足留白，远距离三秒内记住商品与品牌气质。'],
  ['poster_selling', '卖点海报', 'poster_selling', 'core',
    '【通用海报·核心3张之2 — 单一广告隐喻】把一个核心卖点转成一个视觉隐喻：用夸张而可信的画面让利益点一眼可懂，画面只有一个动作或一个比喻，文字只保留一句短标题。'],
  ['poster_scene', '场景海报', 'poster_scene', 'core',
    '【通用海报·核心3张之3 — 典型满意情景】户外传播级的使用情境：真实人物在一个令人向往的场景里享受商品带来的结果，电影感光影，人物与商品关系清楚，情绪饱满但不做作。'],
  ['poster_material', '材质', 'poster_material', 'extension',
    '【通用海报·扩展项 — 单一感官证据】用一个大画面证明材料质感：把触感、光泽或纹理放大到海报尺度，材质即主角，画面简洁，只配一句感官短语。'],
  ['poster_params', '参数', 'poster_specs', 'extension',
    '【通用海报·扩展项 — 一个大事实】只表达一到三个已确认的规格事实，以超大数字和单位作为视觉主体，商品在旁作证，版式像户外广告而不是参数表。'],
  ['poster_promo', '促销', 'poster_promo', 'extension',
    '【通用海报·扩展项 — 一个已确认活动主题】只在用户给出活动信息时表现活动主题：一个醒目的活动短标题加商品主体，色彩热烈但有品牌感，不编造价格、折扣和期限。'],
  ['poster_social', '社媒', 'poster_social', 'extension',
    '【通用海报·扩展项 — 可分享审美瞬间】适合收藏和转发的审美画面：生活方式构图、柔和自然光、有故事感的道具，商品自然融入，像一张值得分享的好照片。'],
  ['poster_creative', '创意', 'poster_creative', 'extension',
    '【通用海报·扩展项 — 一个极致广告记忆点】一个大胆的广告创意：超现实尺度、意想不到的组合或强烈的形式感，把商品的一个价值推到极致，商品本体保持真实不变形。'],
];

const TEMPLATE_ROWS: [key: string, type: string, goal: string, prompt: string][] = [
  ['hero_scene', '完整海报图', '完整商品与完整海报视觉锚点',
    '【主图·完整海报图】本图的唯一目标是建立整套主图的第一眼视觉锚点：完整商品以正面或最佳三分之四角度居于画面视觉中心，占画面45%-70%，轮廓完整不被裁切；背景为与商品色调协调的品牌级空间或渐变色域，光源方向明确、阴影真实；可放一句短标题和一行副标题，文字位于安全区且不遮挡商品。可以展示完整外观、主色和整体气质；不得加入人物使用氛围、工艺微距、材料特写、功能演示、套装陈列或促销元素，这些属于其它方向。'],
  ['selling_detail', '最强视觉氛围图', '用商品最强视觉记忆点制造停留',
    '【主图·最强视觉氛围图】本图的唯一目标是用商品最强的一个视觉记忆点让人停下：选出商品最具辨识度的轮廓、色彩、光泽或标志性结构，用戏剧化光影、大胆裁切、低角度或强对比构图把它放大成画面主角；氛围可以浓烈，但商品颜色、结构和材质必须真实。可以出现局部人物或手部作为气氛辅助；不得堆砌多个卖点、参数、功能步骤或完整使用场景，也不重复完整海报图的正面全景。'],
  ['use_case', '经典使用氛围图', '表现典型使用中的情绪价值',
    '【主图·经典使用氛围图】本图的唯一目标是表现典型使用瞬间中的情绪价值：目标用户在最常见、最可信的使用场景中正在使用商品，动作自然、表情放松满足，商品清晰可辨并处在视线焦点；环境细节真实有生活感，光线柔和自然。可以展示人物、场景和使用动作；不得变成功能原理说明、工艺特写或套装陈列，不重复完整海报图的棚拍构图。'],
  ['brand_kv', '工艺细节图', '证明一个可确认的加工工艺细节',
    '【主图·工艺细节图】本图的唯一目标是证明一个可以从商品图确认的加工工艺细节：选取缝线、包边、抛光面、焊接、雕刻或接缝中最能体现做工的一处，用微距或局部大特写呈现，侧光或掠射光勾勒工艺纹理，背景虚化；可配一句工艺短标题和一条引线标注。不得展示完整使用场景、人物氛围、材料原料科普或功能演示，也不得虚构商品上不存在的工艺。'],
  ['comparison', '材料/原料细节图', '证明一种材料或原料的真实质感',
    '【主图·材料/原料细节图】本图的唯一目标是证明一种材料或原料的真实质感：近距离呈现纤维、木纹、金属拉丝、皮面纹理或食材原料本身，光线贴合材质表现触感与密度，可将原料与商品局部并置说明来源；可配材料名称短标签。不得做功能演示、使用场景叙事或工艺引线标注，不得编造材料等级、产地和检测数据。'],
  ['function', '功能', '展示核心功能发生瞬间',
    '【电商主图·扩展项：功能发生瞬间】本图的唯一目标是展示一个核心功能正在发生的瞬间：把出水、加热、折叠、吸附、发光、降噪等作用过程可视化，用动势线、局部放大或前后状态清楚表达结果；商品保持真实结构，功能表现不夸大到违背物理常识。一张图只演示一个功能；不得变成多功能拼贴、参数表、情绪氛围图或套装陈列。'],
  ['combo', '组合', '展示套装、配件、多角度或包装价值',
    '【电商主图·扩展项：套装关系】本图的唯一目标是展示套装、配件、多角度或包装带来的价值：用整齐的平铺、阶梯陈列或主次分组让每件物品清楚可数，主商品最大、配件有序排列，包装只按商品图真实呈现；可配简短的组件名称标签。只出现商品图中确认存在的组件，不虚构赠品、数量或包装，不做人物使用场景。'],
  ['hot_ctr', '爆款', '货架/信息流中提高点击率但保持可信',
    '【电商主图·扩展项：单一抓眼理由】本图的唯一目标是在货架和信息流中提高点击率：从分析中选一个最强购买理由，做成高对比主标题，商品大而清晰、占画面主体，背景用利落的色块或简洁场景强化识别度；整体醒目但可信。不得使用虚构价格、销量、排名、认证或夸张促销贴纸，也不要重复其它方向的氛围、工艺或功能内容。'],
  ['poster_brand', '品牌KV', '品牌形象传播',
    '【通用海报·户外大画幅：品牌记忆锚点】本图的唯一目标是户外品牌形象传播：一个商品以标志性姿态占据画面视觉中心，大面积纯净色域或极简空间承托，光影精准高级；只放一句2-6字的品牌级短标题，位于远距离可读的安全区。远看三秒内记住商品轮廓和品牌气质；不得加入卖点隐喻、使用情节、参数数字或促销信息。'],
  ['poster_selling', '卖点海报', '把卖点转化为户外广告视觉',
    '【通用海报·户外大画幅：单一广告隐喻】本图的唯一目标是把一个核心卖点转化为户外广告视觉：为这个卖点找到一个一眼可懂的视觉隐喻或夸张而可信的画面动作，商品是隐喻的核心，画面只有一个动作、一个比喻和一句短标题。不得罗列多个卖点，不得出现参数表、使用情景叙事或品牌KV式的静态陈列。'],
  ['poster_scene', '场景海报', '展示户外传播级的使用情境和情绪价值',
    '【通用海报·户外大画幅：典型满意情景/高级联想】本图的唯一目标是展示户外传播级的使用情境和情绪价值：一个令人向往的场景里，真实人物正享受商品带来的结果，电影感光影和开阔构图，人物与商品的关系一眼清楚；可以引入高级联想的环境，但情绪真实不做作。不得变成卖点隐喻、材质特写或参数说明。'],
  ['poster_material', '材质', '以单一大画面证明材料质感',
    '【通用海报·户外大画幅：单一感官证据】本图的唯一目标是以单一大画面证明材料质感：把一种已确认材料的触感、光泽或纹理放大到海报尺度，材质占据大部分画面并与商品轮廓呼应，光线强调质地；只配一句感官短语。不得出现人物场景、功能演示、多材质拼贴或参数数字。'],
  ['poster_params', '参数', '清晰表达规格参数',
    '【通用海报·户外大画幅：一个大事实】本图的唯一目标是清晰表达规格参数：只选一到三个分析中已确认的规格事实，以超大数字和单位作为视觉主体，商品在旁作为事实的证明，版式简洁有力像户外广告。不得编造或估算任何数字，不得做成密集参数表，也不加入场景和促销。'],
  ['poster_promo', '促销', '活动转化与购买刺激',
    '【通用海报·户外大画幅：一个已确认活动主题】本图的唯一目标是活动转化与购买刺激：只使用用户提供的活动主题作为一句醒目主标题，商品主体清晰，色彩热烈但保持品牌质感；用户未给出活动信息时，只表达"新品上市""限时推荐"式的中性主题。不得编造价格、折扣、期限、赠品或销量。'],
  ['poster_social', '社媒', '收藏、分享和种草传播',
    '【通用海报·户外大画幅：可分享审美瞬间】本图的唯一目标是收藏、分享和种草传播：用生活方式构图、柔和自然光和有故事感的道具营造一个值得转发的审美瞬间，商品自然融入而非硬广摆放，画面留有呼吸感。不得堆叠卖点文字、参数或促销贴纸，也不做棚拍式品牌KV。'],
  ['poster_creative', '创意', '创意记忆与广告冲击',
    '【通用海报·户外大画幅：一个极致广告记忆点】本图的唯一目标是创意记忆与广告冲击：用超现实尺度、意想不到的组合或强烈的形式感，把商品的一个价值推到极致，形成过目不忘的广告画面；创意只放大情绪与价值，商品外观、颜色、结构和Logo保持真实不变形。不得拼贴多个创意或加入参数和促销。'],
];

/** One sentence group per direction: its single task and what it leaves to the others. */
export const DIRECTION_BOUNDARIES: Record<string, string> = {
  hero_scene:
    '承担唯一完整海报图任务：完整商品与完整海报版式的第一眼视觉锚点。商品占45%-70%，可有短标题、品牌级背景和留白；避开人物氛围、工艺、材料、功能、套装或促销。',
  selling_detail:
    '承担唯一最强视觉氛围任务：只放大商品最有辨识度的一个视觉记忆点（轮廓、色彩、光泽或标志结构），用戏剧化光影和构图制造停留；避开完整正面全景、参数、多卖点堆叠和功能步骤。',
  use_case:
    '承担唯一经典使用氛围任务：目标用户在最典型的场景中正在使用商品，传递使用后的情绪价值，人物面部清晰、商品清楚可辨；避开棚拍全景、工艺微距、材料科普、功能原理和套装陈列。',
  brand_kv:
    '承担唯一工艺细节任务：只证明一个可从商品图确认的加工工艺（缝线、包边、抛光、焊接、雕刻等），微距或局部特写，可有一条引线标注；避开完整场景、人物、材料原料科普和功能演示。',
  comparison:
    '承担唯一材料/原料细节任务：只证明一种材料或原料的真实质感与来源，近景呈现纹理和密度，可配材料名短标签；避开工艺引线、功能演示、使用场景和人物。',
  function:
    '承担唯一功能瞬间任务：只演示一个核心功能正在发生的瞬间及其结果，可用动势线或局部放大；避开多功能拼贴、参数表、情绪氛围、工艺特写和套装陈列。',
  combo:
    '承担唯一套装关系任务：展示套装、配件、多角度或包装价值，每件物品清楚可数，只含商品图确认存在的组件；避开人物场景、功能演示、工艺特写和虚构赠品。',
  hot_ctr:
    '承担唯一点击理由任务：一个最强购买理由加高对比短标题，商品大而清晰，适合货架与信息流；避开虚构价格销量、夸张促销贴纸，以及其它方向的氛围、工艺和功能内容。',
  poster_brand:
    '承担唯一品牌记忆锚点任务：一个商品、一个标志性姿态、一句2-6字品牌级短标题，大色域与留白，远看三秒记住；避开卖点隐喻、使用情节、参数和促销。',
  poster_selling:
    '承担唯一卖点隐喻任务：把一个核心卖点变成一个一眼可懂的视觉隐喻，只有一个动作和一句短标题；避开多卖点罗列、参数表、情景叙事和静态品牌陈列。',
  poster_scene:
    '承担唯一满意情景任务：真实人物在令人向往的场景中享受商品结果，电影感光影，人物与商品关系清楚；避开卖点隐喻、材质特写、参数和促销。',
  poster_material:
    '承担唯一感官证据任务：把一种已确认材料的触感、光泽或纹理放大为海报主体，只配一句感官短语；避开人物场景、功能、多材质拼贴和数字。',
  poster_params:
    '承担唯一大事实任务：只用1-3个已确认规格事实，以超大数字和单位为视觉主体，商品在旁作证；避开编造数字、密集参数表、场景和促销。',
  poster_promo:
    '承担唯一活动主题任务：只使用用户给出的活动信息做一句醒目主标题，商品主体清晰；无活动信息时用中性上新主题；避开编造价格、折扣、期限和赠品。',
  poster_social:
    '承担唯一可分享审美任务：生活方式构图与自然光营造值得收藏转发的瞬间，商品自然融入；避开卖点堆字、参数、促销贴纸和棚拍KV。',
  poster_creative:
    '承担唯一极致记忆点任务：一个大胆创意（超现实尺度、意外组合或强形式感）把一个价值推到极致，商品本体真实不变形；避开多创意拼贴、参数和促销。',
};

const toItems = (rows: ItemRow[]): StructureItem[] =>
  rows.map(([key, label, analysisKey, group, guide]) => ({ key, label, analysisKey, group, guide }));

const templatesFor = (items: StructureItem[]): Record<string, DirectionTemplate> =>
  Object.fromEntries(
    TEMPLATE_ROWS.filter(([key]) => items.some((i) => i.key === key)).map(([key, type, goal, prompt]) => [key, { type, goal, prompt }]),
  );

const classicItems = toItems(CLASSIC_ITEMS);
const controlItems = toItems(CONTROL_ITEMS);

export const STRUCTURE_PRESETS: Record<StructurePresetId, StructurePreset> = {
  classic: { id: 'classic', label: '电商', items: classicItems, templates: templatesFor(classicItems) },
  control: { id: 'control', label: '海报', items: controlItems, templates: templatesFor(controlItems) },
};

export const DEFAULT_STRUCTURE_PRESET: StructurePresetId = 'classic';

export function getStructurePreset(id: string | undefined | null): StructurePreset {
  return id === 'control' ? STRUCTURE_PRESETS.control : STRUCTURE_PRESETS.classic;
}

export const isStructurePresetId = (id: unknown): id is StructurePresetId => id === 'classic' || id === 'control';

export const coreKeys = (preset: StructurePreset): string[] => preset.items.filter((i) => i.group === 'core').map((i) => i.key);

/** The classic items as the structured-answer reader needs them. */
export const CLASSIC_STRUCTURE_ITEMS = classicItems.map(({ key, label, analysisKey }) => ({ key, label, analysisKey }));
