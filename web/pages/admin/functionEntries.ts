// Function entries (the feature switches of the side menu): records and the defaults of a new one.

export interface FunctionEntry {
  id: number;
  entry_key: string;
  entry_name: string;
  entry_location: string;
  is_open_to_users: boolean;
  allow_user_select: boolean;
  model_type: string;
  capability: string;
  is_active: boolean;
}

export const LOCATION_LABELS: Record<string, string> = {
  workflow: '工作流',
  ecommerce: '电商制图',
  media: '媒体生成',
  system: '系统功能',
  analysis: '分析能力',
};

type Defaults = Omit<FunctionEntry, 'id' | 'entry_key' | 'entry_name' | 'is_active'>;

const ecommerce = (capability: string, open = true, select = true): Defaults => ({
  entry_location: 'ecommerce',
  model_type: 'drawing',
  capability,
  allow_user_select: select,
  is_open_to_users: open,
});

const media: Defaults = { entry_location: 'media', model_type: 'video', capability: 'text2video', allow_user_select: true, is_open_to_users: false };

const KNOWN: Record<string, Defaults> = {
  model_tryon: ecommerce('img2img'),
  main_image: ecommerce('text2img'),
  main_poster: ecommerce('img2img'),
  product_fusion: ecommerce('background_replace'),
  model_library: ecommerce('text2img'),
  detail_page: ecommerce('detail_page'),
  detail_inspiration: ecommerce('ecommerce_main'),
  detail_replica: ecommerce('ecommerce_main'),
  detail_replace: ecommerce('ecommerce_main'),
  feature_image: ecommerce('text2img'),
  expand: ecommerce('image_upscale', false, false),
  white_background: ecommerce('background_remove'),
  inpaint: ecommerce('inpainting'),
  outpaint: ecommerce('outpainting'),
  video: media,
  character: media,
};

/** The parameters a new entry starts with, by its key (and, for other keys, by its route). */
export function entryDefaults(entryKey: string, route: string): Defaults {
  const known = KNOWN[entryKey];
  if (known) return { ...known };
  const location = route.startsWith('/media/') ? 'media' : route.startsWith('/ecommerce/') ? 'ecommerce' : 'workflow';
  const isMedia = location === 'media';
  return {
    entry_location: location,
    model_type: isMedia ? 'video' : 'drawing',
    capability: isMedia ? 'text2video' : 'ecommerce_main',
    allow_user_select: true,
    is_open_to_users: false,
  };
}
