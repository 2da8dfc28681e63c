// Texts of the style-inspired detail set: what each of the 20 screens takes from the product
// facts and the style photos, the extra weight technology products get, the classic set's
// variety rules and the caption words of its two buyer-show screens. Pure data.

/** Dated scene norm: shared experience and peak emotion on every scene screen. */
export const SCENE_NORM =
  '【场景图规范 — 2026-07-10】表现不同应用场景的体验效果；若商品适合多人共同分享（家庭/朋友/亲子/情侣/公共场合），尽量出现多人共享画面；人物动态和表情以好奇、超值惊喜、极度满意、沉醉、开怀大笑为典型，体现商品值得分享的体验峰值。';

/** Dated non-scene norm: the product alone, background pushed back, varied angles. */
export const NON_SCENE_NORM =
  '【非场景图规范 — 2026-07-10】弱化背景/场景环境（白底图或完全虚化背景），突出商品主体，可调整为理想合适视角，使整套详情页图多样化。';

const SCENE_KEYS = ['scene1', 'scene2', 'scene3', 'scene4'];
const NON_SCENE_KEYS = ['core', 'deconstruct', 'trust', 'instructions', 'package', 'after_sale'];

const BOUNDARY_BODIES: Record<string, string> = {
  hero:
    '【核心：超强视觉冲击力】海报模式首屏。消费 productName、category、sellingPoints 中最强的一条和 designStyle、colorScheme；唯一视觉焦点是完整商品本身，商品外观不变形、不裁切，作为画面绝对中心，占画面 45%-65%。背景用海报级色域、光效或抽象空间代替真实生活场景，可从风格图借用主色调、光线方向和高级感来源，不借用其场景与人物。主标题 4-10 字、副标题 8-18 字，层级分明、远看可读。避开人物使用情节、参数表、多卖点罗列、工艺微距和促销贴纸。',
  overview:
    '消费 sellingPoints（3-5 条）、functions 和 detailFeatures 中与卖点对应的部位；唯一视觉焦点是“价值地图”：商品居中或偏侧，3-5 个卖点以线性图标、短标题卡片和细引线指向对应部位。可从风格图借用色彩倾向和版式母题，让卡片与整套视觉统一。避开使用场景、人物、参数表、售后承诺，也不把任何一个卖点展开成核心卖点页的单点证明。',
  scene1:
    '消费 targetAudience、scenes 中第一个场景和 1-3 条与该场景直接相关的 sellingPoints；唯一视觉焦点是主人群在最典型生活情境中正在使用商品的一刻，人物面部清晰、动作真实、商品清楚可辨。可从风格图借用场景类型、空间层次、光线、道具与人物气质。避开棚拍白底、参数信息卡、工艺特写，空间与人物关系不得与场景2-4 重复。',
  scene2:
    '消费 targetAudience 中的第二类人群、scenes 中第二个场景和 1-3 条对该人群最有意义的 sellingPoints；唯一视觉焦点是第二身份（年龄、家庭角色或职业不同）的人物在自己的情境里使用商品后的满足感。可从风格图借用光影、色彩与摄影语言，人物身份按本方向重新设定。避开场景1 的空间、机位和动作，不做卖点拼贴。',
  scene3:
    '消费 designStyle、colorScheme、scenes 中与空间相关的场景和 1-2 条外观卖点；唯一视觉焦点是商品在有设计感的空间中的陈列或轻度使用，体现空间审美与档次感。可从风格图借用空间结构、材质、留白和光线氛围。避开拥挤生活杂物、信息卡片和参数，空间类型不得与场景1、2、4 相同。',
  scene4:
    '消费 scenes 中的扩展场景（户外、季节、旅行、办公或送礼等）和 1-3 条说明适配性的 sellingPoints 或 functions；唯一视觉焦点是商品在另一种环境或用途下依然好用。可从风格图借用环境光、色彩和人物状态。避开前三个场景的空间与使用阶段，不分屏、不拼贴。',
  core:
    '只消费 sellingPoints 中排第一的核心卖点，以及能直接证明它的 functions 或 detailFeatures 各一条；唯一视觉焦点是证明这一卖点的商品状态、部位或动作结果，用结论式标题说出用户得到的好处。可从风格图借用光线质感和主色，不借用场景。避开多卖点罗列、生活场景、参数表和与总览页相同的图标卡片构图。',
  design:
    '消费 designStyle、colorScheme、detailFeatures 中的外观特征；唯一视觉焦点是造型语言：轮廓线条、比例、配色或标志性外观部位，可用多角度或局部放大。可从风格图借用布光、背景色调和版式母题。避开材质微距、内部结构、使用场景和参数，不复用首屏的正面全景构图。',
  material_craft:
    '消费 materials 中的表面材料和 craftDetails；唯一视觉焦点是表面材质与加工工艺的近景证据（纹理、包边、缝线、抛光、涂层等），可配一条引线短标签。可从风格图借用侧光、质感表现和色彩关系。避开生活场景、人物使用、参数、售后和材料原料的科普画面。',
  deconstruct:
    '只消费 materials 中的材料本身（来源、成分、层次或密度）；唯一视觉焦点是材料：原料样本、切面、分层或纤维放大，商品最多以极小的来源线索出现。可从风格图借用色彩和光线，不借用场景和人物。避开完整商品图、工艺引线、使用场景和功能演示。',
  value:
    '消费 sellingPoints、functions 和 comparisonPoints 中体现“买得值”的内容（一物多用、耐用、省心、组合价值）；唯一视觉焦点是以商品为中心的价值组合或价值阶梯。可从风格图借用色彩与版式节奏。避开真实价格、折扣、划线价、“最低价”等表述，不与具体品牌比价，不重复核心卖点页的单点证明。',
  detail:
    '消费 detailFeatures 和 craftDetails 中的外部部件与局部结构；唯一视觉焦点是 2-4 个关键部位的放大细节，配序号或细引线说明。可从风格图借用布光与背景色。避开完整英雄商品图、生活场景、材料原料和参数表。',
  compare:
    '消费 comparisonPoints 和一条最能拉开差距的 sellingPoints；唯一视觉焦点是本商品与去色弱化的“普通款”在一个抽象维度上的并置对比，结论用一句短标题点明。可从风格图借用主色区分两侧。避开真实品牌、竞品 Logo、价格、认证、虚构数据，以及贬低具体商家的表述。',
  effect1:
    '消费 functions 中最常用的一项和 scenes 中最日常的场景；唯一视觉焦点是普通买家正在使用商品的一刻，像手机随手拍的业余照片或自拍，只配一条简单随手说明。可从风格图借用人物状态和真实生活气息，不借用商业布光和版式。避开棚拍质感、广告构图、信息卡片、评分评论和促销元素。',
  effect2:
    '消费 scenes 中与日常生活相关的场景和 targetAudience；唯一视觉焦点是商品融入日常之后的一个生活状态，像买家的手机随拍、自拍或镜子自拍，只配一条简单随手说明。可从风格图借用生活氛围和色彩。避开与用户体验1 相同的动作和场景，不做商业海报、信息卡片或评分评论。',
  trust:
    '消费 brandStory、afterSalePolicy 以及用户补充中明确给出的资质或服务信息；唯一视觉焦点是一个可信的信任锚点（品牌故事、品质承诺或服务保障）以稳重版式呈现，商品作为佐证出现。可从风格图借用克制的色彩与光线。避开编造认证、检测报告、销量和奖项，无法确认的内容一律不写。',
  params:
    '消费 specs（逐条 name、value、unit）、materials 和 colorScheme；唯一视觉焦点是清晰的参数信息结构：参数表、尺寸标注线或规格卡片，商品以正视或侧视线稿感呈现。可从风格图借用主色作为表格点缀。避开场景大片、卖点合集、编造数字和结构数量类参数。',
  instructions:
    '消费 functions 和用户补充中的使用方法；唯一视觉焦点是 3-4 步的使用步骤，每步一个手部或商品状态特写加序号和短说明。可从风格图借用色彩和光线。避开情绪场景、卖点合集、参数表和包装售后内容。',
  package:
    '只消费 packaging 中可从图片或补充确认的包装与配件；唯一视觉焦点是开箱后的清单陈列，每件物品清楚可数并配名称标签。可从风格图借用桌面材质和光线。避开虚构赠品、人物场景、卖点和参数表。',
  after_sale:
    '只消费 afterSalePolicy 和用户补充中明确给出的服务承诺；唯一视觉焦点是 3-4 个服务图标与短句组成的保障模块，商品小比例出现作为呼应。可从风格图借用主色和版式母题。避开编造退换期限、保修年限、赔付承诺和任何未确认的服务。',
};

/** The page's own boundary of each screen, with the dated norms appended where they apply. */
export const INSPIRATION_DIRECTION_BOUNDARIES: Record<string, string> = Object.fromEntries(
  Object.entries(BOUNDARY_BODIES).map(([key, body]) => {
    if (SCENE_KEYS.includes(key)) return [key, body + SCENE_NORM];
    if (NON_SCENE_KEYS.includes(key)) return [key, body + NON_SCENE_NORM];
    return [key, body];
  }),
);

const TECH = '仅当商品属于家电/3C/电子/精密机械/智能硬件等科技品类时：';
const TECH_CORE = '【说明类·核心技术优先】';

export const TECH_CATEGORY_ADDENDA: Record<string, string> = {
  hero: TECH + '首屏以一个技术结论作副标题（如续航、性能或静音的确认值），商品配冷静的高光轮廓与科技感光效，主标题仍写用户利益，不堆技术名词。',
  overview: TECH + '卖点总览优先列出性能、芯片、续航、能效、静音、安全中可确认的 3-5 项，每项一个技术结论短语，图标用精确线性风格。',
  scene1: TECH + '场景中让屏幕、指示灯或运行状态清晰可见，表现技术带来的省时省力结果，不用抽象科技特效替代真实使用。',
  scene2: TECH + '第二人群场景突出易用与安全（一键操作、童锁、低噪），让非技术用户也能一眼看懂好处。',
  scene3: TECH + '空间场景突出科技产品与家居或办公空间的融合度，表现静音、低光污染或走线整洁，商品保持真实外观。',
  scene4: TECH + '扩展场景表现便携、续航、防护或多设备联动等技术适配性，只写可确认的技术结论。',
  core: TECH + '核心卖点以一项技术结论为主（性能、芯片、续航、能效、静音或安全之一），用大号数字或结论式标题呈现，配一个证明该结论的局部或示意。',
  design: TECH + '设计页突出工业设计细节：接口布局、散热格栅、按键与屏幕比例，线条精确，材质表现克制。',
  material_craft: TECH + TECH_CORE + '以概念化、抽象化的视觉呈现电机、芯片、电芯、散热等核心内部部件的工艺与材料，外部材质与做工作为第二层次。',
  deconstruct: TECH + TECH_CORE + '材料说明改为核心部件的概念化拆解：电机、芯片、电芯、散热模组以抽象分层或爆炸图呈现，外观材料作为第二层次。',
  value: TECH + '性价比页用能效、寿命、一机多用等技术价值组合证明“买得值”，不写价格与虚构节省金额。',
  detail: TECH + TECH_CORE + '细节拆解优先展示内部核心部件（电机、芯片、电芯、散热）的概念化特写，外部接口、按键、缝隙等外观细节作为第二层次。',
  compare: TECH + '对比页只比一个技术维度（噪音、续航、功率或体积），用抽象条形或示意对比，不写竞品名称和未确认数值。',
  effect1: TECH + '仍是普通买家的手机照片，只拍到真实使用中的商品与屏幕或指示灯，禁止抽象科技画面、光效特效和编造的性能数据。',
  effect2: TECH + '仍是普通买家的日常随拍，商品作为生活中的一件设备自然出现，禁止抽象科技画面、参数信息和编造的性能数据。',
  trust: TECH + '信任页只写可确认的安全认证、质保与售后网络；没有确认信息时以品质检测流程的中性示意代替，不编造证书编号。',
  params: TECH + '参数页优先列出功率、电压、容量、续航、噪音、尺寸重量等技术参数，表格精确对齐，单位规范。',
  instructions: TECH + TECH_CORE + '使用说明以核心操作与内部工作原理的概念示意为主（如风道、充电、配对流程），外部按键操作作为第二层次。',
  package: TECH + '包装清单逐件列出主机、充电器或电源线、说明书等可确认配件，线材与接口型号清楚可辨。',
  after_sale: TECH + '售后页突出质保期、维修与技术支持渠道等可确认服务，用精确图标表达，不写未确认的换新承诺。',
};

const DIVERSITY = '经典版多样化：';

const DIVERSITY_BODIES: Record<string, string> = {
  hero: '首屏采用海报式中心构图，商品正面或 3/4 角度居中，大色域背景与留白，只此一页使用完整海报版式。',
  overview: '采用信息索引结构：商品居中、卖点卡片环绕或左右分栏，引线精确指向部位，整体规整有呼吸感。',
  scene1: '中景或远景，强调空间、道具与光线关系，人物与商品同框、环境信息完整可读。',
  scene2: '近景或半身景，强调第二人群的表情与手部互动，背景适度虚化，机位与场景1 明显不同。',
  scene3: '广角或对称构图，强调空间设计与陈列秩序，人物可轻度出镜或不出镜，商品位于视觉中心线上。',
  scene4: '户外或另一环境的动态抓拍视角，低机位或俯拍，强调环境变化带来的新鲜感。',
  core: '单一主体特写加大号结论标题，商品或关键部位占画面主导，背景纯色或渐变。',
  design: '多角度并列或一大两小的外观组合，展示正面、侧面与标志性局部，版式像设计说明页。',
  material_craft: '微距近景加一到两条工艺引线，侧光突出纹理起伏，画面像质检放大镜视角。',
  value: '模块化价值组合：商品居中，四周以等大卡片排列用户得到的几项价值，像一张价值清单。',
  compare: '左右或上下对半构图，本商品清晰明亮，“普通款”去色弱化，中间一句结论。',
  effect1: '竖拍手机视角，轻微倾斜或随手构图，自然室内光，像买家晒单的第一张照片。',
  effect2: '生活随拍或镜子自拍视角，商品融入日常画面，构图随意但主体清楚，与用户体验1 动作不同。',
  params: '参数表、尺寸标尺线、规格卡片或说明书式信息图，版面严谨整齐，绝不做高级海报式构图。',
  instructions: '步骤分格：3-4 个等大格子加序号，每格一个手部特写动作，像一页清晰的使用说明书。',
  package: '俯拍平铺开箱陈列，物品按大小有序排列并配名称标签，像一张开箱清单。',
  after_sale: '图标矩阵加短句的服务保障版式，商品小比例点缀，色彩克制，像一页服务说明。',
};

/** One variety rule per screen of the classic set, each with the dated norm of its kind. */
export const CLASSIC_DIVERSITY_RULES: Record<string, string> = Object.fromEntries(
  Object.entries(DIVERSITY_BODIES).map(([key, body]) => {
    if (SCENE_KEYS.includes(key)) return [key, DIVERSITY + body + SCENE_NORM];
    if (NON_SCENE_KEYS.includes(key)) return [key, DIVERSITY + body + NON_SCENE_NORM];
    return [key, DIVERSITY + body];
  }),
);

export const CLASSIC_DETAIL_ADDENDUM =
  '经典版细节拆解补充：画面重点必须突出商品本身的细节和关键部件，背景使用虚化、浅景深或低对比弱化处理，避免背景抢走商品细节焦点。';

/** Caption examples of the two buyer-show screens, per output language, quotation marks included. */
type CaptionRow = { effect1: string; effect2: string };
const captionRows: [string[], CaptionRow][] = [
  [['zh-CN'], { effect1: '「买家自拍」「正面展示」', effect2: '「日常使用」「日常随拍」' }],
  [['zh-TW', 'zh-HK'], { effect1: '「買家自拍」「正面展示」', effect2: '「日常使用」「日常隨拍」' }],
  [['en-US', 'en-GB', 'en-AU', 'en-CA'], { effect1: '"selfie" "front view"', effect2: '"daily use" "daily snap"' }],
  [['ja-JP'], { effect1: '「自撮り」「正面」', effect2: '「日常使い」「日常スナップ」' }],
  [['ko-KR'], { effect1: '셀카, 정면', effect2: '일상 사용, 일상 스냅' }],
  [['fr-FR', 'fr-CA'], { effect1: '"selfie" "vue de face"', effect2: '"usage quotidien" "photo du quotidien"' }],
  [['de-DE'], { effect1: '"Selfie" "Vorderansicht"', effect2: '"täglicher Gebrauch" "Alltagsschnappschuss"' }],
  [['es-ES', 'es-MX'], { effect1: '"selfie" "vista frontal"', effect2: '"uso diario" "instantánea diaria"' }],
  [['it-IT'], { effect1: '"selfie" "vista frontale"', effect2: '"uso quotidiano" "scatto quotidiano"' }],
  [['pt-BR', 'pt-PT'], { effect1: '"selfie" "vista frontal"', effect2: '"uso diário" "registro do dia a dia"' }],
  [['ru-RU'], { effect1: '«селфи» «вид спереди»', effect2: '«повседневное использование» «повседневный кадр»' }],
  [['ar-SA', 'ar-AE'], { effect1: '«سيلفي» «منظر أمامي»', effect2: '«استخدام يومي» «لقطة يومية»' }],
  [['fa-IR'], { effect1: '«سلفی» «نمای جلو»', effect2: '«استفاده روزمره» «عکس روزمره»' }],
  [['he-IL'], { effect1: '«סלפי» «מבט קדמי»', effect2: '«שימוש יומיומי» «צילום יומי»' }],
  [['hi-IN'], { effect1: 'सेल्फी, सामने का दृश्य', effect2: 'रोज़ का उपयोग, रोज़ की तस्वीर' }],
  [['th-TH'], { effect1: 'เซลฟี, มุมมองด้านหน้า', effect2: 'ใช้ในชีวิตประจำวัน, ภาพถ่ายประจำวัน' }],
  [['vi-VN'], { effect1: 'tự sướng, nhìn chính diện', effect2: 'dùng hằng ngày, ảnh đời thường' }],
  [['id-ID'], { effect1: 'swafoto, tampak depan', effect2: 'pemakaian sehari-hari, jepretan harian' }],
  [['tr-TR'], { effect1: '"özçekim" "önden görünüm"', effect2: '"günlük kullanım" "günlük kare"' }],
  [['nl-NL'], { effect1: '"selfie" "vooraanzicht"', effect2: '"dagelijks gebruik" "dagelijkse snapshot"' }],
  [['pl-PL'], { effect1: '"selfie" "widok z przodu"', effect2: '"codzienne użytkowanie" "codzienny kadr"' }],
  [['sv-SE'], { effect1: '"selfie" "framifrån"', effect2: '"daglig användning" "vardagsbild"' }],
];

export const EFFECT_CAPTION_WORDS: Record<string, CaptionRow> = Object.fromEntries(
  captionRows.flatMap(([codes, row]) => codes.map((code) => [code, row])),
);

export const DEFAULT_EFFECT_CAPTION_WORDS = '自拍、正面、日常使用等';

export function effectCaptionWords(language: string, key: string): string {
  const row = Object.prototype.hasOwnProperty.call(EFFECT_CAPTION_WORDS, language) ? EFFECT_CAPTION_WORDS[language] : undefined;
  if (!row || (key !== 'effect1' && key !== 'effect2')) return DEFAULT_EFFECT_CAPTION_WORDS;
  return row[key];
}
