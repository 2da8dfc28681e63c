// The seller's names of the service's task types, as the usage records' filter lists them.

export const TASK_TYPE_NAMES: ReadonlyArray<readonly [string, string]> = Object.freeze([
  ['drawing', '绘图'],
  ['detail_page', '详情页'],
  ['detail_page_inspiration', '详情页-灵感'],
  ['detail_page_replica', '详情页-复刻'],
  ['detail_page_replace', '详情页-替换'],
  ['main_image', '主图'],
  ['product_fusion', '智能融图'],
  ['poster', '海报'],
  ['model_tryon', '模特与展示'],
  ['combo', '组合图'],
  ['model_library', '模特系统'],
  ['feature_image', '买家秀'],
  ['cutout', '背景移除'],
  ['expand', '高清化'],
  ['white_background', '白底图'],
  ['image_analysis', '图片分析'],
  ['title_optimize', '标题优化'],
  ['desc_write', '详情文案'],
  ['image_to_video', '图生视频'],
  ['video_clone_analysis', '视频复刻分析'],
  ['video_clone_shot', '视频复刻镜头'],
] as const);

const BY_TYPE: ReadonlyMap<string, string> = new Map(TASK_TYPE_NAMES);

/** The task type's name; an unknown type is shown as it stands. */
export function taskTypeName(type: string): string {
  return BY_TYPE.get(type) ?? type;
}
