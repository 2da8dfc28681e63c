// The drawing engine's rules: modes and the capabilities they need, size presets, the local
// estimate, and the submissions a click sends.

import type { TaskSubmission } from '../../services/tasks/submitTask';
import { resolveAtReferences } from '../../services/templates/referenceTags';

export type EngineMode = 'text2img' | 'inpaint' | 'outpaint' | 'removebg';

export const MODE_BUTTONS: readonly { mode: Exclude<EngineMode, 'text2img'>; label: string; hint: string }[] = Object.freeze([
  { mode: 'inpaint', label: '重绘', hint: '蒙版区域重绘' },
  { mode: 'outpaint', label: '扩图', hint: '画面扩展' },
  { mode: 'removebg', label: '背景移除', hint: '一键拔图' },
]);

/** The mode as the summary names it: plain drawing when no mode button is on. */
export const modeLabel = (mode: EngineMode) => MODE_BUTTONS.find((b) => b.mode === mode)?.label ?? '文生图';

const NEEDS: Record<EngineMode, string[] | null> = {
  text2img: null,
  removebg: null,
  inpaint: ['inpaint', 'inpainting'],
  outpaint: ['outpaint', 'outpainting'],
};

export function modeAllowed(mode: EngineMode, capabilities: readonly string[]): boolean {
  const need = NEEDS[mode];
  return !need || need.some((c) => capabilities.includes(c));
}

/** The mode to keep: the current one when allowed, else the first allowed of the three. */
export function allowedMode(mode: EngineMode, capabilities: readonly string[]): EngineMode {
  if (modeAllowed(mode, capabilities)) return mode;
  return (['inpaint', 'outpaint', 'removebg'] as EngineMode[]).find((m) => modeAllowed(m, capabilities)) ?? 'text2img';
}

export interface BatchSizePreset {
  key: string;
  label: string;
  ratio: string;
  resolution: string;
  width: number;
  height: number;
}

const preset = (ratio: string, resolution: string, width: number, height: number): BatchSizePreset => ({
  key: `${ratio}|${resolution}`,
  label: `${ratio} ${resolution}`,
  ratio,
  resolution,
  width,
  height,
});

export const BATCH_SIZE_PRESETS: readonly BatchSizePreset[] = Object.freeze([
  preset('1:1', '1K', 1024, 1024),
  preset('1:1', '2K', 2048, 2048),
  preset('16:9', '1K', 1920, 1080),
  preset('16:9', '2K', 3840, 2160),
  preset('9:16', '1K', 1080, 1920),
  preset('9:16', '2K', 2160, 3840),
  preset('4:3', '1K', 1024, 768),
  preset('4:3', '2K', 2048, 1536),
]);

export const presetOf = (key: string) => BATCH_SIZE_PRESETS.find((p) => p.key === key);

export const SAMPLERS = [
  { value: 'euler', label: 'Euler' },
  { value: 'euler_a', label: 'Euler a' },
  { value: 'dpmpp_2m', label: 'DPM++ 2M' },
  { value: 'dpmpp_2m_karras', label: 'DPM++ 2M Karras' },
  { value: 'dpmpp_sde', label: 'DPM++ SDE' },
  { value: 'ddim', label: 'DDIM' },
  { value: 'unipc', label: 'UniPC' },
  { value: 'lcm', label: 'LCM' },
];

/** The estimate of an unconfigured model: size tier, mode multiplier, quantity, plus 5. */
export function localEstimate(mode: EngineMode | 'img2img', width: number, height: number, quantity: number): number {
  const longer = Math.max(width, height);
  const tier = longer < 1920 ? 1 : longer < 3840 ? 2 : 4;
  const base = 10 + 5 * (tier - 1);
  const multiplier = mode === 'text2img' ? 1 : 1.5;
  return Math.round(base * quantity * multiplier) + 5;
}

export interface AdvancedParams {
  steps: number;
  cfgScale: number;
  sampler: string;
  seed: number | null;
  quantity: number;
  denoiseStrength: number;
}

export interface Outpaint {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface EngineReference {
  id: string;
  url: string;
  type: string;
  weight: number;
  rawMatch?: string;
}

export interface EngineRequest {
  mode: EngineMode;
  prompt: string;
  model: string;
  width: number;
  height: number;
  aspectRatio?: string;
  references: readonly EngineReference[];
  negativePrompt: string;
  advanced: AdvancedParams;
  submitAdvanced: boolean;
  outpaint: Outpaint;
  mask?: string;
  quantity: number;
  /** Several sizes: one batch item each. */
  sizes?: readonly BatchSizePreset[];
  page?: string;
}

const defined = (o: Record<string, unknown>) => Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined && v !== null && v !== ''));

/** The submissions one click sends: quantity tasks, or one batch with one item per size. */
/**
 * The text a generation sends: "@N" resolved against the reference list (a creative-expansion
 * result of this very prompt is sent as it is), then the active view labels; and the warning
 * for the references that name no picture ("" when all do).
 */
export function enginePrompt(p: { prompt: string; referenceUrls: string[]; creativeResult?: string; viewLabels: string[] }): { text: string; warning: string } {
  const { prompt: resolved, errors } = resolveAtReferences(p.prompt, p.referenceUrls);
  let text = p.creativeResult && p.creativeResult === p.prompt ? p.creativeResult : resolved;
  if (p.viewLabels.length) text += `，${p.viewLabels.join('，')}`;
  return { text, warning: errors.length ? `提示词引用解析警告：${errors.join('；')}` : '' };
}

export function engineSubmissions(r: EngineRequest): TaskSubmission[] {
  const first = r.references[0]?.url;
  const imageUrl = r.mode === 'text2img' ? undefined : first;
  const advanced = r.submitAdvanced
    ? defined({ steps: r.advanced.steps, cfg_scale: r.advanced.cfgScale, sampler: r.advanced.sampler, seed: r.advanced.seed ?? undefined })
    : {};
  const page = r.page ? { page: r.page } : {};
  if (r.mode === 'inpaint') {
    const one: TaskSubmission = {
      taskType: 'inpaint',
      prompt: r.prompt,
      model: r.model,
      width: r.width,
      height: r.height,
      ...(r.mask ? { mask: r.mask } : {}),
      ...(imageUrl ? { images: [imageUrl] } : {}),
      extra: defined({ mask_tool: 'brush', denoise_strength: r.submitAdvanced ? r.advanced.denoiseStrength : undefined }),
      ...page,
    };
    return Array.from({ length: r.quantity }, () => ({ ...one }));
  }
  const extra = defined({
    negative_prompt: r.submitAdvanced ? r.negativePrompt : undefined,
    aspect_ratio: r.sizes?.length ? r.sizes[0].ratio : r.aspectRatio,
    image_url: imageUrl,
    reference_images: r.references.length ? r.references.map((x) => ({ url: x.url, type: x.type || 'style', weight: 0.7 })) : undefined,
    ...(r.mode === 'outpaint'
      ? { outpaint_top: r.outpaint.top, outpaint_bottom: r.outpaint.bottom, outpaint_left: r.outpaint.left, outpaint_right: r.outpaint.right }
      : {}),
    ...advanced,
  });
  const base: TaskSubmission = {
    taskType: 'drawing',
    ...(r.mode === 'outpaint' ? { billing_task_id: 'outpaint' } : {}),
    prompt: r.prompt,
    model: r.model,
    width: r.width,
    height: r.height,
    ...(imageUrl ? { images: [imageUrl] } : {}),
    extra,
    ...page,
  };
  if (r.sizes && r.sizes.length > 1) {
    const k = r.sizes.length;
    return [
      {
        ...base,
        width: r.sizes[0].width,
        height: r.sizes[0].height,
        count: k,
        batchName: `批量绘图 ${k}尺寸`,
        batchItems: r.sizes.map((s) => ({
          width: s.width,
          height: s.height,
          size: `${s.width}x${s.height}`,
          aspect_ratio: s.ratio,
          aspectRatio: s.ratio,
          resolution: s.resolution,
          imageSize: s.resolution,
        })),
      },
    ];
  }
  if (r.sizes?.length === 1) {
    const s = r.sizes[0];
    const one = { ...base, width: s.width, height: s.height, extra: { ...extra, aspect_ratio: s.ratio, resolution: s.resolution } };
    return Array.from({ length: r.quantity }, () => ({ ...one }));
  }
  return Array.from({ length: r.quantity }, () => ({ ...base }));
}

/** "<stem>_edited<ext>" from an image address, the stem cleaned of separators and "..". */
export function editedFileName(url: string): string {
  let last = '';
  try {
    last = new URL(url, 'http://local/').pathname.split('/').pop() ?? '';
  } catch {
    last = url.split(/[?#]/)[0].split('/').pop() ?? '';
  }
  try {
    last = decodeURIComponent(last);
  } catch {
    /* keep the raw segment */
  }
  // An encoded separator must not bring a folder back into the name.
  last = last.split(/[\\/]/).pop() ?? '';
  const dot = last.lastIndexOf('.');
  const ext = dot > 0 && /^\.[A-Za-z0-9]{1,5}$/.test(last.slice(dot)) ? last.slice(dot) : '.png';
  const rawStem = dot > 0 ? last.slice(0, dot) : last;
  // eslint-disable-next-line no-control-regex
  const stem = rawStem.replace(/\.\./g, '').replace(/[\\/\u0000-\u001f]/g, '').trim() || 'image';
  return `${stem}_edited${ext}`;
}

