// The fusion generation road apart from the component: the slots of a run, the one drawing
// submission every slot makes (type "product_fusion", also what the estimate prices) with the
// plan the result saver saves it by, the set title and record, and turning stored manifests
// back into slots.
import { type FusionControls, type FusionMode } from '../../presets/fusion';
import { buildFusionPrompt } from './prompts/fusionPrompt';
import { resolveDrawingSize } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { saveImage } from '../../services/files/saveImage';
import { modelTextOf, type SavePlan } from '../../services/saving';
import { base64ToBytes, downloadForDisplay } from '../../services/files/downloadFile';
import { buildSetBaseName, nextSetSerial, formatSerial } from '../../services/gallery/galleryNaming';
import { listSetHistory, makeSetGroupId, SET_GROUP_PREFIXES, type SetManifest, type SetManifestBase, type SetSlot } from '../../services/gallery/setManifest';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { proseOfAnswer } from './analysisReader';
import { FUSION_TASK_TYPE, FUSION_CATEGORY, FUSION_GALLERY_DIR, FUSION_PAGE, FUSION_ROUTE, MAX_SUPPLEMENT, modeLabel, type FusionParams, type FusionSlot, type FusionWork } from './state';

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

/** How a slot's result is saved: where, under which shop, with which prompt and settings, as at the click. */
export interface FusionSaveContext {
  root: string;
  storeName: string;
  prompt: string;
  model: string;
  params: Pick<FusionParams, 'mode' | 'aspectRatio' | 'resolution'>;
}

/** The PNG text of a fusion result: the model by its shown name, the settings of the click. */
export function fusionMetadata(ctx: FusionSaveContext): Record<string, string> {
  return {
    prompt: ctx.prompt,
    model: modelTextOf(ctx.model) ?? ctx.model,
    mode: ctx.params.mode,
    aspect_ratio: ctx.params.aspectRatio,
    resolution: ctx.params.resolution,
    taskType: FUSION_TASK_TYPE,
  };
}

/**
 * The plan a slot's task is saved by: its picture into the fusion folder and its entry (with the
 * file's path) into the set file. The run's first submission makes the file with the set record;
 * a later drawing of a slot keeps the header the file has.
 */
export function fusionPlanOf(slot: Pick<FusionSlot, 'positionId' | 'positionLabel' | 'groupId' | 'setTitle'>, ctx: FusionSaveContext, record: SetManifestBase | null): SavePlan {
  const common = { root: ctx.root, name: { route: FUSION_ROUTE, storeName: ctx.storeName }, metadata: fusionMetadata(ctx) };
  if (!slot.groupId) return { kind: 'picture', ...common };
  return {
    kind: 'setMember',
    ...common,
    set: {
      folder: FUSION_GALLERY_DIR,
      groupId: slot.groupId,
      slot: { positionId: slot.positionId, positionLabel: slot.positionLabel, imageSeq: slotSeq(slot.positionId), setTitle: slot.setTitle },
      header: { ...(record ?? {}), taskType: FUSION_TASK_TYPE },
      keepHeader: !record,
      order: 'imageSeq',
      withPath: true,
    },
  };
}

/** A slot's submission as a task of this page, with the plan its result is saved by. */
export function fusionTaskOf(sub: TaskSubmission, slot: Pick<FusionSlot, 'positionId' | 'positionLabel' | 'groupId' | 'setTitle'>, save: FusionSaveContext, record: SetManifestBase | null): TaskSubmission {
  return { ...sub, page: FUSION_PAGE, savePlan: fusionPlanOf(slot, save, record) };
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

/** "保存到作品库" of a picture no task plan saves (one shown from a link). */
export function saveFusionImage(args: FusionSaveContext & { url: string }): Promise<string> {
  return saveImage({ rootPath: args.root, route: FUSION_ROUTE, imageUrl: args.url, storeName: args.storeName, metadata: fusionMetadata(args) });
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
