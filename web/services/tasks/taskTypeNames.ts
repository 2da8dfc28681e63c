// The seller's names of the service's task types, as the usage records' filter lists them.
import { FEATURE_TASKS } from '../../shell/routeTable';

/** Short names of the task types the pages submit, from the route table. */
export const FEATURE_TASK_NAMES: ReadonlyMap<string, string> = new Map(
  FEATURE_TASKS.filter((t) => t.name).map((t) => [t.type, t.name!] as const),
);

/** Types the service's usage records carry for work that no page of this interface starts. */
const RECORD_ONLY_NAMES: Readonly<Record<string, string>> = Object.freeze({
  detail_page: '详情页',
  detail_page_replica: '详情页-复刻',
  detail_page_replace: '详情页-替换',
  poster: '海报',
  combo: '组合图',
  cutout: '背景移除',
  expand: '高清化',
  title_optimize: '标题优化',
  desc_write: '详情文案',
});

// The filter's order of the record types.
const FILTER_ORDER = [
  'drawing', 'detail_page', 'detail_page_inspiration', 'detail_page_replica', 'detail_page_replace', 'main_image',
  'product_fusion', 'poster', 'model_tryon', 'combo', 'model_library', 'feature_image', 'cutout', 'expand',
  'white_background', 'image_analysis', 'title_optimize', 'desc_write', 'image_to_video', 'video_clone_analysis',
  'video_clone_shot',
];

export const TASK_TYPE_NAMES: ReadonlyArray<readonly [string, string]> = Object.freeze(
  FILTER_ORDER.map((type) => {
    const name = FEATURE_TASK_NAMES.get(type) ?? RECORD_ONLY_NAMES[type];
    if (!name) throw new Error(`task type ${type} of the usage filter has no name`);
    return Object.freeze([type, name] as const);
  }),
);

const BY_TYPE: ReadonlyMap<string, string> = new Map(TASK_TYPE_NAMES);

/** The task type's name; an unknown type is shown as it stands. */
export function taskTypeName(type: string): string {
  return BY_TYPE.get(type) ?? type;
}
