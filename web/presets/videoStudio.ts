// The tables that steer the product video studio: what each clip model accepts, the eight
// video directions with their storyboard contracts, the director vocabulary a shot may carry,
// the advanced director parameters and the narration voices. The prompts send them to the
// language model and the storyboard checks measure its answers against them.

// ---------------------------------------------------------------------------
// Clip models
// ---------------------------------------------------------------------------

export interface ModelCapability {
  label: string;
  maxImages: number;
  durations: string[];
  ratios: string[];
  resolutions: string[];
  strategy: string;
  imagePolicy: string;
}

/** Every whole second from `from` to `to`, as picker texts. */
function secondsRange(from: number, to: number): string[] {
  return Array.from({ length: to - from + 1 }, (_, i) => String(from + i));
}

export const DURATION_VALUES: readonly string[] = Object.freeze(['-1', ...secondsRange(4, 15), '20', '25', '30']);
export const RATIO_VALUES: readonly string[] = Object.freeze(['adaptive', '1:1', '16:9', '4:3', '9:16', '3:4', '21:9', '2:3', '3:2']);
export const RESOLUTION_VALUES: readonly string[] = Object.freeze(['480p', '720p', '1080p', '2k', '4k']);

const SEEDANCE_RATIOS = ['adaptive', '16:9', '4:3', '1:1', '3:4', '9:16', '21:9'];
const SEEDANCE_RESOLUTIONS = ['480p', '720p', '1080p', '2k', '4k'];

/** Keyed by the model's `model_name` in the model configuration. */
export const MODEL_CAPABILITIES: Readonly<Record<string, ModelCapability>> = Object.freeze({
  'runninghub-sora2-image-to-video': {
    label: 'Sora2 图生视频',
    maxImages: 1,
    durations: ['10', '15'],
    ratios: ['16:9', '9:16'],
    resolutions: ['720p'],
    strategy: 'Sora2 / VOE 类单首图策略',
    imagePolicy: '仅使用首图（不支持多张参考图）',
  },
  'runninghub-voe3.1-pro-image-to-video': {
    label: 'VOE3.1 Pro 图生视频',
    maxImages: 3,
    durations: ['8'],
    ratios: ['16:9', '9:16'],
    resolutions: ['720p', '1080p', '4k'],
    strategy: 'VOE3.1 多参考图策略（最多 3 张）',
    imagePolicy: '最多 3 张参考图，首图为主图（关键帧），其余作为商品参考',
  },
  'runninghub-grok1.5-reference-image-video': {
    label: 'Grok1.5 参考图生视频',
    maxImages: 7,
    durations: ['-1', ...secondsRange(6, 15), '20', '25', '30'],
    ratios: ['1:1', '16:9', '9:16', '2:3', '3:2'],
    resolutions: ['720p', '480p'],
    strategy: 'Grok1.5 参考图策略：首图为关键帧，其余图片作为商品与场景参考',
    imagePolicy: '',
  },
  'runninghub-seedance-2.0-multimodal-video': {
    label: 'Seedance 2.0 多模态视频',
    maxImages: 9,
    durations: ['-1', ...secondsRange(4, 15)],
    ratios: SEEDANCE_RATIOS,
    resolutions: SEEDANCE_RESOLUTIONS,
    strategy: 'Seedance 2.0 多模态参考策略，支持图片/视频/音频参考与续写',
    imagePolicy: '最多使用 9 张参考图；如提供参考视频/音频，可通过模型配置参数扩展提交',
  },
  'runninghub-seedance-2.0-mini-multimodal-video': {
    label: 'Seedance 2.0 Mini 多模态视频',
    maxImages: 9,
    durations: ['-1', ...secondsRange(4, 15)],
    ratios: SEEDANCE_RATIOS,
    resolutions: SEEDANCE_RESOLUTIONS,
    strategy: 'Seedance 2.0 多模态参考策略，支持图片/视频/音频参考与续写',
    imagePolicy: '最多使用 9 张参考图；如提供参考视频/音频，可通过模型配置参数扩展提交',
  },
  'runninghub-h3-ref2v': {
    label: 'H3-ref2v 参考图生视频',
    maxImages: 9,
    durations: secondsRange(5, 15),
    ratios: ['1:1', '2:3', '3:2', '3:4', '4:3', '9:16', '16:9', '21:9'],
    resolutions: [],
    strategy: 'H3-ref2v 多参考图策略：首图锁定关键帧，其余图片锁定商品外观与场景',
    imagePolicy: '最多 9 张参考图，首图为关键帧，其余作为商品/场景参考；分辨率由模型自动决定',
  },
});

/** What a model the table does not know is allowed: everything. */
export const UNKNOWN_MODEL_CAPABILITY: Readonly<ModelCapability> = Object.freeze({
  label: '',
  maxImages: 9,
  durations: [...DURATION_VALUES],
  ratios: [...RATIO_VALUES],
  resolutions: [...RESOLUTION_VALUES],
  strategy: '',
  imagePolicy: '',
});

// ---------------------------------------------------------------------------
// Director vocabulary
// ---------------------------------------------------------------------------

export const DIRECTOR_MODES = Object.freeze([
  'wear_fit_identity',
  'interaction_operation',
  'transformation_result',
  'material_craft',
  'spatial_scale_lifestyle',
  'sensory_desire',
  'packaging_brand_ritual',
  'form_factor_feature',
] as const);
export type DirectorModeName = (typeof DIRECTOR_MODES)[number];

export const TIMELINE_ROLES = Object.freeze(['hook', 'establish', 'experience', 'proof', 'payoff'] as const);
export type TimelineRole = (typeof TIMELINE_ROLES)[number];

/** Allowed values of a tempo beat, per field. */
export const TEMPO_VOCABULARY = Object.freeze({
  tempo: ['快', '中', '慢'],
  intensity: ['轻', '中', '强'],
  informationDensity: ['低', '中', '高'],
  pauseAfter: ['无', '短停顿', '明显停顿'],
  motionFunction: ['钩子', '动作推进', '证据揭示', '结果收束', '品牌停留', '连续展示'],
} as const);

/** Which product category a shot's director modes point to. */
export const CATEGORY_GROUP_BY_MODE: Readonly<Record<string, string>> = Object.freeze({
  wear_fit_identity: 'wearable',
  interaction_operation: '3c',
  spatial_scale_lifestyle: 'furniture',
  sensory_desire: 'beauty',
});

// ---------------------------------------------------------------------------
// Advanced director parameters
// ---------------------------------------------------------------------------

export interface DirectorOption {
  key: string;
  label: string;
  /** The picker's own caption when it differs from the line label. */
  pickerLabel?: string;
  values: Array<{ value: string; label: string }>;
}

const AUTO = { value: 'auto', label: '自动' };

export const PRODUCT_DIRECTOR_OPTIONS: readonly DirectorOption[] = Object.freeze([
  {
    key: 'storyGranularity',
    label: '情节细粒度',
    values: [AUTO, { value: 'compact', label: '精简' }, { value: 'standard', label: '标准' }, { value: 'detailed', label: '细节丰富' }, { value: 'narrative', label: '完整叙事' }],
  },
  {
    key: 'shotCountBias',
    label: '镜头数量倾向',
    pickerLabel: '镜头数量',
    values: [AUTO, { value: 'fewer', label: '少镜头' }, { value: 'balanced', label: '均衡' }, { value: 'more', label: '多镜头' }],
  },
  {
    key: 'cameraIntensity',
    label: '运镜强度',
    values: [AUTO, { value: 'restrained', label: '克制' }, { value: 'standard', label: '标准' }, { value: 'premium', label: '高级大片感' }, { value: 'dynamic', label: '动感强' }],
  },
  {
    key: 'lightingStyle',
    label: '光照风格',
    values: [
      AUTO,
      { value: 'bright_ecommerce', label: '明亮电商' },
      { value: 'natural_light', label: '自然光' },
      { value: 'premium_softbox', label: '高级柔光' },
      { value: 'cinematic_bright', label: '明亮电影感' },
    ],
  },
  {
    key: 'rhythmStyle',
    label: '节奏风格',
    values: [
      AUTO,
      { value: 'stable_showcase', label: '稳定展示' },
      { value: 'fast_social', label: '明快种草' },
      { value: 'premium_slow', label: '高级慢节奏' },
      { value: 'evidence_chain', label: '证据链递进' },
    ],
  },
  {
    key: 'sceneComplexity',
    label: '场景复杂度',
    values: [
      AUTO,
      { value: 'minimal_studio', label: '极简棚拍' },
      { value: 'light_scene', label: '轻场景' },
      { value: 'lifestyle', label: '生活方式场景' },
      { value: 'complex_scene', label: '复杂场景' },
    ],
  },
  {
    key: 'audioPlanMode',
    label: '音频策略',
    values: [
      AUTO,
      { value: 'none', label: '无音频' },
      { value: 'bgm_only', label: '仅背景音乐' },
      { value: 'ecommerce_tts', label: '电商主播口播' },
      { value: 'ugc_tts', label: '种草口吻' },
    ],
  },
]);

export type ProductDirectorSettings = Record<string, string>;

export const DEFAULT_PRODUCT_DIRECTOR_SETTINGS: Readonly<ProductDirectorSettings> = Object.freeze(
  Object.fromEntries(PRODUCT_DIRECTOR_OPTIONS.map((o) => [o.key, 'auto'])),
);

export const PRODUCT_PROTECTION_LINE = '- 商品保护强度：严格（固定，不由用户调整）';

// ---------------------------------------------------------------------------
// Narration voices
// ---------------------------------------------------------------------------

export const TTS_VOICES: ReadonlyArray<{ value: string; label: string }> = Object.freeze([
  { value: 'Wise_Woman', label: '知性女声' },
  { value: 'Friendly_Person', label: '友好播报' },
  { value: 'Inspirational_girl', label: '励志少女' },
  { value: 'Deep_Voice_Man', label: '浑厚男声' },
  { value: 'Calm_Woman', label: '温柔女声' },
  { value: 'Casual_Guy', label: '随性男声' },
  { value: 'Lively_Girl', label: '活泼少女' },
  { value: 'Patient_Man', label: '沉稳男声' },
  { value: 'Young_Knight', label: '少年侠客' },
  { value: 'Determined_Man', label: '坚定男声' },
  { value: 'Lovely_Girl', label: '可爱少女' },
  { value: 'Decent_Boy', label: '正派少年' },
  { value: 'Imposing_Manner', label: '威严长者' },
  { value: 'Elegant_Man', label: '儒雅男声' },
  { value: 'Abbess', label: '沉稳女尼' },
  { value: 'Sweet_Girl_2', label: '甜美少女' },
  { value: 'Exuberant_Girl', label: '元气少女' },
]);
export const DEFAULT_TTS_VOICE = 'Elegant_Man';

export const TTS_EMOTIONS: ReadonlyArray<{ value: string; label: string }> = Object.freeze([
  { value: 'happy', label: '开心' },
  { value: 'sad', label: '悲伤' },
  { value: 'angry', label: '愤怒' },
  { value: 'fearful', label: '恐惧' },
  { value: 'disgusted', label: '厌恶' },
  { value: 'surprised', label: '惊讶' },
  { value: 'neutral', label: '中性' },
]);
export const DEFAULT_TTS_EMOTION = 'happy';

// ---------------------------------------------------------------------------
// Storyboard contracts
// ---------------------------------------------------------------------------

export type BeatSource = 'static' | 'motion' | 'tts' | 'audio';

export interface ContractBeat {
  id: string;
  label: string;
  keywords: string[];
  required: boolean;
  purpose: string;
  semanticCriteria: string;
  allowedSources: BeatSource[];
  dependsOn: string[];
}

export interface StoryboardContract {
  primaryQuestion: string;
  requiredRoles: TimelineRole[];
  requiredEvidence: string[];
  requiredActions: string[];
  openingRule: string;
  endingRule: string;
  audioRule: string;
  forbiddenPatterns: string[];
  orderedBeats: ContractBeat[];
}

type BeatRow = [id: string, label: string, keywords: string, sources: string, purpose: string, criterion: string];

/** Beats in order: each required and depending on the one before it. */
function orderedBeats(rows: BeatRow[]): ContractBeat[] {
  return rows.map(([id, label, keywords, sources, purpose, semanticCriteria], i) => ({
    id,
    label,
    keywords: keywords.split(' '),
    required: true,
    purpose,
    semanticCriteria,
    allowedSources: sources.split('/') as BeatSource[],
    dependsOn: i === 0 ? [] : [rows[i - 1][0]],
  }));
}

export const STORYBOARD_CONTRACTS: Readonly<Record<string, StoryboardContract>> = Object.freeze({
  ugc_seed: {
    primaryQuestion: '一个真实用户为什么愿意把这件商品推荐给朋友',
    requiredRoles: ['experience'],
    requiredEvidence: ['真实使用反馈'],
    requiredActions: ['自然使用商品'],
    openingRule: '先交代真实生活场景，用手机随手拍的视角让商品自然进入画面',
    endingRule: '以使用者的真实感受和一句朋友式推荐收束',
    audioRule: '口吻像朋友聊天，环境声真实保留，音乐轻、不盖过人声',
    forbiddenPatterns: ['广告腔', '过度棚拍', '无人物纯商品长空镜'],
    orderedBeats: orderedBeats([
      ['life_context', '真实生活场景', '生活 家中 办公室 通勤 日常 咖啡店', 'static/motion', '建立可信的日常使用场景', '首帧或前3秒能看出真实的生活环境，而不是空白棚拍'],
      ['natural_appearance', '商品自然出现', '出现 拿起 摆在 放在 看到', 'static/motion', '让商品像日常物品一样自然进入画面', '商品在场景中被顺手拿起或本就摆在手边，没有硬切的广告亮相'],
      ['real_use', '真实使用', '使用 操作 体验 穿戴 拿起', 'motion', '展示用户真实上手的动作', 'motion_prompt 写出人手或人物正在使用商品的具体动作与过程'],
      ['feedback', '真实反馈', '感受 反馈 满意 满足 好用', 'motion/tts', '给出使用后的真实感受', '画面表情、动作或口播中出现使用后的具体感受，而不是空泛夸赞'],
      ['sharing', '分享收束', '分享 推荐 安利', 'motion/tts', '以朋友式推荐收尾', '结尾有面向镜头的推荐、分享动作或一句安利口播'],
    ]),
  },
  product_demo: {
    primaryQuestion: '商品如何操作并产生什么真实反馈',
    requiredRoles: ['establish', 'experience', 'proof'],
    requiredEvidence: ['可见操作反馈'],
    requiredActions: ['操作商品', '展示操作前后状态'],
    openingRule: '先交代商品与操作场景或操作前状态',
    endingRule: '以完整结果和商品状态收束',
    audioRule: '操作音清晰，提示音不能掩盖关键动作',
    forbiddenPatterns: ['虚构功能', '手部遮挡关键结构', '只有外观展示'],
    orderedBeats: orderedBeats([
      ['before', '操作前状态', '操作前 使用前 初始状态 未操作 准备', 'static/motion', '建立操作前状态', '首帧或前3秒明确呈现商品未操作或准备状态'],
      ['operation', '操作商品', '操作 按 打开 关闭 调节 连接 演示', 'motion', '分步演示真实的操作动作', 'motion_prompt 写清手部对哪个部件做了什么操作，动作顺序与真实使用一致'],
      ['feedback', '可见操作反馈', '反馈 响应 点亮 开合 状态变化 屏幕', 'motion/audio', '让每个操作都有看得见或听得见的反馈', '操作之后紧跟指示灯、屏幕、开合或声音等可见可听的状态变化'],
      ['result', '使用结果', '结果 完成 效果 可用 恢复', 'motion/tts', '交代操作完成后的使用结果', '结尾画面呈现操作完成后的可用状态或效果，与开场状态形成对照'],
    ]),
  },
  tvc_ad: {
    primaryQuestion: '这件商品代表什么品牌价值，凭什么值得被记住',
    requiredRoles: ['establish', 'proof', 'payoff'],
    requiredEvidence: ['材质/工艺/结构/包装/真实用途中的至少一项商品证据'],
    requiredActions: ['商品清晰亮相', '用光影或动作揭示商品证据'],
    openingRule: '先用光影、质感或氛围建立品牌命题，商品在前段内清晰亮相',
    endingRule: '以商品与品牌命题同框的定格收束，留出品牌记忆点',
    audioRule: '音乐有起承转合，旁白少而精，音效服务质感，不用叫卖口吻',
    forbiddenPatterns: ['只写高级电影感', '暗调导致商品不可读', '无商品证据的空镜堆叠'],
    orderedBeats: orderedBeats([
      ['brand_theme', '品牌命题或氛围建立', '品牌 命题 理念 氛围 主题', 'motion/tts', '用氛围或一句命题定下全片的品牌基调', '开场的画面氛围或旁白能让人读出一个明确的品牌主张'],
      ['product_reveal', '商品清晰亮相', '亮相 商品出现 清晰展示 揭晓 完整呈现', 'motion', '让商品以完整、明亮、可辨认的样子登场', '有一段运镜或光影把商品完整清晰地呈现出来，主体不被暗部吞没'],
      ['product_proof', '商品证据', '材质 工艺 结构 包装 纹理 光泽 用途 细节', 'motion', '用特写揭示支撑品牌命题的商品证据', '至少一个镜头用微距、扫光或动作揭示材质、工艺、结构或真实用途'],
      ['brand_payoff', '品牌收束', '品牌收束 品牌定格 品牌记忆 品牌感 情绪收束', 'motion/audio', '把商品与品牌命题合在一起完成收束', '结尾画面或音乐明确回扣品牌命题，商品与品牌同框定格'],
    ]),
  },
  unboxing: {
    primaryQuestion: '从未拆的包裹到第一次上手，这件商品给人什么惊喜',
    requiredRoles: ['hook', 'experience', 'payoff'],
    requiredEvidence: ['包装/配件/商品首次亮相细节'],
    requiredActions: ['拆开包装', '首次拿取或体验商品'],
    openingRule: '开场必须是包装完整、封口未拆的包裹或礼盒',
    endingRule: '以首次上手的真实体验和配件全家福收束',
    audioRule: '保留拆封、撕胶带、开盒的真实声音，口播语气期待而克制',
    forbiddenPatterns: ['开场直接出现已拆商品', '跳过开箱', '包装文字凭空改写'],
    orderedBeats: orderedBeats([
      ['sealed', '未拆包装', '未拆 完整包裹 封口 密封 包装完整', 'static', '用完整未拆的包装制造期待', '首帧静态画面呈现包装完整、封口未拆的包裹或礼盒'],
      ['unbox', '拆箱动作', '拆 打开包装 划开 揭开 开箱', 'motion', '展示真实的拆封过程', 'motion_prompt 写出手部划开封口、揭开盒盖或拆开包装的连续动作'],
      ['reveal', '商品揭晓', '揭晓 首次露出 初见 取出商品', 'motion', '让商品第一次完整露出', '拆封之后商品首次露出或被取出，画面清楚呈现商品本体与配件'],
      ['first_use', '首次体验', '首次拿取 上手 首用 第一次使用 体验', 'motion', '交代第一次上手的真实感受', '商品被第一次拿在手里或使用，动作与反应真实可信'],
    ]),
  },
  drama_sell: {
    primaryQuestion: '剧中人遇到了什么麻烦，这件商品如何让局面反转',
    requiredRoles: ['hook', 'experience', 'proof', 'payoff'],
    requiredEvidence: ['解决过程和结果变化'],
    requiredActions: ['触发需求', '使用商品解决问题'],
    openingRule: '开场三秒内抛出冲突、意外或悬念，让人想看下去',
    endingRule: '以问题解决后的轻松结果和一句行动引导收束',
    audioRule: '台词口语化、有情绪起伏，音乐随冲突与反转变化，转折处可留短暂停顿',
    forbiddenPatterns: ['商品无因果插入', '无冲突纯展示', '夸大功能'],
    orderedBeats: orderedBeats([
      ['conflict', '冲突或悬念', '冲突 悬念 意外 麻烦 困扰', 'motion/tts', '用一个具体冲突抓住注意力', '开场的动作或台词呈现一个具体的麻烦、意外或悬念'],
      ['trigger', '需求触发', '触发 需要 想要 发现问题 求助', 'motion/tts', '让冲突自然引出对商品的需要', '人物发现问题或开口求助，需求与冲突有明确因果'],
      ['product_entry', '商品出场', '商品出场 拿起商品 出现商品 取出', 'motion', '让商品作为解决方案登场', '商品在需求出现之后被拿起或取出，出场有剧情动机'],
      ['solve', '使用解决', '使用 操作 解决 改善 处理', 'motion', '用商品的真实用法解决问题', 'motion_prompt 写清人物如何使用商品，以及问题被处理的过程'],
      ['outcome', '结果或行动', '结果 解决后 轻松 行动引导 下单', 'motion/tts', '呈现反转后的结果并引导行动', '结尾呈现问题解决后的轻松状态，并有结果台词或行动引导'],
    ]),
  },
  product_talk: {
    primaryQuestion: '主播用哪几个卖点说服观众现在就买',
    requiredRoles: ['hook', 'proof', 'payoff'],
    requiredEvidence: ['与口播卖点一一对应的画面证据'],
    requiredActions: ['按卖点切换商品细节或演示'],
    openingRule: '开场一句话抛出最打动人的卖点或购买理由',
    endingRule: '以购买理由总结和明确的行动引导收束',
    audioRule: '人声始终在最前，语速清楚有节奏，背景音乐低于人声，卖点切换处可加轻提示音',
    forbiddenPatterns: ['口播与画面错位', '连续空泛口号', '画面抢过人声'],
    orderedBeats: orderedBeats([
      ['hook', '卖点钩子', '卖点 购买理由 你是否 为什么买 福利', 'motion/tts', '一开口就给出观众关心的购买理由', '前3秒的口播或动作抛出一个具体卖点、提问或福利'],
      ['talk', '卖点讲解', '讲解 说明 介绍 口播 核心卖点', 'tts', '有条理地讲清核心卖点', 'ttsText 逐条讲解核心卖点，每条卖点都有具体信息而非空口号'],
      ['proof', '画面证据', '画面证据 细节 功能 结构 材质 演示', 'motion', '让每个卖点都有对应的画面证据', '口播讲到的卖点在同一时间段有细节特写或功能演示'],
      ['cta', '购买理由或行动引导', '购买 下单 点击 加购 行动引导 推荐', 'motion/tts', '把卖点收拢成行动', '结尾有总结购买理由的口播，或指向下单加购的动作'],
    ]),
  },
  pain_solution: {
    primaryQuestion: '这个真实痛点有多难受，商品用什么动作让它消失',
    requiredRoles: ['hook', 'experience', 'proof', 'payoff'],
    requiredEvidence: ['痛点与受益状态的可见对比'],
    requiredActions: ['呈现痛点', '执行解决动作'],
    openingRule: '开场直接呈现一个具体、常见、看得见的痛点场景',
    endingRule: '以解决后的受益状态收束，最好与开场痛点同机位对比',
    audioRule: '痛点段节奏压抑或烦躁，解决后音乐转明亮，口播说清原因而不承诺绝对效果',
    forbiddenPatterns: ['无痛点直接卖货', '绝对效果承诺', '解决过程不可执行'],
    orderedBeats: orderedBeats([
      ['pain', '具体痛点', '痛点 困扰 麻烦 问题 不便', 'motion/tts', '呈现一个具体可见的痛点', '开场画面或口播呈现一个具体的使用困扰，而不是笼统的抱怨'],
      ['consequence', '痛点后果', '后果 浪费 影响 挫败 难受', 'motion/tts', '放大痛点带来的后果', '交代痛点造成的浪费、影响或情绪挫败，让人感同身受'],
      ['entry', '商品介入', '商品出现 商品介入 拿起商品 解决方案', 'motion', '让商品作为解决方案出现', '在痛点之后商品被拿起或介入，作为解决方案出现'],
      ['solve', '解决动作', '使用 操作 解决 改善 消除', 'motion', '展示可执行的解决动作', 'motion_prompt 写清使用商品的具体动作和痛点被消除的过程'],
      ['benefit', '受益状态', '受益 轻松 改善后 对比 恢复 方便', 'motion', '呈现解决后的受益状态', '结尾呈现改善后的状态，并与开场痛点形成可见对比'],
    ]),
  },
  reaction_show: {
    primaryQuestion: '用过之后的人为什么会露出这样的反应',
    requiredRoles: ['experience', 'proof', 'payoff'],
    requiredEvidence: ['引发反应的商品细节或结果'],
    requiredActions: ['接触或使用商品', '反应后展示原因证据'],
    openingRule: '开场交代人物使用前的期待、好奇或怀疑状态',
    endingRule: '以满足的神情和分享推荐收束',
    audioRule: '保留人物真实的惊叹与笑声，音乐在反应瞬间留白或轻微上扬',
    forbiddenPatterns: ['只有夸张表情', '反应与商品无关', '无人物却标记反应展示'],
    orderedBeats: orderedBeats([
      ['expectation', '期待或使用前状态', '期待 使用前 准备 好奇 等待', 'static/motion/tts', '建立使用前的期待或怀疑', '首帧或开场呈现人物拿到商品前后的好奇、等待或怀疑神情'],
      ['use', '使用或接触商品', '使用 接触 拿起 体验 试用', 'motion', '展示人物真实接触商品', 'motion_prompt 写出人物拿起、试用或体验商品的具体动作'],
      ['reaction', '人物反应', '反应 惊喜 满意 惊讶 点头', 'motion', '捕捉使用后的真实反应', '使用之后紧接人物的惊喜、满意或点头等自然反应'],
      ['reason', '反应原因证据', '反应原因 细节 效果 结果 证据', 'motion', '给出引发反应的商品证据', '反应之后切到引发反应的商品细节、效果或结果，证明反应有因'],
      ['sharing', '分享或满足收束', '分享 推荐 满足 安利', 'motion/tts', '以满足或分享收束', '结尾人物露出满足神情，或向镜头分享推荐'],
    ]),
  },
});

/** Evidence and action words the contract check falls back on when a contract has no beats. */
export const DIRECTION_FALLBACK_KEYWORDS: Readonly<Record<string, { evidence: string[]; actions: string[] }>> = Object.freeze({
  ugc_seed: { evidence: ['感受', '反馈', '满足', '分享', '推荐', '真实使用'], actions: ['使用', '拿起', '穿戴', '操作', '体验', '分享'] },
  product_demo: { evidence: ['反馈', '结果', '状态变化', '响应', '开合', '连接', '屏幕'], actions: ['操作', '按', '打开', '关闭', '调节', '连接', '演示'] },
  tvc_ad: { evidence: ['材质', '工艺', '结构', '包装', '纹理', '光泽', '真实用途', '细节'], actions: ['亮相', '揭示', '展示', '使用', '扫过', '聚焦', '定格'] },
  unboxing: { evidence: ['包装', '配件', '揭晓', '细节', '商品本体'], actions: ['拆', '打开', '取出', '拿取', '揭晓', '上手', '体验'] },
  drama_sell: { evidence: ['解决', '结果', '改善', '问题消失', '反馈'], actions: ['触发', '使用', '解决', '拿起', '操作', '转折'] },
  product_talk: { evidence: ['卖点', '细节', '功能', '结构', '材质', '证据', '演示'], actions: ['讲解', '切到', '展示', '演示', '特写', '说明'] },
  pain_solution: { evidence: ['痛点', '困扰', '后果', '解决', '改善', '受益', '对比'], actions: ['遇到', '呈现', '使用', '解决', '消除', '改善'] },
  reaction_show: { evidence: ['反应原因', '细节', '效果', '结果', '体验'], actions: ['使用', '接触', '拿起', '体验', '反应', '展示'] },
});

// ---------------------------------------------------------------------------
// Video directions
// ---------------------------------------------------------------------------

/** The built-in part of a video direction; the studio adds audio and state fields to it. */
export interface DirectionPreset {
  id: string;
  label: string;
  modelHint: string;
  goal: string;
  audience: string;
  narrativeArc: string[];
  shotCountRange: [number, number];
  staticFrameRules: string[];
  motionRules: string[];
  cameraPlan: string;
  motionPlan: string;
  lightingPlan: string;
  rhythmPlan: string;
  scenePlan: string;
  productLocks: string[];
  avoidRules: string[];
  qualityBar: string;
  modelRoutingPreference: string[];
  finalPrompt: string;
  adCopy: string;
  backgroundAudio: string;
  storyPlan: string;
  tempoPlan: string;
  valueHook: string;
  valueProof: string;
  experiencePayoff: string;
  sharingPayoff: string;
}

export const DIRECTION_MODEL_HINT = '参考图生视频';

/** Locks every direction shares: the product is drawn from the reference photos, never re-imagined. */
const COMMON_LOCKS = ['商品比例', '颜色材质', 'LOGO/文字'];

export const DIRECTION_PRESETS: readonly DirectionPreset[] = Object.freeze([
  {
    id: 'ugc_seed',
    label: 'UGC种草',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '以真实用户随手拍的手机视角自然推荐商品，用日常场景里的真实使用和真实感受建立信任，让观众觉得“这是朋友在安利”。',
    audience: '刷内容时被真实分享打动、对硬广有抵触、看重口碑和使用体验的年轻消费者',
    narrativeArc: ['日常生活场景切入', '商品自然出现在手边', '真实上手使用', '说出具体使用感受', '朋友式推荐收束'],
    shotCountRange: [4, 6],
    staticFrameRules: ['首帧是真实生活环境（家中、办公桌、通勤途中等），光线自然不做棚拍', '商品在画面中清晰可辨，外观与参考图一致，占画面不少于五分之一', '可出现人手或使用者局部，构图略带手持随意感但主体不虚'],
    motionRules: ['以手持跟拍、轻微晃动的手机视角为主，避免大范围炫技运镜', '动作写成连续的真实使用过程：拿起、打开、使用、放下', '人物表情和肢体反馈自然，不做夸张表演'],
    cameraPlan: '手机竖拍或平视手持镜头，近景为主，使用细节用手持推近特写，结尾可转向使用者面部或面向镜头',
    motionPlan: '按“看到—拿起—使用—感受—推荐”的顺序连续推进，每个动作都落在商品的真实用法上',
    lightingPlan: '自然窗光或室内暖光，亮度充足、肤色真实，商品不过曝、不偏色',
    rhythmPlan: '开头轻快，使用段放慢给足细节，感受段短暂停顿，结尾轻松收束',
    scenePlan: '真实的家居、办公或通勤角落，有少量生活道具，背景干净不杂乱',
    productLocks: ['可见结构', ...COMMON_LOCKS],
    avoidRules: ['避免广告腔台词和夸张口号', '避免过度棚拍的精修质感', '避免长时间无人物的纯商品空镜', '避免虚构商品没有的功能'],
    qualityBar: '像一条真实用户发布的种草视频：场景可信、动作真实、感受具体，商品外观与参考图完全一致',
    modelRoutingPreference: ['B_human_interaction: 人手/使用动作', 'A_simple: 商品瞬间特写'],
    finalPrompt: '生成UGC种草视频：以真实用户手机随手拍的视角，在日常生活场景中自然拿起并使用商品，展示真实使用过程与具体感受，最后像朋友一样推荐；画面真实自然，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '轻松生活感的背景音乐，音量低，保留真实环境声与使用音',
    storyPlan: '一个普通人的日常片段：在熟悉的场景里自然用到这件商品，真实说出好用在哪里，顺手推荐给屏幕前的朋友',
    tempoPlan: '轻快开场 → 使用段放慢 → 感受短停顿 → 轻松收尾',
    valueHook: '日常里一个顺手又好用的小发现',
    valueProof: '真实使用过程中看得见的细节和效果',
    experiencePayoff: '用完之后真实的舒适、方便或满足感',
    sharingPayoff: '忍不住想推荐给朋友的分享冲动',
  },
  {
    id: 'drama_sell',
    label: '带货短剧',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '用一段有冲突、有痛点、有反转的短剧吸引观众看完，让商品作为剧情中自然出现的解决方案，在反转中完成种草。',
    audience: '爱看剧情短视频、容易被故事带入、在情绪共鸣中产生购买冲动的消费者',
    narrativeArc: ['冲突或悬念开场', '需求被触发', '商品作为解决方案出场', '使用商品化解问题', '反转结果与行动引导'],
    shotCountRange: [5, 8],
    staticFrameRules: ['首帧就是冲突现场：人物表情与环境交代出麻烦或意外', '商品出场的关键帧要让商品完整清晰，外观与参考图一致', '人物造型、场景在各镜头间保持一致'],
    motionRules: ['每段动作都服务剧情因果：冲突→需要→出场→解决→结果', '人物表演有情绪起伏但不过火，商品使用动作必须真实可执行', '转折处用动作、视线或声音完成切换，不做无动机的跳切'],
    cameraPlan: '以中近景和人物反应镜头为主，商品出场用推近或跟拍特写，反转时可用一次快速拉出交代全局',
    motionPlan: '人物先陷入困境，再发现需要，拿出商品使用，问题被化解，最后轻松面对镜头',
    lightingPlan: '明亮的生活剧光线，冲突段可略偏冷，解决后转暖亮，商品始终清晰可读',
    rhythmPlan: '开场快速抓人，需求段短促推进，使用段稳定交代，反转后节奏放松',
    scenePlan: '一个具体的生活或职场场景（厨房、客厅、办公室、出行途中），道具服务冲突',
    productLocks: ['可见结构', ...COMMON_LOCKS],
    avoidRules: ['避免商品无因果地硬插入剧情', '避免没有冲突的纯展示', '避免夸大商品功能或效果', '避免剧情过长导致商品出场太晚'],
    qualityBar: '像一集完整的迷你短剧：前三秒有钩子，商品出场有动机，解决过程真实，反转有结果',
    modelRoutingPreference: ['B_human_interaction: 人物表演', 'C_complex_scene: 场景剧情'],
    finalPrompt: '生成带货短剧视频：开场抛出具体冲突或悬念，人物因需求拿出商品并真实使用解决问题，以反转后的轻松结果收束；商品出场有剧情因果，外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '随剧情起伏的短剧配乐，冲突段紧张、反转后轻快，台词清晰在前',
    storyPlan: '一个人在生活里遇到一个具体麻烦，手足无措时想到这件商品，用它轻松化解，局面反转',
    tempoPlan: '快速钩子 → 短促需求推进 → 稳定解决 → 轻松反转收尾',
    valueHook: '一个人人都遇到过的尴尬或麻烦',
    valueProof: '商品被真实使用并解决问题的过程',
    experiencePayoff: '问题解决后的如释重负与轻松',
    sharingPayoff: '值得转给有同样烦恼的朋友的“神器”',
  },
  {
    id: 'product_demo',
    label: '产品演示',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '清晰、可信地演示商品的真实使用步骤和核心功能，让观众看懂怎么用、用了会怎样。',
    audience: '已对商品有兴趣、想确认功能与操作是否简单可靠的理性消费者',
    narrativeArc: ['商品与使用场景建立', '操作前状态清晰', '关键功能/动作分步演示', '使用反馈/结果可见', '商品完整收束'],
    shotCountRange: [4, 7],
    staticFrameRules: ['首帧呈现商品完整外观与操作前状态，主体居中、明亮、无遮挡', '关键部件（按键、接口、开合结构）在画面中清楚可见', '手部入画时不遮挡商品主体与关键结构'],
    motionRules: ['按真实使用步骤逐步演示，每一步只做一个清楚的操作', '每个操作之后给出可见反馈：指示灯、屏幕、开合、出水等状态变化', '动作速度适中，关键操作可放慢，不做无意义的运镜'],
    cameraPlan: '平视或微俯的稳定机位为主，操作细节用缓推特写，结果段拉回中景交代完整状态',
    motionPlan: '手部自然入画，依次完成准备、操作、观察反馈、完成使用的动作链',
    lightingPlan: '明亮均匀的电商柔光，关键部件有轻微轮廓光，指示灯与屏幕清晰可读',
    rhythmPlan: '稳定展示节奏，操作节点短暂停留，反馈出现时留出停顿',
    scenePlan: '与商品用途匹配的简洁使用场景（桌面、厨房台面、客厅一角），背景干净',
    productLocks: ['可见结构', '开合/接口/部件', '商品比例', '颜色材质', 'LOGO/文字'],
    avoidRules: ['避免虚构功能', '避免手部遮挡主体', '避免商品自动变形', '避免镜头炫技盖过功能'],
    qualityBar: '观众看完能复述使用步骤：操作清楚、反馈可见、结果可信，商品外观与参考图一致',
    modelRoutingPreference: ['B_human_interaction: 手部/使用交互', 'A_simple: 功能状态特写'],
    finalPrompt: '生成产品演示视频：按真实使用步骤清晰演示商品功能与操作，手部动作自然明确，每个操作节点有可见反馈；只表现参考图支持的真实功能，商品外观/结构/比例一致。',
    adCopy: '',
    backgroundAudio: '轻快演示节奏音乐，操作节点可加轻微提示音',
    storyPlan: '从商品静置的操作前状态开始，一步步上手操作，每一步都看到反馈，最后呈现完整可用的结果',
    tempoPlan: '稳定开场 → 分步推进 → 反馈停顿 → 结果收束',
    valueHook: '一上手就明白的简单操作',
    valueProof: '每个操作都有看得见的真实反馈',
    experiencePayoff: '完成操作后立即可用的结果',
    sharingPayoff: '简单好用、值得推荐给需要的人',
  },
  {
    id: 'product_talk',
    label: '产品口播',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '由主播出镜口播，逐条讲清商品卖点、价值和购买理由，画面与口播一一对应，推动观众下单。',
    audience: '习惯看主播讲解做决定、需要有人把卖点说清楚的直播与短视频电商用户',
    narrativeArc: ['卖点钩子开场', '核心卖点逐条讲解', '卖点对应的画面证据', '价值与购买理由总结', '行动引导收束'],
    shotCountRange: [4, 6],
    staticFrameRules: ['首帧是主播手持或身旁摆放商品的半身构图，人物与商品同时清晰', '讲解细节时的关键帧以商品特写为主，卖点部位清楚可见', '主播造型和背景在全片保持一致'],
    motionRules: ['主播口型、手势与讲解内容同步，手势指向正在讲的卖点部位', '每讲一个卖点就切到或推近对应细节，画面证据与口播同一时间段出现', '商品演示动作真实，不为口播编造效果'],
    cameraPlan: '主播半身正面机位为主，卖点细节用推近或插入特写，总结时回到主播正面',
    motionPlan: '主播开口抛出卖点，拿起商品逐点讲解并演示，最后面向镜头给出购买理由',
    lightingPlan: '明亮的直播间主光加轮廓光，肤色自然，商品高光干净不过曝',
    rhythmPlan: '开场紧凑抓人，讲解段每个卖点节奏均匀，总结段稍放慢强调',
    scenePlan: '整洁的直播间或与商品相关的生活背景，背景元素少而有品牌感',
    productLocks: ['卖点部位', ...COMMON_LOCKS],
    avoidRules: ['避免口播与画面错位', '避免连续空泛的口号', '避免背景音乐或画面抢过人声', '避免承诺商品没有的效果'],
    qualityBar: '每一句卖点都有对应画面证据，口播清晰有说服力，结尾行动引导明确',
    modelRoutingPreference: ['B_human_interaction: 口播人像', 'A_simple: 商品讲解特写'],
    finalPrompt: '生成产品口播视频：主播出镜面向镜头逐条讲解商品卖点，每个卖点同步切到对应的细节或演示画面，最后总结购买理由并引导下单；口型手势自然，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '低音量的轻快口播垫乐，人声始终在最前，卖点切换处可加轻提示音',
    storyPlan: '主播像懂行的朋友一样，先说出你最关心的问题，再用几个具体卖点和画面证据说服你，最后告诉你为什么现在就该买',
    tempoPlan: '紧凑钩子 → 均匀讲解 → 证据插入 → 放慢总结',
    valueHook: '开口第一句就是观众最关心的购买理由',
    valueProof: '每个卖点都有对应的细节特写或演示',
    experiencePayoff: '听完就知道它能解决自己的什么问题',
    sharingPayoff: '讲得明白、值得转发给正在挑选的朋友',
  },
  {
    id: 'tvc_ad',
    label: 'TVC广告',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '以电视广告级的光影、构图与节奏塑造商品和品牌的高级形象，用可见的商品证据支撑一个清晰的品牌命题。',
    audience: '重视品质与品牌调性、愿意为设计和质感付费的中高端消费者',
    narrativeArc: ['氛围与品牌命题建立', '商品清晰亮相', '材质工艺细节揭示', '真实用途或情绪场景', '品牌定格收束'],
    shotCountRange: [4, 7],
    staticFrameRules: ['关键帧构图讲究留白与对称，商品是画面唯一焦点且完整明亮', '材质特写关键帧要能看清纹理、光泽或工艺细节', '整体色调统一，高级但不暗沉，商品颜色与参考图一致'],
    motionRules: ['运镜缓慢精准：滑轨推拉、环绕、扫光，每个运动都揭示一点商品证据', '光影变化服务质感，扫光经过商品表面时呈现材质', '结尾商品与品牌命题同框定格'],
    cameraPlan: '静物大片式机位：低角度仰拍亮相、微距扫光特写、环绕运镜，结尾正面定格',
    motionPlan: '光线先铺陈氛围，商品在光中完整亮相，镜头贴近揭示材质工艺，最后回到完整商品定格',
    lightingPlan: '高级柔光配合轮廓光与扫光，明暗有层次但商品主体始终明亮可读',
    rhythmPlan: '高级慢节奏，亮相前有铺垫，细节段平稳推进，定格前留出品牌停留',
    scenePlan: '极简质感空间或与品牌气质相符的抽象场景，材质背景（石材、布料、水面）衬托商品',
    productLocks: ['可见结构', '材质纹理', ...COMMON_LOCKS],
    avoidRules: ['避免只写“高级电影感”而没有商品证据', '避免暗调导致商品不可读', '避免无商品证据的空镜堆叠', '避免叫卖式口播破坏调性'],
    qualityBar: '每一帧都可作为品牌海报：商品清晰、证据可见、命题明确，收束有品牌记忆点',
    modelRoutingPreference: ['A_simple: 高级静物运镜', 'C_complex_scene: 氛围场景'],
    finalPrompt: '生成TVC广告视频：以电视广告级的光影与构图建立品牌命题，商品在光中完整清晰亮相，用微距与扫光揭示材质工艺等商品证据，最后商品与品牌命题同框定格；画面高级明亮，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '有层次的品牌感配乐，亮相处音乐抬升，细节段配细腻质感音效，结尾留出余韵',
    storyPlan: '从一束光和一个品牌主张开始，让商品在光里登场，用细节证明主张成立，最后把商品与品牌记忆定格在一起',
    tempoPlan: '铺垫 → 亮相抬升 → 细节平稳 → 品牌停留',
    valueHook: '一个让人记住的品牌主张与画面意象',
    valueProof: '材质、工艺、结构等经得起特写的商品证据',
    experiencePayoff: '拥有它时的品质感与情绪满足',
    sharingPayoff: '值得被分享和收藏的品牌形象',
  },
  {
    id: 'pain_solution',
    label: '痛点解决',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '先呈现一个真实、具体、常见的使用痛点，再让商品作为解决方案介入，用可执行的解决过程和前后对比证明受益。',
    audience: '正被某个具体问题困扰、在寻找解决办法的目标消费者',
    narrativeArc: ['具体痛点呈现', '痛点后果放大', '商品作为解决方案介入', '可执行的解决动作', '受益状态与前后对比'],
    shotCountRange: [4, 7],
    staticFrameRules: ['首帧直接呈现痛点场景，问题在画面中看得见', '商品介入的关键帧中商品完整清晰，外观与参考图一致', '受益状态的关键帧尽量与痛点画面同机位，便于对比'],
    motionRules: ['痛点动作真实常见，不夸张丑化', '解决过程按真实用法一步步执行，能看清商品如何起作用', '结尾呈现改善后的状态，与开场形成可见对比'],
    cameraPlan: '痛点段用略压迫的近景与特写，解决段稳定中景交代操作，对比段同机位前后呼应',
    motionPlan: '人物遇到问题并受其困扰，拿起商品介入，按步骤使用，问题消失后状态轻松',
    lightingPlan: '痛点段光线略冷略平，解决后转为明亮温暖，商品全程清晰',
    rhythmPlan: '痛点段节奏压抑，转折处短停顿，解决段稳定推进，受益段放松明亮',
    scenePlan: '痛点真实发生的生活场景（厨房、卫浴、办公桌、车内等），前后对比保持同一场景',
    productLocks: ['可见结构', '功能部件', ...COMMON_LOCKS],
    avoidRules: ['避免没有痛点直接卖货', '避免绝对化的效果承诺', '避免不可执行的解决过程', '避免刻意丑化使用者'],
    qualityBar: '痛点让人感同身受，解决过程看得懂、做得到，前后对比一目了然',
    modelRoutingPreference: ['B_human_interaction: 人物痛点/使用', 'A_simple: 商品解决特写'],
    finalPrompt: '生成痛点解决视频：开场呈现一个真实具体的使用痛点及其后果，商品作为解决方案介入，按真实步骤使用并消除痛点，以同场景的前后对比呈现受益状态；不做绝对承诺，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '痛点段低沉烦躁、解决后转明亮轻快的背景音乐，解决动作配清晰操作音',
    storyPlan: '一个人被一个小麻烦反复折腾，直到这件商品出现，几步操作让问题消失，生活重新变得轻松',
    tempoPlan: '压抑痛点 → 转折停顿 → 稳定解决 → 明亮受益',
    valueHook: '一个让人一看就“我也是”的痛点',
    valueProof: '解决过程可执行、前后对比看得见',
    experiencePayoff: '问题消失后的轻松与方便',
    sharingPayoff: '值得推荐给同样被困扰的人',
  },
  {
    id: 'unboxing',
    label: '开箱种草',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '真实记录从未拆的包裹到第一次上手的开箱过程，用包装、配件和商品首次亮相的细节制造惊喜与期待。',
    audience: '喜欢看开箱、在意包装与配件、想在下单前看清实物的消费者',
    narrativeArc: ['完整未拆的包裹', '拆封开箱动作', '商品首次揭晓', '配件与细节展示', '首次上手体验'],
    shotCountRange: [4, 6],
    staticFrameRules: ['首帧必须是包装完整、封口未拆的包裹或礼盒', '包装上的文字与图案只能来自参考图，不得改写', '揭晓与上手的关键帧中商品本体完整清晰'],
    motionRules: ['拆封动作连续真实：划开封口、揭开盒盖、取出商品', '商品首次露出时放慢节奏，给足揭晓时刻', '上手体验动作真实，不跳过拆箱直接展示商品'],
    cameraPlan: '俯拍桌面开箱为主，拆封细节用近景特写，揭晓时缓推，上手时转为手持近景',
    motionPlan: '双手入画拆开封口，揭开包装，取出商品首次展示，摆出配件，最后第一次上手使用',
    lightingPlan: '明亮柔和的桌面光，包装与商品质感清楚，无反光遮挡文字',
    rhythmPlan: '拆封段轻快有期待感，揭晓时明显停顿，上手段自然放松',
    scenePlan: '干净的桌面或家居开箱台，背景简洁，只保留与开箱相关的道具',
    productLocks: ['包装外观与文字', '配件数量', ...COMMON_LOCKS],
    avoidRules: ['避免开场直接出现已拆的商品', '避免跳过开箱过程', '避免凭空改写包装文字', '避免出现参考图中没有的配件'],
    qualityBar: '像一条真实开箱视频：从封口到上手连续可信，揭晓有惊喜，包装与配件真实',
    modelRoutingPreference: ['B_human_interaction: 开箱手部动作', 'A_simple: 商品/包装特写'],
    finalPrompt: '生成开箱种草视频：从包装完整、封口未拆的包裹开始，双手真实拆封开箱，商品首次揭晓并展示配件细节，最后第一次上手体验；包装文字不改写，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '轻快期待感的背景音乐，保留撕封条、开盒等真实拆箱声',
    storyPlan: '一个刚到手的包裹，带着期待一层层拆开，商品第一次露面的惊喜，再到第一次拿在手里的真实感受',
    tempoPlan: '期待铺垫 → 拆封推进 → 揭晓停顿 → 上手放松',
    valueHook: '一个完整未拆、让人想知道里面是什么的包裹',
    valueProof: '包装、配件与商品本体首次亮相的真实细节',
    experiencePayoff: '第一次上手时的惊喜与满意',
    sharingPayoff: '值得晒出来的开箱仪式感',
  },
  {
    id: 'reaction_show',
    label: '反应展示',
    modelHint: DIRECTION_MODEL_HINT,
    goal: '捕捉人物使用商品后真实自然的反应作为社交证明，并紧接着给出引发反应的商品细节或效果，证明反应有因。',
    audience: '看重他人真实评价、容易被真实情绪感染的社交媒体用户',
    narrativeArc: ['使用前的期待或怀疑', '接触或使用商品', '真实的惊喜反应', '引发反应的商品证据', '满足或分享收束'],
    shotCountRange: [4, 6],
    staticFrameRules: ['首帧是人物拿到商品前后的期待、好奇或怀疑神情，人物与商品同框', '反应镜头以人物面部近景为主，表情自然', '证据镜头的关键帧以商品细节或效果为主体'],
    motionRules: ['反应必须紧跟在使用或接触商品之后，因果清楚', '表情与动作真实自然，不做夸张表演', '反应之后切到引发反应的商品细节或效果'],
    cameraPlan: '人物面部与手部的中近景为主，反应瞬间可轻推，证据段切到商品特写',
    motionPlan: '人物带着期待拿起商品，试用或体验，露出真实反应，镜头转向原因，最后满足地推荐',
    lightingPlan: '明亮自然的人像光，面部表情清楚，商品细节不过曝',
    rhythmPlan: '期待段平稳，使用段推进，反应瞬间留白停顿，证据段清楚交代，收尾轻松',
    scenePlan: '自然的生活或聚会场景，人物状态放松，背景不抢戏',
    productLocks: ['可见结构', ...COMMON_LOCKS],
    avoidRules: ['避免只有夸张表情', '避免反应与商品无关', '避免无人物却标记为反应展示', '避免编造商品没有的效果'],
    qualityBar: '反应真实可信且有商品原因支撑，观众能看懂“为什么会这样惊喜”',
    modelRoutingPreference: ['B_human_interaction: 人物反应/表情'],
    finalPrompt: '生成反应展示视频：人物带着期待接触并使用商品，露出真实自然的惊喜或满意反应，随即展示引发反应的商品细节或效果，最后满足地分享推荐；反应有因，商品外观/结构/比例与参考图一致。',
    adCopy: '',
    backgroundAudio: '轻快自然的背景音乐，反应瞬间短暂留白，保留人物真实的惊叹声',
    storyPlan: '一个半信半疑的人第一次试用这件商品，真实的惊喜写在脸上，镜头随即告诉你惊喜从哪里来',
    tempoPlan: '平稳期待 → 使用推进 → 反应留白 → 证据交代 → 轻松收尾',
    valueHook: '一个让人好奇“她看到了什么”的真实反应',
    valueProof: '引发反应的商品细节与效果',
    experiencePayoff: '亲自用过后的惊喜与满足',
    sharingPayoff: '真实反应本身就是最好的推荐',
  },
]);

/** Stands in the prompts' direction list: a capacity guide, never a fixed count. */
export const SHOT_COUNT_GUIDANCE =
  '仅作内容容量参考，绝不是固定镜头数；30秒内优先1-3张关键帧，用 motion_prompt 时间轴完成连续表演和变化，只有必须新关键帧才拆分。';

// ---------------------------------------------------------------------------
// Prompt-check word lists
// ---------------------------------------------------------------------------

/** Analysis labels that must not survive into a prompt sent to a drawing or clip model. */
export const INTERNAL_PROMPT_LABELS: readonly string[] = Object.freeze([
  '【复刻关键帧控制结果】',
  '【复刻动态控制结果】',
  '【当前镜头策略】',
  '【复刻导演策略-静态关键帧】',
  '【复刻导演策略-动态图生视频】',
  '参考视频启发：',
  '商品改写逻辑：',
  '创意构图：',
  '人物/模特形象：',
  '首帧构图：',
  '商品呈现：',
  '场景/道具：',
  '光影/色彩：',
  '绘图保真：',
  '镜头目标：',
  '主体动作：',
  '运镜轨迹：',
  '节奏/速度：',
  '视频保真：',
  '品类策略：',
  '画面风格：',
  '灯光策略：',
  '运镜策略：',
  '构图/机位策略：',
  '节奏策略：',
  '绘图模型策略：',
  '视频模型策略：',
  '时间轴策略：',
]);

/** Orchestration fields that must never reach the drawing model in a keyframe prompt. */
export const KEYFRAME_FORBIDDEN_LABELS: readonly string[] = Object.freeze([
  '【关键帧导演执行】',
  '【参考视频运镜与动作风格',
  '【分镜关键帧生成要求】',
  '参考视频运镜策略',
  '参考视频逐镜映射',
  '导演表现机制',
  '镜头时长：',
  '镜头类型：',
]);

/** Word lists of the person-policy check. */
export const PERSONA_WORDS = Object.freeze({
  person: ['人物', '模特', '女性', '男性', '女孩', '男孩', '青年', '中年', '老人', '儿童', '仕女', '使用者', '体验者'],
  noPerson: ['无人物', '无模特', '不出现人物', '不出现模特', '纯商品展示', '不引入人物'],
  detailGroups: [
    ['发型', '盘发', '发髻', '高髻', '长发', '短发', '妆容', '花钿', '发饰', '步摇', '眉妆', '唇妆'],
    ['服装', '服饰', '上衣', '外披', '纱衣', '内裙', '襦裙', '礼服', '裙装', '裤装', '刺绣', '衣缘', '披帛'],
    ['站立', '落座', '坐姿', '姿态', '转身', '倚靠', '靠坐', '肩部', '手势', '目光', '表情'],
  ],
  interaction: ['落座', '坐下', '坐入', '穿戴', '穿着', '手持', '握持', '操作', '使用', '试用', '展示', '倚靠', '靠坐', '触摸', '抚摸', '体验'],
  banVerbs: ['不出现', '不使用', '不用', '避免使用', '避免引入', '禁止', '不引入'],
  banTargets: ['人物', '模特', '形象', '落座'],
});

/** Beat labels that stand for evidence or for an action when the contract check resolves items. */
export const EVIDENCE_LABEL_WORDS: readonly string[] = Object.freeze(['证据', '反馈', '结果', '细节', '受益', '原因', '揭晓', '状态变化', '响应', '材质', '工艺', '结构', '包装', '纹理', '光泽', '真实用途', '使用结果']);
export const ACTION_LABEL_WORDS: readonly string[] = Object.freeze(['使用', '操作', '拆', '试穿', '穿戴', '试坐', '入座', '吃', '喝', '玩', '打开', '关闭', '安装', '连接', '演示', '启动', '播放', '记录', '穿上', '脱下', '打包']);
