// The poster page's run, apart from the component: the plan of one set (layouts, prompts,
// casting fixed by the group id), the submissions, and the saving of a finished direction
// into its file and manifest slot.

import type { DirectionBrief, ProductFacts, StyleDNA } from '../../services/analysis/structuredAnalysis';
import {
  buildLayoutPlanPrompt,
  buildCastPlanPrompt,
  planLayouts,
  resolveCastPlan,
  resolveModelDna,
  unmanagedLayout,
  type CastPlan,
  type LayoutPlan,
  type ModelDna,
} from '../../presets/setLayoutPlan';
import { buildSetFontConsistencyPrompt } from '../../presets/promptVocabulary';
import { buildPosterPrompt, getStructurePreset, type StructurePreset } from '../../presets/poster';
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { saveImage } from '../../services/files/saveImage';
import { setMemberPath, writtenMemberFile } from '../generation/sets/memberSave';
import { base64ToBytes, downloadFile } from '../../services/files/downloadFile';
import { buildSetBaseName, buildSetFileName, detectImageExtension, formatSerial, nextSetSerial } from '../../services/gallery/galleryNaming';
import { updateSetManifest, type SetManifestBase, type SetSlot } from '../../services/gallery/setManifest';
import { buildDrawingRequest } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { FEATURE_NAME, GALLERY_CATEGORY, GALLERY_DIR, PAGE_ROUTE, POLL_PAGE, type PosterParams, type PosterSession } from './state';

export interface CastInputs {
  supplement: string;
  style: StyleDNA | null;
  outputLanguage: string;
  targetRegion: string;
  category: string;
  pageId: string;
  castSeed?: string;
}

/** Model DNA and cast of a page, with the set's own casting draw when a group id is given. */
export function resolveCast(c: CastInputs): { dna: ModelDna; cast: CastPlan } {
  const people = (c.style?.people ?? []) as Record<string, unknown>[];
  const input = {
    userSupplement: c.supplement,
    referencePerson: people[0] ?? null,
    referencePeople: people,
    outputLanguage: c.outputLanguage,
    targetRegion: c.targetRegion === 'auto' ? '' : c.targetRegion,
    productCategory: c.category,
    pageId: c.pageId,
    castSeed: c.castSeed,
  };
  return { dna: resolveModelDna(input), cast: resolveCastPlan(input) };
}

/** The prompt box's text counts as a supplement only when it is not an analysis dump. */
export const supplementOf = (prompt: string) => (looksLikeStructuredAnalysis(prompt) ? '' : prompt);

export interface PlannedDirection {
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  layout: LayoutPlan;
  prompt: string;
}

export interface RunInputs {
  params: PosterParams;
  session: PosterSession;
  groupId: string;
  selected: string[];
}

/** Every direction of one run, in item order, with its layout block when its layout is managed. */
export function planRun({ params, session, groupId, selected }: RunInputs): PlannedDirection[] {
  const preset = getStructurePreset(params.structurePresetId);
  const keys = preset.items.map((i) => i.key).filter((k) => selected.includes(k));
  const layouts = planLayouts(keys, preset.id, groupId);
  const facts = session.structuredData;
  const supplement = facts ? '' : supplementOf(session.prompt);
  const reused = params.styleImageMode === 'reuse' ? session.styleImages.length : 0;
  return keys.map((key, index) => {
    const item = preset.items.find((i) => i.key === key)!;
    const { dna, cast } = resolveCast({
      supplement,
      style: session.styleDNA,
      outputLanguage: params.outputLanguage,
      targetRegion: params.creativeControls.targetRegion,
      category: facts?.category ?? '',
      pageId: 'selling_detail',
      castSeed: groupId,
    });
    let prompt = buildPosterPrompt({
      baseText: session.prompt || session.analysisResult,
      style: session.styleDNA,
      direction: key,
      fontStrategy: params.fontStrategy,
      outputLanguage: params.outputLanguage,
      platform: params.platform,
      facts,
      briefs: session.directionData,
      productImageCount: session.productImages.length,
      reusedStyleImageCount: reused,
      preset,
      styleMode: params.styleImageMode,
      styleImageCount: session.styleImages.length,
      creativeControls: params.creativeControls,
      category: facts?.category ?? '',
      modelDna: dna,
      castPlan: cast,
    });
    const layout = layouts[key];
    if (layout.managed) prompt += '\n\n' + buildLayoutPlanPrompt(layout, index > 0 ? layouts[keys[index - 1]] : null);
    return { positionId: key, positionLabel: item.label, imageSeq: index + 1, layout, prompt };
  });
}

/** The prompt of a regeneration with an edited text: the text plus the set's layout, cast and font rules. */
export function editedRegenerationPrompt(text: string, layout: LayoutPlan | undefined, cast: CastPlan, positionId: string, fontStrategy: string): string {
  const layoutBlock = layout?.managed ? buildLayoutPlanPrompt(layout, null) : '';
  return (
    text +
    '\n\n' +
    (layoutBlock ? layoutBlock + '\n' : '') +
    buildCastPlanPrompt(cast, positionId) +
    '\n\n【套图统一字体规范】\n' +
    buildSetFontConsistencyPrompt(fontStrategy)
  );
}

/** A slot's stored layout, else a fresh plan of this one position. */
export function layoutOf(layout: LayoutPlan | undefined, positionId: string, presetId: string, groupId: string): LayoutPlan {
  if (layout) return layout;
  return planLayouts([positionId], presetId, groupId || positionId)[positionId] ?? unmanagedLayout(positionId);
}

export interface PosterTaskContext {
  groupId: string;
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  setTitle: string;
  prompt: string;
  layout?: LayoutPlan;
  regenerate?: boolean;
}

export function drawingImages(session: PosterSession, params: PosterParams): string[] {
  return [...session.productImages, ...(params.styleImageMode === 'reuse' ? session.styleImages : [])];
}

export function posterSubmission(
  ctx: PosterTaskContext,
  params: PosterParams,
  model: string,
  images: string[],
): TaskSubmission {
  const request = buildDrawingRequest(ctx.prompt, model, { ratio: params.aspectRatio, resolution: params.resolution }, {});
  const { width, height } = request as { width?: number; height?: number };
  return {
    taskType: 'main_poster',
    prompt: ctx.prompt,
    model,
    width,
    height,
    count: 1,
    images: images.length ? images : undefined,
    sizeValue: { ratio: params.aspectRatio, resolution: params.resolution },
    extra: {
      image_url: images[0] ?? '',
      negative_prompt: '',
      position_id: ctx.positionId,
      position_label: ctx.positionLabel,
      structure_preset: params.structurePresetId,
    },
    page: POLL_PAGE,
    pageContext: { ...ctx },
  };
}

/** Set title: the stem of feature, shop, platform, product and mode, and the next free serial. */
export async function newSetTitle(root: string, storeName: string, params: PosterParams, productName: string | undefined): Promise<string> {
  const preset = getStructurePreset(params.structurePresetId);
  const stem = buildSetBaseName({
    feature: FEATURE_NAME,
    storeName,
    platformOrMode: params.platform,
    setName: productName || '套图',
    structureLabel: preset.label,
  });
  // Two runs started close together must not share a title before either manifest is written.
  const key = root + '|' + stem;
  const serial = Math.max(await nextSetSerial(root, GALLERY_DIR, GALLERY_CATEGORY, stem), (handedOut.get(key) ?? 0) + 1);
  handedOut.set(key, serial);
  return stem + '-' + formatSerial(serial);
}

const handedOut = new Map<string, number>();

export function manifestBase(args: {
  groupId: string;
  title: string;
  storeName: string;
  params: PosterParams;
  drawingModel: string;
  session: PosterSession;
  preset: StructurePreset;
  selected: string[];
  createdAt?: string;
}): SetManifestBase {
  const { params } = args;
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
    taskType: 'main_poster',
    productImageCount: args.session.productImages.length,
    styleImageCount: args.session.styleImages.length,
    styleImageMode: params.styleImageMode,
    creativeControls: params.creativeControls,
    enabledStructures: args.selected,
    structurePresetId: args.preset.id,
    structurePresetLabel: args.preset.label,
    params: {
      platform: params.platform,
      fontStrategy: params.fontStrategy,
      outputLanguage: params.outputLanguage,
      aspectRatio: params.aspectRatio,
      resolution: params.resolution,
      drawingModel: args.drawingModel,
      structurePresetId: args.preset.id,
      styleImageMode: params.styleImageMode,
      creativeControls: params.creativeControls,
    },
  };
}

/** The first image of a finished task: its URL, else its inline data as a PNG data URL. */
export function resultImageOf(task: Pick<RunningTask, 'resultData' | 'resultUrl'>): string {
  const url = task.resultData?.imageUrls?.[0] || task.resultUrl;
  if (url) return url;
  const inline = task.resultData?.base64Data?.find((b) => typeof b === 'string' && b !== '');
  if (!inline) return '';
  return inline.startsWith('data:') ? inline : 'data:image/png;base64,' + inline;
}

export async function resultBytes(image: string): Promise<Uint8Array | null> {
  if (image.startsWith('data:')) return base64ToBytes(image.slice(image.indexOf(',') + 1));
  try {
    return await downloadFile(image);
  } catch (e) {
    console.warn('[主图海报] 结果图预下载失败，不把 provider 成功任务判为生成失败:', e);
    return null;
  }
}

export interface SaveResultArgs {
  root: string;
  storeName: string;
  ctx: PosterTaskContext;
  params: PosterParams;
  model: string;
  styleImageCount: number;
  image: string;
  bytes: Uint8Array | null;
  base: SetManifestBase;
  taskId: string;
}

export interface SavedResult {
  localPath: string;
  fileName: string;
}

/** Writes the member file and registers it in the manifest; a failed write answers null. */
export async function saveResult(a: SaveResultArgs): Promise<SavedResult | null> {
  const ext = detectImageExtension(a.image, a.bytes);
  const fileName = buildSetFileName(a.ctx.setTitle, a.ctx.positionLabel, a.ctx.imageSeq, ext);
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
    taskType: 'main_poster',
  };
  if (a.styleImageCount > 0) metadata.style_logic = 'inspiration-' + a.params.styleImageMode;
  if (a.ctx.layout) metadata.layout = JSON.stringify(a.ctx.layout);
  // A first pass whose file was written before a reload keeps that file.
  const written = a.ctx.regenerate ? '' : await writtenMemberFile({ root: a.root, folder: GALLERY_DIR, groupId: a.ctx.groupId, positionId: a.ctx.positionId }, fileName);
  let path = written ? memberPath(a.root, written) : '';
  if (!path) {
    try {
      path = await saveImage({
        rootPath: a.root,
        ...(a.bytes ? { imageData: a.bytes } : { imageUrl: a.image }),
        route: PAGE_ROUTE,
        storeName: a.storeName,
        uniqueGroupPrefix: a.ctx.groupId,
        pageIndex: a.ctx.imageSeq,
        pageLabel: a.ctx.positionLabel,
        fileName,
        metadata,
      });
    } catch (e) {
      console.error('[灵感] saveImage failed:', e);
    }
  }
  const savedName = path.split(/[\\/]/).pop() ?? '';
  const slot: Partial<SetSlot> & { positionId: string } = path
    ? {
        positionId: a.ctx.positionId,
        fileName: savedName,
        prompt: a.ctx.prompt,
        taskId: a.taskId,
        imageSeq: a.ctx.imageSeq,
        setTitle: a.ctx.setTitle,
        status: 'success',
        error: undefined,
        ...(a.ctx.layout ? { layout: a.ctx.layout as unknown as Record<string, unknown> } : {}),
      }
    : { positionId: a.ctx.positionId, prompt: a.ctx.prompt, taskId: a.taskId, status: 'save_failed', error: '图片生成成功，但保存到本地失败' };
  try {
    await updateSetManifest(a.root, GALLERY_DIR, a.ctx.groupId, slot, a.base);
  } catch (e) {
    console.warn('[灵感] 登记套图槽位失败:', e);
  }
  return path ? { localPath: path, fileName: savedName } : null;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export const memberPath = (root: string, fileName: string) => setMemberPath(root, GALLERY_DIR, fileName);

export type { ProductFacts, DirectionBrief };
