// The parameter record of the super detail page and the option lists its selects offer; the
// analysis may suggest values only from these lists.
import { OUTPUT_LANGUAGE_OPTIONS, PLATFORM_NAMES } from '../../../presets/promptVocabulary';

export const PLATFORM_OPTIONS: readonly string[] = PLATFORM_NAMES;
export const AUDIENCE_OPTIONS = ['通用', '女性', '男性', 'Z世代', '白领', '高净值', '宝妈', '学生', '极客玩家'] as const;
export const PRODUCT_TYPE_OPTIONS = ['通用', '3C数码', '美妆护肤', '服饰鞋包', '食品饮料', '家具家居', '母婴', '宠物', '户外运动', '珠宝奢品'] as const;
export const STYLE_OPTIONS = ['通用', 'Apple极简', 'Dyson科技', 'INS生活方式', '日系治愈', '高级电影感', '未来科技', '北欧极简', '户外大片'] as const;
export const LENS_OPTIONS = ['通用', '微距', '广角', '长焦', '人像镜头', '电影镜头'] as const;
export const LIGHTING_OPTIONS = ['通用', '冷调科技光', '高级柔光', '戏剧化灯光', '自然光', '暖调氛围光'] as const;
export const MAIN_GOAL_OPTIONS = ['提升CTR', '提升高级感', '提升加购率', '提升品牌感', '提升停留时长', '爆款风格', '提升信任感', '提升种草感'] as const;
export const SUB_GOAL_OPTIONS = ['去AI感', '强情绪', '强代入', '强功能', '品牌感', '摄影感', '多信息', '年轻化', '女性向', '极简风'] as const;

/** The 16 output languages of the set pages. */
export const DETAIL_LANGUAGE_OPTIONS = OUTPUT_LANGUAGE_OPTIONS.mainImage;

export function languageLabel(code: string): string {
  return DETAIL_LANGUAGE_OPTIONS.find((o) => o.value === code)?.label ?? code;
}

export interface DetailParams {
  productTitle: string;
  sellingPoints: string[];
  platform: string;
  audience: string;
  productType: string;
  style: string;
  lens: string;
  lighting: string;
  /** Ticked screen keys of the super structure, in structure order. */
  structure: string[];
  mainGoal: string;
  subGoals: string[];
  language: string;
  languageModel: string;
  drawingModel: string;
  userPrompt: string;
  ratio: string;
  resolution: string;
  density: number;
  promotion: number;
  infoDensity: number;
  brandDNA?: string;
}

export const DEFAULT_STRUCTURE = ['kv', 'scene', 'annotation', 'pain_point', 'feature2', 'material', 'craft', 'function', 'color_options', 'packaging', 'params', 'after_sale'];

export function initialDetailParams(): DetailParams {
  return {
    productTitle: '',
    sellingPoints: [],
    platform: '通用',
    audience: '通用',
    productType: '通用',
    style: '通用',
    lens: '通用',
    lighting: '通用',
    structure: [...DEFAULT_STRUCTURE],
    mainGoal: '提升CTR',
    // The second word is not among the offered ones; it is sent as it stands until changed.
    subGoals: ['去AI感', '高级摄影感'],
    language: 'zh-CN',
    languageModel: '',
    drawingModel: '',
    userPrompt: '',
    ratio: '1:1',
    resolution: '2K',
    density: 60,
    promotion: 20,
    infoDensity: 65,
  };
}

/** The start after a reload (F5): no ticked screens, low sliders, 1:1 at 1K, Chinese. */
export function reloadDetailParams(): DetailParams {
  return { ...initialDetailParams(), structure: [], mainGoal: '', subGoals: [], density: 5, promotion: 3, infoDensity: 5, ratio: '1:1', resolution: '1K', language: 'zh-CN' };
}
