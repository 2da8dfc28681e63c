// The inspiration page's run, apart from the component: the plan of one set (layouts, prompts,
// casting fixed by the group id), the submissions, the set title and manifest base, and the
// saving of a finished screen into its file and manifest slot.

import type { ProductFacts, StyleDNA } from '../../services/analysis/structuredAnalysis';
import { buildCastPlanPrompt, buildLayoutPlanPrompt, buildModelDnaPrompt, planLayouts, resolveCastPlan, resolveModelDna, unmanagedLayout, type CastPlan, type LayoutPlan, type ModelDna } from '../../presets/setLayoutPlan';
import { buildSetFontConsistencyPrompt } from '../../presets/promptVocabulary';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { saveImage } from '../../services/files/saveImage';
import { setMemberPath, writtenMemberFile } from '../generation/sets/memberSave';
import { buildSetBaseName, buildSetFileName, detectImageExtension, formatSerial, nextSetSerial } from '../../services/gallery/galleryNaming';
import { updateSetManifest, type SetManifestBase, type SetSlot } from '../../services/gallery/setManifest';
import { resolveDrawingSize, toSubmitSize } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { buildAdvancedOptionsPrompt, buildTextFidelityBlock, buildTextFidelityNegative, type AdvancedOptions } from '../generation/advancedOptions';
import { buildInspirationPrompt } from './prompts';
import { FEATURE_NAME, GALLERY_CATEGORY, GALLERY_DIR, PAGE_ROUTE, POLL_PAGE, TASK_TYPE, presetOf, type InspirationParams, type InspirationSession } from './state';

export const DEFAULT_SAVE_ROOT = '~/AmbercovePraven/assets/works';

/** The prompt box's text counts as a supplement only when it is not an analysis dump. */
export const supplementOf = (prompt: string) => (looksLikeStructuredAnalysis(prompt) ? '' : prompt);

export interface CastInputs {
  supplement: string;
  style: StyleDNA | null;
  outputLanguage: string;
  styleImageMode: string;
  category: string;
  pageId: string;
  castSeed?: string;
}

/** Model DNA and cast; a run and its regenerations draw the same people from the group id. */
export function resolveCast(c: CastInputs): { dna: ModelDna; cast: CastPlan } {
  const people = (c.style?.people ?? []) as Record<string, unknown>[];
  const input = {
    userSupplement: c.supplement,
    referencePerson: people[0] ?? null,
    referencePeople: people,
    outputLanguage: c.outputLanguage,
    styleImageMode: c.styleImageMode,
    productCategory: c.category,
    pageId: c.pageId,
    castSeed: c.castSeed,
  };
  return { dna: resolveModelDna(input), cast: resolveCastPlan(input) };
}

export interface InspirationTaskContext {
  groupId: string;
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  setTitle: string;
  prompt: string;
  layout?: LayoutPlan;
  regenerate?: boolean;
}

export function drawingImages(session: Pick<InspirationSession, 'productImages' | 'styleImages'>, params: Pick<InspirationParams, 'styleImageMode'>): string[] {
  return [...session.productImages, ...(params.styleImageMode === 'reuse' ? session.styleImages : [])];
}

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
    baseText: session.prompt || session.analysisResult,
    style: session.styleDNA,
    key,
    fontStrategy: params.fontStrategy,
    outputLanguage: params.outputLanguage,
    platform: params.platform,
    facts: session.structuredData,
    briefs: session.directionData,
    productImageCount: session.productImages.length,
    reusedStyleImageCount: params.styleImageMode === 'reuse' ? session.styleImages.length : 0,
    preset: presetOf(params.structurePresetId),
    styleMode: params.styleImageMode,
    styleImageCount: session.styleImages.length,
    advancedOptionsText: buildAdvancedOptionsPrompt(advancedOptions),
    textFidelityBlock: textFidelity(session, advancedOptions).block,
    modelDna,
    castPlan,
  });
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
    styleImageMode: params.styleImageMode,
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

/** A regeneration with an edited text: the text plus the set's layout, people and font rules. */
export function editedRegenerationPrompt(text: string, layout: LayoutPlan | undefined, cast: CastPlan | null, dna: ModelDna | null, positionId: string, fontStrategy: string): string {
  const layoutBlock = layout?.managed ? buildLayoutPlanPrompt(layout, null) : '';
  const people = cast ? buildCastPlanPrompt(cast, positionId) : buildModelDnaPrompt(dna, positionId);
  return text + '\n\n' + (layoutBlock ? layoutBlock + '\n' : '') + people + '\n\n【套图统一字体规范】\n' + buildSetFontConsistencyPrompt(fontStrategy);
}

/** A slot's stored layout, else a fresh plan of this one position. */
export function layoutOf(layout: LayoutPlan | undefined, positionId: string, presetId: string, groupId: string): LayoutPlan {
  if (layout) return layout;
  return planLayouts([positionId], presetId, groupId || positionId)[positionId] ?? unmanagedLayout(positionId);
}

/** One screen's drawing task; the estimate prices the same record under the set's own entry. */
export function screenSubmission(ctx: InspirationTaskContext, params: InspirationParams, model: string, images: string[], negative: string): TaskSubmission {
  const sizeValue = { ratio: params.aspectRatio, resolution: params.resolution };
  const size = toSubmitSize(sizeValue, resolveDrawingSize(model, sizeValue));
  return {
    taskType: 'drawing',
    billing_task_id: TASK_TYPE,
    prompt: ctx.prompt,
    model: model || undefined,
    ...(size.width && size.height ? { width: size.width, height: size.height } : {}),
    count: 1,
    images: images.length ? images : undefined,
    sizeValue,
    extra: {
      image_url: images[0] ?? '',
      aspect_ratio: size.aspectRatio ?? params.aspectRatio,
      negative_prompt: negative,
      position_id: ctx.positionId,
      position_label: ctx.positionLabel,
      structure_preset: params.structurePresetId,
    },
    page: POLL_PAGE,
    pageContext: { ...ctx },
  };
}

const handedOut = new Map<string, number>();

/** Set title: the stem of feature, shop, platform, product and preset, and the next free serial. */
export async function newSetTitle(root: string, storeName: string, params: InspirationParams, productName: string | undefined): Promise<string> {
  const stem = buildSetBaseName({
    feature: FEATURE_NAME,
    storeName,
    platformOrMode: params.platform,
    setName: productName || '套图',
    structureLabel: presetOf(params.structurePresetId).label,
  });
  // Two runs started close together must not share a title before either manifest is written.
  const key = root + '|' + stem;
  const serial = Math.max(await nextSetSerial(root, GALLERY_DIR, GALLERY_CATEGORY, stem), (handedOut.get(key) ?? 0) + 1);
  handedOut.set(key, serial);
  return stem + '-' + formatSerial(serial);
}

export function manifestBase(args: {
  groupId: string;
  title: string;
  storeName: string;
  params: InspirationParams;
  drawingModel: string;
  session: Pick<InspirationSession, 'productImages' | 'styleImages'>;
  selected: string[];
  createdAt?: string;
}): SetManifestBase {
  const { params } = args;
  const preset = presetOf(params.structurePresetId);
  return {
    groupId: args.groupId,
    createdAt: args.createdAt ?? new Date().toISOString(),
    title: args.title,
    storeName: args.storeName,
    platform: params.platform,
    fontStrategy: params.fontStrategy,
    outputLanguage: params.outputLanguage,
    aspectRatio: params.aspectRatio,
    resolution: params.resolution,
    selectedDrawingModel: args.drawingModel,
    taskType: TASK_TYPE,
    productImageCount: args.session.productImages.length,
    styleImageCount: args.session.styleImages.length,
    styleImageMode: params.styleImageMode,
    enabledStructures: args.selected,
    structurePresetId: preset.id,
    structurePresetLabel: preset.label,
    params: {
      platform: params.platform,
      fontStrategy: params.fontStrategy,
      outputLanguage: params.outputLanguage,
      aspectRatio: params.aspectRatio,
      resolution: params.resolution,
      drawingModel: args.drawingModel,
      structurePresetId: preset.id,
      styleImageMode: params.styleImageMode,
    },
  };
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
  const metadata: Record<string, string> = {
    prompt: a.ctx.prompt,
    model: a.model,
    platform: a.params.platform,
    style: '',
    ratio: a.params.aspectRatio,
    resolution: a.params.resolution,
    position_id: a.ctx.positionId,
    position_label: a.ctx.positionLabel,
    structure_preset: a.params.structurePresetId,
    group_id: a.ctx.groupId,
    set_title: a.ctx.setTitle,
    image_seq: String(a.ctx.imageSeq),
    taskType: TASK_TYPE,
  };
  if (a.styleImageCount > 0) metadata.style_logic = 'inspiration-' + a.params.styleImageMode;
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

/** Overlays one slot of the run's manifest; failures are logged, the screen keeps its state. */
export async function updateRunSlot(root: string, groupId: string, ctx: InspirationTaskContext, change: Partial<SetSlot>, base: SetManifestBase): Promise<void> {
  try {
    await updateSetManifest(root, GALLERY_DIR, groupId, { ...slotIdentity(ctx), ...change }, base);
    window.dispatchEvent(
      new CustomEvent('ambercove:gallery-updated', { detail: { rootPath: root, tab: 'gallery', category: GALLERY_DIR, path: `_set_${groupId}.json` } }),
    );
  } catch (e) {
    console.warn('[灵感] 更新套图槽位失败:', e);
  }
}

export interface SavedResult {
  localPath: string;
  fileName: string;
}

/** Writes the member file and registers it in the manifest; a failed write answers null and marks the slot. */
export async function saveResult(a: SaveResultArgs): Promise<SavedResult | null> {
  const fileName = buildSetFileName(a.ctx.setTitle, a.ctx.positionLabel, a.ctx.imageSeq, detectImageExtension(null, a.bytes));
  // A first pass whose file was written before a reload keeps that file.
  const written = a.ctx.regenerate ? '' : await writtenMemberFile({ root: a.root, folder: GALLERY_DIR, groupId: a.ctx.groupId, positionId: a.ctx.positionId }, fileName);
  let path = written ? memberPath(a.root, written) : '';
  if (!path) {
    try {
      path = await saveImage({
        rootPath: a.root,
        imageData: a.bytes,
        route: PAGE_ROUTE,
        storeName: a.storeName,
        uniqueGroupPrefix: a.ctx.groupId,
        pageIndex: a.ctx.imageSeq,
        pageLabel: a.ctx.positionLabel,
        fileName,
        metadata: saveMetadata(a),
      });
    } catch (e) {
      console.error('[灵感] saveImage failed:', e);
    }
  }
  const savedName = path.split(/[\\/]/).pop() ?? '';
  await updateRunSlot(
    a.root,
    a.ctx.groupId,
    a.ctx,
    path
      ? { fileName: savedName, prompt: a.ctx.prompt, taskId: a.taskId, status: 'success', error: undefined }
      : { prompt: a.ctx.prompt, taskId: a.taskId, status: 'save_failed', error: '图片生成成功，但保存到本地失败' },
    a.base,
  );
  return path ? { localPath: path, fileName: savedName } : null;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export const memberPath = (root: string, fileName: string) => setMemberPath(root, GALLERY_DIR, fileName);

export type { ProductFacts };
