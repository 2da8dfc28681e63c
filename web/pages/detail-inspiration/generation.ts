// The inspiration page's run, apart from the component: the plan of one set (layouts, prompts,
// casting fixed by the group id), the submissions, the set title and manifest base, and the
// saving of a finished screen into its file and manifest slot.

import type { ProductFacts } from '../../services/analysis/structuredAnalysis';
import { planLayouts, unmanagedLayout, type CastPlan, type LayoutPlan, type ModelDna } from '../../kits/generation/sets/setLayoutPlan';
import { requestGalleryReload } from '../../services/gallery/galleryEvents';
import { buildSetFileName, detectImageExtension } from '../../services/gallery/galleryNaming';
import type { SetManifestBase, SetSlot } from '../../services/gallery/setManifest';
import { writeSetEntry } from '../../services/saving';
import { resolveDrawingSize, toSubmitSize } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { buildAdvancedOptionsPrompt, buildTextFidelityBlock, buildTextFidelityNegative, type AdvancedOptions } from '../../kits/generation/advancedOptions';
import { drawingModelName, nextSetTitle, positionTask, setPromptInputs, resolveCast, setManifestBase, setMemberMetadata, setMemberPath, supplementOf } from '../../kits/generation/sets';
import { writeSetMember, type ManifestBaseInputs, type SetTaskContext } from '../../kits/generation/sets';
import { buildInspirationPrompt } from './prompts';
import { GALLERY_DIR, INSPIRATION_FOLDER, POLL_PAGE, TASK_TYPE, presetOf, type InspirationParams, type InspirationSession } from './state';

export const DEFAULT_SAVE_ROOT = '~/AmbercovePraven/assets/works';

export type InspirationTaskContext = SetTaskContext;

export function textFidelity(session: Pick<InspirationSession, 'productImages'>, options: AdvancedOptions) {
  const on = options.preserveText && session.productImages.length > 0;
  return on ? { negative: buildTextFidelityNegative(), block: buildTextFidelityBlock() } : { negative: '', block: '' };
}

export interface PromptInputs {
  params: InspirationParams;
  session: InspirationSession;
  advancedOptions: AdvancedOptions;
  key: string;
  modelDna: ModelDna | null;
  castPlan: CastPlan | null;
}

/** The screen prompt of one key, exactly as the run sends it. */
export function screenPromptOf({ params, session, advancedOptions, key, modelDna, castPlan }: PromptInputs): string {
  return buildInspirationPrompt({
    ...setPromptInputs(params, session),
    key,
    preset: presetOf(params.structurePresetId),
    advancedOptionsText: buildAdvancedOptionsPrompt(advancedOptions),
    textFidelityBlock: textFidelity(session, advancedOptions).block,
    modelDna,
    castPlan,
  });
}

/** The people of a screen while the session stands: the box's supplement counts until there is an analysis. */
export function screenCast(params: InspirationParams, session: InspirationSession, pageId: string, castSeed?: string) {
  const supplement = session.analysisResult ? '' : supplementOf(session.prompt);
  return resolveCast({ supplement, style: session.styleDNA, outputLanguage: params.outputLanguage, category: session.structuredData?.category ?? '', pageId, castSeed });
}

export interface PlannedScreen {
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  layout: LayoutPlan;
  prompt: string;
}

/** Every ticked screen of one run in preset order, numbered 1.. among the ticked. */
export function planRun(params: InspirationParams, session: InspirationSession, advancedOptions: AdvancedOptions, groupId: string): PlannedScreen[] {
  const preset = presetOf(params.structurePresetId);
  const keys = preset.items.map((i) => i.key).filter((k) => params.enabledStructures.includes(k));
  const layouts = planLayouts(keys, preset.id, groupId);
  const { dna, cast } = resolveCast({
    supplement: session.structuredData ? '' : supplementOf(session.prompt),
    style: session.styleDNA,
    outputLanguage: params.outputLanguage,
    category: session.structuredData?.category ?? '',
    pageId: 'scene1',
    castSeed: groupId,
  });
  return keys.map((key, index) => ({
    positionId: key,
    positionLabel: preset.items.find((i) => i.key === key)!.uiLabel,
    imageSeq: index + 1,
    layout: layouts[key] ?? unmanagedLayout(key),
    prompt: screenPromptOf({ params, session, advancedOptions, key, modelDna: dna, castPlan: cast }),
  }));
}

/** One screen's drawing task; the estimate prices the same record under the set's own entry. */
export function screenSubmission(ctx: InspirationTaskContext, params: InspirationParams, model: string, images: string[], negative: string): TaskSubmission {
  const sizeValue = { ratio: params.aspectRatio, resolution: params.resolution };
  const size = toSubmitSize(sizeValue, resolveDrawingSize(model, sizeValue));
  return {
    taskType: 'drawing',
    billing_task_id: TASK_TYPE,
    model: model || undefined,
    ...(size.width && size.height ? { width: size.width, height: size.height } : {}),
    sizeValue,
    ...positionTask(ctx, params, images, POLL_PAGE, { aspect_ratio: size.aspectRatio ?? params.aspectRatio, negative_prompt: negative }),
  };
}

/** Set title: the stem of feature, shop, platform, product and preset, and the next free serial. */
export function newSetTitle(root: string, storeName: string, params: InspirationParams, productName: string | undefined): Promise<string> {
  return nextSetTitle(INSPIRATION_FOLDER, root, storeName, params.platform, productName, presetOf(params.structurePresetId).label);
}

export function manifestBase(args: Omit<ManifestBaseInputs, 'taskType' | 'extra' | 'preset' | 'params'> & { params: InspirationParams }): SetManifestBase {
  return setManifestBase({ ...args, taskType: TASK_TYPE, preset: presetOf(args.params.structurePresetId) });
}

export interface SaveResultArgs {
  root: string;
  storeName: string;
  ctx: InspirationTaskContext;
  params: InspirationParams;
  model: string;
  styleImageCount: number;
  bytes: Uint8Array;
  base: SetManifestBase;
  taskId: string;
}

export function saveMetadata(a: Pick<SaveResultArgs, 'ctx' | 'params' | 'model' | 'styleImageCount'>): Record<string, string> {
  const metadata = setMemberMetadata({ ...a, model: drawingModelName(a.model), taskType: TASK_TYPE });
  if (a.ctx.regenerate && a.ctx.layout) metadata.layout = JSON.stringify(a.ctx.layout);
  return metadata;
}

/** The manifest slot fields every update of a run carries. */
const slotIdentity = (ctx: InspirationTaskContext) => ({
  positionId: ctx.positionId,
  positionLabel: ctx.positionLabel,
  imageSeq: ctx.imageSeq,
  setTitle: ctx.setTitle,
  ...(ctx.layout ? { layout: ctx.layout as unknown as Record<string, unknown> } : {}),
});

/** Tells the gallery views that the run's manifest changed. */
export const announceSetFile = (root: string, groupId: string) =>
  requestGalleryReload({ rootPath: root, tab: 'gallery', category: GALLERY_DIR, path: `_set_${groupId}.json` });

/** Overlays one slot of the run's manifest under the header it has; rejects with what failed. */
export async function updateRunSlot(root: string, groupId: string, ctx: InspirationTaskContext, change: Partial<SetSlot>, base: SetManifestBase): Promise<void> {
  await writeSetEntry({ root, folder: GALLERY_DIR, groupId, entry: { ...slotIdentity(ctx), ...change }, header: base, keepHeader: true });
  announceSetFile(root, groupId);
}

export interface SavedResult {
  localPath: string;
  fileName: string;
  /** Why the file is saved but its set entry is not. */
  entryFailure?: string;
}

/** Writes a shown screen's member file (saving to the works) and registers it in the manifest; a failed write answers null and marks the slot. */
export async function saveResult(a: SaveResultArgs): Promise<SavedResult | null> {
  const fileName = buildSetFileName(a.ctx.setTitle, a.ctx.positionLabel, a.ctx.imageSeq, detectImageExtension(null, a.bytes));
  const path = await writeSetMember({ folder: INSPIRATION_FOLDER, root: a.root, storeName: a.storeName, ctx: a.ctx, fileName, picture: { imageData: a.bytes }, metadata: saveMetadata(a) });
  const savedName = path.split(/[\\/]/).pop() ?? '';
  const entryFailure = await updateRunSlot(
    a.root,
    a.ctx.groupId,
    a.ctx,
    path
      ? { fileName: savedName, prompt: a.ctx.prompt, taskId: a.taskId, status: 'success', error: undefined }
      : { prompt: a.ctx.prompt, taskId: a.taskId, status: 'save_failed', error: '图片生成成功，但保存到本地失败' },
    a.base,
  ).then(
    () => undefined,
    (e: Error) => e.message,
  );
  return path ? { localPath: path, fileName: savedName, ...(entryFailure ? { entryFailure } : {}) } : null;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export const memberPath = (root: string, fileName: string) => setMemberPath(root, GALLERY_DIR, fileName);

export type { ProductFacts };
export { drawingImages, editedRegenerationPrompt, layoutOf, resolveCast, supplementOf } from '../../kits/generation/sets';
