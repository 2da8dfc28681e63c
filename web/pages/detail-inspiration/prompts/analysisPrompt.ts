// The inspiration analysis request: product facts, one visual language of the style photos and
// one brief per screen, asked of a language model that sees product photos first.

import { type StructureItem, type StructurePreset } from '../../../presets/detailStructurePresets';
import {
  CLASSIC_DETAIL_ADDENDUM,
  CLASSIC_DIVERSITY_RULES,
  INSPIRATION_DIRECTION_BOUNDARIES,
  TECH_CATEGORY_ADDENDA,
} from '../../../presets/inspirationDirections';

export const INSPIRATION_ANALYSIS_SYSTEM_PROMPT = [
  '你是电商详情页图片分析师与高级电商视觉策划。',
  '【事实来源】商品事实（名称、品类、外观、颜色、材质、结构、功能、卖点、包装、规格）只能来自商品图；风格图只提供场景、空间、光线、构图、色彩、人物与道具关系和摄影语言，绝不把风格图里的商品、品牌、Logo、文字或包装当作当前商品的事实；看不清或无法判断的事实一律写"无法从图片确认"，不要猜测或补全；不编造价格、销量、认证、专利、检测数据和售后承诺。',
  '',
  '【目标】围绕“效果方面全面优化和提升”，为详情页 20 个方向各写一份可直接转成绘图提示词的方向草案：每个方向只有一个目标和一个视觉焦点，只写本方向自己的字段，与相邻方向硬性区分，不互相借用场景、卖点或构图。',
  '',
  '【输出格式】只输出"【STRUCTURED_DATA】"，紧接一个合法的 JSON 对象，不要 Markdown、代码块、解释或任何其它文字。JSON 对象包含 product、styleDNA、directions 三个键。',
  '- product：商品事实，字段 productName（如"北欧实木餐椅"）、category（如"家具/餐椅"）、targetAudience、designStyle、colorScheme、brandStory、packaging、afterSalePolicy、styleNote（整套视觉风格建议）；列表字段 sellingPoints、materials、craftDetails、detailFeatures、scenes、functions、comparisonPoints，每项一句短语。',
  '',
  '【规格 specs】specs 为数组，每项 {"name":"座高","value":"45","unit":"cm"}；每项都要有数值，无法测量时写该品类的常见值，单位可以为空字符串；覆盖物理尺寸、材质成分、颜色与款式、工艺、品类核心性能（如功率、容量、续航、承重）、认证与质保。禁止把结构数量（抽屉数、层板数、桌腿数、门数、座位数、刀片数、档位数）写成规格；唯一例外：冰箱类 SKU 可写门数，汽车类 SKU 可写座位数。',
  '',
  '【风格 styleDNA】styleDNA = {scene, space, lighting, composition, color, emotion, photography, people, props, layoutMotifs, cinematicScenario, premiumCues, productIntegrationMethod}。people 为数组，每个出现的人物一条记录，至少写出主人物，每条包含 gender、age、ethnicityOrRegion、faceImpression、hairstyle、bodyPosture、outfit、temperament、accessories、action、relationshipToProduct（如 {"gender":"女","age":"25-30岁","ethnicityOrRegion":"东亚","faceImpression":"温柔干净","hairstyle":"低马尾","bodyPosture":"侧坐放松","outfit":"米白针织开衫","temperament":"松弛知性","accessories":"细金耳钉","action":"端杯看向窗外","relationshipToProduct":"坐在餐椅上享受早餐"}）。多张风格图合并为一套统一的视觉语言；cinematicScenario 写一个有生活意义或艺术意味的沉浸式情景，不写促销；所有画面必须明亮，不得使用暗调、低调光或剪影效果。',
  '',
  '【方向 directions】directions 以方向 key 为键，必须覆盖全部方向 key，每个方向 {goal, consumerIntent, productFactsToUse, visualFocus, styleApplication, compositionSuggestion, textStrategy, avoid}。写之前先规划一份“20页套图蓝图”：全套是一个连续的故事、一个统一的视觉系统，每页有自己要回答的消费者问题、主信息、商品展示层级和角色；各页之间不得重复场景、商品姿态、机位角度、人物动作、卖点、标题结论或版式。除 effect1/effect2 外，每个方向至少规划一个极简标题或一句核心文案。',
  '',
  '【角色分工】hero = 品牌识别锚点；overview = 价值地图；scene1-4 = 四种不同的人群、空间或环境体验；core、effect1、effect2、value、compare = 五种不同的单点证明；design、material_craft、deconstruct、detail = 外观、表面工艺、材料本身、部件结构；trust、params、instructions、package、after_sale = 信任、规格、步骤、交付、服务。scene1 = 主人群的典型生活，scene2 = 第二身份，scene3 = 空间美学或陈列，scene4 = 扩展环境；effect1 = 功能正在发生，effect2 = 日常回响。经典版中两个效果页显示为“用户体验1/2”，是普通消费者的日常照片（业余手机拍摄或自拍），可以带一条简单的业余说明文字，类似「买家自拍」「正面展示」「日常使用」「日常随拍」，使用普通黑色无衬线字体。',
  '',
  '【字段规则】',
  '- goal：本方向要提升的一个效果，如"让顾客三秒认出这把椅子的北欧气质"。',
  '- consumerIntent：消费者看到这页时心里的问题或想法，如"坐久了腰会不会累？"。',
  '- productFactsToUse：只写具体事实，不写字段名；场景、卖点和效果页 1-3 条，设计、材质、细节和对比页 2-4 条，参数、步骤、包装和售后页只写本页需要的；不得为凑数重复抄写，如["白蜡木实木框架","座高45cm"]。',
  '- visualFocus：一个视觉焦点，如"椅背弧线与木纹"。',
  '- styleApplication：风格图中的场景、道具、模特、光线、色彩和构图如何服务本方向，如"沿用风格图的午后侧窗暖光与亚麻桌布"；没有风格图时写一个原创视觉策略。',
  '- compositionSuggestion：具体构图，并写明本页与相邻页在商品展示层级、机位、场景、动作或信息结构上的区别，如"俯拍45度，商品占画面六成，区别于场景1的平视中景"。',
  '- textStrategy：【文案铁律 — 高优先级】除经典版效果页外，每个方向都必须规划文案，禁止写"无新增文案""无需文案"或"不加文字"，如"主标题：一坐就放松；副标题：人体工学弧形靠背"；经典版效果页只规划一条业余随手说明；商品本身的 Logo 和标签文字属于商品外观，不算新增文案。',
  '- avoid：至少 1-3 项，写明不得复用的相邻主题、场景或构图，如["不重复场景1的餐厅空间","不做参数表"]。',
  '',
  '输出必须短、准、自然语言可编辑，并能直接给 gpt-image-2 或 nano-banana-2 绘图消费。',
].join('\n');

const SUPPLEMENT_MARK = '【20方向消费信息】';

/** The division of the 20 screens into one story, and the rule that no two reuse a look. */
const DIVISION_BLOCK =
  '【20页套图分工 — 高优先级】本结构版本的 20 个方向是一个连续的故事，不是 20 张相似的商品图；先确定每个方向不可替代的职责：认知层 hero、overview；场景层 scene1-4，彼此在人群、空间、使用阶段、机位或动作中至少两项不同；证明层 core、effect1、effect2、value、compare，不得落在同一个卖点或动作上（经典版中 effect1/effect2 显示为用户体验1/2，key 不变）；说明层 design、material_craft、deconstruct、detail、trust、params、instructions、package、after_sale，各自只回答一类问题。商品展示层级：hero、场景页和 core 可展示完整商品；design、material_craft、detail、功能和对比页优先展示部件、结构、动作或结果；材料、步骤、参数、包装和售后页不得复用首屏的完整商品构图。每个 avoid 至少写明一个不复用的相邻主题、场景或构图。';

const SCOPE_LINE =
  '每个 directions[key] 只写该方向需要消费的商品事实、画面焦点、风格图视觉元素应用方式和避让项，避免相邻方向互串；详细绘图边界由后续单图 prompt 注入。';

const first = (...values: (string | undefined)[]) => values.find((v) => typeof v === 'string' && v !== '') ?? '';
const joined = (...parts: (string | undefined)[]) => parts.filter((p): p is string => typeof p === 'string' && p !== '').join(' ');

/** Screens whose preset guide stays the boundary in the classic set. */
const GUIDE_FIRST = ['trust', 'detail', 'deconstruct'];

export function inspirationDirectionBoundary(item: StructureItem, preset: Pick<StructurePreset, 'id'>): string {
  const own = INSPIRATION_DIRECTION_BOUNDARIES[item.key];
  if (preset.id !== 'classic') return first(item.guide, own, item.analysisKey, item.key);
  const tech = TECH_CATEGORY_ADDENDA[item.key];
  if (GUIDE_FIRST.includes(item.key)) {
    return joined(first(item.guide, own, item.analysisKey, item.key), tech, item.key === 'detail' ? CLASSIC_DETAIL_ADDENDUM : undefined);
  }
  return joined(first(own, item.guide, item.analysisKey, item.key), tech, CLASSIC_DIVERSITY_RULES[item.key]);
}

function supplementBlock(text: string): string[] {
  if (text.includes(SUPPLEMENT_MARK)) return [];
  const supplement = text.trim().slice(0, 250);
  if (supplement === '') return [];
  return [
    '【用户补充事实 — 最高优先级】',
    '用户输入内容：' + supplement,
    '补充中出现的商品名称、物品名称、品类、用途、材质、目标场景或限制条件是最高优先级的事实：图片与补充不一致时，productName 和 category 以补充为准，图片只提供外观、材质、结构、颜色、卖点和风险。',
    '',
  ];
}

export function buildInspirationAnalysisPrompt(
  productCount: number,
  styleCount: number,
  text: string,
  preset: StructurePreset,
): string {
  const lines = [
    ...supplementBlock(text ?? ''),
    `图片顺序：1-${productCount}=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。`,
    styleCount > 0
      ? `${productCount + 1}-${productCount + styleCount}=风格参考图，只提取场景/道具/模特/光影/色彩/构图/人物氛围/摄影语言，不复制参考图产品/品牌/文字。`
      : '无风格参考图。',
    `当前详情页结构版本：${preset.label}。`,
    '方向key必须全覆盖：' + preset.items.map((i) => i.key).join(','),
    '短版方向定义：' + preset.items.map((i) => `${i.key}(${i.analysisKey})`).join('，') + '。',
    DIVISION_BLOCK,
    '方向级目标边界：',
    ...preset.items.map((i) => `${i.key}(${i.analysisKey})：${inspirationDirectionBoundary(i, preset)}`),
    SCOPE_LINE,
  ];
  return lines.join('\n');
}
