// A free drawing run: what a click costs, the prompt it sends and its submission, its set
// naming, and the saving of each finished task's pictures as numbered members of the run's set,
// exactly once per task.

import { useMemo } from 'react';
import { buildFontPrompt, type FontConfig } from '../../presets';
import type { RefineSettings } from '../../presets/drawing';
import { drawingSubmissions, resolveDrawingSize, submitDrawing, type DrawingOptions } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import type { SizeValue, TaskSubmission } from '../../services/tasks/submitTask';
import { optimizePrompt } from '../../services/templates/prompts';
import { toast } from '../generation/toast';
import { buildBasePrompt, buildRefineRequest, resolveAssetReferences, type DrawingAsset } from './prompts/drawingPrompt';
import { buildSetBaseName, buildSetFileName, nextFileSerial } from '../../services/gallery/galleryNaming';
import { saveImage, type SaveImageOptions } from '../../services/files/saveImage';
import { base64ToBytes, downloadForDisplay } from '../../services/files/downloadFile';
import { getDisplayUrl } from '../../services/files/displayUrl';
import { savePageResultOnce } from '../../services/tasks/pageTasks';
import { savedPathsOf } from '../../services/tasks/resultSaveClaims';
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

/** What the submit button and the creative expansion cost, priced as they are sent. */
export function useDrawingCosts(p: { drawingModel: string; languageModel: string; sizeValue: SizeValue; assets: DrawingAsset[]; count: number; prompt: string }) {
  const { drawingModel, languageModel, sizeValue, assets, count, prompt } = p;
  // The estimate is the price of exactly the submissions the button sends.
  const plannedSubs: TaskSubmission[] = useMemo(
    () => (drawingModel ? drawingSubmissions(prompt || ' ', drawingOptions(drawingModel, sizeValue, assets), count) : []),
    [drawingModel, sizeValue, assets, count, prompt],
  );
  const drawCost = useSubmissionCost(plannedSubs.length ? plannedSubs : null);
  const creativeSub: TaskSubmission | null = languageModel ? { taskType: 'creative', model: languageModel, width: 1024, height: 1024, count: 1 } : null;
  const creativeCost = useSubmissionCost(creativeSub);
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
  const ids = await submitDrawing(final, { ...drawingOptions(r.drawingModel, r.sizeValue, r.assets), page: PAGE_KEY, pageContext: { genCtx: ctx } }, r.count);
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
    nextSerial: 1,
  };
}

export interface MaterializeDeps {
  /** The next serial of the run (taken in arrival order). */
  takeSerial: () => number;
  storeName: string;
  save?: (opts: SaveImageOptions) => Promise<string>;
  display?: (savedPath: string, root: string) => Promise<string>;
  fetchForDisplay?: (url: string) => Promise<{ displayUrl: string; imageData: Uint8Array }>;
}

const listOf = (v: unknown): string[] => (Array.isArray(v) ? v : v ? [v] : []).filter((x): x is string => typeof x === 'string' && x.trim() !== '');

const galleryDisplay = (path: string, root: string) =>
  getDisplayUrl({ rootPath: root, tab: 'gallery', category: GALLERY_DIR, fileName: path.split(/[\\/]/).pop() ?? path });

// A task is materialized once per page module, whatever delivers its success again.
const materialized = new Set<string>();

export interface Materialized {
  displayUrls: string[];
  savedPaths: string[];
}

/** Shows and saves one finished task's pictures; null when it was handled already. */
export async function materialize(task: RunningTask, ctx: GenCtx, deps: MaterializeDeps): Promise<Materialized | null> {
  const key = String(task.id);
  if (materialized.has(key)) return null;
  materialized.add(key);
  console.log(`[AllPower][materialize] task ${key} called, resultData=${JSON.stringify(task.resultData ?? {}).slice(0, 300)}`);
  const urls = listOf(task.resultData?.imageUrls);
  const b64 = listOf(task.resultData?.base64Data);
  const n = Math.max(urls.length, b64.length);
  const display = deps.display ?? galleryDisplay;
  const root = ctx.saveRootPath;

  // Saved before (the store outlives a reload): show what was saved, save nothing more.
  const recorded = savedPathsOf(task);
  if (recorded?.length) return { displayUrls: await Promise.all(recorded.map((p) => display(p, root))), savedPaths: recorded };
  if (n === 0) return { displayUrls: [], savedPaths: [] };

  const shown: string[] = [];
  const savedPaths = await savePageResultOnce(task, async () => {
    const out: string[] = [];
    for (let i = 0; i < n; i++) {
      const serial = deps.takeSerial();
      let bytes: Uint8Array | undefined;
      let shownUrl: string;
      let ext = '.png';
      if (b64[i]) {
        shownUrl = b64[i].startsWith('data:') ? b64[i] : `data:image/png;base64,${b64[i]}`;
        if (/^data:image\/jpe?g/i.test(shownUrl)) ext = '.jpg';
        bytes = base64ToBytes(shownUrl.slice(shownUrl.indexOf(',') + 1));
      } else {
        shownUrl = urls[i];
        try {
          const got = await (deps.fetchForDisplay ?? downloadForDisplay)(urls[i]);
          shownUrl = got.displayUrl;
          bytes = got.imageData;
        } catch (e) {
          console.warn('[AllPowerDrawing] 结果图预下载失败，回退原始 URL:', e);
        }
      }
      try {
        const path = await (deps.save ?? saveImage)({
          rootPath: root,
          ...(bytes ? { imageData: bytes } : { imageUrl: urls[i] }),
          route: PAGE_ROUTE,
          storeName: deps.storeName,
          uniqueGroupPrefix: ctx.groupPrefix,
          pageIndex: serial,
          pageLabel: '结果',
          fileName: buildSetFileName(ctx.setTitle, '结果', serial, ext),
          metadata: ctx.pngMetadata,
        });
        out.push(path);
        shown.push(await display(path, root).catch(() => shownUrl));
      } catch (e) {
        console.warn(`[AllPowerDrawing] 任务 ${key} 第 ${i + 1} 张自动保存失败（已显示，未落盘）:`, e);
        shown.push(shownUrl.startsWith('blob:') && urls[i] ? urls[i] : shownUrl);
      }
    }
    return out;
  });
  // The poller held the save: show its files.
  if (!shown.length && savedPaths.length) return { displayUrls: await Promise.all(savedPaths.map((p) => display(p, root))), savedPaths };
  return { displayUrls: shown, savedPaths };
}

export function __resetMaterializedForTests() {
  materialized.clear();
}
