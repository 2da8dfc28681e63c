// The interface's one table of pages and features. Each row is an address with its page and guard;
// a feature row also says where the side menu shows it, which feature switch opens it, which gallery
// folder holds its pictures and which task types it submits. Routes, the menu, the function
// registry, the task labels and names and the administration lists are all read from here, so a new
// page is one row. Pure data: pages are found by name and loaded when first shown (AppRoutes).

export type RouteGuard = 'none' | 'shop' | 'admin';

export interface RouteRow {
  path: string;
  page: string;
  guard: RouteGuard;
}

/** Groups of the side menu; the order inside a group is `at`. */
export type MenuGroup = 'top' | 'image' | 'video' | 'process' | 'assets' | 'system' | 'dev';
export type MenuIcon = 'home' | 'shop' | 'drawing' | 'picture' | 'works' | 'usage' | 'update';

export interface MenuPlace {
  group: MenuGroup;
  at: number;
  label: string;
  icon?: MenuIcon;
  /** Greyed out until a shop is chosen. */
  needsShop?: boolean;
  /** In the administrator's group: reachable without a shop too. */
  always?: boolean;
}

/** The folder under gallery/ that keeps the feature's pictures; `at` is its place in folder lists. */
export interface GalleryPlace {
  at: number;
  dir: string;
  label: string;
  /** The function key of the folder, when it is not the feature switch's key. */
  key?: string;
}

/** The parameters a new feature-switch entry of this feature starts with (administration). */
export interface SwitchDefaults {
  entry_location: string;
  model_type: string;
  capability: string;
  allow_user_select: boolean;
  is_open_to_users: boolean;
}

export type ModelKind = 'drawing' | 'video' | 'language' | 'audio';

export interface FeatureTask {
  type: string;
  /** The task label, "page|action". */
  label?: string;
  /** The built-in configuration row used until the service's list arrives: id, name, kind. */
  builtin?: readonly [number, string, ModelKind];
  /** The built-in row's place in the built-in list. */
  builtinAt?: number;
  /** The built-in row's per-call base and per-1k costs, when they are not its kind's. */
  builtinCost?: readonly [number, number];
  /** The submit endpoint (relative to the REST base); absent for types only billed as another. */
  endpoint?: string;
  /** The short name the usage records show. */
  name?: string;
  /** Said after the name on the administration pages. */
  note?: string;
}

export interface Feature {
  path: string;
  /** Absent for a gallery folder without a page of its own. */
  page?: string;
  guard?: RouteGuard;
  menu?: MenuPlace;
  /** Feature-switch entry key, and its place in the administration's entry list. */
  entry?: string;
  entryAt?: number;
  switchDefaults?: SwitchDefaults;
  gallery?: GalleryPlace;
  tasks?: readonly FeatureTask[];
}

const r = (path: string, page: string, guard: RouteGuard): RouteRow => ({ path, page, guard });
const m = (group: MenuGroup, at: number, label: string, extra: Partial<MenuPlace> = {}): MenuPlace => ({ group, at, label, ...extra });
const g = (at: number, dir: string, label: string, key?: string): GalleryPlace => ({ at, dir, label, ...(key ? { key } : {}) });
const ecommerce = (capability: string, open = true, select = true): SwitchDefaults => ({
  entry_location: 'ecommerce',
  model_type: 'drawing',
  capability,
  allow_user_select: select,
  is_open_to_users: open,
});
/** Switch defaults of the media entries. */
export const MEDIA_SWITCH_DEFAULTS: SwitchDefaults = Object.freeze({
  entry_location: 'media',
  model_type: 'video',
  capability: 'text2video',
  allow_user_select: true,
  is_open_to_users: false,
});

const DRAWING = '/tasks/drawing';

// Rows are matched in this order; the feature rows are in the order of the task labels. Kept as
// written (const) so that the task type names are a type too.
const FEATURE_ROWS = [
  r('/login', 'LoginPage', 'none'),
  { ...r('/projects', 'ProjectsPage', 'none'), menu: m('top', 2, '店铺列表', { icon: 'shop' }) },
  { ...r('/home', 'Home', 'shop'), menu: m('top', 1, '首页', { icon: 'home' }) },
  { ...r('/materials', 'Materials', 'shop'), menu: m('assets', 1, '素材库', { icon: 'picture' }) },
  r('/templates', 'Templates', 'shop'),
  r('/workflow/:projectId?', 'Workflow', 'shop'),
  {
    ...r('/all-power-drawing', 'AllPowerDrawing', 'shop'),
    menu: m('top', 3, '全能绘图', { icon: 'drawing', needsShop: true }),
    gallery: g(1, 'quanneng-huitu', '全能绘图', 'all_power_drawing'),
    tasks: [
      { type: 'all_power_drawing', label: '全能绘图|提交绘图', builtin: [3005, '全能绘图|提交绘图', 'drawing'], builtinAt: 26, endpoint: DRAWING },
      { type: 'drawing', label: '全能绘图|绘图生成', builtin: [1010, '全能绘图|绘图生成', 'drawing'], builtinAt: 13, endpoint: DRAWING, name: '绘图' },
    ],
  },
  {
    ...r('/drawing-engine', 'DrawingEngine', 'admin'),
    menu: m('dev', 2, '绘图引擎'),
    gallery: g(2, 'huitu-yingqing', '绘图引擎', 'drawing_engine'),
    tasks: [
      { type: 'creative', label: '绘图引擎|创意拓展', builtin: [1017, '绘图引擎|创意拓展', 'language'], builtinAt: 12, endpoint: DRAWING },
      { type: 'text2img', builtin: [3001, '文生图(自动识别·走 drawing)', 'drawing'], builtinAt: 23, note: '自动识别·走 drawing' },
      { type: 'img2img', builtin: [3002, '图生图(自动识别·走 drawing)', 'drawing'], builtinAt: 24, note: '自动识别·走 drawing' },
    ],
  },
  {
    ...r('/ecommerce/main-image', 'EcommerceMainImage', 'shop'),
    menu: m('image', 10, '超能主图'),
    entry: 'main_image',
    entryAt: 2,
    switchDefaults: ecommerce('text2img'),
    gallery: g(4, 'zhutu-shengcheng', '超能主图'),
    tasks: [{ type: 'main_image', label: '超能主图|生成主图', builtin: [1001, '超能主图', 'drawing'], builtinAt: 7, builtinCost: [40, 5], endpoint: DRAWING, name: '主图' }],
  },
  {
    ...r('/ecommerce/main-poster', 'EcommerceMainPoster', 'shop'),
    menu: m('image', 1, '主图海报'),
    entry: 'main_poster',
    entryAt: 3,
    switchDefaults: ecommerce('img2img'),
    gallery: g(5, 'zhutu-haibao', '主图海报'),
    tasks: [{ type: 'main_poster', label: '主图海报|生成主图海报', builtin: [1018, '主图海报', 'drawing'], builtinAt: 9, endpoint: DRAWING }],
  },
  {
    ...r('/ecommerce/model-tryon', 'EcommerceModelTryon', 'shop'),
    menu: m('image', 7, '模特与展示'),
    entry: 'model_tryon',
    entryAt: 1,
    switchDefaults: ecommerce('img2img'),
    gallery: g(3, 'zhineng-huanzhuang', '模特与展示'),
    tasks: [{ type: 'model_tryon', label: '模特与展示|生成展示图', builtin: [1014, '模特与展示', 'drawing'], builtinAt: 14, endpoint: DRAWING, name: '模特与展示' }],
  },
  {
    ...r('/ecommerce/change-bg', 'EcommerceFusion', 'shop'),
    menu: m('image', 8, '智能融图'),
    entry: 'product_fusion',
    entryAt: 4,
    switchDefaults: ecommerce('background_replace'),
    gallery: g(6, 'rongru-beijing', '智能融图'),
    tasks: [{ type: 'product_fusion', label: '智能融图|生成智能融图', builtin: [1019, '智能融图', 'drawing'], builtinAt: 10, endpoint: DRAWING, name: '智能融图' }],
  },
  {
    ...r('/ecommerce/feature-image', 'EcommerceFeatureImage', 'shop'),
    menu: m('image', 5, '买家秀'),
    entry: 'feature_image',
    entryAt: 10,
    switchDefaults: ecommerce('text2img'),
    gallery: g(12, 'maijiaxiu-shengcheng', '买家秀'),
    tasks: [{ type: 'feature_image', label: '买家秀|生成买家秀', builtin: [1024, '买家秀', 'drawing'], builtinAt: 20, endpoint: DRAWING, name: '买家秀' }],
  },
  {
    ...r('/ecommerce/model-library', 'ModelLibrary', 'shop'),
    menu: m('image', 6, '模特系统'),
    entry: 'model_library',
    entryAt: 5,
    switchDefaults: ecommerce('text2img'),
    gallery: g(7, 'shengcheng-mote', '模特系统'),
    tasks: [{ type: 'model_library', label: '模特系统|生成模特', builtin: [1025, '模特系统|模特生成', 'drawing'], builtinAt: 21, endpoint: DRAWING, name: '模特系统' }],
  },
  {
    ...r('/analysis/image', 'ImageAnalysis', 'shop'),
    menu: m('image', 9, '图片分析'),
    entry: 'image_analysis',
    entryAt: 11,
    tasks: [
      { type: 'image_analysis', label: '图片分析', builtin: [1009, '图片分析', 'language'], builtinAt: 11, endpoint: '/prompts/image-analysis', name: '图片分析' },
      { type: 'text_generation', endpoint: '/prompts/text-generation' },
    ],
  },
  {
    ...r('/ecommerce/white-background', 'WhiteBgPage', 'shop'),
    menu: m('process', 3, '白底图'),
    entry: 'white_background',
    entryAt: 15,
    switchDefaults: ecommerce('background_remove'),
    gallery: g(15, 'baidi-tu', '白底图生成'),
    tasks: [
      { type: 'white_background', label: '白底图生成|生成白底图', builtin: [1026, '白底图生成|生成白底图', 'drawing'], builtinAt: 22, builtinCost: [15, 5], endpoint: DRAWING, name: '白底图' },
    ],
  },
  {
    ...r('/ecommerce/inpaint', 'EcommerceInpaint', 'shop'),
    menu: m('process', 2, '局部修复'),
    entry: 'inpaint',
    entryAt: 14,
    switchDefaults: ecommerce('inpainting'),
    gallery: g(14, 'jubu-xiufu', '局部修复'),
    tasks: [{ type: 'inpaint', label: '局部修复|重绘', builtin: [1005, '重绘', 'drawing'], builtinAt: 8, builtinCost: [15, 8], endpoint: '/tasks/submit/inpaint' }],
  },
  {
    ...r('/ecommerce/detail-page', 'EcommerceDetailPage', 'shop'),
    menu: m('image', 11, '超能详情'),
    entry: 'detail_page',
    entryAt: 6,
    switchDefaults: ecommerce('detail_page'),
    gallery: g(8, 'xiangqingye-chaoneng', '超能详情'),
    tasks: [
      { type: 'detail_page_analyze', label: '超能详情|AI自动分析', builtin: [1027, '超能详情|AI分析', 'language'], builtinAt: 15, endpoint: '/prompts/image-analysis' },
      { type: 'detail_page_generate', label: '超能详情|生成详情页套图', builtin: [1028, '超能详情|生成详情页套图', 'drawing'], builtinAt: 16, endpoint: DRAWING },
    ],
  },
  {
    ...r('/ecommerce/detail-inspiration', 'EcommerceDetailInspiration', 'shop'),
    menu: m('image', 2, '详情页-灵感'),
    entry: 'detail_inspiration',
    entryAt: 7,
    switchDefaults: ecommerce('ecommerce_main'),
    gallery: g(9, 'xiangqingye-linggan', '详情页-灵感'),
    tasks: [
      { type: 'detail_page_inspiration', label: '详情页-灵感|生成详情页', builtin: [1021, '详情页-灵感', 'drawing'], builtinAt: 17, endpoint: DRAWING, name: '详情页-灵感' },
    ],
  },
  {
    ...r('/ecommerce/detail-replica', 'EcommerceDetailReplica', 'shop'),
    menu: m('image', 3, '详情页-复刻'),
    entry: 'detail_replica',
    entryAt: 8,
    switchDefaults: ecommerce('ecommerce_main'),
    gallery: g(10, 'xiangqingye-fuke', '详情页-复刻'),
    tasks: [{ type: 'detail_replica', label: '详情页-复刻|生成复刻详情页', builtin: [1022, '详情页-复刻', 'drawing'], builtinAt: 18, endpoint: DRAWING }],
  },
  {
    ...r('/ecommerce/detail-replace', 'EcommerceDetailReplace', 'shop'),
    menu: m('image', 4, '详情页-替换'),
    entry: 'detail_replace',
    entryAt: 9,
    switchDefaults: ecommerce('ecommerce_main'),
    gallery: g(11, 'xiangqingye-tihuan', '详情页-替换'),
    tasks: [{ type: 'detail_replace', label: '详情页-替换|生成替换详情页', builtin: [1023, '详情页-替换', 'drawing'], builtinAt: 19, endpoint: DRAWING }],
  },
  {
    ...r('/media/image-to-video', 'ImageToVideo', 'shop'),
    menu: m('video', 1, '商品视频'),
    entry: 'video',
    entryAt: 12,
    switchDefaults: MEDIA_SWITCH_DEFAULTS,
    gallery: g(16, 'tusheng-shipin', '商品视频', 'image_to_video'),
    tasks: [
      { type: 'image_to_video', label: '商品视频|生成视频', builtin: [2001, '商品视频|图生视频', 'video'], builtinAt: 1, endpoint: '/tasks/submit/image-to-video', name: '图生视频' },
      {
        type: 'video_clone_analysis',
        label: '商品视频|视频复刻分析',
        builtin: [2007, '商品视频|视频复刻分析', 'language'], builtinAt: 6,
        builtinCost: [0, 0],
        endpoint: '/tasks/submit/video-clone-analysis',
        name: '视频复刻分析',
      },
      { type: 'tts_speech', label: '商品视频|生成语音', builtin: [2006, '商品视频|TTS口播合成', 'audio'], builtinAt: 4, endpoint: '/tasks/submit/tts-speech' },
      { type: 'music_generation', label: '商品视频|生成背景音乐', builtin: [2008, '商品视频|生成背景音乐', 'audio'], builtinAt: 5, endpoint: '/tasks/submit/image-to-video' },
      {
        type: 'video_clone_storyboard',
        builtin: [2003, '商品视频|视频复刻分镜图', 'drawing'], builtinAt: 2,
        builtinCost: [0, 0],
        endpoint: '/tasks/submit/video-clone-storyboard',
        name: '视频复刻分镜图',
      },
      { type: 'video_clone_shot', builtin: [2005, '商品视频|视频复刻镜头生成', 'video'], builtinAt: 3, endpoint: '/tasks/submit/video-clone-shot', name: '视频复刻镜头' },
    ],
  },
  {
    ...r('/ecommerce/expand', 'EcommerceExpand', 'shop'),
    menu: m('process', 1, '智能拓图'),
    entry: 'outpaint',
    entryAt: 13,
    switchDefaults: ecommerce('outpainting'),
    gallery: g(13, 'zhineng-tuotu', '智能拓图', 'expand'),
    tasks: [{ type: 'outpaint', label: '智能拓图|智能拓图', builtin: [3004, '扩图', 'drawing'], builtinAt: 25, endpoint: DRAWING }],
  },
  { path: '/media/mass', gallery: g(17, 'mass-banchengpin', 'MASS-半成品', 'mass') },
  { ...r('/tasks', 'Tasks', 'shop'), menu: m('dev', 1, '任务管理') },
  { ...r('/points-history', 'PointsHistory', 'shop'), menu: m('dev', 3, '珀币流水', { always: true }) },
  r('/results', 'Results', 'shop'),
  r('/dev', 'Dev', 'shop'),
  { ...r('/postprocess', 'PostProcess', 'shop'), tasks: [{ type: 'remove_bg', endpoint: '/tasks/submit/remove-background' }] },
  r('/analysis', 'CommercialAnalysis', 'shop'),
  { ...r('/library', 'WorksLibrary', 'shop'), menu: m('assets', 2, '作品库', { icon: 'works' }) },
  { ...r('/gallery', 'GalleryFeature', 'shop'), menu: m('assets', 3, '功能库', { icon: 'picture' }) },
  r('/batch-tasks', 'BatchTasks', 'shop'),
  r('/template-management', 'TemplateManagement', 'shop'),
  r('/export-manager', 'ExportManager', 'shop'),
  r('/statistics', 'Statistics', 'shop'),
  r('/account', 'AccountSettings', 'none'),
  { ...r('/usage-stats', 'UsageStats', 'shop'), menu: m('system', 1, '消费与套餐', { icon: 'usage', needsShop: true }) },
  { ...r('/admin/api-keys', 'AdminApiKeys', 'admin'), menu: m('dev', 4, 'API-Key管理') },
  { ...r('/model-config', 'ModelConfigManager', 'admin'), menu: m('dev', 5, '模型配置') },
  { ...r('/admin/task-types', 'AdminTaskTypes', 'admin'), menu: m('dev', 6, '任务系数') },
  { ...r('/admin/billing-rules', 'AdminBillingRules', 'admin'), menu: m('dev', 7, '计费规则') },
  { ...r('/admin/points', 'AdminPointsManagement', 'admin'), menu: m('dev', 8, '账户充值') },
  { ...r('/admin/function-entries', 'FunctionEntryManager', 'admin'), menu: m('dev', 9, '功能开关') },
  { ...r('/admin/standard-templates', 'StandardTemplateManager', 'admin'), menu: m('dev', 10, '提示词模版') },
  { ...r('/admin/announcements', 'AdminAnnouncements', 'admin'), menu: m('dev', 11, '公告管理') },
  { ...r('/admin/subscription-plans', 'AdminSubscriptionPlans', 'admin'), menu: m('dev', 12, '套餐管理') },
  { ...r('/admin/system-status', 'SystemStatus', 'admin'), menu: m('dev', 14, '系统状态', { always: true }) },
  { ...r('/admin/publish-update', 'AdminPublishUpdate', 'admin'), menu: m('dev', 13, '更新软件版本') },
  { ...r('/client-update', 'ClientUpdate', 'shop'), menu: m('system', 2, '客户端更新', { icon: 'update', needsShop: true }) },
  r('/ecommerce/color-adjust', 'EcommerceColorAdjust', 'shop'),
  r('/ecommerce/crop', 'EcommerceCrop', 'shop'),
  r('/ecommerce/detail-text', 'DetailText', 'shop'),
  r('/ecommerce/compare', 'EcommerceCompare', 'shop'),
  r('/ecommerce/wardrobe-library', 'WardrobeLibrary', 'shop'),
  r('/ecommerce/text-to-image', 'TextToImage', 'shop'),
  r('/ecommerce/image-to-image', 'ImageToImage', 'shop'),
] as const satisfies readonly Feature[];

export const FEATURES: readonly Feature[] = Object.freeze((FEATURE_ROWS as readonly Feature[]).map((f) => Object.freeze(f)));

type TasksOf<F> = F extends { readonly tasks: readonly (infer T)[] } ? T : never;
/** Every task type the table names. */
export type FeatureTaskType = TasksOf<(typeof FEATURE_ROWS)[number]>['type'];

const byAt = <T extends { at: number }>(a: T, b: T) => a.at - b.at;

export const ROUTES: readonly RouteRow[] = Object.freeze(
  FEATURES.filter((f) => f.page && f.guard).map((f) => Object.freeze({ path: f.path, page: f.page!, guard: f.guard! })),
);

/** The features that sit behind a feature switch, in the administration's order. */
export const SWITCHED_FEATURES: readonly Feature[] = Object.freeze(
  FEATURES.filter((f) => f.entry).sort((a, b) => (a.entryAt ?? 0) - (b.entryAt ?? 0)),
);

/** Menu route → feature-switch entry key. */
export const ROUTE_TO_ENTRY_KEY: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(SWITCHED_FEATURES.map((f) => [f.path, f.entry!])),
);

/** The rows of one menu group, in menu order. */
export function menuRows(group: MenuGroup): Array<{ path: string; place: MenuPlace }> {
  return FEATURES.filter((f) => f.menu?.group === group)
    .map((f) => ({ path: f.path, place: f.menu! }))
    .sort((a, b) => byAt(a.place, b.place));
}

/** The gallery folders of the features, in folder-list order. */
export function galleryRows(): Array<{ path: string; entryKey: string; place: GalleryPlace }> {
  return FEATURES.filter((f) => f.gallery)
    .map((f) => ({ path: f.path, entryKey: f.gallery!.key ?? f.entry ?? '', place: f.gallery! }))
    .sort((a, b) => byAt(a.place, b.place));
}

/** Every task type a page of the interface submits or bills, in the order of the task labels. */
export const FEATURE_TASKS: readonly FeatureTask[] = Object.freeze(FEATURES.flatMap((f) => f.tasks ?? []));

export function isEntryOpen(route: string, map: Record<string, boolean>, isAdmin: boolean): boolean {
  const key = ROUTE_TO_ENTRY_KEY[route];
  if (!key) return true;
  if (isAdmin) return true;
  if (map[key] === true) return true;
  return key === 'main_poster' && map.main_image === true;
}

/** Administrators see "待开放" on entries that are closed to ordinary users. */
export function entryBadge(route: string, map: Record<string, boolean>, isAdmin: boolean): string | null {
  const key = ROUTE_TO_ENTRY_KEY[route];
  if (!isAdmin || !key) return null;
  return map[key] === true ? null : '待开放';
}
