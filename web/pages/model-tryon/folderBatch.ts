// The folder batch of the try-on page. Its state lives in this module, not in the page, so a run
// keeps going (and "停止" still reaches it) after the seller leaves the page and comes back.
import { create } from 'zustand';
import { useStore, type TryonState } from '../../shell/store';
import { scenePresetLabel } from '../../presets/tryon/scenePresets';
import { newIdempotencyKey, prepareImage, submitTask } from '../../services/tasks/submitTask';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { pollTask } from '../../services/tasks/pollTask';
import { buildTryonPrompt } from './prompts/tryonPrompt';
import { promptSettings, setTryonTasks, syntheticModel, tryonTasksNow, type TryonImage, type TryonTask } from './state';
import { submitUrlOf, type FolderScanResult } from './folderScan';
import { FolderBatchRunner, batchResultLine, batchSummary, type BatchOutcome, type BatchProgress } from './batchRunner';
import { submitTryonPicture, tryonRowMetadata, type DrawingChoice } from './generation';
import { leavePage } from '../../services/tasks/pageTasks';

export interface TryonBatchState {
  enabled: boolean;
  folderPath: string;
  scanning: boolean;
  scan: FolderScanResult | null;
  /** File name → submit this image (a new scan turns every name on). */
  switches: Record<string, boolean>;
  progress: BatchProgress | null;
  resultLine: string;
  runner: FolderBatchRunner | null;
}

const INITIAL: TryonBatchState = { enabled: false, folderPath: '', scanning: false, scan: null, switches: {}, progress: null, resultLine: '', runner: null };

export const useTryonBatch = create<TryonBatchState>()(() => ({ ...INITIAL }));

const setBatch = (p: Partial<TryonBatchState>) => useTryonBatch.setState(p);

const patchTasks = (fn: (t: TryonTask) => TryonTask) => setTryonTasks(tryonTasksNow().map(fn));

const revokeScan = (scan: FolderScanResult | null) => {
  for (const img of scan?.images ?? []) if (img.url.startsWith('blob:')) URL.revokeObjectURL?.(img.url);
};

/** Takes a new scan: every name on, batch rows that never got a task dropped. */
export function applyScan(scan: FolderScanResult | null) {
  const old = useTryonBatch.getState().scan;
  if (old !== scan) revokeScan(old);
  const switches: Record<string, boolean> = {};
  for (const img of scan?.images ?? []) switches[img.name] = true;
  setBatch({ scan, switches, ...(scan ? { folderPath: scan.folderLabel } : {}) });
  setTryonTasks(tryonTasksNow().filter((t) => !(t.batch && (t.taskId === undefined || t.taskId === ''))));
}

export function setBatchEnabled(on: boolean) {
  if (!on) {
    applyScan(null);
    setBatch({ enabled: false, progress: null, resultLine: '' });
  } else setBatch({ enabled: true, resultLine: '' });
}

export function setSwitch(name: string, on: boolean) {
  setBatch({ switches: { ...useTryonBatch.getState().switches, [name]: on } });
}

export const setFolderPath = (folderPath: string) => setBatch({ folderPath });
export const setScanning = (scanning: boolean) => setBatch({ scanning });

/** Reset of the page: the run is cancelled and everything forgotten. */
export function clearBatch() {
  useTryonBatch.getState().runner?.cancel();
  revokeScan(useTryonBatch.getState().scan);
  setBatch({ ...INITIAL });
}

export function cancelBatch() {
  useTryonBatch.getState().runner?.cancel();
}

const rand4 = () => Math.random().toString(36).slice(2, 6).padEnd(4, '0');

/** The draft rows shown before a run: one per scanned image. */
export function previewRows(scan: FolderScanResult, switches: Record<string, boolean>, productType: string): TryonTask[] {
  const model = syntheticModel(0);
  return scan.images.map((img, i) => ({
    id: `tryon-preview-${i}`,
    title: img.name,
    modelImage: model,
    mode: 'feature_generation',
    status: 'draft',
    prompt: '',
    modelIndex: 0,
    productIndex: i,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: scenePresetLabel(productType, 0),
    productName: img.name,
    productUrl: img.url,
    batch: true,
    batchEnabled: switches[img.name] !== false,
  }));
}

/** The rows of a run: a queued row per enabled image, then a failed row per disabled one. */
export function runRows(s: TryonState, scan: FolderScanResult, switches: Record<string, boolean>, model: TryonImage, now = Date.now()): TryonTask[] {
  const settings = promptSettings(s, scan.images.length, true);
  const base = (name: string, url: string) => ({
    title: name,
    modelImage: model,
    mode: s.modelSource === 'uploaded' ? 'image_to_image' : 'feature_generation',
    modelIndex: 0,
    sceneIndex: 0,
    sceneCount: 1,
    sceneVariantLabel: scenePresetLabel(s.productType, 0),
    productName: name,
    productUrl: url,
    batch: true,
  });
  const enabled = scan.images.map((img, position) => ({ img, position })).filter(({ img }) => switches[img.name] !== false);
  const disabled = scan.images.filter((img) => switches[img.name] === false);
  return [
    ...enabled.map(({ img, position }, i) => ({
      ...base(img.name, img.url),
      id: `tryon-batch-${now}-${i}-${rand4()}`,
      status: 'queued' as const,
      submitKey: newIdempotencyKey(),
      productIndex: position,
      prompt: buildTryonPrompt(settings, { modelIndex: 0, sceneIndex: 0, sceneTotal: 1, productIndex: position }),
      batchEnabled: true,
    })),
    ...disabled.map((img, i) => ({
      ...base(img.name, img.url),
      id: `tryon-batch-skip-${now}-${i}-${rand4()}`,
      status: 'failed' as const,
      productIndex: -1,
      prompt: '',
      error: '已关闭，未提交',
      batchEnabled: false,
    })),
  ];
}

const unsubmitted = (r: TryonTask) => Boolean(r.batch) && (r.taskId === undefined || r.taskId === '') && (r.status === 'queued' || r.status === 'running');

const INTERRUPTED = '已中断';
const isPlaceholder = (t: RunningTask) => typeof t.id === 'string' && t.id.startsWith('pending-');

/**
 * What becomes of a batch row left without its task id when no run is left (the window was
 * reloaded mid-run): a row whose request went out (the task store holds it under the row's key)
 * follows that task, which reconciliation brings to its end, or shows its refusal; a row never
 * sent ends as interrupted, and nothing of it was paid. The placeholder of a submit the reload
 * cut off before its request went out ends with it.
 */
function orphanEnd(r: TryonTask, tasks: readonly RunningTask[]): TryonTask {
  const task = r.submitKey ? tasks.find((t) => t.idempotencyKey === r.submitKey) : undefined;
  if (task && isPlaceholder(task) && !task.sentAt && (task.status === 'pending' || task.status === 'unconfirmed')) {
    useStore.getState().updateRunningTask(task.id, { status: 'failed', errorMessage: INTERRUPTED });
    return { ...r, status: 'failed', error: INTERRUPTED };
  }
  if (!task) return { ...r, status: 'failed', error: INTERRUPTED };
  if (task.status === 'failed') return { ...r, status: 'failed', error: task.errorMessage || '提交失败' };
  return { ...r, status: 'running', taskId: task.id };
}

/** Ends or binds again the batch rows a reload left waiting for their submit; nothing while a run goes on. */
export function interruptOrphanRows(): void {
  if (useTryonBatch.getState().runner) return;
  const rows = tryonTasksNow();
  if (!rows.some(unsubmitted)) return;
  const tasks = useStore.getState().runningTasks;
  setTryonTasks(rows.map((r) => (unsubmitted(r) ? orphanEnd(r, tasks) : r)));
}

/** Rows after a run: those never tried, and those whose submit failed, are marked failed. */
export function closeRows(rows: TryonTask[], runIds: string[], o: BatchOutcome): TryonTask[] {
  const failures = new Map(o.failed.map((f) => [runIds[f.index], f.error]));
  return rows.map((r) => {
    const at = runIds.indexOf(r.id);
    if (at < 0 || (r.taskId !== undefined && r.taskId !== '')) return r;
    if (failures.has(r.id)) return { ...r, status: 'failed', error: failures.get(r.id) };
    // the row after the last one tried may already show as running
    if (at >= o.attempted && (r.status === 'queued' || r.status === 'running')) return { ...r, status: 'failed', error: o.stoppedByBalance ? '余额不足，未提交' : '已取消，未提交' };
    return r;
  });
}

export const DNA_PROMPT = [
  '请分析这张模特参考图，只输出这位模特可用于在其它画面中重建同一人的人物 DNA 文字描述，用中文自然语言、200 字以内，必须覆盖：',
  '1. 性别与大致年龄段；2. 脸型与五官特征（眼型/眉形/鼻型/唇形等可辨识组合）；3. 发型、发色与发质；4. 肤色与肤质倾向；5. 身材/体态与身高观感；6. 气质与表情氛围。',
  '只描述人物本身，不要描述服装、鞋包、背景、道具、品牌或文字；不要输出 JSON、Markdown 或解释性前后缀。',
].join('\n');

export type Notify = (kind: 'success' | 'error' | 'warning' | 'info', text: string) => void;

/** The model DNA of a reference model; false when the batch must not start. */
export async function runDnaStep(modelUrl: string, languageModel: string, notify: Notify): Promise<boolean> {
  setBatch({ progress: { done: 0, total: 1, ok: 0, failed: 0, currentName: '正在分析模特 DNA…', phase: 'dna' } });
  try {
    const { taskId } = await submitTask({
      taskType: 'image_analysis',
      prompt: DNA_PROMPT,
      model: languageModel || undefined,
      images: [modelUrl],
      extra: { output_language: 'zh', business_scene: 'ecommerce_model_tryon_batch_dna' },
    });
    const r = await pollTask(taskId, { timeoutMs: 180000, intervalMs: 3000, preferWebSocket: false });
    if (!r.success) {
      notify('error', r.error || '模特 DNA 分析失败，批量已中止');
      return false;
    }
    const text = (r.resultText || r.imageUrls?.[0] || '').trim();
    if (!text) {
      notify('error', '模特 DNA 分析未返回文本，批量已中止');
      return false;
    }
    useStore.getState().setTryonState({ analysisText: text, prompt: text, promptEdited: true });
    notify('success', '模特 DNA 分析完成，开始批量提交');
    return true;
  } catch (e) {
    notify('error', (e instanceof Error && e.message) || '模特 DNA 分析失败，批量已中止');
    return false;
  } finally {
    setBatch({ progress: null });
  }
}

export interface BatchRunContext {
  models: TryonImage[];
  drawing: DrawingChoice;
  languageModel: string;
  notify: Notify;
  /** Watches a submitted id for the cancel event. */
  watch?: (id: string | number) => void;
}

/** DNA step (when needed) and the run; the rows and the progress go to the stores. */
export async function runFolderBatch(ctx: BatchRunContext): Promise<BatchOutcome | null> {
  const { scan, switches } = useTryonBatch.getState();
  if (!scan) return null;
  let s = useStore.getState().tryonState;
  if (s.modelSource === 'ai_reference' && !s.analysisText.trim() && ctx.models.length === 1) {
    if (!(await runDnaStep(ctx.models[0].url, ctx.languageModel, ctx.notify))) return null;
    s = useStore.getState().tryonState;
  }
  const disabled = scan.images.filter((img) => switches[img.name] === false).length;
  const enabledCount = scan.images.length - disabled;
  if (enabledCount === 0) {
    ctx.notify('warning', '所有任务都已关闭，请勾选至少一个任务再提交');
    return null;
  }
  if (disabled > 0) ctx.notify('info', `已跳过 ${disabled} 张关闭的任务（${enabledCount} 张待提交）`);
  const model = s.modelSource === 'none' || !ctx.models[0] ? syntheticModel() : ctx.models[0];
  const withPixels = s.modelSource === 'uploaded' && model.url !== '';
  // The model photo is the same in every picture: upload it once for the whole run, not per item.
  let modelUrl = '';
  if (withPixels) {
    try {
      modelUrl = await prepareImage(model.url, ctx.drawing.modelId);
    } catch (e) {
      ctx.notify('error', `模特图上传失败，批量未开始：${(e instanceof Error && e.message) || '未知错误'}`);
      return null;
    }
  }
  const rows = runRows(s, scan, switches, model);
  const runIds = rows.filter((r) => r.status === 'queued').map((r) => r.id);
  setTryonTasks(rows);
  const runner = new FolderBatchRunner();
  setBatch({ runner, resultLine: '', progress: { done: 0, total: runIds.length, ok: 0, failed: 0, currentName: '', phase: 'submit' } });
  const images = new Map(scan.images.map((img) => [img.name, img]));
  const outcome = await runner.run(
    runIds.map((id) => {
      const row = rows.find((r) => r.id === id)!;
      return { name: row.productName!, productUrl: row.productUrl!, position: row.productIndex };
    }),
    {
      submit: async (item, i) => {
        const row = rows.find((r) => r.id === runIds[i])!;
        const url = await submitUrlOf(images.get(item.name) ?? { url: item.productUrl });
        const assets = [{ url, type: 'product' }, ...(withPixels ? [{ url: modelUrl, type: 'style' }] : [])];
        return submitTryonPicture(row.prompt, assets, ctx.drawing, tryonRowMetadata(row, s, ctx.drawing, []), row.submitKey);
      },
      onSubmitted: (i, id) => {
        ctx.watch?.(id);
        // submitted as the page's reset cancelled the run: its result is still saved
        if (!tryonTasksNow().some((t) => t.id === runIds[i])) leavePage([id]);
        patchTasks((t) => (t.id === runIds[i] ? { ...t, taskId: id } : t));
      },
      onProgress: (p) => {
        setBatch({ progress: p });
        if (p.done < p.total) {
          const current = runIds[Math.min(p.done, p.total - 1)];
          patchTasks((t) => (t.id === current && t.status === 'queued' ? { ...t, status: 'running' } : t));
        }
      },
    },
  );
  setTryonTasks(closeRows(tryonTasksNow(), runIds, outcome));
  setBatch({ runner: null, progress: null, resultLine: batchResultLine(outcome, runIds.length) });
  const summary = batchSummary(outcome);
  ctx.notify(summary.kind, summary.text);
  return outcome;
}
