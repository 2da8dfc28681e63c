// The analysis templates of the super detail page: the feature templates of "detail-page", the
// two built-in ones when there are none, and the composite made from the drawer.
import type { FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import { listCustomTemplates } from '../../../services/templates/featureTemplateStore';
import { DRAWER_TEMPLATE_ID } from './userTemplates';

export const DETAIL_FEATURE_KEY = 'detail-page';
export const DETAIL_ANALYSIS_FUNCTION = 'detail_page_analysis';
export const SESSION_TEMPLATE_ID_KEY = 'detailPage:sessionTemplateId';

const builtIn = (id: string, name: string, content: string, isDefault: boolean, systemPrompt?: string): FeatureTemplate => ({
  id,
  featureKey: DETAIL_FEATURE_KEY,
  name,
  content,
  ...(systemPrompt ? { systemPrompt } : {}),
  source: 'system',
  isDefault,
  createdAt: '',
  updatedAt: '',
});

export const BUILT_IN_ANALYSIS_TEMPLATES: FeatureTemplate[] = [
  builtIn('sys_default', '标准商品分析', '请分析这张电商图片的商品品类、目标人群、推荐风格、视觉方向。', true, '你是专业电商视觉分析师，输出要简明扼要。'),
  builtIn(
    'sys_dna',
    '品牌视觉DNA',
    '请重点分析品牌参考图的视觉DNA，并写成可直接用于整套详情页的品牌规范：1. 灯光体系——主光方向、软硬程度、色温与明暗比，是否使用轮廓光或窗光；2. 构图体系——常用景别、主体占比、视角高度、留白比例与视觉动线；3. 色彩体系——主色、辅助色与点缀色的色值和面积比例，整体的冷暖与饱和度倾向；4. 材质表现——金属、玻璃、织物、木材等表面的质感处理与高光方式；5. 情绪氛围——画面传达的情绪关键词与品牌气质。只提取视觉规律，不复制参考图中的商品、Logo、文字与包装。',
    false,
  ),
];

export function compositeTemplate(content: string, isDefault: boolean): FeatureTemplate {
  return {
    id: DRAWER_TEMPLATE_ID,
    featureKey: DETAIL_FEATURE_KEY,
    name: '模板管理（多维度）',
    content,
    source: 'system',
    isDefault,
    createdAt: '',
    updatedAt: '',
  };
}

/** The list to offer when the service list is empty: the user's own, then the built-in two. */
export function fallbackAnalysisTemplates(): FeatureTemplate[] {
  return [...listCustomTemplates(DETAIL_FEATURE_KEY), ...BUILT_IN_ANALYSIS_TEMPLATES];
}

export interface InitialTemplateChoice {
  list: FeatureTemplate[];
  selectedId: string | null;
  /** Whether the choice is written to both keys (the service's default was taken). */
  store: boolean;
}

/**
 * The list and selection at mount. `serviceList` is `listFeatureTemplates` (custom, then
 * system); `startId` the session id, else the stored one; `composite` the rebuilt drawer text.
 */
export function initialTemplateChoice(serviceList: FeatureTemplate[], startId: string | null, storedId: string | null, composite: string): InitialTemplateChoice {
  if (serviceList.length === 0) {
    const list = fallbackAnalysisTemplates();
    if (storedId === DRAWER_TEMPLATE_ID) return { list: [...list, compositeTemplate(composite, false)], selectedId: DRAWER_TEMPLATE_ID, store: false };
    return { list, selectedId: startId, store: false };
  }
  if (storedId === DRAWER_TEMPLATE_ID) {
    return { list: [...serviceList, compositeTemplate(composite, false)], selectedId: DRAWER_TEMPLATE_ID, store: false };
  }
  if (startId && serviceList.some((t) => t.id === startId)) return { list: serviceList, selectedId: startId, store: false };
  const chosen = serviceList.find((t) => t.isDefault) ?? serviceList[0];
  return { list: serviceList, selectedId: chosen.id, store: true };
}

/** The list with the composite in place of an earlier one. */
export function withComposite(list: FeatureTemplate[], content: string): FeatureTemplate[] {
  return [...list.filter((t) => t.id !== DRAWER_TEMPLATE_ID), compositeTemplate(content, true)];
}
