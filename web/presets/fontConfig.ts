// Font control settings shared by the generation pages: the option words of the selector,
// the defaults and the one-click presets. Each option word is also its value.

export interface FontConfig {
  enabled: boolean;
  fontStyle: string;
  fontWeight: string;
  fontHierarchy: string;
  fontLayout: string;
  fontDensity: string;
  fontMood: string;
  fontBrandLevel: string;
  fontReadability: string;
  fontPromotionalLevel: string;
  fontIntegration: string;
}

export type FontOptionField = Exclude<keyof FontConfig, 'enabled'>;

export interface FontOptionGroup {
  field: FontOptionField;
  label: string;
  options: { value: string; label: string }[];
}

const plain = (...values: string[]) => values.map((value) => ({ value, label: value }));

/** The ten selects of the font grid, in grid order. */
export const FONT_OPTION_GROUPS: FontOptionGroup[] = [
  { field: 'fontStyle', label: '风格', options: plain('现代极简', '未来感', '温暖自然', '精致优雅', '亲和力强', '复古经典', '轻奢高级') },
  { field: 'fontWeight', label: '字重', options: plain('细体', '中等', '粗体', '超粗') },
  {
    field: 'fontHierarchy',
    label: '层级',
    options: [
      { value: '强', label: '强（三级分明）' },
      { value: '中', label: '中（主次清楚）' },
      { value: '弱', label: '弱（统一协调）' },
    ],
  },
  { field: 'fontLayout', label: '布局', options: plain('左文右图', '中心聚焦', '杂志风', '自由构图', '满版文字') },
  {
    field: 'fontDensity',
    label: '密度',
    options: [
      { value: '低', label: '低（大量留白）' },
      { value: '中', label: '中（适度留白）' },
      { value: '高', label: '高（信息密集）' },
    ],
  },
  { field: 'fontMood', label: '氛围', options: plain('高端', '科技', '温暖', '精致', '活泼', '专业', '奢华') },
  { field: 'fontBrandLevel', label: '品牌', options: plain('国际品牌', '大众品牌', '平价亲民') },
  { field: 'fontReadability', label: '可读', options: plain('最高', '高', '中') },
  {
    field: 'fontPromotionalLevel',
    label: '促销',
    options: [
      { value: '强', label: '强（促销风格）' },
      { value: '中', label: '中（图文平衡）' },
      { value: '弱', label: '弱（品牌调性优先）' },
    ],
  },
  { field: 'fontIntegration', label: '融合', options: plain('与产品融合', '独立排版', '背景装饰') },
];

export const DEFAULT_FONT_CONFIG: FontConfig = {
  enabled: false,
  fontStyle: '现代极简',
  fontWeight: '中等',
  fontHierarchy: '中',
  fontLayout: '自由构图',
  fontDensity: '低',
  fontMood: '专业',
  fontBrandLevel: '国际品牌',
  fontReadability: '高',
  fontPromotionalLevel: '弱',
  fontIntegration: '与产品融合',
};

export interface FontPreset {
  label: string;
  values: Omit<FontConfig, 'enabled'>;
}

// Column order of the preset tables: style, weight, hierarchy, layout, density, mood,
// brand level, readability, promotion, integration.
function preset(label: string, v: [string, string, string, string, string, string, string, string, string, string]): FontPreset {
  return {
    label,
    values: {
      fontStyle: v[0],
      fontWeight: v[1],
      fontHierarchy: v[2],
      fontLayout: v[3],
      fontDensity: v[4],
      fontMood: v[5],
      fontBrandLevel: v[6],
      fontReadability: v[7],
      fontPromotionalLevel: v[8],
      fontIntegration: v[9],
    },
  };
}

export const FONT_CATEGORY_PRESETS: FontPreset[] = [
  preset('通用（万能商业风）', ['现代极简', '中等', '中', '中心聚焦', '中', '专业', '大众品牌', '高', '中', '与产品融合']),
  preset('服饰箱包', ['精致优雅', '细体', '中', '杂志风', '低', '精致', '国际品牌', '高', '弱', '与产品融合']),
  preset('高端家具', ['现代极简', '细体', '中', '左文右图', '低', '高端', '国际品牌', '高', '弱', '与产品融合']),
  preset('实木家具', ['温暖自然', '中等', '中', '左文右图', '低', '温暖', '大众品牌', '高', '中', '与产品融合']),
  preset('家电数码', ['未来感', '粗体', '强', '中心聚焦', '高', '科技', '国际品牌', '最高', '强', '与产品融合']),
  preset('美妆护肤', ['精致优雅', '细体', '中', '杂志风', '低', '精致', '国际品牌', '高', '中', '与产品融合']),
  preset('食品零食', ['亲和力强', '粗体', '弱', '中心聚焦', '中', '活泼', '大众品牌', '高', '强', '独立排版']),
];

export const FONT_STYLE_PRESETS: FontPreset[] = [
  preset('促销风（文字密集）', ['现代极简', '粗体', '强', '满版文字', '高', '专业', '大众品牌', '高', '强', '独立排版']),
  preset('品牌风（产品为主）', ['轻奢高级', '细体', '中', '杂志风', '低', '奢华', '国际品牌', '最高', '弱', '与产品融合']),
  preset('卖点风（图文平衡）', ['现代极简', '中等', '强', '左文右图', '中', '高端', '国际品牌', '高', '中', '与产品融合']),
];

export function findFontPreset(presets: FontPreset[], label: string | undefined | null): FontPreset | undefined {
  return label ? presets.find((p) => p.label === label) : undefined;
}

/** A preset applied over a configuration turns font control on. */
export function applyFontPreset(config: Partial<FontConfig> | undefined, p: FontPreset): FontConfig {
  return { ...DEFAULT_FONT_CONFIG, ...(config ?? {}), ...p.values, enabled: true };
}
