// Entries of a drawing batch: defaults, the JSON import, the items sent, and the detail's
// polling rhythm.
import type { BatchItemInput } from '../../services/tasks/submitBatch';
import type { TaskSubmission } from '../../services/tasks/submitTask';

export interface BatchEntry {
  key: string;
  prompt: string;
  width: number;
  height: number;
  steps: number;
  count: number;
  model: string;
  aspect_ratio?: string;
  size?: string;
  seed?: number;
  negative_prompt?: string;
  cfg_scale?: number;
  sampler?: string;
  quality?: string;
  format?: string;
  image_url?: string;
}

const OPTIONAL_KEYS = ['aspect_ratio', 'size', 'seed', 'negative_prompt', 'cfg_scale', 'sampler', 'quality', 'format', 'image_url'] as const;

export const ENTRY_DEFAULTS = Object.freeze({ width: 800, height: 800, steps: 20, count: 1, model: 'nano-banana-2' });

export const RESOLUTIONS: ReadonlyArray<[number, number]> = [
  [1024, 1024],
  [1024, 1280],
  [1280, 1024],
  [1536, 1536],
  [1920, 1080],
  [800, 800],
];
export const BATCH_MODELS = ['nano-banana-2', 'nano-banana-1'];
export const STEP_CHOICES = [10, 20, 30];

let entrySeq = 0;
export const newEntryKey = () => `entry-${Date.now()}-${++entrySeq}`;

export function newEntry(fields: Partial<BatchEntry> = {}): BatchEntry {
  return { key: newEntryKey(), prompt: '', ...ENTRY_DEFAULTS, ...fields };
}

export interface JsonImport {
  entries: BatchEntry[];
  skipped: string[];
}

const numberOr = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : Number.isFinite(Number(v)) && v !== '' && v !== null && v !== undefined ? Number(v) : fallback);

/** Reads a JSON list of entries; entries without a prompt are skipped with their position. */
export function parseBatchJson(text: string): JsonImport {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error('JSON 解析失败，请检查文件格式');
  }
  if (!Array.isArray(data)) throw new Error('JSON 文件必须是一个数组');
  const entries: BatchEntry[] = [];
  const skipped: string[] = [];
  data.forEach((raw, i) => {
    const item = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
    if (typeof item.prompt !== 'string' || !item.prompt) {
      skipped.push(`第 ${i + 1} 项缺少 prompt 字段，已跳过`);
      return;
    }
    const entry = newEntry({
      prompt: item.prompt,
      width: numberOr(item.width, ENTRY_DEFAULTS.width),
      height: numberOr(item.height, ENTRY_DEFAULTS.height),
      steps: numberOr(item.steps, ENTRY_DEFAULTS.steps),
      count: numberOr(item.count, ENTRY_DEFAULTS.count),
      model: typeof item.model === 'string' && item.model ? item.model : ENTRY_DEFAULTS.model,
    });
    for (const k of OPTIONAL_KEYS) if (item[k] !== undefined && item[k] !== null && item[k] !== '') (entry as any)[k] = item[k];
    entries.push(entry);
  });
  return { entries, skipped };
}

export const validEntries = (entries: BatchEntry[]) => entries.filter((e) => e.prompt.trim().length > 0);

/** An item as the price estimate reads it: one drawing task with the item's model, size and options. */
export const itemPricing = (item: BatchItemInput): TaskSubmission => ({
  taskType: 'drawing',
  model: item.model,
  width: item.width,
  height: item.height,
  count: 1,
  ...(typeof item.size === 'string' ? { size: item.size } : {}),
  extra: { ...(item.options ?? {}), count: 1 },
});

/** One item per entry, each carrying its own prompt, size, model and options. */
export function batchItems(entries: BatchEntry[]): BatchItemInput[] {
  return validEntries(entries).map((e) => {
    const options: Record<string, unknown> = { steps: e.steps, count: e.count };
    for (const k of OPTIONAL_KEYS) if (e[k] !== undefined && e[k] !== '') options[k] = e[k];
    return { prompt: e.prompt, width: e.width, height: e.height, model: e.model, options };
  });
}

export const BATCH_STATUS: Readonly<Record<string, { label: string; color: string }>> = Object.freeze({
  success: { label: '已完成', color: 'success' },
  completed: { label: '已完成', color: 'success' },
  failed: { label: '失败', color: 'error' },
  running: { label: '生成中', color: 'processing' },
  pending: { label: '排队中', color: 'default' },
  queued: { label: '排队中', color: 'default' },
});

export const batchStatusLook = (status: string | undefined) =>
  BATCH_STATUS[String(status ?? '').toLowerCase()] ?? { label: status || '-', color: 'default' };

export const FAST_STATUS_POLLS = 4;
export const FAST_STATUS_MS = 3000;
export const SLOW_STATUS_MS = 10000;

/** Wait before the next status, given how many statuses arrived; null once the batch ended. */
export function nextStatusDelay(received: number, status: string | undefined): number | null {
  const s = String(status ?? '').toLowerCase();
  if (s === 'completed' || s === 'failed') return null;
  return received < FAST_STATUS_POLLS ? FAST_STATUS_MS : SLOW_STATUS_MS;
}

export const progressOf = (completed: number, total: number) => (total > 0 ? Math.round((completed * 100) / total) : 0);

export const JSON_EXAMPLE = `[
  {
    "prompt": "白色陶瓷马克杯置于浅木纹桌面，清晨侧逆光，背景虚化的北欧风厨房，电商主图构图，商品居中占画面六成",
    "width": 800,
    "height": 800,
    "steps": 20,
    "model": "nano-banana-2"
  },
  {
    "prompt": "同款马克杯盛满拿铁，杯口热气升腾，俯拍45度，暖色调咖啡馆场景，突出杯身哑光釉面质感",
    "width": 1024,
    "height": 1280,
    "steps": 30,
    "model": "nano-banana-1",
    "negative_prompt": "水印, 文字, 模糊, 变形"
  }
]`;
