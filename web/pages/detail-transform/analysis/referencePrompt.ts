// The second analysis pass's user prompt: the reference or template pages read page by page
// against the product facts of the first pass, ending in the answer skeleton the model fills.
import { TRANSFORM_LANGUAGE_DISPLAY_NAMES } from '../../../presets/promptVocabulary';
import { PERSON_FIELDS } from './normalize';
import { ANALYSIS_TEXT_MARKERS, type TransformMode } from './textRules';

/** Page fields of the skeleton, in the order the model is asked to fill them. */
export const SKELETON_PAGE_FIELDS = [
  'type', 'layout', 'target_object', 'optimization_goal', 'original_layout_strategy',
  'improved_visual_direction', 'lighting_strategy', 'original_copy_direction', 'avoid_copying',
  'bg_keep', 'background_keep', 'prod_area', 'old_product_region', 'new_product_pose',
  'replace_boundary', 'visual', 'people', 'copy_structure', 'text_slots', 'remove_empty', 'place', 'keep',
] as const;

const SUPPLEMENT_MAX_UNITS = 160;
const ANALYSIS_KEY = /"(pages|page_structure|product_analysis)"\s*:/;

export function transformLanguageName(code: string): string {
  return Object.prototype.hasOwnProperty.call(TRANSFORM_LANGUAGE_DISPLAY_NAMES, code) ? TRANSFORM_LANGUAGE_DISPLAY_NAMES[code] : code;
}

/** The seller's own wish, never an analysis text pasted back; one line, at most 160 units. */
export function referenceSupplement(promptText: string | null | undefined): string {
  const text = (promptText ?? '').trim();
  if (!text) return '';
  if (ANALYSIS_TEXT_MARKERS.slice(0, 3).some((m) => text.includes(m)) || ANALYSIS_KEY.test(text)) return '';
  return text.replace(/\s+/g, ' ').slice(0, SUPPLEMENT_MAX_UNITS);
}

const emptyOf = (keys: readonly string[]) => Object.fromEntries(keys.map((k) => [k, '']));

function skeletonPage(k: number): Record<string, unknown> {
  const page: Record<string, unknown> = { i: k };
  for (const field of SKELETON_PAGE_FIELDS) {
    if (field === 'people') page.people = [emptyOf(PERSON_FIELDS)];
    else if (field === 'copy_structure') page.copy_structure = [emptyOf(['slot', 'role', 'need', 'value'])];
    else if (field === 'text_slots') page.text_slots = [emptyOf(['slot', 'position', 'role', 'lines', 'need', 'value'])];
    else if (field === 'remove_empty') page.remove_empty = true;
    else page[field] = '';
  }
  return page;
}

export function answerSkeleton(pageCount: number): string {
  const pages = Array.from({ length: Math.max(0, pageCount) }, (_, i) => skeletonPage(i + 1));
  return JSON.stringify({ style: emptyOf(['design', 'color', 'light', 'bg', 'density']), pages, avoid: '' });
}

const REPLACE_TASK = (r: number) => [
  '任务：已有商品分析结果（下方嵌入），先确认商品事实；再逐页分析模板版面、旧商品区域、背景保留边界和文案槽位架构。模板文案只提供结构、槽位、位置、层级、行数、用途和参数名称，不得沿用其原文措辞、商品名、品牌、卖点或数值；所有取值只来自下方嵌入的商品事实，商品事实中没有的参数或卖点保持为空，最终删除，不得编造。模板是主画布：背景、构图、版式、文案区和信息模块全部保留，只替换旧商品所在区域并重写商品文案。每页必须给出 target_object（被替换的对象，带品类名称，如「床头柜」「台灯」「沙发上的抱枕」；该页没有可替换对象时为空）、old_product_region、new_product_pose（只写位置、角度、朝向和与周边物体的交互，不写抽屉数量、模块、排数或部件，涉及结构时只写「按其结构特征」）、background_keep、text_slots、replace_boundary；总页数:' + r + '，必须为每张参考图输出一页。',
  '【文案主题方向生成规则】模板中出现的所有文字都属于文案，包括正式文案、商品或场景上的贴纸、标注和备注。先识别每处文案的主题方向（语气、风格、诉求），再依据该方向和嵌入的商品事实，用设定语言为新商品重新撰写文案，写入 text_slots 或 copy_structure 的 value，并说明其分布（位置、层级、行数、视觉权重）。商品本体上的文字只作理解，不得更改、翻译或改写；模板没有文案时 text_slots 输出空数组，不得新增文案；严禁复用模板旧文案。',
  '【新商品比例铁律】新商品按其真实比例和尺寸放置，其真实比例和尺寸是决定所占空间的唯一依据；只要不遮挡任何保留元素，新商品可以超出旧商品区域。old_product_region 只说明替换发生的位置和需要保留的边界；严禁为适应旧区域而缩放、加宽、加高、拉伸、压扁或变形商品。replace_boundary 只描述新商品所占空间与保留元素（床头板、床品、墙面、绿植、地毯等）之间的边界，不得写商品适应或限定在旧商品轮廓之内；位置沿用旧商品，但角度、朝向和交互方式（接触、遮挡、倚靠、支撑）跟随新商品自身。',
];

const REPLICA_TASK = [
  '任务：已有商品分析结果（下方嵌入），先确认商品事实；再逐页拆解参考页的页面目的、营销逻辑、信息层级、视觉气质、构图关系、光影/材质表现和文案槽位；最后为同一个新商品输出一套原创详情页方案，在商业质感、卖点表达、信息清晰度和转化力上全面优于参考页。',
  '商品事实只写核心字段：品类、名称、核心卖点，以及品牌、颜色、尺寸等短小的键值硬事实，不写结构；结构统一写为「结构特征:」加描述。外观与材质各用一句短句概括。商品事实只来自商品图，不得编造，也不得取自参考页或模板。',
  '光影不照搬参考页，而是围绕新商品设计理想光影：主光方向、光源类型、色温、阴影方向、软硬与通透度、高光、轮廓光、环境反射、对比度与层次过渡；依据商品的材质、质感与结构设计（金属强调高光反差；哑光材质用柔光表现质感；透明材质突出折射与边缘光），并照顾商品自身的发光或反射（灯具、镜面、玻璃）；每页在 lighting_strategy 中给出一条光影描述。',
  '关键要求：在商品尺寸与展示方式允许的范围内，复刻参考页的关键视觉元素——模特姿态、动作风格、场景元素（道具、背景、材质肌理、装饰、图标、家具与陈列）、构图、光影（与商品冲突时除外）、色彩、版式节奏和摄影风格；为让商品自然、完整、突出地呈现，可调整姿态与场景布局。场景风格必须一致（雪山就是雪山，不能变成普通山景）；版式与分屏结构不变；每个人物的 Style DNA 记录在 pages[i].people 中。严禁使用参考页特定人物的面部或身份、逐字文案、Logo、品牌符号、原商品图片和独占素材（图标、插画、品牌纹理）。全面提升商业质感、高级感、商品表达、信息清晰度、转化力与语言一致性；新增或改写的文案使用设定语言，新商品自带字样保持不变。每页必须给出 optimization_goal、original_layout_strategy、improved_visual_direction、lighting_strategy、original_copy_direction、text_slots、avoid_copying。',
];

const THEME_RULE =
  '【主题方向约束 — 高优先级】参考页没有清晰、可辨认的主题方向时，pages[i].goal 输出空字符串，不得臆造主题；版式、构图、场景与文案照常分析。';

const CONSISTENCY_RULE =
  '【商品一致性 — 最高优先级】保持商品的比例与部件结构：外轮廓、长宽比、厚度，以及部件的数量、形状、位置、排列与连接方式。禁止增加、删除、复制、合并、拆分、镜像、重排、拉伸、压缩、弯曲或圆角化，禁止单独缩放某个部件。允许镜头旋转与倾斜、整体等比例缩放、在画面内移动、真实遮挡、接触阴影和环境光。刚性商品保持各部件之间的所有比例；可活动部件（抽屉、柜门、翻盖、铰链、支架、脚轮）可在正常范围内呈现活动状态（抽屉拉出、柜门打开、支架倾斜），但部件数量、连接点与比例不变。';

const SCALE_RULE =
  '【商品体量与使用环境】商品整体体量按真实使用情境确定：整体等比例缩放，使其与场景参照物协调（床头柜不明显高于床体，边几不高于沙发扶手，台面小件不大于承载台面，柜类不挤占通道或保留元素），并写入 new_product_pose、replace_boundary 和版式策略；既不能小到失去存在感，也不能大到挤占场景。';

const languageRule = (name: string) =>
  `【文案语言约定 — 高优先级】输出语言：${name}。无论参考页是什么语言，输出文案一律使用${name}；参考页文案只提供结构、槽位、位置、层级、行数和用途；新商品自带的 Logo、品牌名、包装文字、标签文字和图案字样保持原样。`;

const SINGLE_DESCRIPTION_RULE =
  '【商品特征单次描述】新商品的外观、材质与结构只在 product 中描述一次；各页字段只说明商品如何摆放与呈现，以及与场景和模板的关系，不得重复描述商品特征（禁止写模块数、抽屉数等结构数字），需要时用「按商品事实」之类的简短指代。';

const WHOLE_PIECE_RULE =
  '【完整件替换约束】新商品作为一个完整单件进行替换和绘制，基础结构保持完整；禁止逐部件替换、拆成单元或只画局部碎片。';

const JSON_RULE =
  '【JSON 输出铁律 — 严格】只输出一个能被严格 JSON 解析器接受的对象；字符串值内禁止出现「{」或「}」，全角花括号同样禁止，需要时用「」或【】代替；花括号必须完全配对；禁止代码块，JSON 之外不得有任何文字；回答前先自检一遍。';

const PEOPLE_RULES = [
  '【复刻/替换页模特 Style DNA 规则 — 高优先级 2026-07-15，2026-08-02 补充】参考页中的每一个人物都是 pages[i].people 中的一条记录：前景主角、背景人物、家庭、情侣、朋友与群体中的每个人都单独记录，不得合并。每人包含 12 个字段：role（角色，如「前景主角」「背景左侧父亲」「右侧儿童」）、gender、skin、ethnicity、age（年龄段，如「20-25 岁年轻女性」）、posture（肢体动作，如「侧身微靠、单手轻触商品」）、body_orientation（空间朝向，如「面向相机」「背向相机」「左侧面」「右侧面」「左前 3/4 侧」「右前 3/4 侧」「俯视朝下」「仰视朝上」）、expression、outfit、hairstyle、conflict_with_product、adjustment_reason。posture 描述四肢动作，body_orientation 描述身体在空间中的朝向。页面没有人物时 people 输出空数组 []，键必须保留。',
  '组合方式（2026-08-02 补充）：多人画面的组合方式与站位关系写入 role 或 posture，如「情侣并肩站立，女方在前」。',
  '冲突与调整：所有人物的 Style DNA 整体沿用，除非与新商品的明确属性冲突。男婴奶瓶配成年女性模特属于性别冲突，需更换人物；宠物用品配儿童模特属于主体冲突，人物应移除或改为宠物主人；针对尺寸、受众与品类的其它调整，须保留参考页人物设定之所以有效的原因；每一处调整都记录在 conflict_with_product 与 adjustment_reason 中。',
  '穿戴类商品（2026-08-02 补充）：服装、鞋履、箱包、首饰与配饰由人物穿戴展示，替换其穿搭中对应的那一件，人物的其余部分保持不变。',
  '【人物姿态 DNA 优先级 — 与商品交互相关 2026-07-15】人物姿态与其和旧商品的交互绑定；新商品的尺寸或品类不同时，原姿态只作轻度参考，交互需重新设计：大件商品换位置、比例或所处位置，小件商品换手持或摆放方式，品类不同则设计完全不同的交互，并可逐页变化；其它属性按前述规则执行。',
];

const SUPPLEMENT_RULE =
  '【用户补充要求 — 最高优先级】用户的控制要求优先于分析自身的推断：替换哪个对象、保留哪些对象、新商品摆放的位置、角度、体量与朝向，以及其它关于对象、摆放与保留元素的控制；与分析推断冲突时，以补充要求为准。';

const factsJson = (facts: unknown) => (typeof facts === 'string' ? facts : JSON.stringify(facts ?? {}));

export function buildReferenceAnalysisPrompt(
  referenceCount: number,
  languageCode: string,
  promptText: string,
  mode: TransformMode,
  facts: unknown,
): string {
  const r = referenceCount;
  const language = transformLanguageName(languageCode);
  const supplement = referenceSupplement(promptText);
  const lines = [
    `所有图均为${mode === 'replace' ? '自有详情页模板' : '参考优秀详情页'}（共 ${r} 张），按上传顺序逐页对应。输出语言:${language}。`,
    ...(mode === 'replace' ? REPLACE_TASK(r) : REPLICA_TASK),
    THEME_RULE,
    CONSISTENCY_RULE,
    SCALE_RULE,
    languageRule(language),
    SINGLE_DESCRIPTION_RULE,
    WHOLE_PIECE_RULE,
    '嵌入的商品事实（已由商品图分析确定，直接使用且不可修改）：',
    factsJson(facts),
    JSON_RULE,
    ...PEOPLE_RULES,
    ...(supplement ? [SUPPLEMENT_RULE, `补充:${supplement}`, ''] : []),
    `STRUCTURED_DATA输出(每个字段必须有具体分析值或合理常规值,不得留空):${answerSkeleton(r)}`,
  ];
  return lines.join('\n');
}
