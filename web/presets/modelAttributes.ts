// The model library's attribute tables: each choice's label and the phrase it adds to the prompt.

export interface AttributeEntry {
  key: string;
  label: string;
  phrase: string;
}

const e = (key: string, label: string, phrase: string): AttributeEntry => ({ key, label, phrase });

export const MODEL_ATTRIBUTE_TABLES = {
  gender: [e('female', '女', '女性时尚电商模特'), e('male', '男', '男性时尚电商模特'), e('androgynous', '中性', '中性气质电商模特'), e('auto', '自动', '根据电商商品自动匹配最合适的模特类型')],
  age: [
    e('baby', '婴儿', '婴儿，0-2岁，儿童安全的商业肖像'),
    e('young_child', '幼童', '幼童，3-6岁，儿童安全的商业肖像'),
    e('child', '儿童', '儿童，7-12岁，儿童安全的商业肖像'),
    e('teenager', '青少年', '青少年，13-18岁，符合年龄特征的商业模特'),
    e('young_adult', '青年', '青年，18-25岁'),
    e('mature_young', '轻熟', '轻熟职业气质，26-35岁'),
    e('middle_aged', '成熟', '成熟成年人，36-50岁'),
    e('senior', '中老年', '中老年成年人，50-65岁'),
    e('elderly', '银发老人', '银发老人，65岁以上'),
  ],
  market: [
    e('auto', '自动', '根据目标市场自动匹配商业造型'),
    e('western', '欧美站', '欧美市场商业审美，自然自信的造型，生活方式广告摄影'),
    e('japan', '日本站', '日本市场干净极简审美，柔和表情，整洁造型'),
    e('korea', '韩国站', '韩国市场现代高级审美，精致妆造，时尚大片灯光'),
    e('southeast_asia', '东南亚站', '东南亚市场亲和商业形象，温暖生活方式氛围'),
    e('middle_east', '中东站', '中东市场高级优雅造型，奢华生活方式广告审美'),
    e('latin', '拉美站', '拉美市场明亮有活力的商业摄影，热情有表现力的人物气质'),
  ],
  region: [
    e('east_asia', '东亚', '东亚外貌特征'),
    e('southeast_asia', '东南亚', '东南亚外貌特征'),
    e('south_asia', '南亚', '南亚外貌特征'),
    e('western', '欧美', '欧美外貌特征，欧洲或北美商业模特气质'),
    e('latin', '拉美', '拉美外貌特征'),
    e('middle_east', '中东', '中东外貌特征'),
    e('african', '非洲', '非洲外貌特征'),
    e('auto', '自动', '根据目标市场自动匹配人群外貌特征'),
  ],
  skin: [e('porcelain', '极浅', '瓷白肤色'), e('fair', '白皙', '白皙肤色'), e('natural', '自然', '自然肤色'), e('tan', '小麦色', '小麦肤色'), e('bronze', '古铜', '古铜肤色'), e('dark', '深肤色', '深肤色'), e('auto', '自动', '自然且匹配目标市场的肤色')],
  body: [
    e('standard', '标准', '健康标准身材'),
    e('petite', '娇小', '娇小身材'),
    e('tall', '高挑', '高挑纤细身材'),
    e('curvy', '曲线型', '曲线型身材'),
    e('plus', 'Plus Size', '大码模特身材'),
    e('slim_male', '男瘦型', '偏瘦男性体型'),
    e('athletic', '健身', '健身运动型体型'),
    e('muscular', '肌肉型', '肌肉型体型'),
    e('auto', '自动', '根据商品自动匹配身材类型'),
  ],
  faceFeatures: [
    e('oval', '鹅蛋脸', '鹅蛋脸'),
    e('round', '圆脸', '圆脸'),
    e('square', '方脸', '方脸'),
    e('cheekbones', '高颧骨', '高颧骨，轮廓清晰'),
    e('dimples', '酒窝', '酒窝'),
    e('freckles', '雀斑', '自然雀斑'),
    e('monolid', '单眼皮', '单眼皮'),
    e('double_eyelids', '双眼皮', '双眼皮'),
    e('thick_brows', '浓眉', '浓眉'),
    e('long_lashes', '长睫毛', '长睫毛'),
  ],
  hairLength: [e('auto', '自动', '自然且匹配商品的发长'), e('shaved', '光头', '光头或极短发'), e('short', '短发', '短发'), e('medium', '中发', '中长发'), e('long', '长发', '长发')],
  hairStyle: [e('auto', '自动', '自然且匹配商品的发型'), e('straight', '直发', '直发'), e('wavy', '微卷', '柔和微卷发'), e('large_curls', '大波浪', '大波浪卷发'), e('afro', '爆炸卷', '爆炸卷发'), e('ponytail', '马尾', '马尾发型'), e('bun', '丸子头', '丸子头发型')],
  temperaments: [
    e('friendly', '亲和', '亲和、容易接近'),
    e('professional', '专业', '专业、自信'),
    e('luxury', '高级感', '高级时尚感'),
    e('vibrant', '阳光活力', '阳光、有活力'),
    e('gentle', '温柔', '温柔、柔和'),
    e('elegant', '冷艳', '冷艳、优雅'),
    e('sporty', '运动感', '运动感、健康感'),
    e('tech', '科技感', '现代科技感、未来感'),
  ],
  identities: [
    e('professional', '白领', '年轻白领'),
    e('student', '学生', '大学生'),
    e('mother', '宝妈', '年轻妈妈'),
    e('executive', '商务人士', '商务人士或企业高管'),
    e('medical', '医疗专业', '医疗专业人士'),
    e('teacher', '教师', '教师'),
    e('engineer', '工程师', '工程师'),
    e('fitness', '健身达人', '健身达人'),
    e('outdoor', '户外玩家', '户外玩家'),
    e('tech_influencer', '科技博主', '科技博主'),
    e('fashion', '时尚达人', '时尚达人'),
  ],
  expression: [e('smile', '微笑', '自然微笑'), e('happy', '开心', '开心愉悦的表情'), e('confident', '自信', '自信表情'), e('focused', '专注', '专注表情'), e('surprised', '惊喜', '惊喜但自然的表情'), e('serious', '高冷', '高冷、时尚的表情')],
  pose: [
    e('standing', '自然站立', '自然站立'),
    e('contrapposto', '重心偏移', '重心自然偏移的站姿'),
    e('pocket', '手插口袋', '单手插入口袋'),
    e('looking_back', '回眸', '转身回眸'),
    e('walking', '自然行走', '自然行走'),
    e('holding_product', '手持商品', '自然手持商品'),
    e('presenting_product', '展示商品', '面向镜头展示商品'),
    e('using_product', '使用商品', '自然使用商品'),
  ],
  shot: [e('close', '特写', '人物特写肖像'), e('half', '半身', '半身构图'), e('three_quarter', '三分之二', '三分之二身构图'), e('full', '全身', '全身构图')],
  angle: [e('eye', '平视', '平视机位'), e('low', '低机位', '低机位拍摄'), e('high', '高机位', '高机位拍摄'), e('side', '侧面', '侧面轮廓'), e('back', '回眸', '回眸姿态')],
  lens: [e('auto', '自动', '商业摄影镜头'), e('35mm', '35mm', '35mm纪实视角'), e('50mm', '50mm', '50mm自然视角'), e('85mm', '85mm', '85mm人像镜头'), e('135mm', '135mm', '135mm时尚摄影镜头')],
  depth: [e('natural', '自然', '自然景深'), e('shallow', '浅景深', '浅景深'), e('moderate', '中景深', '中等景深'), e('deep', '全清晰', '全清晰深景深')],
  lighting: [e('natural', '自然光', '自然日光'), e('soft', '柔光', '柔和漫射光'), e('commercial', '商业布光', '专业商业布光'), e('studio', '影棚光', '影棚布光')],
  photographyStyle: [e('catalog', '电商目录', '电商目录摄影'), e('editorial', '时尚大片', '时尚大片摄影'), e('campaign', '广告大片', '广告大片摄影'), e('lifestyle', '生活方式', '生活方式摄影'), e('luxury', '轻奢品牌', '轻奢品牌摄影')],
  commercialStyle: [
    e('premium', '高级电商', '高级电商广告摄影'),
    e('taobao', '淘宝', '干净清爽的电商摄影'),
    e('tmall', '天猫', '高级天猫电商广告质感'),
    e('jd', '京东', '专业商品推广摄影'),
    e('amazon', '亚马逊', '亚马逊生活方式图片风格'),
    e('shein', 'SHEIN', '快时尚目录风格'),
    e('zara', 'ZARA', '极简轻奢时尚大片风格'),
    e('nike', '运动品牌', '运动品牌广告摄影'),
  ],
  referenceMode: [
    e('attributes', '属性提取', '仅从参考图提取不涉及身份的人群属性、气质和风格特征；生成一个全新的原创人物；不要复制参考图人物身份或精确五官。'),
    e('style', '风格参考', '仅将参考图作为造型灵感、姿态语言、发型方向和拍摄氛围参考；不要复制参考图人物身份或精确五官。'),
    e('brand', '品牌气质', '从参考图提取品牌视觉特征和商业审美；保持品牌气质，同时生成一个全新的原创模特；不要复制人物身份。'),
    e('identity', '形象保持', '将第一张上传的模特照片作为主要垫图参考；保持同一个模特的外貌、面部身份、发型、身体印象和可识别个人特征；根据提示词改变姿态、造型、服装、镜头角度和商业场景；确保生成结果与上传人物保持一致。'),
  ],
} as const satisfies Record<string, readonly AttributeEntry[]>;

export type AttributeTable = keyof typeof MODEL_ATTRIBUTE_TABLES;

/** The prompt phrase of a choice; '' for an unknown key. */
export const attributePhrase = (table: AttributeTable, key: string): string =>
  (MODEL_ATTRIBUTE_TABLES[table] as readonly AttributeEntry[]).find((x) => x.key === key)?.phrase ?? '';

/** The label of a choice; the key itself when unknown. */
export const attributeLabel = (table: AttributeTable, key: string): string =>
  (MODEL_ATTRIBUTE_TABLES[table] as readonly AttributeEntry[]).find((x) => x.key === key)?.label ?? key;

export const CHILD_AGES = new Set(['baby', 'young_child', 'child', 'teenager']);
