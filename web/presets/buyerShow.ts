// Buyer-show photos: the choice tables (label and the phrase each adds to the prompt), the
// analysis rules and the drawing prompt of one image of a batch.

export interface BuyerChoice {
  key: string;
  label: string;
  prompt: string;
}

type Row = [key: string, label: string, prompt: string];
const rows = (list: Row[]): BuyerChoice[] => list.map(([key, label, prompt]) => ({ key, label, prompt }));

export const BUYER_CHOICES = {
  buyerRole: rows([
    ['auto', '自动', '根据商品自动匹配真实买家身份'],
    ['general', '普通消费者', '普通消费者形象，真实买家身份，自然长相，非模特气质，日常穿着，真实消费行为'],
    ['mother', '宝妈', '年轻母亲形象，家庭生活氛围，真实家庭用户，亲和自然，生活化拍摄风格'],
    ['student', '学生', '大学生或年轻学生形象，校园或宿舍生活氛围，年轻活力，真实分享状态'],
    ['office', '上班族', '都市上班族形象，办公与生活结合场景，真实消费行为，现代都市生活方式'],
    ['young_female', '年轻女性', '年轻女性用户，自然妆容，真实肤质，日常穿搭，轻松自然，真实使用体验'],
    ['young_male', '年轻男性', '年轻男性用户，自然形象，真实生活状态，实用主义消费特征'],
    ['middle', '中年用户', '成熟消费者形象，务实理性，注重品质与实用性，真实家庭或工作生活状态'],
    ['senior', '银发用户', '银发消费者形象，真实年龄特征，舒适生活环境，可信赖用户形象'],
    ['creator', '达人博主', '生活方式博主，真实分享状态，内容创作者风格，自然记录生活，不刻意营销'],
  ]),
  age: rows([
    ['auto', '自动', '根据商品自动匹配年龄段'],
    ['18_24', '18-24', '18-24岁，年轻活力，社交媒体活跃用户'],
    ['25_34', '25-34', '25-34岁，独立消费群体，都市生活方式，注重品质与体验'],
    ['35_44', '35-44', '35-44岁，成熟消费者，务实理性，关注产品价值与品质'],
    ['45_54', '45-54', '45-54岁，经验丰富消费者，关注实用性和耐用性'],
    ['55_plus', '55+', '55岁以上，舒适生活方式，真实年龄特征，可信赖用户形象'],
  ]),
  gender: rows([
    ['auto', '自动', '根据商品自动匹配用户性别'],
    ['female', '女', '女性消费者，自然肤质，自然表情，真实生活状态'],
    ['male', '男', '男性消费者，自然状态，真实拥有商品，实用主义消费特征'],
    ['mixed', '混合', '多位真实用户共同出现，多元消费群体，共同使用商品，真实生活互动'],
  ]),
  region: rows([
    ['auto', '自动', '根据商品和平台自动匹配地区生活方式'],
    ['china', '中国', '中国家庭环境，中国城市住宅，中国本地生活方式，真实手机拍摄，小红书或淘宝买家秀氛围'],
    ['usa', '美国', '美国家庭环境，郊区住宅风格，Amazon买家秀氛围，自然光线，真实家庭用户生活场景'],
    ['japan', '日本', '日本公寓环境，极简生活方式，整洁真实，自然记录感'],
    ['korea', '韩国', '韩国家庭环境，INS风生活氛围，干净明亮，真实分享场景'],
    ['sea', '东南亚', '东南亚家庭环境，温暖自然光线，真实家庭使用场景，Shopee买家秀氛围'],
    ['europe', '欧洲', '欧洲本地家庭或街区环境，舒适温馨住宅，自然生活状态，真实消费体验'],
    ['middle_east', '中东', '中东本地生活环境，家庭或城市生活方式，真实用户分享场景'],
    ['latin', '拉美', '拉美家庭或城市生活环境，明亮有活力的真实消费氛围'],
  ]),
  scene: rows([
    ['auto', '自动', '根据商品自动匹配自然使用场景'],
    ['living', '客厅', '真实家庭客厅环境，生活痕迹丰富，自然光线，具有居住感'],
    ['bedroom', '卧室', '真实卧室环境，柔和光线，个人生活空间，舒适自然'],
    ['kitchen', '厨房', '真实厨房场景，家庭烹饪氛围，生活化环境，自然使用过程'],
    ['office', '办公室', '真实办公环境，办公桌、电脑和工作氛围，自然工作状态'],
    ['cafe', '咖啡馆', '咖啡馆环境，休闲社交氛围，真实公共空间'],
    ['gym', '健身房', '真实健身环境，运动生活方式，正在使用商品的状态'],
    ['park', '公园', '自然户外环境，绿色植物，轻松休闲氛围'],
    ['street', '街景', '城市街道环境，真实生活场景，自然抓拍感'],
    ['travel', '旅行', '旅行场景，真实出行状态，生活记录感'],
  ]),
  shooting: rows([
    ['review', '晒单', '买家评价图片，展示商品已拥有，真实购买凭证感'],
    ['selfie', '自拍', '手机自拍，手持拍摄，自然构图，生活记录感，真实用户拍摄'],
    ['mirror', '镜子自拍', '镜子自拍，手机可见，自然反射，真实社交媒体分享风格'],
    ['friend', '他拍', '朋友拍摄，自然观察视角，真实生活瞬间'],
    ['unboxing', '开箱', '拆开快递包装，首次收到商品的兴奋感，真实开箱体验'],
    ['using', '使用过程', '正在使用商品，自然互动过程，展示真实功能体验'],
  ]),
  shot: rows([
    ['auto', '自动', '根据商品自动匹配镜头和构图'],
    ['close', '特写', '近距离细节特写，突出商品质感，真实纹理清晰可见'],
    ['half', '半身', '半身构图，人物与商品同时展示，自然平衡'],
    ['full', '全身', '全身构图，完整展示人物、商品和环境关系'],
    ['pov', '第一视角', '用户第一人称视角，仿佛亲身体验商品'],
    ['top', '俯拍', '手机俯拍视角，自然分享风格，社交媒体常见构图'],
    ['candid', '抓拍', '自然抓拍感，不看镜头，不摆拍，真实生活瞬间'],
  ]),
  emotion: rows([
    ['natural', '自然', '自然放松，真实生活状态，不夸张表演'],
    ['satisfied', '满意', '微笑表情，对商品满意，自然正向反馈'],
    ['happy', '开心', '开心愉快，自然笑容，真实使用乐趣'],
    ['surprised', '惊喜', '超出预期的惊喜感，兴奋但自然'],
    ['recommend', '推荐', '愿意分享给朋友，推荐商品的状态'],
    ['relaxed', '放松', '舒适自然，轻松享受商品带来的体验'],
  ]),
  platform: rows([
    ['taobao', '淘宝', '淘宝买家秀风格，真实拥有商品，突出用户信任感'],
    ['tmall', '天猫', '品质型买家秀风格，干净整洁，可信赖用户分享'],
    ['jd', '京东', '实用主义晒单风格，突出功能使用证明'],
    ['amazon', '亚马逊', 'Amazon评论图片风格，强调真实使用证据，弱营销'],
    ['shopee', 'Shopee', 'Shopee买家秀风格，手机拍摄感，家庭环境氛围'],
    ['lazada', 'Lazada', 'Lazada晒单风格，东南亚家庭生活场景'],
    ['xiaohongshu', '小红书', '小红书分享风格，种草感，生活方式内容，真实推荐'],
    ['instagram', 'Instagram', 'Instagram生活方式分享风格，自然高级感，记录真实生活'],
    ['tiktok', 'TikTok', 'TikTok用户内容风格，真实活力感，创作者视角'],
  ]),
  realism: rows([
    ['light_commercial', '轻商业', '具有一定美感，画面整洁，轻度商业化，但仍保持真实生活感'],
    ['standard', '标准买家秀', '真实用户晒单照片，构图自然，存在轻微不完美感'],
    ['strong', '强真实', '手机随手拍风格，自然曝光，轻微模糊，真实阴影，不专业摄影效果'],
    ['ugc', '平台原生UGC', '原生态用户内容，未精修，真实手机照片质感，保留生活痕迹和拍摄缺陷'],
  ]),
  referenceUse: rows([
    ['mixed', '综合参考', '参考图仅用于人物气质、场景氛围、构图和拍摄语言，不改变商品本身'],
    ['person', '人物参考', '参考图主要用于人物形象、穿搭气质、姿态和互动方式；不要复制真实身份'],
    ['scene', '场景参考', '参考图主要用于空间、环境、光线、生活氛围和构图'],
    ['style', '风格参考', '参考图主要用于平台风格、照片质感、色调和社媒拍摄语言'],
  ]),
} as const;

export type BuyerChoiceGroup = keyof typeof BUYER_CHOICES;
export type BuyerSelections = Record<BuyerChoiceGroup, string>;

export const DEFAULT_BUYER_SELECTIONS: BuyerSelections = {
  buyerRole: 'auto',
  age: 'auto',
  gender: 'auto',
  region: 'china',
  scene: 'auto',
  shooting: 'review',
  shot: 'auto',
  emotion: 'natural',
  platform: 'taobao',
  realism: 'standard',
  referenceUse: 'mixed',
};

export const DEFAULT_BUYER_SUPPLEMENT = '真实用户晒单照片，弱营销感，保留生活痕迹，商品自然融入使用场景。';
export const MAX_BUYER_SHOW_COUNT = 6;

export function buyerChoice(group: BuyerChoiceGroup, key: string): BuyerChoice | undefined {
  return (BUYER_CHOICES[group] as readonly BuyerChoice[]).find((c) => c.key === key);
}

export const choiceLabel = (group: BuyerChoiceGroup, key: string) => buyerChoice(group, key)?.label ?? key;

export const BUYER_SHOW_NEGATIVE =
  '广告海报，促销大字报，影棚棚拍，过度精修，专业模特摆拍，商品变形，商品颜色改变，Logo错误，文字水印，低质量，畸形手，错误透视，虚假商品部件';

export const BUYER_SHOW_ANALYSIS_SYSTEM_PROMPT = [
  '你是电商买家秀图片分析师。',
  '规则：',
  '1. 商品事实（名称、品类、材质、表面工艺、形状结构、颜色、卖点、适用场景、目标人群）只能从商品图中识别；看不清或无法判断的写"无法从图片确认"，不要猜测。',
  '2. 参考图只用于提取人物形象、场景环境、拍摄角度、构图和人物与商品的互动方式，绝不把参考图里的商品、品牌或文字当作当前商品的信息。',
  '3. 从真实买家的角度思考：这件商品通常在哪里被使用、被谁使用、买家会怎样拍照分享，给出可信的生活化建议，不要广告化。',
  '4. 只输出"【STRUCTURED_DATA】"和紧随其后的一个 JSON 对象，不要代码块和其它解释文字。JSON 结构：',
  '{"product":{"productName":"","category":"","materials":[],"surfaceFinish":"","shapeLanguage":"","colors":[],"targetAudience":"","sellingPoints":[],"scenes":[]},',
  '"styleDNA":{"scene":"","space":"","lighting":"","composition":"","color":"","emotion":"","photography":"","peopleInteraction":""},',
  '"platformAdvice":{"platform":"","shootingStyle":"","composition":"","suggestedScene":"","realismLevel":"","interactionStyle":""}}',
  '5. 所有字段都必须填写有意义的内容，不要输出空字符串；列表至少一项。',
].join('\n');
