// Multi-person try-on scenes: who is in the picture, six daytime moments per mode, and which
// person the product goes with.

export interface TryonPerson {
  role: string;
  gender: string;
  age: string;
  desc: string;
}

export interface MultiSceneMode {
  value: string;
  label: string;
  persons: TryonPerson[];
  scenes: string[];
}

const p = (role: string, gender: string, age: string, desc: string): TryonPerson => ({ role, gender, age, desc });

export const MULTI_SCENE_MODES: readonly MultiSceneMode[] = [
  { value: 'single', label: '单人（默认）', persons: [], scenes: [] },
  {
    value: 'couple',
    label: '成人双人',
    persons: [p('主', '女', '25-35', '现代都市女性，自然真实生活状态'), p('副', '男', '25-35', '现代都市男性，自然真实生活状态')],
    scenes: [
      '晨起共进早餐：清晨明亮餐桌旁，两人一边吃早餐一边低声聊天，窗光洒在桌面，动作自然亲密。',
      '周末一起买菜：周末上午的集市或超市，一人推车一人挑选蔬果，边走边商量，生活气息浓厚。',
      '午后咖啡/下午茶：午后靠窗咖啡馆，两人对坐或并肩而坐，端杯相视而笑，阳光温暖。',
      '一起做饭：白天明亮厨房，一人切菜一人掌勺，互相递食材，配合默契，笑容真实。',
      '周末家居时光：周末白天客厅沙发，两人靠坐看书或整理物品，姿态放松，空间有生活痕迹。',
      '周末户外/公园：晴朗周末的公园草坪或湖边步道，两人并肩散步或铺开野餐垫休息，自然光充足。',
    ],
  },
  {
    value: 'family',
    label: '家庭（父母+孩子）',
    persons: [p('母亲', '女', '30-40', '温和干练的年轻母亲，自然真实生活状态'), p('父亲', '男', '30-40', '稳重亲和的年轻父亲，自然真实生活状态'), p('孩子', '任意', '6-12', '活泼好奇的学龄儿童，表情纯真')],
    scenes: [
      '周末早餐：周末清晨明亮餐桌，一家三口围坐吃早餐，孩子伸手拿面包，父母相视微笑。',
      '出门上学：上午玄关，父母帮孩子整理书包和衣领，准备一起出门，动作温柔自然。',
      '客厅游戏：白天宽敞客厅地毯上，一家人搭积木或玩桌游，孩子开怀大笑，父母陪伴在侧。',
      '厨房帮厨：白天明亮厨房，孩子踮脚帮忙洗菜，父母在旁指导，温馨有烟火气。',
      '公园野餐：晴朗周末的公园草坪，一家人铺开野餐垫分享食物，孩子奔跑嬉戏，自然光充足。',
      '超市采购：周末上午超市，孩子坐在购物车里指着货架，父母一边挑选一边回应，生活真实。',
    ],
  },
  {
    value: 'extended_family',
    label: '三代同堂',
    persons: [
      p('祖母', '女', '60+', '慈祥精神的祖母，衣着得体'),
      p('祖父', '男', '60+', '和蔼硬朗的祖父，衣着得体'),
      p('母亲', '女', '30-40', '温和干练的母亲，自然真实生活状态'),
      p('父亲', '男', '30-40', '稳重亲和的父亲，自然真实生活状态'),
      p('孩子', '任意', '6-12', '活泼可爱的孩子，表情纯真'),
    ],
    scenes: [
      '周末家宴：周末中午明亮餐厅，三代人围坐圆桌，长辈给孩子夹菜，气氛温暖热闹但不拥挤。',
      '庭院晒太阳：晴朗上午的庭院或阳台，祖父母坐在藤椅上，父母陪孩子在一旁玩耍，阳光充足。',
      '一起包饺子：白天明亮厨房或餐桌，全家围着面板包饺子，孩子学着捏边，长辈耐心示范。',
      '公园散步：周末午后公园步道，父母搀扶长辈慢慢散步，孩子跑在前面回头招手。',
      '客厅团聚：白天客厅，长辈坐在沙发中间，孩子依偎身旁看相册，父母在旁倒茶聊天。',
      '节日白天拜访：节日白天的家门口，父母带孩子提着礼物拜访长辈，祖父母开门迎接，笑容真切。',
    ],
  },
  {
    value: 'parent_child',
    label: '亲子',
    persons: [p('父母', '任意', '30-40', '一位或两位家长，亲和自然的生活状态'), p('孩子', '任意', '3-10', '天真活泼的孩子，表情自然')],
    scenes: [
      '晨起洗漱：清晨明亮浴室，家长陪孩子一起刷牙洗脸，镜中映出两人笑脸。',
      '送孩子上学：上午小区门口或校门前，家长牵着孩子的手边走边聊，晨光温暖。',
      '亲子阅读：午后窗边地毯或沙发，家长搂着孩子一起看绘本，阳光洒在书页上。',
      '手工时光：白天餐桌旁，家长和孩子一起画画、做手工，桌面有彩笔与纸张，专注而快乐。',
      '公园骑行：晴朗周末的公园，家长扶着孩子的自行车后座奔跑，孩子回头大笑。',
      '户外踏青：周末白天的郊外草地或花田，家长把孩子举高或一起放风筝，自然光充足。',
    ],
  },
  {
    value: 'friends',
    label: '朋友',
    persons: [p('朋友 A', '女', '20-30', '开朗时髦的年轻女性'), p('朋友 B', '男', '20-30', '阳光随性的年轻男性')],
    scenes: [
      '周末早午餐：周末上午露台餐厅，朋友们围桌分享早午餐，举杯大笑，阳光明亮。',
      '城市漫步：白天商业街或老街巷，朋友们并肩边走边聊，其中一人回头招呼，街拍抓拍感。',
      '咖啡馆小聚：午后咖啡馆靠窗长桌，朋友们低头看手机分享照片，表情生动。',
      '逛街购物：白天明亮商场或买手店，朋友们互相试穿挑选，给出建议，氛围轻松。',
      '户外野餐：晴朗周末的草坪，朋友们铺开野餐垫分享零食和饮料，姿态松弛。',
      '骑行出游：周末白天的湖边绿道，朋友们推着自行车停下休息、拍照，自然光充足。',
    ],
  },
  {
    value: 'team',
    label: '团队/同事',
    persons: [p('成员 A', '女', '25-35', '干练专业的职场女性'), p('成员 B', '男', '25-35', '沉稳可靠的职场男性')],
    scenes: [
      '晨会讨论：上午明亮会议室，成员围着白板讨论方案，一人讲解一人记录，神情专注。',
      '工位协作：白天开放式办公区靠窗工位，成员俯身看同一块屏幕，互相指点，配合默契。',
      '茶水间小憩：午后明亮茶水间，同事端着咖啡轻松聊天，姿态自然。',
      '午餐时光：午间公司附近的简餐店或露台，同事们边吃边聊工作以外的话题，笑容真实。',
      '项目庆祝：白天办公室，团队完成项目后击掌或举杯庆祝，情绪饱满但不夸张。',
      '户外团建：周末白天的公园或营地，团队成员一起做游戏或搭帐篷，阳光充足。',
    ],
  },
  {
    value: 'classmates',
    label: '同学',
    persons: [p('同学 A', '女', '18-25', '清爽有朝气的女大学生'), p('同学 B', '男', '18-25', '阳光干净的男大学生'), p('同学 C', '任意', '18-25', '随和友善的大学生')],
    scenes: [
      '图书馆自习：白天明亮图书馆长桌，同学们并排看书、低声讨论题目，窗光柔和。',
      '校园林荫道：上午校园林荫道，同学们抱着书本边走边聊，树影斑驳。',
      '食堂午餐：午间明亮食堂，同学们端着餐盘找座位或围坐用餐，热闹而真实。',
      '操场运动：晴朗下午的操场，同学们跑步、打球后坐在看台上休息喝水。',
      '社团活动：白天社团活动室，同学们一起排练、布置海报或准备活动道具，投入专注。',
      '周末出游：周末白天的城市公园或景点，同学们结伴游玩、互相拍照，自然光充足。',
    ],
  },
];

export const MULTI_SUBJECTS: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'first', label: '自动' },
  { value: 'main_female', label: '主女性' },
  { value: 'main_male', label: '主男性' },
  { value: 'main_parent', label: '主父母' },
  { value: 'main_child', label: '主孩子' },
  { value: 'main_grandparent', label: '主长辈' },
];

export const multiSceneModeOf = (value: string): MultiSceneMode => MULTI_SCENE_MODES.find((m) => m.value === value) ?? MULTI_SCENE_MODES[0];

export const FIRST_SUBJECT_TEXT = '由画面自然决定（不要刻意强调某一人）';

const SUBJECT_RULES: Record<string, (persons: TryonPerson[]) => TryonPerson | undefined> = {
  main_female: (ps) => ps.find((x) => x.gender === '女'),
  main_male: (ps) => ps.find((x) => x.gender === '男'),
  main_parent: (ps) => ps.find((x) => x.role.includes('父') || x.role.includes('母')),
  main_child: (ps) => ps.find((x) => x.role === '孩子' || x.role === '同学 C') ?? ps[ps.length - 1],
  main_grandparent: (ps) => ps.find((x) => x.role.includes('祖')),
};

/** The role the product goes with; "first" leaves it to the picture. */
export function resolveMainSubject(mode: string, subject: string): string {
  if (subject === 'first') return FIRST_SUBJECT_TEXT;
  const persons = multiSceneModeOf(mode).persons;
  const rule = SUBJECT_RULES[subject];
  const hit = (rule ? rule(persons) : undefined) ?? persons[0];
  return hit?.role ?? FIRST_SUBJECT_TEXT;
}
