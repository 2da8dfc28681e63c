// Fusion vocabulary: the scene themes of the invented-scene mode, the twelve fusion parameters
// with their options, the defaults of each reference mode and the prompt paragraph each value adds.

export type FusionMode = 'reuse' | 'style' | 'pure_ai';

export interface FusionOption {
  value: string;
  label: string;
}

export interface FusionControlDef {
  key: FusionControlKey;
  label: string;
  options: FusionOption[];
}

export type FusionControlKey =
  | 'preservation'
  | 'angle'
  | 'position'
  | 'scale'
  | 'placement'
  | 'realism'
  | 'lighting'
  | 'shadow'
  | 'reflection'
  | 'dof'
  | 'tone'
  | 'strength';

export type FusionControls = Record<FusionControlKey, string>;

export interface FusionSceneTheme {
  value: string;
  label: string;
  scene: string;
}

type ThemeRow = [value: string, label: string, scene: string];

export const FUSION_SCENE_THEMES: FusionSceneTheme[] = ([
  ['home', '家居', '现代家居室内，优雅家具配柔和环境光'],
  ['kitchen', '厨房', '专业厨房场景，自然光搭配精致台面'],
  ['living_room', '客厅', '时尚客厅，舒适沙发配温馨氛围'],
  ['bedroom', '卧室', '舒适卧室，柔软床品配柔和光线'],
  ['bathroom', '浴室', '高端浴室，大理石台面配干净反射'],
  ['office', '办公', '现代办公室，整齐桌面配专业照明'],
  ['outdoor', '户外', '自然户外环境，天空配自然日光'],
  ['camping', '露营', '露营场景，帐篷配篝火和金色黄昏氛围'],
  ['fitness', '健身', '健身环境，活力照明配动感构图'],
  ['beauty', '美妆', '美妆工作室，柔和灯光配奢华质感'],
  ['fashion', '时尚', '时尚街景，高端精品店风格'],
  ['tech', '科技', '科技环境，冷光配极简设计'],
  ['luxury', '奢侈品', '奢华场景，高级材质配丰富氛围'],
  ['minimalist', '极简', '极简干净背景，柔和光线配精致色彩'],
  ['nordic', '北欧', '北欧风格，白色调配木材和自然光'],
  ['industrial', '工业风', '工业空间，混凝土配金属和戏剧性照明'],
] as ThemeRow[]).map(([value, label, scene]) => ({ value, label, scene }));

/** The theme of a value; an unknown value falls back to the home theme. */
export function getFusionSceneTheme(value: string | undefined): FusionSceneTheme {
  return FUSION_SCENE_THEMES.find((t) => t.value === value) ?? FUSION_SCENE_THEMES[0];
}

type OptionRow = [value: string, label: string];
const control = (key: FusionControlKey, label: string, options: OptionRow[]): FusionControlDef => ({
  key,
  label,
  options: options.map(([value, optionLabel]) => ({ value, label: optionLabel })),
});

/** The twelve parameters in their fixed order (selectors, enumeration and defaults follow it). */
export const fusionControls: FusionControlDef[] = [
  control('preservation', '保真度', [
    ['absolute_lock', '极强锁定(推荐)'],
    ['commercial_enhance', '商业增强'],
    ['creative', '创意模式'],
  ]),
  control('angle', '视角', [
    ['auto', '自动'],
    ['lock_original', '锁定原视角'],
    ['lock_front', '锁定正面'],
    ['lock_45', '锁定45°'],
    ['lock_top', '锁定俯视'],
  ]),
  control('position', '位置', [
    ['auto', '自适应'],
    ['center', '中间'],
    ['left', '左侧'],
    ['right', '右侧'],
  ]),
  control('scale', '占比', [
    ['auto', '自动'],
    ['small', '小(15-25%)'],
    ['medium', '中(30-50%)'],
    ['large', '大(60-80%)'],
    ['extreme', '特写(80%+)'],
  ]),
  control('placement', '摆放', [
    ['flat', '平放'],
    ['standing', '立放'],
    ['floating', '悬浮'],
    ['handheld', '手持'],
    ['desktop', '桌面'],
    ['ground', '地面'],
    ['wall', '墙面'],
    ['auto', '自动'],
  ]),
  control('realism', '场景真实度', [
    ['studio', '电商棚拍'],
    ['commercial_ad', '商业广告'],
    ['ultra_photorealistic', '超写实'],
    ['lifestyle', '生活化'],
  ]),
  control('lighting', '光照', [
    ['auto', '自动'],
    ['soft', '柔光'],
    ['hard', '硬光'],
    ['backlight', '逆光'],
    ['window', '窗光'],
    ['daylight', '日光'],
    ['night', '夜景'],
    ['golden_hour', '黄金时刻'],
  ]),
  control('shadow', '阴影', [
    ['auto', '自动'],
    ['weak', '弱'],
    ['medium', '中'],
    ['strong', '强'],
  ]),
  control('reflection', '反射', [
    ['auto', '自动'],
    ['metal_enhanced', '金属强化'],
    ['glass_enhanced', '玻璃强化'],
  ]),
  control('dof', '景深', [
    ['none', '无景深'],
    ['shallow', '浅景深'],
    ['medium', '中景深'],
    ['deep', '深景深'],
  ]),
  control('tone', '色调', [
    ['auto', '自动'],
    ['warm', '暖色'],
    ['cool', '冷色'],
    ['high_gray', '高级灰'],
    ['morandi', '莫兰迪'],
    ['brand', '品牌色'],
  ]),
  control('strength', '融合强度', [
    ['full_fusion', '完全融合(无痕迹)'],
    ['product_dominant', '强商品突出'],
    ['balanced', '平衡融合'],
  ]),
];

export const FUSION_CONTROL_KEYS: FusionControlKey[] = fusionControls.map((c) => c.key);

const defaults = (values: string[]): FusionControls =>
  Object.fromEntries(FUSION_CONTROL_KEYS.map((key, i) => [key, values[i]])) as FusionControls;

/** Starting values of the twelve parameters for each reference mode. */
export const FUSION_MODE_DEFAULTS: Record<FusionMode, FusionControls> = {
  reuse: defaults([
    'absolute_lock', 'lock_original', 'auto', 'medium', 'desktop', 'commercial_ad',
    'auto', 'strong', 'auto', 'medium', 'auto', 'full_fusion',
  ]),
  style: defaults([
    'absolute_lock', 'lock_original', 'center', 'medium', 'desktop', 'ultra_photorealistic',
    'auto', 'medium', 'auto', 'shallow', 'auto', 'balanced',
  ]),
  pure_ai: defaults([
    'commercial_enhance', 'auto', 'center', 'auto', 'auto', 'commercial_ad',
    'auto', 'auto', 'auto', 'medium', 'auto', 'full_fusion',
  ]),
};

/** The prompt paragraphs, in prompt order, with the text of every value. Preservation adds none. */
export const FUSION_CONTROL_PARAGRAPHS: { key: FusionControlKey; heading: string; texts: Record<string, string> }[] = [
  {
    key: 'angle',
    heading: '【产品视角】',
    texts: {
      auto: '根据场景自动匹配最合理的拍摄角度。确保产品与环境视角一致。',
      lock_original: '严格锁定产品的原始拍摄角度。不得旋转、改变拍摄角度、修改透视或改变观察方向。场景必须主动适应产品角度。',
      lock_front: '以产品正面为核心展示。主体正对镜头，突出品牌和核心卖点。',
      lock_45: '将产品保持在45度商业展示角度。平衡结构展示和立体感，适合高端商业广告构图。',
      lock_top: '保持俯拍角度，适合平面布置展示，突出整体造型和排列美感。',
    },
  },
  {
    key: 'position',
    heading: '【产品位置】',
    texts: {
      auto: '自适应调整产品位置，使其自然融入场景布局。',
      center: '将产品置于画面中央，作为视觉锚点。',
      left: '将产品置于画面左侧（三分法构图）。',
      right: '将产品置于画面右侧（三分法构图）。',
    },
  },
  {
    key: 'scale',
    heading: '【产品占比】',
    texts: {
      auto: '根据场景上下文和构图自适应调整产品大小。',
      small: '产品占画面15%-25%，侧重环境氛围和生活场景感。',
      medium: '产品占画面30%-50%，平衡产品展示与场景表达。适合推荐/种子图。',
      large: '产品占画面60%-80%，突出产品细节和视觉冲击力。',
      extreme: '产品占画面80%以上，聚焦材质、工艺、质感和结构细节。高端商业微距摄影。',
    },
  },
  {
    key: 'placement',
    heading: '【产品摆放】',
    texts: {
      flat: '将产品平放，产生自然的接触阴影。',
      standing: '将产品直立放置。',
      floating: '将产品悬浮在空间中，配以自然阴影投影。传达高端设计和未来科技感。',
      handheld: '人物自然手持产品，模拟真实手部动作，突出使用场景。',
      desktop: '将产品自然放置在桌面上，产生真实的接触阴影，适合商业摄影。',
      ground: '将产品放置在地面上，产生真实的接触关系和空间透视。',
      wall: '将产品挂或展示在墙上。',
      auto: 'AI根据产品类型和场景选择最合适的摆放方式。',
    },
  },
  {
    key: 'realism',
    heading: '【场景真实度】',
    texts: {
      studio: '专业影棚摄影，干净背景，层次化布光。',
      commercial_ad: '高级广告摄影，精致打磨，高端品牌视觉。',
      ultra_photorealistic: '超写实场景，与真实摄影无法区分。',
      lifestyle: '生活化摄影，自然亲切，现场使用情境。',
    },
  },
  {
    key: 'lighting',
    heading: '【光照】',
    texts: {
      auto: 'AI根据场景匹配最合适的光照。',
      soft: '柔和的自然光线，高端质感，自然精致。',
      hard: '硬光，强对比，戏剧性效果。',
      backlight: '逆光，轮廓光，剪影感。',
      window: '窗光，柔和的阴影，真实生活氛围。',
      daylight: '真实自然日光，色彩真实。',
      night: '夜间城市灯光，高端氛围，层次感光影。',
      golden_hour: '黄金时刻光线，温暖精致，电影感。',
    },
  },
  {
    key: 'shadow',
    heading: '【阴影融合】',
    texts: {
      auto: '自动计算遵循环境光方向和物理规律的逼真接触阴影。',
      weak: '浅阴影，适合高端极简风格。',
      medium: '平衡的接触阴影，产品与周围光线自然互动。',
      strong: '增强阴影，突出空间层次，提升真实感。',
    },
  },
  {
    key: 'reflection',
    heading: '【反射融合】',
    texts: {
      auto: '根据环境自动生成反射。反射内容匹配真实空间和材质属性。',
      metal_enhanced: '增强金属反射效果，高端工业质感，保留真实反射规律。',
      glass_enhanced: '增强透明材质折射和反射，展现高端通透感。',
    },
  },
  {
    key: 'dof',
    heading: '【景深】',
    texts: {
      none: '无景深，全画面清晰。',
      shallow: '浅景深，产品前景突出，背景虚化。',
      medium: '中景深，前景和背景平衡。',
      deep: '深景深，全画面清晰锐利。',
    },
  },
  {
    key: 'tone',
    heading: '【色调】',
    texts: {
      auto: 'AI根据场景和产品匹配色调。',
      warm: '暖色调，温馨舒适。',
      cool: '冷色调，清新干净。',
      high_gray: '高级灰调，精致优雅。',
      morandi: '莫兰迪色系，温柔和谐。',
      brand: '跟随产品品牌色调。',
    },
  },
  {
    key: 'strength',
    heading: '【融合强度】',
    texts: {
      full_fusion: '产品与场景必须形成真实摄影效果。统一光照、阴影、反射、透视、景深、色温。不可察觉的合成。',
      product_dominant: '产品保持视觉主体地位。背景适度弱化。突出产品展示效果。',
      balanced: '产品与环境权重平衡。兼顾产品展示和场景表达。',
    },
  },
];
