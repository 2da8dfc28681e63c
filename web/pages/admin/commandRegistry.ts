// The interface's commands that create tasks: used to name task types and to detect commands that
// have no task-type configuration yet.

export type CommandLocation = 'workflow' | 'button' | 'toolbar' | 'context_menu';

export interface CommandEntry {
  commandId: string;
  label: string;
  group: string;
  location: CommandLocation;
  taskType?: string;
  parent?: string;
  description: string;
  defaultParams?: { primary_model_type: string; level_multiplier: number; credit_cost?: number };
  task_id?: string;
  task_name?: string;
}

export const GROUP_LABELS: Record<string, string> = {
  'gallery-context': '作品库右键菜单',
  'drawing-engine': '绘图引擎',
  ecommerce: '电商功能',
  media: '媒体功能',
  'commerce-analytics': '商业分析',
};

export const LOCATION_WEIGHTS: Record<CommandLocation, number> = { workflow: 4, button: 3, toolbar: 2, context_menu: 1 };

const c = (
  commandId: string,
  label: string,
  group: string,
  location: CommandLocation,
  taskType: string | undefined,
  parent: string | undefined,
  defaults: [string, number, number?] | undefined,
  description: string,
): CommandEntry => ({
  commandId,
  label,
  group,
  location,
  taskType,
  parent,
  description,
  defaultParams: defaults
    ? { primary_model_type: defaults[0], level_multiplier: defaults[1], ...(defaults[2] !== undefined ? { credit_cost: defaults[2] } : {}) }
    : undefined,
  task_id: taskType,
  task_name: label,
});

export const commandRegistry: readonly CommandEntry[] = Object.freeze([
  c('send-reference', '发送到参考图', 'gallery-context', 'context_menu', undefined, undefined, undefined, '把作品设为当前参考图'),
  c('send-whitebg', '生成白底图', 'gallery-context', 'context_menu', 'white_background', undefined, ['drawing', 1], '从作品生成白底图'),
  c('send-inpaint', '重绘', 'gallery-context', 'context_menu', 'inpaint', undefined, ['drawing', 1], '局部重绘作品'),
  c('send-postprocess', '发送到后期处理', 'gallery-context', 'context_menu', undefined, undefined, undefined, '把作品送到后期处理'),
  c('delete', '删除', 'gallery-context', 'context_menu', undefined, undefined, undefined, '删除作品'),
  c('draw-text2img', '文生图', 'drawing-engine', 'toolbar', 'text2img', undefined, ['drawing', 1], '由文字生成图片'),
  c('draw-img2img', '图生图', 'drawing-engine', 'toolbar', 'img2img', undefined, ['drawing', 1], '由图片生成图片'),
  c('draw-inpaint', '重绘', 'drawing-engine', 'toolbar', 'inpaint', undefined, ['drawing', 1], '局部重绘'),
  c('draw-outpaint', '扩图', 'drawing-engine', 'toolbar', 'outpaint', undefined, ['drawing', 1], '向外扩展画面'),
  c('draw-creative', '创意拓展', 'drawing-engine', 'toolbar', 'creative', undefined, ['language', 1, 5], '扩写创意提示词'),
  c('ecommerce-model-tryon', '模特与展示', 'ecommerce', 'workflow', 'model_tryon', undefined, ['drawing', 1], '商品上身展示图'),
  c('ecommerce-product-fusion', '智能融图', 'ecommerce', 'workflow', 'product_fusion', undefined, ['drawing', 1.2], '商品与背景融合'),
  c('ecommerce-main-image', '超能主图', 'ecommerce', 'workflow', 'main_image', undefined, ['drawing', 1], '生成商品主图'),
  c('ecommerce-main-poster', '主图海报', 'ecommerce', 'workflow', 'main_poster', undefined, ['drawing', 1.2], '生成主图海报'),
  c('main-poster-analyze-product', '图片分析', 'ecommerce', 'button', 'image_analysis', 'ecommerce-main-poster', ['language', 1], '分析海报商品图'),
  c('main-poster-generate', '生成主图海报', 'ecommerce', 'button', 'main_poster', 'ecommerce-main-poster', ['drawing', 1.2], '生成海报图片'),
  c('ecommerce-model-library', '生成模特', 'ecommerce', 'workflow', 'model_library', undefined, ['drawing', 1], '生成模特形象'),
  c('ecommerce-white-background', '白底图生成', 'ecommerce', 'workflow', 'white_background', undefined, ['drawing', 1], '生成白底商品图'),
  c('ecommerce-detail-page', '详情页制作', 'ecommerce', 'workflow', 'detail_page', undefined, ['drawing', 1], '生成详情页套图'),
  c('buyer-show-analyze-product', '分析商品', 'ecommerce', 'button', 'image_analysis', 'ecommerce-feature-image', ['language', 1], '分析买家秀商品图'),
  c('buyer-show-generate', '生成买家秀', 'ecommerce', 'button', 'drawing', 'ecommerce-feature-image', ['drawing', 1], '生成买家秀图片'),
  c('media-image-to-video', '图生视频', 'media', 'workflow', 'image_to_video', undefined, ['video', 1], '由图片生成视频'),
  c('media-vclone-storyboard', '复刻分镜关键帧图生成', 'media', 'button', 'video_clone_storyboard', 'media-image-to-video', ['drawing', 1], '生成复刻分镜关键帧'),
  c('media-vclone-storyboard', '复刻分镜关键帧图生成', 'media', 'button', 'video_clone_storyboard', 'media-image-to-video', ['drawing', 1], '生成复刻分镜关键帧'),
  c('media-vclone-shot', '复刻镜头图生视频生成', 'media', 'button', 'video_clone_shot', 'media-image-to-video', ['video', 1], '生成复刻镜头视频'),
]);
