// The route table: one address per page, with its guard. Matched in this order.

export type RouteGuard = 'none' | 'shop' | 'admin';

export interface RouteRow {
  path: string;
  page: string;
  guard: RouteGuard;
}

const r = (path: string, page: string, guard: RouteGuard): RouteRow => ({ path, page, guard });

export const ROUTES: readonly RouteRow[] = Object.freeze([
  r('/login', 'LoginPage', 'none'),
  r('/projects', 'ProjectsPage', 'none'),
  r('/home', 'Home', 'shop'),
  r('/materials', 'Materials', 'shop'),
  r('/templates', 'Templates', 'shop'),
  r('/workflow/:projectId?', 'Workflow', 'shop'),
  r('/all-power-drawing', 'AllPowerDrawing', 'shop'),
  r('/tasks', 'Tasks', 'shop'),
  r('/points-history', 'PointsHistory', 'shop'),
  r('/results', 'Results', 'shop'),
  r('/dev', 'Dev', 'shop'),
  r('/postprocess', 'PostProcess', 'shop'),
  r('/analysis', 'CommercialAnalysis', 'shop'),
  r('/analysis/image', 'ImageAnalysis', 'shop'),
  r('/library', 'WorksLibrary', 'shop'),
  r('/gallery', 'GalleryFeature', 'shop'),
  r('/drawing-engine', 'DrawingEngine', 'admin'),
  r('/batch-tasks', 'BatchTasks', 'shop'),
  r('/template-management', 'TemplateManagement', 'shop'),
  r('/export-manager', 'ExportManager', 'shop'),
  r('/statistics', 'Statistics', 'shop'),
  r('/account', 'AccountSettings', 'none'),
  r('/usage-stats', 'UsageStats', 'shop'),
  r('/admin/api-keys', 'AdminApiKeys', 'admin'),
  r('/model-config', 'ModelConfigManager', 'admin'),
  r('/admin/task-types', 'AdminTaskTypes', 'admin'),
  r('/admin/billing-rules', 'AdminBillingRules', 'admin'),
  r('/admin/points', 'AdminPointsManagement', 'admin'),
  r('/admin/function-entries', 'FunctionEntryManager', 'admin'),
  r('/admin/standard-templates', 'StandardTemplateManager', 'admin'),
  r('/admin/announcements', 'AdminAnnouncements', 'admin'),
  r('/admin/subscription-plans', 'AdminSubscriptionPlans', 'admin'),
  r('/admin/system-status', 'SystemStatus', 'admin'),
  r('/admin/publish-update', 'AdminPublishUpdate', 'admin'),
  r('/client-update', 'ClientUpdate', 'shop'),
  r('/ecommerce/change-bg', 'EcommerceFusion', 'shop'),
  r('/ecommerce/main-image', 'EcommerceMainImage', 'shop'),
  r('/ecommerce/main-poster', 'EcommerceMainPoster', 'shop'),
  r('/ecommerce/color-adjust', 'EcommerceColorAdjust', 'shop'),
  r('/ecommerce/crop', 'EcommerceCrop', 'shop'),
  r('/ecommerce/expand', 'EcommerceExpand', 'shop'),
  r('/ecommerce/inpaint', 'EcommerceInpaint', 'shop'),
  r('/ecommerce/model-tryon', 'EcommerceModelTryon', 'shop'),
  r('/ecommerce/feature-image', 'EcommerceFeatureImage', 'shop'),
  r('/ecommerce/detail-page', 'EcommerceDetailPage', 'shop'),
  r('/media/image-to-video', 'ImageToVideo', 'shop'),
  r('/ecommerce/detail-inspiration', 'EcommerceDetailInspiration', 'shop'),
  r('/ecommerce/detail-replica', 'EcommerceDetailReplica', 'shop'),
  r('/ecommerce/detail-replace', 'EcommerceDetailReplace', 'shop'),
  r('/ecommerce/detail-text', 'DetailText', 'shop'),
  r('/ecommerce/compare', 'EcommerceCompare', 'shop'),
  r('/ecommerce/model-library', 'ModelLibrary', 'shop'),
  r('/ecommerce/white-background', 'WhiteBgPage', 'shop'),
  r('/ecommerce/wardrobe-library', 'WardrobeLibrary', 'shop'),
  r('/ecommerce/text-to-image', 'TextToImage', 'shop'),
  r('/ecommerce/image-to-image', 'ImageToImage', 'shop'),
]);

/** Menu route → feature-switch entry key. */
export const ROUTE_TO_ENTRY_KEY: Readonly<Record<string, string>> = Object.freeze({
  '/ecommerce/model-tryon': 'model_tryon',
  '/ecommerce/main-image': 'main_image',
  '/ecommerce/main-poster': 'main_poster',
  '/ecommerce/change-bg': 'product_fusion',
  '/ecommerce/model-library': 'model_library',
  '/ecommerce/detail-page': 'detail_page',
  '/ecommerce/detail-inspiration': 'detail_inspiration',
  '/ecommerce/detail-replica': 'detail_replica',
  '/ecommerce/detail-replace': 'detail_replace',
  '/ecommerce/feature-image': 'feature_image',
  '/analysis/image': 'image_analysis',
  '/media/image-to-video': 'video',
  '/ecommerce/expand': 'outpaint',
  '/ecommerce/inpaint': 'inpaint',
  '/ecommerce/white-background': 'white_background',
});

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
