// The post-processing page's four modes: what each posts, which platform rule it is checked
// against, and the list of results it keeps.

export type PostMode = 'remove-bg' | 'background-replace' | 'inpaint' | 'outpaint';

export interface PostModeRow {
  value: PostMode;
  label: string;
  /** The task type the service charges the mode as. */
  taskType: string;
  galleryKey: string;
  path: string;
  ruleType: 'main_image' | 'detail_page';
  /** Size the rule check names; none for modes whose output size the seller decides. */
  ruleSize?: { width: number; height: number };
}

export const POST_MODES: readonly PostModeRow[] = Object.freeze([
  { value: 'remove-bg', label: '抠图', taskType: 'remove_bg', galleryKey: 'beijing-yichu', path: '/tasks/submit/remove-background', ruleType: 'main_image', ruleSize: { width: 1024, height: 1024 } },
  { value: 'background-replace', label: '背景替换', taskType: 'background_replace', galleryKey: 'rongru-beijing', path: '/tasks/submit/background-replace', ruleType: 'detail_page' },
  { value: 'inpaint', label: '局部重绘', taskType: 'inpaint', galleryKey: 'tupian-gaoqinghua', path: '/tasks/submit/inpaint', ruleType: 'detail_page', ruleSize: { width: 1024, height: 1024 } },
  { value: 'outpaint', label: '扩展画布', taskType: 'outpaint', galleryKey: 'tupian-gaoqinghua', path: '/tasks/submit/outpaint', ruleType: 'detail_page' },
]);

export const modeRow = (mode: PostMode): PostModeRow => POST_MODES.find((m) => m.value === mode) ?? POST_MODES[0];

export const MAX_SOURCE_BYTES = 20 * 1024 * 1024;
export const MAX_RESULTS = 8;
export const EXTEND_LIMIT = 2048;

export interface Extends {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface PostFormValues {
  imageUrl: string;
  resultName?: string;
  backgroundPrompt?: string;
  maskPrompt?: string;
  userPrompt?: string;
  extend: Extends;
  original: { width: number; height: number };
}

const clampInt = (v: unknown, lo: number, hi: number, fallback: number) => {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
};

/** An empty original side counts as 1024; sides are held to 256-4096. */
export function originalSide(v: unknown): number {
  if (v === '' || v === null || v === undefined) return 1024;
  return clampInt(v, 256, 4096, 1024);
}

export const extendSide = (v: unknown) => clampInt(v, 0, EXTEND_LIMIT, 0);

export function outpaintSize(original: { width: number; height: number }, ext: Extends) {
  return { width: original.width + ext.left + ext.right, height: original.height + ext.top + ext.bottom };
}

/** The endpoint and body one submit posts. */
export function buildPostProcessRequest(mode: PostMode, v: PostFormValues): { path: string; body: Record<string, unknown> } {
  const row = modeRow(mode);
  switch (mode) {
    case 'remove-bg':
      return { path: row.path, body: { image_url: v.imageUrl } };
    case 'background-replace':
      return { path: row.path, body: { image_url: v.imageUrl, background_prompt: v.backgroundPrompt ?? '' } };
    case 'inpaint':
      return { path: row.path, body: { image_url: v.imageUrl, mask_prompt: v.maskPrompt ?? '', width: 1024, height: 1024 } };
    case 'outpaint': {
      const size = outpaintSize(v.original, v.extend);
      return {
        path: row.path,
        body: {
          image_url: v.imageUrl,
          extend_left: v.extend.left,
          extend_right: v.extend.right,
          extend_top: v.extend.top,
          extend_bottom: v.extend.bottom,
          user_prompt: v.userPrompt ?? '',
          width: size.width,
          height: size.height,
        },
      };
    }
  }
}

export type ResultStatus = 'queued' | 'running' | 'success' | 'failed';

export interface PostResult {
  id: number | string;
  name: string;
  mode: PostMode;
  imageUrl: string;
  status: ResultStatus;
  resultUrls: string[];
  error?: string;
}

export const STATUS_TEXT: Record<ResultStatus, string> = { queued: '排队中', running: '生成中', success: '已完成', failed: '失败' };

/** The newest first, at most eight kept. */
export function pushResult(list: readonly PostResult[], item: PostResult): PostResult[] {
  return [item, ...list].slice(0, MAX_RESULTS);
}

export function resultName(given: string | undefined, count: number): string {
  const t = (given ?? '').trim();
  return t || `后期结果 ${count + 1}`;
}

/** What a submit of the mode is priced as: its task type at the size the result will have. */
export function pricedPostSubmission(mode: PostMode, original: { width: number; height: number }, ext: Extends) {
  const size = mode === 'outpaint' ? outpaintSize(original, ext) : original;
  return { taskType: modeRow(mode).taskType, width: size.width, height: size.height };
}
