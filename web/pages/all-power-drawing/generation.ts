// A free drawing run: what a click costs, the prompt it sends and its submission with the plan
// the result saver saves its pictures by (numbered members of the run's set), its set naming,
// and what a finished task shows.

import { useMemo } from 'react';
import { type FontConfig } from '../../presets';
import { buildFontPrompt } from '../../kits/prompts/vocabularyBlocks';
import type { RefineSettings } from '../../presets/drawing';
import { drawingSubmissions, resolveDrawingSize, submitDrawing, type DrawingOptions } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import type { SizeValue, TaskSubmission } from '../../services/tasks/submitTask';
import { optimizePrompt } from '../../services/templates/prompts';
import { toast } from '../../kits/generation/toast';
import { buildBasePrompt, buildRefineRequest, resolveAssetReferences, type DrawingAsset } from './prompts/drawingPrompt';
import { buildSetBaseName, nextFileSerial } from '../../services/gallery/galleryNaming';
import { getDisplayUrl } from '../../services/files/displayUrl';
import { settledSave, type PicturePlan } from '../../services/saving';
import type { RunningTask, RunningTaskId } from '../../services/cloud/taskTypes';
import { FALLBACK_ROOT, GALLERY_DIR, PAGE_KEY, PAGE_ROUTE, type GenCtx } from './state';

const TASK_TYPE = 'all_power_drawing';

/** The drawing options of the model, size and references, as priced and as submitted. */
const drawingOptions = (drawingModel: string, sizeValue: SizeValue, assets: DrawingAsset[]): DrawingOptions => ({
  modelId: drawingModel,
  sizeValue,
  assets,
  billing_task_id: TASK_TYPE,
  taskType: TASK_TYPE,
});

/** "<w>x<h>" of the size the request names, or "auto". */
export function sizeStringOf(model: string, sv: SizeValue): string {
  if (sv.ratio === 'auto') return 'auto';
  const s = resolveDrawingSize(model, sv);
  return `${s.width}x${s.height}`;
}

/** The language model's rewrite a click asks for first, charged as a creative expansion. */
const refineSubmission = (languageModel: string): TaskSubmission => ({
  taskType: 'creative',
  ...(languageModel ? { model: languageModel } : {}),
  width: 1024,
  height: 1024,
  count: 1,
});

/**
 * What the submit button and the creative expansion cost, priced as they are sent: the submit's
 * price is its drawings, and the refinement's rewrite when refinement is on (the click pays both).
 */
export function useDrawingCosts(p: { drawingModel: string; languageModel: string; sizeValue: SizeValue; assets: DrawingAsset[]; count: number; prompt: string; refine: boolean }) {
  const { drawingModel, languageModel, sizeValue, assets, count, prompt, refine } = p;
  const plannedSubs: TaskSubmission[] = useMemo(
    () => (drawingModel ? drawingSubmissions(prompt || ' ', drawingOptions(drawingModel, sizeValue, assets), count) : []),
    [drawingModel, sizeValue, assets, count, prompt],
  );
  const charged = plannedSubs.length && refine ? [refineSubmission(languageModel), ...plannedSubs] : plannedSubs;
  const drawCost = useSubmissionCost(charged.length ? charged : null);
  const creativeCost = useSubmissionCost(languageModel ? refineSubmission(languageModel) : null);
  return { drawCost, creativeCost };
}

export interface FreeDrawingRequest {
  prompt: string;
  assets: DrawingAsset[];
  designType: string;
  switches: string[];
  /** The refinement asked of the language model; null when it is off. */
  refine: RefineSettings | null;
  font: FontConfig;
  outputLanguage: string;
  languageName: string;
  rootPath: string;
  storeName: string;
  /** The drawing model's option value, and the model id the set is named after. */
  drawingModel: string;
  modelName: string;
  sizeValue: SizeValue;
  count: number;
}

/**
 * The prompt a click sends: the references resolved (one without an asset warns), the layout and
 * view lines, refined when asked (a failed refinement keeps the unrefined text), then the font block.
 */
async function composePrompt(r: FreeDrawingRequest): Promise<{ base: string; final: string }> {
  const { text, warnings } = resolveAssetReferences(r.prompt, r.assets);
  if (warnings.length) toast('warning', warnings.join('；'));
  const base = buildBasePrompt(text, r.designType, r.switches);
  let final = base;
  if (r.refine) {
    try {
      const answer = await optimizePrompt({ prompt: buildRefineRequest(base, r.refine), output_language: r.outputLanguage, model: r.languageName });
      if (answer?.optimized_prompt?.trim()) {
        final = answer.optimized_prompt.trim();
        console.log('[AllPowerDrawing] 提示词增强完成');
      }
    } catch (e) {
      console.warn('[AllPowerDrawing] 润饰增强失败，使用原始提示词:', e);
    }
  }
  const fontBlock = buildFontPrompt(r.font);
  if (fontBlock) final += `\n${fontBlock}`;
  return { base, final };
}

/** Names the run and submits its parallel drawings; the tasks carry the run for a restart. */
export async function submitFreeDrawing(r: FreeDrawingRequest): Promise<{ ctx: GenCtx; ids: RunningTaskId[] }> {
  const { base, final } = await composePrompt(r);
  const ctx = await startRun({ rootPath: r.rootPath, storeName: r.storeName, model: r.modelName, sizeString: sizeStringOf(r.drawingModel, r.sizeValue), basePrompt: base, taskIds: [] });
  const ids = await submitDrawing(
    final,
    { ...drawingOptions(r.drawingModel, r.sizeValue, r.assets), page: PAGE_KEY, pageContext: { genCtx: ctx }, savePlan: runPlan(ctx, r.storeName) },
    r.count,
  );
  return { ctx, ids };
}

const base36 = (n: number) => n.toString(36);
const randomTail = () => Array.from({ length: 4 }, () => base36(Math.floor(Math.random() * 36))).join('');

export interface RunNamingInput {
  rootPath: string | null | undefined;
  storeName: string;
  model: string;
  /** "<w>x<h>" of the size the request names, or "auto". */
  sizeString: string;
  basePrompt: string;
  taskIds: Array<number | string>;
  now?: number;
  /** Serial lookup (the gallery folder's next number for the stem). */
  serialOf?: (root: string | null | undefined, stem: string) => Promise<number>;
}

export async function startRun(input: RunNamingInput): Promise<GenCtx> {
  const now = input.now ?? Date.now();
  const stem = buildSetBaseName({ feature: '超能', storeName: input.storeName, platformOrMode: input.model, setName: input.sizeString || '默认尺寸' });
  const serialOf = input.serialOf ?? ((root, s) => nextFileSerial(root, GALLERY_DIR, s));
  const serial = await serialOf(input.rootPath, stem);
  return {
    taskIds: [...input.taskIds],
    handledTaskIds: [],
    saveRootPath: input.rootPath || FALLBACK_ROOT,
    sizeString: input.sizeString,
    pngMetadata: { prompt: input.basePrompt, model: input.model, size: input.sizeString },
    groupPrefix: `draw-${base36(now)}-${randomTail()}`,
    setTitle: `${stem}-${String(serial).padStart(3, '0')}`,
  };
}

/**
 * The plan every task of the run is saved by: numbered members "<title>-结果-NNN" of the run's
 * set in the order results arrive, in the shop open at the click, with the run's PNG text.
 */
export function runPlan(ctx: GenCtx, storeName: string): PicturePlan {
  return {
    kind: 'picture',
    root: ctx.saveRootPath,
    name: { route: PAGE_ROUTE, storeName, uniqueGroupPrefix: ctx.groupPrefix, pageLabel: '结果', numbered: { title: ctx.setTitle, part: '结果' } },
    metadata: ctx.pngMetadata,
  };
}

const listOf = (v: unknown): string[] => (Array.isArray(v) ? v : v ? [v] : []).filter((x): x is string => typeof x === 'string' && x.trim() !== '');

const galleryDisplay = (path: string, root: string) =>
  getDisplayUrl({ rootPath: root, tab: 'gallery', category: GALLERY_DIR, fileName: path.split(/[\\/]/).pop() ?? path });

export interface Materialized {
  displayUrls: string[];
  savedPaths: string[];
  /** Why the pictures are not saved yet (the saver goes on trying); absent once saved. */
  unsaved?: string;
}

/**
 * What one finished task shows once the result saver has saved it or found it cannot yet: the
 * saved files, else the pictures themselves with the reason they are not saved.
 */
export async function materialize(task: RunningTask, ctx: GenCtx, display: (path: string, root: string) => Promise<string> = galleryDisplay): Promise<Materialized> {
  console.log(`[AllPower][materialize] task ${String(task.id)} called, resultData=${JSON.stringify(task.resultData ?? {}).slice(0, 300)}`);
  const urls = listOf(task.resultData?.imageUrls);
  const b64 = listOf(task.resultData?.base64Data);
  if (Math.max(urls.length, b64.length) === 0) return { displayUrls: [], savedPaths: [] };
  // A task of an older run, without a plan, shows what was saved of it then.
  const save = task.savePlan ? await settledSave(task.id) : { state: 'saved' as const, paths: task.resultData?.savedPaths ?? [] };
  const root = task.savePlan?.root || ctx.saveRootPath;
  if (save.state === 'saved') return { displayUrls: await Promise.all(save.paths.map((p) => display(p, root))), savedPaths: save.paths };
  const shown = b64.length ? b64.map((b) => (b.startsWith('data:') ? b : `data:image/png;base64,${b}`)) : urls;
  return { displayUrls: shown, savedPaths: [], unsaved: `未保存：${save.reason || '等待保存'}` };
}
