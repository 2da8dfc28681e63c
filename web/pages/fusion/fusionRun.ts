// The fusion generation road apart from the component: the slots of a run, the one drawing
// submission every slot makes (type "product_fusion", also what the estimate prices), the set
// title and record, saving a result and turning stored manifests back into slots.
import { buildFusionPrompt, type FusionControls, type FusionMode } from '../../presets/fusion';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { saveImage } from '../../services/files/saveImage';
import { savePageResultOnce } from '../../services/tasks/pageTasks';
import { base64ToBytes, downloadForDisplay } from '../../services/files/downloadFile';
import { buildSetBaseName, nextSetSerial, formatSerial } from '../../services/gallery/galleryNaming';
import { listSetHistory, makeSetGroupId, SET_GROUP_PREFIXES, type SetManifest, type SetSlot } from '../../services/gallery/setManifest';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { useStore } from '../../shell/store';
import { proseOfAnswer } from './analysisReader';
import { upsertFusionSetManifest } from './fusionSetManifest';
import { FALLBACK_SAVE_ROOT, FUSION_CATEGORY, FUSION_GALLERY_DIR, FUSION_PAGE, FUSION_ROUTE, MAX_SUPPLEMENT, modeLabel, type FusionParams, type FusionSlot, type FusionWork } from './fusionState';

export const FUSION_NEGATIVE =
  'floating object, bad compositing, fake shadow, wrong perspective, cutout edges, sticker look, low realism, incorrect lighting, poor blending, oversaturated product, warped logo, deformed structure, AI artifacts';

/** reuse and style: one slot per background; pure_ai: the quantity (auto = 4). */
export function slotCount(mode: FusionMode, backgrounds: number, quantity: string): number {
  if (mode !== 'pure_ai') return backgrounds;
  const n = Number(quantity);
  return quantity === 'auto' || !Number.isFinite(n) || n <= 0 ? 4 : Math.floor(n);
}

export function planSlots(mode: FusionMode, count: number, groupId: string, setTitle: string, prompt: string): FusionSlot[] {
  const label = modeLabel(mode);
  return Array.from({ length: count }, (_, i) => ({
    positionId: `${mode}_${i + 1}`,
    positionLabel: count === 1 ? label : `${label} ${i + 1}`,
    status: 'queued' as const,
    versions: [],
    currentVersion: 0,
    prompt,
    groupId,
    setTitle,
  }));
}

export interface FusionInputs {
  params: FusionParams;
  products: string[];
  backgrounds: string[];
  controls: FusionControls;
  analysisText: string;
  drawingModel: string;
}

/** What a run is built from: the page's inputs, with the analysis as the prompt reads it. */
export function fusionInputsOf(
  page: { params: FusionParams; products: string[]; backgrounds: string[]; work: Pick<FusionWork, 'fusionControls' | 'prompt' | 'analysisResult'> },
  drawingModel: string,
): FusionInputs {
  const { params, products, backgrounds, work } = page;
  return { params, products, backgrounds, controls: work.fusionControls, analysisText: analysisTextFor(work.prompt, work.analysisResult), drawingModel };
}

/** A slot's place in its set, from its position id ("reuse_3" is 3). */
export const slotSeq = (positionId: string) => Number(positionId.replace(/^\D+_?/, '')) || 0;

/** Images in the order the prompt names them: products, then backgrounds (none in pure_ai). */
export function fusionImages(i: Pick<FusionInputs, 'params' | 'products' | 'backgrounds'>): string[] {
  return i.params.mode === 'pure_ai' ? [...i.products] : [...i.products, ...i.backgrounds];
}

export function fusionPromptOf(i: FusionInputs): string {
  return buildFusionPrompt({
    mode: i.params.mode,
    analysis: i.analysisText,
    controls: i.controls,
    theme: i.params.sceneTheme,
    quantity: i.params.quantity,
    productCount: i.products.length,
    backgroundCount: i.params.mode === 'pure_ai' ? 0 : i.backgrounds.length,
  });
}

/** One slot's drawing task; `negative: false` for an edited prompt. */
export function fusionSubmission(i: FusionInputs, slot: Pick<FusionSlot, 'positionId' | 'positionLabel'>, prompt: string, negative = true): TaskSubmission {
  const sizeValue = { ratio: i.params.aspectRatio, resolution: i.params.resolution };
  const size = resolveDrawingSize(i.drawingModel, sizeValue);
  const images = fusionImages(i);
  return {
    taskType: 'product_fusion',
    prompt,
    model: i.drawingModel || undefined,
    width: size.width,
    height: size.height,
    ...(images.length ? { images } : {}),
    sizeValue,
    extra: {
      image_url: i.products[0] ?? '',
      ...(negative ? { negative_prompt: FUSION_NEGATIVE } : {}),
      mode: i.params.mode,
      position_id: slot.positionId,
      position_label: slot.positionLabel,
    },
  };
}

/** How a slot's result is saved: where, under which shop, with which prompt and settings. */
export interface FusionSaveContext {
  root: string;
  storeName: string;
  prompt: string;
  model: string;
  params: Pick<FusionParams, 'mode' | 'aspectRatio' | 'resolution'>;
}

/** What a slot's task carries to be saved into its set when the slot has left the screen. */
export interface FusionTaskContext extends FusionSaveContext {
  groupId?: string;
  positionId: string;
  positionLabel: string;
  setTitle?: string;
  imageSeq: number;
}

/** A slot's submission as a task of this page, with what saving it needs. */
export function fusionTaskOf(
  sub: TaskSubmission,
  slot: Pick<FusionSlot, 'positionId' | 'positionLabel' | 'groupId' | 'setTitle'> & { imageSeq: number },
  save: FusionSaveContext,
): TaskSubmission {
  const { mode, aspectRatio, resolution } = save.params;
  const { positionId, positionLabel, groupId, setTitle, imageSeq } = slot;
  const context: FusionTaskContext = { ...save, params: { mode, aspectRatio, resolution }, positionId, positionLabel, groupId, setTitle, imageSeq };
  return { ...sub, page: FUSION_PAGE, pageContext: { ...context } };
}

/**
 * Fetches a finished task's picture and saves it once. Answers the address to show it by and
 * the saved path ('' when the save failed, which is logged).
 */
export async function saveFusionResult(task: RunningTask, ctx: FusionSaveContext): Promise<{ displayUrl: string; localPath: string }> {
  const address = resultImageOf(task);
  let shown: { displayUrl: string; bytes?: Uint8Array } = { displayUrl: address };
  try {
    shown = await fetchResult(address);
  } catch (e) {
    console.warn('[融合] 结果下载失败:', e);
  }
  let localPath = '';
  try {
    [localPath = ''] = await savePageResultOnce(task, async () => [
      await saveFusionImage({ root: ctx.root, bytes: shown.bytes, url: address, storeName: ctx.storeName, prompt: ctx.prompt, model: ctx.model, params: ctx.params as FusionParams }),
    ]);
  } catch (e) {
    console.error('[融合] 自动保存失败:', e);
  }
  return { displayUrl: shown.displayUrl, localPath };
}

/** The manifest entry of a saved slot result. */
export const savedSlotEntry = (taskId: RunningTask['id'], localPath: string) => ({ taskId: String(taskId), status: 'success', fileName: localPath.split(/[\\/]/).pop(), localPath, error: undefined });

/** Saves the result of a slot a reset took off the screen into its set; answers the saved paths. */
export async function saveLeftFusionTask(task: RunningTask): Promise<string[]> {
  const ctx = task.pageContext as FusionTaskContext | undefined;
  if (!ctx?.positionId || !resultImageOf(task)) return [];
  const root = ctx.root || useStore.getState().currentProject?.rootPath || FALLBACK_SAVE_ROOT;
  const { displayUrl, localPath } = await saveFusionResult(task, { ...ctx, root });
  if (displayUrl.startsWith('blob:')) URL.revokeObjectURL?.(displayUrl);
  if (!localPath) return [];
  if (ctx.groupId) {
    const slot = { positionId: ctx.positionId, positionLabel: ctx.positionLabel, imageSeq: ctx.imageSeq, setTitle: ctx.setTitle, ...savedSlotEntry(task.id, localPath) };
    await upsertFusionSetManifest(root, FUSION_GALLERY_DIR, ctx.groupId, slot, null).catch((e) => console.warn('[融合] 更新套图槽位失败:', e));
  }
  return [localPath];
}

/** The box text goes along with the analysis only before a record exists and within 200 characters. */
export function analysisSupplement(box: string, hasRecord: boolean): string | undefined {
  const text = box.trim();
  return !hasRecord && text.length >= 1 && text.length <= MAX_SUPPLEMENT ? text : undefined;
}

/** The prompt box text, else the analysis without its structured part. */
export function analysisTextFor(promptBox: string, analysisResult: string): string {
  return promptBox.trim() || proseOfAnswer(analysisResult);
}

export async function setTitleFor(root: string | null, storeName: string, analysisText: string, mode: FusionMode): Promise<string> {
  const firstLine = analysisText.split('\n').map((l) => l.trim()).find(Boolean)?.slice(0, 30);
  const stem = buildSetBaseName({ feature: '智能融图', storeName, setName: firstLine || modeLabel(mode), structureLabel: modeLabel(mode) });
  const serial = await nextSetSerial(root, FUSION_GALLERY_DIR, FUSION_CATEGORY, stem);
  return `${stem}-${formatSerial(serial)}`;
}

export const newFusionGroupId = () => makeSetGroupId(SET_GROUP_PREFIXES.fusion);

export function setRecord(args: { groupId: string; title: string; storeName: string; params: FusionParams; drawingModel: string; products: number; backgrounds: number; controls: FusionControls }): Partial<SetManifest> {
  const { params } = args;
  return {
    groupId: args.groupId,
    createdAt: new Date().toISOString(),
    title: args.title,
    storeName: args.storeName,
    mode: params.mode,
    ...(params.mode === 'pure_ai' ? { sceneTheme: params.sceneTheme, quantity: params.quantity as unknown as number } : {}),
    aspectRatio: params.aspectRatio,
    resolution: params.resolution,
    selectedDrawingModel: args.drawingModel,
    taskType: 'product_fusion',
    productImageCount: args.products,
    backgroundImageCount: args.backgrounds,
    fusionControls: { ...args.controls },
  };
}

export function resultImageOf(task: Pick<RunningTask, 'resultData'>): string {
  const rd = task.resultData ?? {};
  if (rd.imageUrls?.[0]) return rd.imageUrls[0];
  const b = rd.base64Data?.[0];
  return b ? (b.startsWith('data:') ? b : `data:image/png;base64,${b}`) : '';
}

/** The picture's bytes and an address to show it by. */
export async function fetchResult(address: string): Promise<{ displayUrl: string; bytes?: Uint8Array }> {
  if (address.startsWith('data:')) {
    const bytes = base64ToBytes(address.slice(address.indexOf(',') + 1));
    return { displayUrl: URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' })), bytes };
  }
  const { displayUrl, imageData } = await downloadForDisplay(address);
  return { displayUrl, bytes: imageData };
}

export function saveFusionImage(args: { root: string; bytes?: Uint8Array; url: string; storeName: string; prompt: string; model: string; params: FusionParams }): Promise<string> {
  return saveImage({
    rootPath: args.root,
    route: FUSION_ROUTE,
    ...(args.bytes ? { imageData: args.bytes } : { imageUrl: args.url }),
    storeName: args.storeName,
    metadata: {
      prompt: args.prompt,
      model: args.model,
      mode: args.params.mode,
      aspect_ratio: args.params.aspectRatio,
      resolution: args.params.resolution,
      taskType: 'product_fusion',
    },
  });
}

export interface HistoryRow {
  groupId: string;
  title: string;
  createdAt: string;
  count: number;
  manifest: SetManifest;
}

export async function fusionHistory(root: string): Promise<HistoryRow[]> {
  const list = await listSetHistory(root, FUSION_GALLERY_DIR, 200);
  return list
    .map((m) => ({
      groupId: m.groupId,
      title: m.title || '(无标题)',
      createdAt: m.createdAt ?? '',
      count: (m.images ?? []).filter((s) => s && s.fileName).length,
      manifest: m,
    }))
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

export function slotsOfManifest(m: SetManifest): FusionSlot[] {
  return (m.images ?? []).map((s: SetSlot) => {
    const status = s.status === 'success' || s.status === 'failed' ? s.status : 'queued';
    return {
      positionId: s.positionId,
      positionLabel: s.positionLabel ?? s.positionId,
      taskId: s.taskId,
      status,
      versions: s.localPath ? [{ url: '', localPath: s.localPath, prompt: s.prompt ?? '' }] : [],
      currentVersion: 0,
      prompt: s.prompt ?? '',
      error: s.error,
      groupId: m.groupId,
      setTitle: s.setTitle ?? m.title,
    };
  });
}
