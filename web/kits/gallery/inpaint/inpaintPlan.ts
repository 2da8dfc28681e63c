// The pure parts of the inpaint editor: the submission size plan, the binary mask, blending
// the service's result into the untouched pixels, and where a result is saved.
import type { TaskSubmission } from '../../../services/tasks/submitTask';

export const MIN_PIXELS = 655360;
export const MAX_PIXELS = 8294400;
export const MAX_EDGE = 3840;
export const MAX_RATIO = 3;

export interface InpaintSizePlan {
  natural: { width: number; height: number };
  submit: { width: number; height: number };
  scale: number;
}

const up16 = (n: number) => Math.ceil(n / 16) * 16;
const down16 = (n: number) => Math.max(16, Math.floor(n / 16) * 16);

export function planInpaintSize(width: number, height: number): InpaintSizePlan {
  if (!(width > 0) || !(height > 0)) throw new Error('原图尺寸无效，无法局部重绘');
  const long = Math.max(width, height);
  const short = Math.min(width, height);
  const ratio = long / short;
  if (ratio > MAX_RATIO) throw new Error(`原图比例 ${ratio.toFixed(1)}:1 超过 3:1 限制，请先裁剪`);
  const pixels = width * height;
  let scale = 1;
  if (long > MAX_EDGE) scale = MAX_EDGE / long;
  else if (pixels < MIN_PIXELS) scale = Math.min(Math.sqrt(MIN_PIXELS / pixels), MAX_EDGE / long);
  else if (pixels > MAX_PIXELS) scale = Math.sqrt(MAX_PIXELS / pixels);
  let w = up16(width * scale);
  let h = up16(height * scale);
  if (w * h > MAX_PIXELS) {
    const k = Math.sqrt(MAX_PIXELS / (w * h));
    const [uw, uh] = [up16(w * k), up16(h * k)];
    // Rounding up again can land just above the limit (a 4000×3000 photo would be refused):
    // then the sides are rounded down instead.
    [w, h] = uw * uh > MAX_PIXELS ? [down16(w * k), down16(h * k)] : [uw, uh];
  }
  const total = w * h;
  if (total < MIN_PIXELS || total > MAX_PIXELS) throw new Error(`缩放后像素 ${w}×${h}=${total} 超出范围 [655360, 8294400]`);
  return { natural: { width, height }, submit: { width: w, height: h }, scale };
}

/** Any painted pixel becomes opaque white, every other opaque black; answers whether any was painted. */
export function binarizeMask(rgba: Uint8ClampedArray): boolean {
  let painted = false;
  for (let i = 0; i < rgba.length; i += 4) {
    const on = rgba[i + 3] > 0;
    if (on) painted = true;
    const v = on ? 255 : 0;
    rgba[i] = v;
    rgba[i + 1] = v;
    rgba[i + 2] = v;
    rgba[i + 3] = 255;
  }
  return painted;
}

export { blendMasked } from '../../../services/saving/inpaintBlend';

export interface InpaintSaveTarget {
  /** Root to save under; the shop, or the source's own folder for a source outside it. */
  root: string;
  folder: string;
  baseName: string;
}

export const DEFAULT_INPAINT_FOLDER = 'gallery/jubu-xiufu';
const DEFAULT_BASE = 'inpaint_result';

const stemOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

const isAbsolute = (p: string) => p.startsWith('/') || /^[A-Za-z]:\//.test(p);

/** Where the result of an image at `source` goes, and its base name. */
export function inpaintSaveTarget(source: string | undefined, shopRoot: string): InpaintSaveTarget {
  const path = String(source ?? '').replace(/\\/g, '/');
  const root = shopRoot.replace(/\\/g, '/').replace(/\/+$/, '');
  if (!path || path.startsWith('data:') || path.startsWith('blob:')) return { root: shopRoot, folder: DEFAULT_INPAINT_FOLDER, baseName: DEFAULT_BASE };
  if (path.includes('/api/v1/proxy/read-image')) {
    let params: URLSearchParams;
    try {
      params = new URL(path, 'http://local').searchParams;
    } catch {
      return { root: shopRoot, folder: DEFAULT_INPAINT_FOLDER, baseName: DEFAULT_BASE };
    }
    const name = (params.get('file_name') ?? '').split('/').pop() ?? '';
    const category = (params.get('category') ?? '').replace(/^\/+|\/+$/g, '');
    return { root: shopRoot, folder: category || DEFAULT_INPAINT_FOLDER, baseName: stemOf(name) || DEFAULT_BASE };
  }
  let rest = path;
  const inShop = !!root && (path === root || path.startsWith(root + '/'));
  if (inShop) rest = path.slice(root.length).replace(/^\/+/, '');
  const cut = rest.lastIndexOf('/');
  const name = cut >= 0 ? rest.slice(cut + 1) : rest;
  const folder = cut >= 0 ? rest.slice(0, cut) : '';
  // A source outside the shop: its result lands beside it, under its own folder as root.
  if (!inShop && isAbsolute(path)) return { root: folder || '/', folder: '', baseName: stemOf(name) || DEFAULT_BASE };
  return { root: shopRoot, folder: folder || DEFAULT_INPAINT_FOLDER, baseName: stemOf(name) || DEFAULT_BASE };
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The next "<base>_inpaint_<n>" number among the names of the folder. */
export function nextInpaintNumber(names: string[], baseName: string): number {
  const re = new RegExp(`^${escapeRe(baseName)}_inpaint_(\\d+)\\.[A-Za-z0-9]+$`);
  let max = 0;
  for (const n of names) {
    const m = re.exec(n);
    if (m) max = Math.max(max, Number(m[1]));
  }
  return max + 1;
}

export function maskToolName(tool: 'box' | 'lasso' | 'brush' | 'eraser'): string {
  return tool === 'box' ? 'rectangle' : tool === 'lasso' ? 'polygon' : tool;
}

export interface InpaintRequestInput {
  prompt: string;
  plan: InpaintSizePlan;
  /** The mask as bare base64 PNG data, and the image as submitted (a data URL). */
  mask: string;
  image: string;
  tool: 'box' | 'lasso' | 'brush' | 'eraser';
}

/** The inpaint submission; its estimate reads the same size, so the label is what the click charges. */
export function inpaintSubmission(input: InpaintRequestInput): TaskSubmission {
  const { width: sw, height: sh } = input.plan.submit;
  return {
    taskType: 'inpaint',
    prompt: input.prompt,
    width: sw,
    height: sh,
    mask: input.mask,
    images: [input.image],
    extra: {
      mask_tool: maskToolName(input.tool),
      denoise_strength: 0.7,
      size: `${sw}x${sh}`,
      original_width: input.plan.natural.width,
      original_height: input.plan.natural.height,
      submit_width: sw,
      submit_height: sh,
      submit_scale: input.plan.scale,
    },
  };
}

/** The submission an image of this natural size would make, for its estimate; null when it cannot be redrawn. */
export function inpaintPriceSubmission(width: number, height: number): TaskSubmission | null {
  try {
    return inpaintSubmission({ prompt: '', plan: planInpaintSize(width, height), mask: '', image: '', tool: 'box' });
  } catch {
    return null;
  }
}
