// Function entries (the feature switches of the side menu): records and the defaults of a new one.
import { MEDIA_SWITCH_DEFAULTS, SWITCHED_FEATURES, type SwitchDefaults } from '../../shell/routeTable';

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

type Defaults = SwitchDefaults;

// The features' own defaults (route table), and two keys that have no menu route of their own.
const KNOWN: Record<string, Defaults> = {
  ...Object.fromEntries(SWITCHED_FEATURES.filter((f) => f.switchDefaults).map((f) => [f.entry!, f.switchDefaults!])),
  expand: { entry_location: 'ecommerce', model_type: 'drawing', capability: 'image_upscale', allow_user_select: false, is_open_to_users: false },
  character: MEDIA_SWITCH_DEFAULTS,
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
