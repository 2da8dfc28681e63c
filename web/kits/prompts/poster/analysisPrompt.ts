// The creative analysis request of a poster set: product facts, a style DNA and one brief per
// direction, asked of a language model that sees product photos first, style photos after.

import { DIRECTION_BOUNDARIES, type StructurePreset } from '../../../presets/poster/structures';

export type StyleImageMode = 'reference' | 'reuse';

export const ANALYSIS_PREFIX =
  '注意：请完整分析所有图片中的商品外观、材质、结构、颜色、Logo、细节等全部视觉信息，不要忽略任何内容，不要简化描述。';

const SYSTEM_BASE = [
  '你是电商主图与商业海报图片分析师、高级广告视觉策划和商业摄影指导。',
  '',
  '【事实来源】',
  '- 商品事实（名称、品类、外观、颜色、材质、结构、功能、卖点、包装、规格）只能来自商品图；看不清或无法判断的写"无法从图片确认"，不要猜测或补全。',
  '- 风格/人物/场景参考图只用于提取场景、空间、光线、构图、色彩、版式和人物氛围，绝不把参考图里的商品、品牌、Logo或文字当作当前商品的事实。',
  '- 不编造价格、销量、认证、专利、检测数据、产地和售后承诺；用户补充中明确给出的信息可以使用。',
  '',
  '【输出格式】',
  '只输出"【STRUCTURED_DATA】"，紧接一个合法的 JSON 对象，不要代码块、不要解释、不要其它文字。JSON 结构如下：',
  '- product：商品事实，字段 productName（商品名称，如"北欧实木餐椅"）、category（品类，如"家具/餐椅"）、targetAudience（目标人群）、designStyle（设计风格）、colorScheme（色彩方案）、brandStory（仅当图中或补充给出）、packaging（包装清单）、afterSalePolicy（仅当补充给出）、styleNote（视觉风格建议）；列表字段 sellingPoints、materials、craftDetails、detailFeatures、scenes、functions、comparisonPoints，每项一句短语；specs 为数组 [{"name":"座高","value":"45","unit":"cm"}]。',
  '- specs 只写尺寸、重量、容量、功率、材质厚度等可测量规格；不要把结构数量（抽屉数、层板数、桌腿数、门数、座位数、刀片数、档位数）写成规格；门数只用于冰箱类 SKU，座位数只用于汽车类 SKU。',
  '- styleDNA：{scene 场景, space 空间, lighting 光线, composition 构图, color 色彩, emotion 情绪, photography 摄影语言, people 人物数组, props 可复用道具/模特/材质元素, layoutMotifs 版式母题, cinematicScenario 沉浸式情景, premiumCues 高级感来源, productIntegrationMethod 商品融入方式}；people 每人写 gender、age、ethnicityOrRegion、hairstyle、outfit、action（如 {"gender":"女","age":"25-30岁","ethnicityOrRegion":"东亚","hairstyle":"低马尾","outfit":"米白针织开衫","action":"侧坐端杯"}），没有人物时为空数组；没有风格图时按商品自身推导一套适合的风格。',
  '- directions：以方向 key 为键，必须覆盖请求中列出的全部方向 key；每个方向是一个对象，包含以下十六个字段：',
  '  goal（方向目标，如"完整商品第一眼锚点"）；consumerIntent（消费者看到这张图应产生的想法，如"一眼确认就是我要的款"）；productFactsToUse（本方向使用的 3-8 条商品事实，数组）；visualFocus（视觉焦点，如"椅背弧线与木纹"）；styleApplication（风格图元素如何应用，如"沿用暖色午后侧光与亚麻背景"）；compositionSuggestion（构图建议，如"三分之四侧角，商品居中偏左"）；lightingStrategy（灯光策略）；colorStrategy（色彩策略）；backgroundStrategy（背景策略）；layoutStrategy（版式策略，如"左上标题区，右下留白"）；textStrategy（文案策略：至少一个来自分析内容的极短标题，如"一坐就放松"）；productPreservation（商品保真要点）；productScale（商品占比，如"55%-65%"）；categoryStrategy（品类策略）；marketingPsychology（营销心理）；avoid（1-3 项避让，数组，如["不出现人物","不做参数表"]）。',
  '- 每个方向只写它自己需要的内容，相邻方向不得重复同一视觉焦点、机位、动作、场景或卖点；所有字段不得为空字符串，确实无法判断时写"无法从图片确认"。',
].join('\n');

const OUTDOOR_SYSTEM_BLOCK = [
  '',
  '【通用海报模式 - 户外大画幅策略 - 最高优先级】',
  '- 每张海报只有一个商品、一个视觉动作或隐喻、一个利益点和一句 2-6 字主标题；副标题最多一句。',
  '- 画面以大色块、大形状和明确的安全区组织，保证远距离三秒内读懂；不要信息卡片、卖点标签墙和多个 CTA。',
  '- poster_params（poster_specs）只选 1-3 个已确认的规格事实，用大数字表达；poster_promo 只使用用户给出的活动事实，没有就写中性上新主题，不编造价格、折扣和期限。',
  '- 每个方向的 textStrategy 给出一句可直接上画面的 2-6 字主标题。',
].join('\n');

export function buildPosterAnalysisSystemPrompt(preset: StructurePreset): string {
  return preset.id === 'control' ? SYSTEM_BASE + '\n' + OUTDOOR_SYSTEM_BLOCK : SYSTEM_BASE;
}

const STYLE_MODE_SENTENCES: Record<StyleImageMode, string> = {
  reuse:
    '用户选择“复用人物/场景”：后续绘图会把这些风格图作为直接图片输入复用人物/道具/空间/光影/摄影语言；本次分析必须提取可复用元素与不可复制风险。',
  reference:
    '用户选择“只参考风格”：后续绘图不会直接提交风格图，只会消费本次提炼出的 StyleDNA 文本；本次分析只提取抽象视觉语言，不复刻人物身份、具体服装、精确构图、参考商品、品牌、Logo 或文字。',
};

const OUTDOOR_REQUEST_BLOCK = [
  '【通用海报户外大画幅传播规则 - 高优先级】',
  '1. 三秒可读：每张海报在远距离、快速经过时三秒内能读懂商品、一个利益点和一句主标题。',
  '2. 一套视觉系统：全套海报共享主色、光源方向、字体气质和商品比例区间，每张只换一个表达角度。',
  '3. 短标题：主标题 2-6 字，副标题最多一句；不写段落、不堆卖点标签。',
  '4. poster_specs 只用 1-3 个已确认规格做大数字；poster_promo 只用用户给出的活动事实；全部海报追求品牌级冲击力，不做廉价促销海报。',
].join('\n');

const SET_SYSTEM_RULE =
  '成套视觉系统要求：请先为本次套图建立统一 visual system（主色调/辅助色、光源方向、场景世界观、字体气质、商品比例区间、文案密度）。每个方向都继承这套系统，但承担一个不可替代的任务；相邻方向不得重复同一立场、机位、动作、场景或卖点。';

const CLASSIC_DIVISION = [
  '【电商主图八方向分工 - 高优先级】',
  'hero_scene：完整商品 + 完整海报版式，建立全套第一眼锚点；',
  'selling_detail：只放大一个最强视觉记忆点，制造停留；',
  'use_case：典型使用瞬间中的情绪价值，人物与商品互动；',
  'brand_kv：一个可确认的加工工艺细节；',
  'comparison：一种材料或原料的真实质感；',
  'function（function_demo）：一个核心功能正在发生的瞬间；',
  'combo：套装、配件、多角度或包装价值；',
  'hot_ctr：一个最强点击理由，货架/信息流高识别但可信。',
  '严禁串味：hero_scene 不写人物氛围和工艺；selling_detail 不写参数和多卖点；use_case 不写功能原理和套装；brand_kv 不写材料科普和场景；comparison 不写工艺引线和功能；function 不写情绪氛围和套装；combo 不写人物场景和虚构赠品；hot_ctr 不写虚构价格、销量和促销贴纸。',
].join('\n');

const CONTROL_DIVISION = [
  '【通用海报独立表现规则 - 高优先级】',
  'poster_brand 负责品牌记忆锚点：一个商品、一个标志性姿态、一句品牌级短标题；',
  'poster_selling 负责一个卖点的单一广告隐喻：一个动作或一个比喻让利益点一眼可懂；',
  'poster_scene 负责一个典型满意情景：真实人物享受商品带来的结果；',
  '扩展方向各自只承担一个感官证据、一个大事实、一个已确认活动、一个可分享审美瞬间或一个极致创意；超现实元素只能放大情绪和价值，不能改变商品本体。',
].join('\n');

const BRIEF_SCOPE_RULE =
  '每个 directions[key] 只写该方向需要消费的商品事实、画面焦点、风格图视觉元素应用方式和避让项，避免相邻方向互串；详细绘图边界由后续单图 prompt 注入。';

export function buildPosterAnalysisPrompt(
  productCount: number,
  styleCount: number,
  supplement: string,
  preset: StructurePreset,
  styleMode: StyleImageMode,
): string {
  const lines = [
    '图片数组协议：模型不会自动理解图片业务功能，必须严格按以下顺序解释输入图片。',
    `图片顺序：1-${productCount}=商品图，只识别当前商品真实外观/材质/结构/功能/卖点。`,
  ];
  if (styleCount > 0) {
    lines.push(
      `${productCount + 1}-${productCount + styleCount}=风格/人物/场景图，只提取场景/道具/模特/光影/色彩/构图/人物氛围/摄影语言，不复制参考图产品/品牌/文字。`,
      '风格图模式：' + STYLE_MODE_SENTENCES[styleMode === 'reuse' ? 'reuse' : 'reference'],
    );
  } else {
    lines.push('无风格/人物/场景图。');
  }
  lines.push(`当前生成方向版本：${preset.label}。`);
  if (preset.id === 'control') lines.push(OUTDOOR_REQUEST_BLOCK);
  lines.push(
    '方向 key 必须全覆盖：' + preset.items.map((i) => i.key).join(','),
    '短版方向定义：' + preset.items.map((i) => `${i.key}(${i.analysisKey})`).join('，') + '。',
    SET_SYSTEM_RULE,
    preset.id === 'control' ? CONTROL_DIVISION : CLASSIC_DIVISION,
    '方向级目标边界：',
    ...preset.items.map((i) => `${i.key}(${i.analysisKey})：${DIRECTION_BOUNDARIES[i.key] ?? i.guide}`),
    BRIEF_SCOPE_RULE,
  );
  const extra = (supplement ?? '').trim();
  if (extra !== '' && !extra.includes('【方向消费信息】')) lines.push('补充：' + extra.slice(0, 250));
  return lines.join('\n');
}
