// The engine's generate road, apart from the page: the sizes and estimate of the current settings,
// the submissions of one click (quantity tasks, or one batch of several sizes) and the result items
// they become, each task submitted with the plan its pictures are saved by, and the waiting for
// each task until its pictures are in and the result saver has saved them.

import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useStore } from '../../shell/store';
import { viewSwitchLabel } from '../../presets/drawing';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import { useSubmissionCost } from '../../services/tasks/pricing';
import { pollTask } from '../../services/tasks/pollTask';
import { prepareImage, submitTask, type TaskSubmission } from '../../services/tasks/submitTask';
import { onWorksListed, settledSave, type PicturePlan, type WorksListPlan } from '../../services/saving';
import { binarizeMask } from '../../kits/gallery/inpaint/inpaintPlan';
import { toast } from '../../kits/generation/toast';
import { enginePrompt, engineSubmissions, localEstimate, presetOf, type BatchSizePreset, type EngineReference, type EngineRequest } from './engineModel';
import { MAX_GALLERY, PAGE_KEY, type EngineMemory, type GalleryItem, type MemorySetter } from './state';
import { ENGINE_ROUTE, ENGINE_WORKS_CATEGORY, FALLBACK_ROOT, recordFinished, type ItemProgress } from './useResultSaving';
import { binaryMaskDataUrl, loadMaskCanvas } from './tools/MaskCanvas';
import { uploadPageReference } from './tools/presignedUpload';

export interface EngineSizes {
  /** The batch sizes when batch mode is on, else none. */
  chosen: BatchSizePreset[];
  /** The single size, grown by the margins when outpainting. */
  base: { width: number; height: number };
}

/** The request of the current settings, for the given prompt, references and mask. */
export function engineRequest(memory: EngineMemory, sizes: EngineSizes, p: { prompt: string; references: readonly EngineReference[]; mask: string }): EngineRequest {
  return {
    mode: memory.drawingMode,
    prompt: p.prompt,
    model: memory.selectedModel,
    width: sizes.base.width,
    height: sizes.base.height,
    aspectRatio: memory.sizeValue.ratio,
    references: p.references,
    negativePrompt: memory.negativePrompt,
    advanced: memory.advancedParams,
    submitAdvanced: memory.submitAdvancedParams,
    outpaint: memory.outpaintSizes,
    mask: p.mask,
    quantity: memory.advancedParams.quantity,
    sizes: sizes.chosen,
    page: PAGE_KEY,
  };
}

/** The sizes of the current settings and what a click costs: the service's price, else the local estimate. */
export function useEngineEstimate(memory: EngineMemory, references: readonly EngineReference[], mask: string): { sizes: EngineSizes; estimate: number } {
  const { batchMode, batchSizes, selectedModel, sizeValue, drawingMode, outpaintSizes, advancedParams } = memory;
  const chosen = useMemo(() => (batchMode ? batchSizes.map(presetOf).filter((p): p is BatchSizePreset => Boolean(p)) : []), [batchMode, batchSizes]);
  const single = resolveDrawingSize(selectedModel, sizeValue);
  const base =
    drawingMode === 'outpaint'
      ? { width: single.width + outpaintSizes.left + outpaintSizes.right, height: single.height + outpaintSizes.top + outpaintSizes.bottom }
      : single;
  const plan = useMemo(
    () => (memory.selectedModel ? engineSubmissions(engineRequest(memory, { chosen, base: { width: base.width, height: base.height } }, { prompt: memory.prompt || ' ', references, mask })) : []),
    [memory, chosen, base.width, base.height, references, mask],
  );
  const priced = useSubmissionCost(plan.length ? plan : null);
  const quantity = advancedParams.quantity;
  const estimate = priced.error
    ? (chosen.length ? chosen : [base]).reduce((n, s) => n + localEstimate(drawingMode, s.width, s.height, chosen.length ? 1 : quantity), 0)
    : priced.total;
  return { sizes: { chosen, base }, estimate };
}

const randomTail = () => Array.from({ length: 4 }, () => Math.floor(Math.random() * 36).toString(36)).join('');

export interface EngineRun {
  memory: EngineMemory;
  references: EngineReference[];
  mask: string;
  /** The mask as painted on the page, when it is. */
  maskCanvas: HTMLCanvasElement | null;
  /** The model id the items record. */
  modelName: string;
  sizes: EngineSizes;
  estimate: number;
}

/** The mask sent: the painted (or staged) mask made black and white; "" when the staged file is gone. */
async function binaryMask(run: EngineRun): Promise<string> {
  const { mask } = run;
  if (run.memory.drawingMode !== 'inpaint' || !mask) return mask;
  // a restored mask not yet drawn on the page is read from its staged file
  const painted = run.maskCanvas ?? (mask.startsWith('data:') ? null : await loadMaskCanvas(mask));
  if (painted) return binaryMaskDataUrl(painted, binarizeMask) ?? '';
  return mask.startsWith('data:') ? mask : '';
}

/**
 * The plan of a task's pictures: into the engine's gallery folder of the shop open at the click
 * (the default folder without one) and, with a shop, a copy into the works library and the result
 * item's entry in the works list; the PNG text as at the click.
 */
export function enginePlan(prompt: string, negativePrompt: string, model: string, size: { width?: number; height?: number }, item?: WorksListPlan): PicturePlan {
  const root = useStore.getState().currentProject?.rootPath ?? '';
  const metadata: Record<string, string> = { prompt, negative_prompt: negativePrompt, model };
  if (size.width && size.height) metadata.size = `${size.width}x${size.height}`;
  return {
    kind: 'picture',
    root: root || FALLBACK_ROOT,
    name: { route: ENGINE_ROUTE },
    metadata,
    ...(root ? { works: { category: ENGINE_WORKS_CATEGORY, namePrefix: ENGINE_WORKS_CATEGORY } } : {}),
    // The item's works-list entry, with a shop: the saver makes it once the item's pictures are saved.
    ...(root && item ? { worksList: item } : {}),
  };
}

/**
 * Submits one click's tasks and answers the result items they become, newest first, with the
 * message to show. A refusal of every task is thrown.
 */
export async function submitEngineRun(run: EngineRun): Promise<{ items: GalleryItem[]; message: string }> {
  const { memory, sizes } = run;
  const mode = memory.drawingMode;
  const images = Array.from(document.querySelectorAll<HTMLImageElement>('img'));
  // Every reference is uploaded first, so "@N" turns into its address: the prompt the item, the
  // page memory, the works list and the saved file keep never carries a picture's bytes.
  // An inpaint sends its picture itself as data, so only its prompt takes the uploaded address.
  const local = await Promise.all(run.references.map(async (r) => ({ ...r, url: await uploadPageReference(r.url, { images: () => images }) })));
  const uploaded = await Promise.all(local.map(async (r) => (r.url.startsWith('data:') ? { ...r, url: await prepareImage(r.url, String(run.modelName || 'default')) } : r)));
  const ready = mode === 'inpaint' ? local : uploaded;
  const { text: finalPrompt, warning } = enginePrompt({
    prompt: memory.prompt,
    referenceUrls: uploaded.map((r) => r.url),
    creativeResult: memory.creativeResult,
    viewLabels: memory.viewEnabled ? memory.activeSwitches.map(viewSwitchLabel) : [],
  });
  if (warning) toast('warning', warning);
  const now = Date.now();
  const request = engineSubmissions(engineRequest(memory, sizes, { prompt: finalPrompt, references: ready, mask: await binaryMask(run) }));
  // Each task's result item, named before the submit so that its plan carries the item's works-list entry.
  const singles = request.map((sub, i) => ({
    id: `task-${now}-${randomTail()}`,
    title: `绘图任务 ${memory.gallery.length + 1}${request.length > 1 ? ` ${i + 1}/${request.length}` : ''}`,
    width: sub.width ?? sizes.base.width,
    height: sub.height ?? sizes.base.height,
  }));
  const subs = request.map((sub, i): TaskSubmission => ({
    ...sub,
    savePlan: enginePlan(finalPrompt, memory.negativePrompt, run.modelName, sub, sub.batchItems?.length ? undefined : { item: singles[i].id, title: singles[i].title, width: singles[i].width, height: singles[i].height }),
  }));
  const common = () => ({ model: run.modelName, mode, status: 'pending' as const, images: [], createdAt: now, prompt: finalPrompt, negativePrompt: memory.negativePrompt });

  const batch = subs.length === 1 ? subs[0].batchItems : undefined;
  if (batch?.length) {
    const first = sizes.chosen[0];
    const answer = (await submitTask(subs[0])) as { batchId?: number | string; taskIds?: Array<number | string> };
    const ids = answer.taskIds ?? [];
    const merged = { item: `batch-${answer.batchId}-merged`, title: `批量绘图 (${batch.length}个尺寸)`, width: first.width, height: first.height, tasks: ids.map(String) };
    // Each size of the batch is its own task: its PNG text names its own size; the batch is one works-list entry.
    ids.forEach((id, i) => {
      const size = batch[i] ?? first;
      useStore.getState().updateRunningTask(id, { savePlan: enginePlan(finalPrompt, memory.negativePrompt, run.modelName, size, merged) });
    });
    const item: GalleryItem = {
      ...common(),
      id: merged.item,
      title: merged.title,
      width: first.width,
      height: first.height,
      batchId: answer.batchId,
      taskIds: ids,
      taskStatuses: Object.fromEntries(ids.map((id) => [String(id), 'pending' as const])),
      taskSizes: Object.fromEntries(ids.map((id, i) => [String(id), `${batch[i]?.width ?? first.width}x${batch[i]?.height ?? first.height}`])),
      pointsConsumed: run.estimate,
    };
    return { items: [item], message: `批量任务已提交，共 ${ids.length} 个任务` };
  }

  const results = await Promise.allSettled(subs.map((s) => submitTask(s)));
  const items: GalleryItem[] = [];
  results.forEach((r, i) => {
    if (r.status !== 'fulfilled') return;
    const id = r.value.taskId;
    useStore.getState().updateRunningTask(id, { taskNo: `DRW-${id}`, taskType: mode === 'text2img' || mode === 'removebg' ? 'drawing' : mode });
    items.push({
      ...common(),
      ...singles[i],
      taskId: id,
      pointsConsumed: localEstimate(mode, subs[i].width ?? 1024, subs[i].height ?? 1024, 1),
    });
  });
  const refused = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
  if (!items.length && refused) throw refused.reason;
  return { items, message: '任务已提交' };
}

/** New items go first; the list keeps the newest ones. */
export const withNewItems = (items: GalleryItem[]) => (list: GalleryItem[]) => [...items, ...list].slice(0, MAX_GALLERY);

const shownImages = (r: { imageUrls?: string[]; base64Data?: string[] }) =>
  r.imageUrls?.length ? r.imageUrls : (r.base64Data ?? []).map((b) => (b.startsWith('data:') ? b : `data:image/png;base64,${b}`));

/**
 * Waits for every unfinished task of the result items (once each, across reloads of the list),
 * shows its pictures and says what the result saver saved of them and, once an item is complete,
 * that it is in the works list. Answers the forgetting of every wait, for the page's reset.
 */
export function useTaskFollowing(gallery: GalleryItem[], set: MemorySetter, rootPath: string): () => void {
  const waiting = useRef(new Set<string>());
  const progress = useRef(new Map<string, ItemProgress>());
  const patchItem = useCallback((id: string, patch: (it: GalleryItem) => GalleryItem) => set('gallery', (list) => list.map((it) => (it.id === id ? patch(it) : it))), [set]);

  const follow = useCallback(
    (item: GalleryItem, taskId: number | string) => {
      const key = `${item.id}|${taskId}`;
      if (waiting.current.has(key)) return;
      waiting.current.add(key);
      void pollTask(taskId, { timeoutMs: 300000, intervalMs: 3000 }).then(async (r) => {
        console.log('[DrawingEngine] pollTask 返回:', r.success, r.imageUrls?.length ?? 0);
        const inBatch = item.batchId !== undefined;
        if (!r.success || !(r.imageUrls?.length || r.base64Data?.length)) {
          const err = r.error || '生成失败';
          useStore.getState().updateRunningTask(taskId, { status: 'failed', errorMessage: err });
          patchItem(item.id, (it) =>
            inBatch ? { ...it, status: 'failed', error: err, taskStatuses: { ...it.taskStatuses, [String(taskId)]: 'failed' } } : { ...it, status: 'failed', error: err },
          );
          return;
        }
        const shown = shownImages(r);
        const { complete } = recordFinished(progress.current, item, taskId, shown);
        patchItem(item.id, (it) => {
          if (!inBatch) return { ...it, status: 'success', images: shown };
          const statuses = { ...it.taskStatuses, [String(taskId)]: 'success' as const };
          const all = (it.taskIds ?? []).every((t) => statuses[String(t)] === 'success');
          return { ...it, images: [...it.images, ...shown], taskStatuses: statuses, status: all ? 'success' : it.status };
        });
        // The finished task into the store at once, so the saver need not wait for the poller.
        const before = useStore.getState().runningTasks.find((t) => t.id === taskId);
        if (before && before.status !== 'success')
          useStore.getState().updateRunningTask(taskId, { status: 'success', resultData: { ...(before.resultData ?? {}), imageUrls: r.imageUrls ?? [], base64Data: r.base64Data ?? [] } });
        if (inBatch && complete && item.batchId !== undefined) useStore.getState().updateRunningTask(item.batchId, { status: 'success' });
        const save = await settledSave(taskId);
        if (save.state !== 'saved') {
          toast('error', `保存失败: ${save.reason || '未知错误'}`);
          return;
        }
        const where = rootPath ? '项目功能库' : '默认目录';
        if (complete) toast('success', `已自动保存 ${shown.length} 张图片到${where}`);
      });
    },
    [patchItem, rootPath],
  );

  // The saver makes each item's works-list entry from its plan; the page says so for its own items.
  const items = useRef(gallery);
  items.current = gallery;
  useEffect(
    () =>
      onWorksListed((id, title, outcome) => {
        if (!items.current.some((it) => it.id === id)) return;
        if (outcome === 'failed') return toast('error', '保存失败');
        patchItem(id, (it) => ({ ...it, savedToWorks: true }));
        toast('success', `已添加到作品库: ${title}`);
      }),
    [patchItem],
  );

  useEffect(() => {
    for (const it of gallery) {
      if (it.status !== 'pending' && it.status !== 'running') continue;
      if (it.taskId !== undefined) follow(it, it.taskId);
      for (const t of it.taskIds ?? []) if (it.taskStatuses?.[String(t)] === 'pending') follow(it, t);
    }
  }, [gallery, follow]);

  return useCallback(() => {
    waiting.current.clear();
    progress.current.clear();
  }, []);
}
