// The pure parts of the gallery's image tools: resolution presets and geometry, the name and
// folder of a converted file, the crop box, the white-background prompt and cost lines, and
// the metadata view.
import { pointsText } from '../../generation/priceLabel';
import type { FeatureTemplate } from '../../../services/templates/featureTemplateStore';

export interface ResolutionPreset {
  ratio: string;
  hint: string;
  sizes: Array<[number, number]>;
}

export const RESOLUTION_PRESETS: readonly ResolutionPreset[] = [
  { ratio: '1:1', hint: '主图 · 全平台通用', sizes: [[800, 800], [1000, 1000], [1200, 1200], [2000, 2000]] },
  { ratio: '3:4', hint: '竖版主图 · 手淘推荐位', sizes: [[750, 1000], [900, 1200], [1200, 1600]] },
  { ratio: '4:3', hint: '横版场景图', sizes: [[1000, 750], [1200, 900], [1600, 1200]] },
  { ratio: '9:16', hint: '竖版短视频封面', sizes: [[1080, 1920], [720, 1280]] },
  { ratio: '16:9', hint: '横版视频 / Banner', sizes: [[1920, 1080], [1280, 720]] },
];

export interface DrawRect {
  dx: number;
  dy: number;
  dw: number;
  dh: number;
}

/** Where the source lands on a w × h canvas: covering it (keep short edge) or fitted inside. */
export function conversionRect(srcW: number, srcH: number, w: number, h: number, keepShortEdge: boolean): DrawRect {
  const scale = keepShortEdge ? Math.max(w / srcW, h / srcH) : Math.min(w / srcW, h / srcH);
  const dw = srcW * scale;
  const dh = srcH * scale;
  return { dx: (w - dw) / 2, dy: (h - dh) / 2, dw, dh };
}

/** "a.jpg" at 800×800 -> "a_800x800.jpg" (the content is PNG whatever the extension). */
export function convertedFileName(name: string, w: number, h: number): string {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot + 1) : 'png';
  return `${stem}_${w}x${h}.${ext || 'png'}`;
}

export interface ConvertSource {
  path?: string;
  tab?: string;
  category?: string;
  subPath?: string;
}

/** The category path a converted file is saved in, or null when it cannot be told. */
export function conversionFolder(entry: ConvertSource): string | null {
  const segs = String(entry.path ?? '')
    .replace(/\\/g, '/')
    .split('/')
    .filter(Boolean);
  if (entry.tab !== 'other' && segs.length >= 2 && ['gallery', 'materials', 'works'].includes(segs[0])) return segs.slice(0, -1).join('/');
  if (entry.tab && ['gallery', 'materials', 'works'].includes(entry.tab) && entry.category && entry.category !== '全部') {
    return `${entry.tab}/${entry.category}${entry.subPath ? `/${entry.subPath}` : ''}`;
  }
  return null;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The largest box of the output's ratio, centred in the image. */
export function initialCropBox(imgW: number, imgH: number, outW: number, outH: number): Box {
  const r = outW / outH;
  let w = imgW;
  let h = w / r;
  if (h > imgH) {
    h = imgH;
    w = h * r;
  }
  w = Math.round(w);
  h = Math.round(h);
  return { x: Math.round((imgW - w) / 2), y: Math.round((imgH - h) / 2), w, h };
}

/** Rounds and limits a box, keeps the ratio when locked, and moves it inside the image. */
export function constrainCropBox(box: Box, imgW: number, imgH: number, lockRatio: number | null): Box {
  const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);
  let w = clamp(Math.round(box.w), 1, imgW);
  let h = clamp(Math.round(box.h), 1, imgH);
  if (lockRatio) {
    h = Math.round(w / lockRatio);
    if (h > imgH) {
      h = imgH;
      w = clamp(Math.round(h * lockRatio), 1, imgW);
    }
    h = clamp(h, 1, imgH);
  }
  const x = clamp(Math.round(box.x), 0, imgW - w);
  const y = clamp(Math.round(box.y), 0, imgH - h);
  return { x, y, w, h };
}

export type Handle = 'n' | 's' | 'w' | 'e' | 'nw' | 'ne' | 'sw' | 'se' | 'move';

/** The box after dragging a handle by (dx, dy) image pixels, before constraining. */
export function dragBox(start: Box, handle: Handle, dx: number, dy: number): Box {
  if (handle === 'move') return { ...start, x: start.x + dx, y: start.y + dy };
  let { x, y, w, h } = start;
  if (handle.includes('e')) w = start.w + dx;
  if (handle.includes('s')) h = start.h + dy;
  if (handle.includes('w')) {
    x = start.x + dx;
    w = start.w - dx;
  }
  if (handle.includes('n')) {
    y = start.y + dy;
    h = start.h - dy;
  }
  return { x, y, w, h };
}

// ---------------------------------------------------------------------------------------
// white background

export const WHITE_BG_FEATURE_KEY = 'generate_white_bg';
export const WHITE_BG_FALLBACK_PROMPT =
  '纯白色背景，商品主体完整清晰展示，柔光商业摄影风格，电商主图白底规范，背景纯白无杂色，保留商品自然质感和细节，边缘干净利落，高分辨率，8K画质，产品摄影布光';

/** The prompt a template yields: its system prompt on its own line in front, unless already inside. */
export function composeWhiteBgPrompt(text: string, template?: Pick<FeatureTemplate, 'systemPrompt'> | null): string {
  const body = text.trim() || WHITE_BG_FALLBACK_PROMPT;
  const sys = template?.systemPrompt?.trim();
  if (!sys || body.includes(sys)) return body;
  return `${sys}\n${body}`;
}

/** The template preselected in the dialog: the remembered system default, else the marked or first. */
export function preselectTemplate(list: FeatureTemplate[], rememberedId: string | undefined): FeatureTemplate | undefined {
  const system = list.filter((t) => t.source === 'system');
  return (rememberedId ? system.find((t) => t.id === rememberedId) : undefined) ?? list.find((t) => t.isDefault) ?? list[0];
}

/** The template of the silent mode: the user's own default, else the marked or first system one. */
export function silentTemplate(list: FeatureTemplate[], rememberedId: string | undefined): FeatureTemplate | undefined {
  const custom = list.filter((t) => t.source === 'custom');
  const system = list.filter((t) => t.source === 'system');
  return (rememberedId ? custom.find((t) => t.id === rememberedId) : undefined) ?? system.find((t) => t.isDefault) ?? system[0];
}

/** A known balance below the total disables generating; an unknown balance (0) does not. */
export function canAffordWhiteBg(balance: number, total: number): boolean {
  return !(balance > 0 && balance < total);
}

export const costLabel = (n: number | undefined) => pointsText(n ?? 0);

export function batchCostLabel(count: number, unit: number): string {
  if (!(unit > 0)) return `${count} 张 × ${pointsText(0)}`;
  return `${count} 张 × ${pointsText(unit)} = ${pointsText(count * unit)}`;
}

// ---------------------------------------------------------------------------------------
// metadata

export const METADATA_LABELS: Record<string, string> = {
  taskType: '任务类型',
  aspect_ratio: '比例',
  resolution: '分辨率',
  ref_images: '参考图数量',
  created_at: '生成时间',
  ageKey: '年龄段标识',
  ageLabel: '年龄段',
  gender: '性别',
  market: '市场定位',
  region: '地区',
  skin: '肤色',
  body: '身材',
  pose: '姿态',
  photographyStyle: '摄影风格',
  lighting: '光线',
  lens: '镜头',
  depth: '景深',
  referenceMode: '参考图模式',
};

const OWN_PLACE = new Set(['prompt', 'negative_prompt', 'model', 'size', 'steps', 'seed', 'cfg_scale', 'sampler', 'software', 'description', 'Software', 'Description']);

const GRID: Array<[string, string[]]> = [
  ['模型', ['model']],
  ['尺寸', ['size']],
  ['步数', ['steps']],
  ['种子', ['seed']],
  ['CFG', ['cfg_scale', 'cfgScale']],
  ['采样器', ['sampler']],
  ['软件', ['software', 'Software']],
];

export interface MetadataView {
  prompt: string;
  negativePrompt: string;
  grid: Array<[string, string]>;
  description: string;
  others: Array<[string, string]>;
}

const asText = (v: unknown): string =>
  v === null || v === undefined ? '' : typeof v === 'string' ? v : typeof v === 'object' ? JSON.stringify(v) : String(v);

/** Every value as plain text, in the places and with the labels the dialog shows. */
export function metadataView(record: Record<string, unknown>): MetadataView | null {
  const keys = Object.keys(record).filter((k) => asText(record[k]).trim() !== '');
  if (keys.length === 0) return null;
  const pick = (names: string[]) => names.map((n) => asText(record[n])).find((v) => v.trim() !== '') ?? '';
  const grid: Array<[string, string]> = [];
  for (const [label, names] of GRID) {
    const v = pick(names);
    if (v) grid.push([label, v]);
  }
  const skip = new Set([...OWN_PLACE, 'negativePrompt', 'cfgScale', 'imagePath', 'savedAt']);
  const others = keys.filter((k) => !skip.has(k)).map((k): [string, string] => [METADATA_LABELS[k] ?? k, asText(record[k])]);
  return {
    prompt: pick(['prompt']),
    negativePrompt: pick(['negative_prompt', 'negativePrompt']),
    grid,
    description: pick(['description', 'Description']),
    others,
  };
}
