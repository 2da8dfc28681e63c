// The generate road of the main-image page, apart from the component: one drawing task per
// strategy and ratio, submitted in parallel with the plan its result is saved by, and the
// entries of finished results as the result saver saved them.

import { buildDrawingRequest } from '../../services/tasks/drawingSubmit';
import { submitAll, type BatchOutcome } from '../../services/tasks/submitAll';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { saveOf, settledSave, type PicturePlan, type ResultSave } from '../../services/saving';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import type { FontConfig } from '../../presets/fontConfig';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { useStore } from '../../shell/store';
import { rejectionText } from '../../services/rejectionText';
import {
  buildMainImageNegative,
  buildStrategyCard,
  composeMainImagePrompt,
  formatStrategyCard,
  hasProductImage,
  type MainImagePromptContext,
} from './prompts/mainImagePrompt';
import { getAbStrategy } from './prompts/vocabulary';
import { PAGE_ROUTE, POLL_PAGE, type MainImageState, type ResultEntry } from './state';

export interface PlannedTask {
  strategyKey: string;
  ratio: string;
  label: string;
  prompt: string;
  request: Record<string, unknown>;
}

/** The ratios a run uses: the multi-size list when on and not empty, else the current one. */
export function runRatios(multiSizeEnabled: boolean, multiSizeRatios: string[], currentRatio: string | undefined): string[] {
  if (multiSizeEnabled && multiSizeRatios.length > 0) return [...multiSizeRatios];
  return [currentRatio || '1:1'];
}

export function cardTextFor(ctx: MainImagePromptContext, key: string, edited: Record<string, string>): string {
  const own = edited[key];
  if (typeof own === 'string' && own.trim() !== '') return own;
  return formatStrategyCard(buildStrategyCard(ctx.product, ctx.strategy, key, ctx.posterMode));
}

/** The prompt of the first selected strategy as a run would send it, or why it would be refused. */
export function promptPreviewOf(ctx: MainImagePromptContext, abKeys: string[], edited: Record<string, string>): { text: string; error: string } {
  const first = abKeys[0];
  if (!first) return { text: '', error: '' };
  try {
    return { text: composeMainImagePrompt(ctx, first, cardTextFor(ctx, first, edited)), error: '' };
  } catch (e) {
    return { text: '', error: rejectionText(e) };
  }
}

export function negativeFor(ctx: MainImagePromptContext, customNegative: string): string {
  const base = buildMainImageNegative(ctx.strategy, hasProductImage(ctx.product));
  return customNegative.trim() ? base + ', ' + customNegative.trim() : base;
}

/**
 * Every task of a run, in selection order and ratio order. A refused prompt (analysis-layer
 * clauses) throws before anything is submitted.
 */
export function planGeneration(args: {
  ctx: MainImagePromptContext;
  abKeys: string[];
  ratios: string[];
  editedCards: Record<string, string>;
  drawingModel: string;
  resolution: string | undefined;
  negative: string;
  productUrl: string;
}): PlannedTask[] {
  const many = args.ratios.length > 1;
  const plan: PlannedTask[] = [];
  for (const key of args.abKeys) {
    const prompt = composeMainImagePrompt(args.ctx, key, cardTextFor(args.ctx, key, args.editedCards));
    const label = getAbStrategy(key)?.label ?? key;
    for (const ratio of args.ratios) {
      const request = buildDrawingRequest(prompt, args.drawingModel, { ratio, resolution: args.resolution }, {
        negative_prompt: args.negative,
        image_url: args.productUrl,
      });
      plan.push({ strategyKey: key, ratio, label: many ? label + '-' + ratio : label, prompt, request });
    }
  }
  return plan;
}

export interface SubmittedTask {
  task: PlannedTask;
  taskId: RunningTaskId;
}

/** What a task's result is saved with besides the shop, as at the click. */
export type SaveSettings = Omit<SaveContext, 'rootPath'>;

const sizeOf = (task: PlannedTask) => {
  const { width, height } = task.request as { width?: number; height?: number };
  return width && height ? `${width}x${height}` : undefined;
};

/** The plan of one task: its pictures into the page's gallery folder, with the PNG text of the click. */
export function mainImageSavePlan(task: PlannedTask, save: SaveSettings): PicturePlan {
  return { kind: 'picture', root: '', name: { route: PAGE_ROUTE }, metadata: resultMetadata(task.prompt, sizeOf(task), save) };
}

/** The submission of one planned task; its estimate and its request read the same fields. */
export function mainImageSubmission(task: PlannedTask, drawingModel: string, productUrl: string, save?: SaveSettings): TaskSubmission {
  const { width, height } = task.request as { width?: number; height?: number };
  const size = sizeOf(task);
  return {
    taskType: 'main_image',
    billing_task_id: 'main_image',
    prompt: task.prompt,
    model: (task.request.model as string | undefined) || drawingModel,
    width,
    height,
    count: 1,
    images: productUrl ? [productUrl] : [],
    sizeValue: { ratio: task.request.aspect_ratio as string | undefined, resolution: task.request.resolution as string | undefined },
    extra: { negative_prompt: task.request.negative_prompt, image_url: task.request.image_url },
    page: POLL_PAGE,
    pageContext: { label: task.label, ...(size ? { size } : {}) },
    ...(save ? { savePlan: mainImageSavePlan(task, save) } : {}),
  };
}

/**
 * The submissions a run would make, without prompts: what its estimate prices. Every
 * strategy and ratio is one task (at least one), with the sizes the run requests.
 */
export function runPriceSubmissions(abKeys: string[], ratios: string[], drawingModel: string, resolution: string | undefined): TaskSubmission[] {
  const keys = abKeys.length ? abKeys : [''];
  return keys.flatMap((strategyKey) =>
    ratios.map((ratio) =>
      mainImageSubmission(
        { strategyKey, ratio, label: '', prompt: '', request: buildDrawingRequest('', drawingModel, { ratio, resolution }, {}) },
        drawingModel,
        '',
      ),
    ),
  );
}

/** Submits all tasks at once; a submit whose answer was lost is kept under its placeholder id. */
export async function submitPlan(plan: PlannedTask[], drawingModel: string, productUrl: string, save?: SaveSettings): Promise<BatchOutcome<PlannedTask>> {
  return submitAll(plan, (task) => mainImageSubmission(task, drawingModel, productUrl, save));
}

export function runningEntry(s: SubmittedTask): ResultEntry {
  const { width, height } = s.task.request as { width?: number; height?: number };
  return {
    id: String(s.taskId) + '-0',
    taskId: s.taskId,
    url: '',
    sourcePath: '',
    localPath: '',
    label: s.task.label,
    prompt: s.task.prompt,
    status: 'running',
    errorMessage: '',
    size: width && height ? `${width}x${height}` : undefined,
  };
}

/** The running entry of a task re-bound from the task store (after a reload or a restart). */
export function entryOfTask(task: RunningTask): ResultEntry {
  const ctx = task.pageContext ?? {};
  return {
    id: String(task.id) + '-0',
    taskId: task.id,
    url: '',
    sourcePath: '',
    localPath: '',
    label: typeof ctx.label === 'string' ? ctx.label : '',
    prompt: task.prompt,
    status: 'running',
    errorMessage: '',
    size: typeof ctx.size === 'string' ? ctx.size : undefined,
  };
}

/** The tasks to re-bind that the entries do not hold yet (also under a placeholder's id). */
export function missingEntries(entries: ResultEntry[], tasks: RunningTask[]): ResultEntry[] {
  const held = new Set(entries.map((e) => String(e.taskId)));
  return tasks.filter((t) => !held.has(String(t.id)) && !(t.reconciledFrom && held.has(t.reconciledFrom))).map(entryOfTask);
}

export interface SaveContext {
  rootPath: string | null;
  drawingModel: string;
  customNegative: string;
  fontConfig: FontConfig;
}

/** The shop open now, if any. */
export const openShopRoot = () => useStore.getState().currentProject?.rootPath ?? null;

export const saveSettingsOf = (s: MainImageState): SaveSettings => ({
  drawingModel: getCanonicalModelName(s.product.drawingModel) ?? s.product.drawingModel,
  customNegative: s.customNegative,
  fontConfig: s.fontConfig,
});

/** What a result shown now is saved with: the open shop and the page's settings. */
export const saveContextOf = (s: MainImageState): SaveContext => ({ rootPath: openShopRoot(), ...saveSettingsOf(s) });

export function resultMetadata(prompt: string, size: string | undefined, ctx: SaveSettings): Record<string, string> {
  const meta: Record<string, string> = { prompt, model: ctx.drawingModel };
  if (ctx.customNegative.trim()) meta.negative_prompt = ctx.customNegative.trim();
  if (size) meta.size = size;
  if (ctx.fontConfig?.enabled) meta.font_config = JSON.stringify(ctx.fontConfig);
  return meta;
}

/** The pictures a finished task shows: inline data first, else the service addresses. */
function shownPictures(task: RunningTask): string[] {
  const inline = (task.resultData?.base64Data ?? []).filter((b) => typeof b === 'string' && b !== '');
  if (inline.length) return inline.map((b) => (b.startsWith('data:') ? b : 'data:image/png;base64,' + b));
  return task.resultData?.imageUrls ?? [];
}

/**
 * The entries of a finished task as the saver left its save: saved pictures with their files,
 * a pending save's pictures kept on screen as not saved, with the reason. Undefined when nothing
 * is to be done (shown saved already, or no picture).
 */
export function finishedEntries(task: RunningTask, entries: ResultEntry[], saved: ResultSave): ResultEntry[] | undefined {
  const mine = entries.filter((e) => String(e.taskId) === String(task.id));
  if (mine.some((e) => e.status === 'success')) return undefined;
  const shown = shownPictures(task);
  if (shown.length === 0) return undefined;
  const template = mine[0];
  const done = saved.state === 'saved';
  return shown.map((url, i) => ({
    id: String(task.id) + '-' + i,
    taskId: task.id,
    url,
    sourcePath: (done && saved.paths[i]) || url,
    localPath: (done && saved.paths[i]) || '',
    label: template?.label ?? '',
    prompt: template?.prompt || task.prompt || '',
    status: done ? ('success' as const) : ('unsaved' as const),
    errorMessage: done ? '' : '未保存：' + (saved.reason || '等待保存'),
    size: template?.size,
  }));
}

/**
 * Turns a finished task into result entries once the saver has saved it or found it cannot yet.
 * A task from before save plans has nothing to wait for: it shows its recorded files, if any.
 */
export async function materializeTaskResult(task: RunningTask, entries: ResultEntry[]): Promise<ResultEntry[] | undefined> {
  if (!task.savePlan) {
    const paths = task.resultData?.savedPaths ?? [];
    return finishedEntries(task, entries, { state: 'saved', paths });
  }
  return finishedEntries(task, entries, await settledSave(task.id));
}

/** The entries of a task the saver saved after the page showed it as not saved. */
export function entriesSavedLater(task: RunningTask, entries: ResultEntry[]): ResultEntry[] | undefined {
  const mine = entries.filter((e) => String(e.taskId) === String(task.id));
  if (!mine.length || !mine.every((e) => e.status === 'unsaved')) return undefined;
  return finishedEntries(task, mine.map((e) => ({ ...e, status: 'running' as const })), saveOf(task));
}

/** Entries of a placeholder take the id of the service task it was reconciled to. */
export function adoptTaskId(entries: ResultEntry[], task: RunningTask): ResultEntry[] {
  const from = task.reconciledFrom;
  if (!from || !entries.some((e) => String(e.taskId) === from)) return entries;
  return entries.map((e) => (String(e.taskId) === from ? { ...e, taskId: task.id, id: String(task.id) + e.id.slice(from.length) } : e));
}

/** Replaces a task's entries with new ones, keeping the others in place. */
export function replaceTaskEntries(entries: ResultEntry[], taskId: number | string, next: ResultEntry[]): ResultEntry[] {
  const at = entries.findIndex((e) => String(e.taskId) === String(taskId));
  const others = entries.filter((e) => String(e.taskId) !== String(taskId));
  if (at < 0) return [...others, ...next];
  const before = entries.slice(0, at).filter((e) => String(e.taskId) !== String(taskId));
  return [...before, ...next, ...others.slice(before.length)];
}

/** Groups unsaved results by prompt for the "收藏/入库" button. */
export function unsavedByPrompt(entries: ResultEntry[]): Map<string, ResultEntry[]> {
  const groups = new Map<string, ResultEntry[]>();
  for (const e of entries) {
    if (e.status !== 'success' || !e.url || e.localPath) continue;
    const list = groups.get(e.prompt) ?? [];
    list.push(e);
    groups.set(e.prompt, list);
  }
  return groups;
}
