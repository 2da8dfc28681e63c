// The parts of a set run the poster and inspiration pages share: the task context of one
// position, the people of a set, layouts, the drawing images, the set title, the manifest base,
// and writing a finished position's member file.
import type { StyleDNA } from '../../../services/analysis/structuredAnalysis';
import { buildCastPlanPrompt, buildLayoutPlanPrompt, buildModelDnaPrompt, planLayouts, resolveCastPlan, resolveModelDna, unmanagedLayout, type CastPlan, type LayoutPlan, type ModelDna } from './setLayoutPlan';
import { buildSetFontConsistencyPrompt } from '../../prompts/vocabularyBlocks';
import { recordedAddress } from '../../../services/files/keptAddress';
import { saveImage } from '../../../services/files/saveImage';
import { buildSetBaseName, formatSerial, nextSetSerial } from '../../../services/gallery/galleryNaming';
import { setFolderCategory, type SetManifestBase } from '../../../services/gallery/setManifest';
import { setMemberPath, writtenMemberFile } from './memberSave';
import type { SetParams, SetSession } from './setState';

/** Where a set page keeps its sets and how its files are named. */
export interface SetPageFolder {
  /** The gallery folder key ("zhutu-haibao"). */
  dir: string;
  /** The folder's gallery category ("gallery/zhutu-haibao"). */
  category: string;
  /** The page's route, recorded with each saved file. */
  route: string;
  /** The feature name that opens each set title. */
  feature: string;
}

export function setPageFolder(dir: string, route: string, feature: string): SetPageFolder {
  return { dir, category: setFolderCategory(dir), route, feature };
}

/** What a drawing task of one position carries, and what a reload follows it again with. */
export interface SetTaskContext {
  groupId: string;
  positionId: string;
  positionLabel: string;
  imageSeq: number;
  setTitle: string;
  prompt: string;
  layout?: LayoutPlan;
  regenerate?: boolean;
  /** A run's inputs at the click, for showing it again after a reload. */
  inputs?: SetRunInputs;
}

/** What the page held at a run's click: its photos, by what outlives the page and the host's start, and its analysis. */
export type SetRunInputs = Pick<SetSession<unknown>, 'productImages' | 'styleImages' | 'analysisResult' | 'structuredData' | 'directionData' | 'styleDNA' | 'prompt'>;

/** A run's inputs as its tasks record them: a shop file by its path below the shop. */
export function recordedRunInputs(s: SetRunInputs, rootPath: string): SetRunInputs {
  const recorded = (list: string[]) => list.map((u) => recordedAddress(u, rootPath)).filter(Boolean);
  return {
    productImages: recorded(s.productImages),
    styleImages: recorded(s.styleImages),
    analysisResult: s.analysisResult,
    structuredData: s.structuredData,
    directionData: s.directionData,
    styleDNA: s.styleDNA,
    prompt: s.prompt,
  };
}

/** What a set position's drawing task carries beside its model and size: its prompt and images,
 *  the position's fields, and the context a reload follows it with. */
export function positionTask(ctx: SetTaskContext, params: Pick<SetParams, 'structurePresetId'>, images: string[], pollPage: string, extra: Record<string, unknown>) {
  return {
    prompt: ctx.prompt,
    count: 1,
    images: images.length ? images : undefined,
    extra: { image_url: images[0] ?? '', ...extra, position_id: ctx.positionId, position_label: ctx.positionLabel, structure_preset: params.structurePresetId },
    page: pollPage,
    pageContext: { ...ctx },
  };
}

export interface CastInputs {
  supplement: string;
  style: StyleDNA | null;
  outputLanguage: string;
  /** The market the people should come from; 'auto' leaves it to the language. */
  targetRegion?: string;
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
    targetRegion: c.targetRegion === 'auto' ? '' : c.targetRegion,
    productCategory: c.category,
    pageId: c.pageId,
    castSeed: c.castSeed,
  };
  return { dna: resolveModelDna(input), cast: resolveCastPlan(input) };
}

/** The images a drawing gets: the product images, and the style images when they are reused. */
export function drawingImages(session: { productImages: string[]; styleImages: string[] }, params: Pick<SetParams, 'styleImageMode'>): string[] {
  return [...session.productImages, ...(params.styleImageMode === 'reuse' ? session.styleImages : [])];
}

/** A slot's stored layout, else a fresh plan of this one position. */
export function layoutOf(layout: LayoutPlan | undefined, positionId: string, presetId: string, groupId: string): LayoutPlan {
  if (layout) return layout;
  return planLayouts([positionId], presetId, groupId || positionId)[positionId] ?? unmanagedLayout(positionId);
}

/** What a set's prompt of any position is written from: the box or the analysis, the style, the
 *  facts and briefs, the output choices and the images the drawing gets. */
export function setPromptInputs<B>(params: SetParams, session: SetSession<B>) {
  return {
    baseText: session.prompt || session.analysisResult,
    style: session.styleDNA,
    fontStrategy: params.fontStrategy,
    outputLanguage: params.outputLanguage,
    platform: params.platform,
    facts: session.structuredData,
    briefs: session.directionData,
    productImageCount: session.productImages.length,
    reusedStyleImageCount: params.styleImageMode === 'reuse' ? session.styleImages.length : 0,
    styleMode: params.styleImageMode,
    styleImageCount: session.styleImages.length,
  };
}

/** A regeneration with an edited text: the text plus the set's layout, people and font rules. */
export function editedRegenerationPrompt(text: string, layout: LayoutPlan | undefined, cast: CastPlan | null, dna: ModelDna | null, positionId: string, fontStrategy: string): string {
  const layoutBlock = layout?.managed ? buildLayoutPlanPrompt(layout, null) : '';
  const people = cast ? buildCastPlanPrompt(cast, positionId) : buildModelDnaPrompt(dna, positionId);
  return text + '\n\n' + (layoutBlock ? layoutBlock + '\n' : '') + people + '\n\n【套图统一字体规范】\n' + buildSetFontConsistencyPrompt(fontStrategy);
}

const handedOut = new Map<string, number>();

/** Set title: the stem of feature, shop, platform, product and structure, and the next free serial. */
export async function nextSetTitle(folder: SetPageFolder, root: string, storeName: string, platform: string, productName: string | undefined, structureLabel: string): Promise<string> {
  const stem = buildSetBaseName({ feature: folder.feature, storeName, platformOrMode: platform, setName: productName || '套图', structureLabel });
  // Two runs started close together must not share a title before either manifest is written.
  const key = root + '|' + stem;
  const serial = Math.max(await nextSetSerial(root, folder.dir, folder.category, stem), (handedOut.get(key) ?? 0) + 1);
  handedOut.set(key, serial);
  return stem + '-' + formatSerial(serial);
}

export interface ManifestBaseInputs {
  groupId: string;
  title: string;
  storeName: string;
  params: SetParams;
  drawingModel: string;
  taskType: string;
  session: { productImages: string[]; styleImages: string[] };
  preset: { id: string; label: string };
  selected: string[];
  createdAt?: string;
  /** Further parameters of the page, recorded beside the style mode. */
  extra?: Record<string, unknown>;
  /** The open shop: with it the header records the photos, by their path below the shop, for a regeneration of the set reopened later. */
  rootPath?: string;
}

/** The photos a set header records: addresses that outlive the page and the host, never inline bytes. */
export function recordedSetPhotos(session: { productImages: string[]; styleImages: string[] }, rootPath: string) {
  const recorded = (list: string[]) => list.map((u) => recordedAddress(u, rootPath)).filter((u) => u && !u.startsWith('data:'));
  return { productImages: recorded(session.productImages), styleImages: recorded(session.styleImages) };
}

/** The photos a set header recorded, for the page a set is reopened on; none when the header records none. */
export function photosOfSetHeader(header: { productImages?: unknown; styleImages?: unknown }): { productImages: string[]; styleImages: string[] } | null {
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((u): u is string => typeof u === 'string' && u !== '') : []);
  const productImages = list(header.productImages);
  return productImages.length ? { productImages, styleImages: list(header.styleImages) } : null;
}

export function setManifestBase(a: ManifestBaseInputs): SetManifestBase {
  const { params } = a;
  return {
    groupId: a.groupId,
    createdAt: a.createdAt ?? new Date().toISOString(),
    title: a.title,
    storeName: a.storeName,
    platform: params.platform,
    fontStrategy: params.fontStrategy,
    outputLanguage: params.outputLanguage,
    aspectRatio: params.aspectRatio,
    resolution: params.resolution,
    selectedDrawingModel: a.drawingModel,
    taskType: a.taskType,
    productImageCount: a.session.productImages.length,
    styleImageCount: a.session.styleImages.length,
    styleImageMode: params.styleImageMode,
    ...(a.rootPath !== undefined ? recordedSetPhotos(a.session, a.rootPath) : {}),
    ...a.extra,
    enabledStructures: a.selected,
    structurePresetId: a.preset.id,
    structurePresetLabel: a.preset.label,
    params: {
      platform: params.platform,
      fontStrategy: params.fontStrategy,
      outputLanguage: params.outputLanguage,
      aspectRatio: params.aspectRatio,
      resolution: params.resolution,
      drawingModel: a.drawingModel,
      structurePresetId: a.preset.id,
      styleImageMode: params.styleImageMode,
      ...a.extra,
    },
  };
}

/** The text metadata of a member file. */
export function setMemberMetadata(a: { ctx: SetTaskContext; params: SetParams; model: string; taskType: string; styleImageCount: number }): Record<string, string> {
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
    taskType: a.taskType,
  };
  if (a.styleImageCount > 0) metadata.style_logic = 'inspiration-' + a.params.styleImageMode;
  return metadata;
}

export interface MemberWrite {
  folder: SetPageFolder;
  root: string;
  storeName: string;
  ctx: SetTaskContext;
  fileName: string;
  picture: { imageData: Uint8Array } | { imageUrl: string };
  metadata: Record<string, string>;
}

/** Writes a position's member file and answers its path ('' when the write failed). A first pass
 *  whose file was written before a reload keeps that file. */
export async function writeSetMember(w: MemberWrite): Promise<string> {
  const ref = { root: w.root, folder: w.folder.dir, groupId: w.ctx.groupId, positionId: w.ctx.positionId };
  const written = w.ctx.regenerate ? '' : await writtenMemberFile(ref, w.fileName);
  if (written) return setMemberPath(w.root, w.folder.dir, written);
  try {
    return await saveImage({
      rootPath: w.root,
      ...w.picture,
      route: w.folder.route,
      storeName: w.storeName,
      uniqueGroupPrefix: w.ctx.groupId,
      pageIndex: w.ctx.imageSeq,
      pageLabel: w.ctx.positionLabel,
      fileName: w.fileName,
      metadata: w.metadata,
    });
  } catch (e) {
    console.error('[套图] saveImage failed:', e);
    return '';
  }
}
