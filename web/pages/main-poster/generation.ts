// The poster page's run, apart from the component: the plan of one set (layouts, prompts,
// casting fixed by the group id), the submissions and the PNG text each carries, and the saving
// of a shown direction into its file and manifest slot when the set goes to the works.

import type { DirectionBrief, ProductFacts } from '../../services/analysis/structuredAnalysis';
import { buildLayoutPlanPrompt, planLayouts, type CastPlan, type LayoutPlan, type ModelDna } from '../../kits/generation/sets/setLayoutPlan';
import { getStructurePreset, type StructurePreset } from '../../presets/poster';
import { buildPosterPrompt } from '../../kits/prompts/poster/posterPrompt';
import { base64ToBytes, downloadFile } from '../../services/files/downloadFile';
import { buildSetFileName, detectImageExtension } from '../../services/gallery/galleryNaming';
import type { SetManifestBase, SetSlot } from '../../services/gallery/setManifest';
import { writeSetEntry } from '../../services/saving';
import { buildDrawingRequest } from '../../services/tasks/drawingSubmit';
import type { TaskSubmission } from '../../services/tasks/submitTask';
import { drawingModelName, nextSetTitle, positionTask, setPromptInputs, resolveCast, setManifestBase, setMemberMetadata, setMemberPath, supplementOf } from '../../kits/generation/sets';
import { taskImageOf, writeSetMember, type ManifestBaseInputs, type SetTaskContext } from '../../kits/generation/sets';
import { GALLERY_DIR, POLL_PAGE, POSTER_FOLDER, TASK_TYPE, type PosterParams, type PosterSession } from './state';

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

/** The people of one direction; the set's group id fixes the casting draw. */
export function posterCast(params: PosterParams, session: PosterSession, pageId: string, castSeed: string) {
  return resolveCast({
    supplement: session.structuredData ? '' : supplementOf(session.prompt),
    style: session.styleDNA,
    outputLanguage: params.outputLanguage,
    targetRegion: params.creativeControls.targetRegion,
    category: session.structuredData?.category ?? '',
    pageId,
    castSeed,
  });
}

/** The prompt of one direction, without its layout block. */
export function posterPromptOf(params: PosterParams, session: PosterSession, direction: string, people: { dna: ModelDna; cast: CastPlan }): string {
  return buildPosterPrompt({
    ...setPromptInputs(params, session),
    direction,
    preset: getStructurePreset(params.structurePresetId),
    creativeControls: params.creativeControls,
    category: session.structuredData?.category ?? '',
    modelDna: people.dna,
    castPlan: people.cast,
  });
}

/** Every direction of one run, in item order, with its layout block when its layout is managed. */
export function planRun({ params, session, groupId, selected }: RunInputs): PlannedDirection[] {
  const preset = getStructurePreset(params.structurePresetId);
  const keys = preset.items.map((i) => i.key).filter((k) => selected.includes(k));
  const layouts = planLayouts(keys, preset.id, groupId);
  return keys.map((key, index) => {
    const item = preset.items.find((i) => i.key === key)!;
    let prompt = posterPromptOf(params, session, key, posterCast(params, session, 'selling_detail', groupId));
    const layout = layouts[key];
    if (layout.managed) prompt += '\n\n' + buildLayoutPlanPrompt(layout, index > 0 ? layouts[keys[index - 1]] : null);
    return { positionId: key, positionLabel: item.label, imageSeq: index + 1, layout, prompt };
  });
}

export type PosterTaskContext = SetTaskContext;

export function posterSubmission(ctx: PosterTaskContext, params: PosterParams, model: string, images: string[]): TaskSubmission {
  const sizeValue = { ratio: params.aspectRatio, resolution: params.resolution };
  const { width, height } = buildDrawingRequest(ctx.prompt, model, sizeValue, {}) as { width?: number; height?: number };
  return { taskType: TASK_TYPE, model, width, height, sizeValue, ...positionTask(ctx, params, images, POLL_PAGE, { negative_prompt: '' }) };
}

/** Set title: the stem of feature, shop, platform, product and mode, and the next free serial. */
export function newSetTitle(root: string, storeName: string, params: PosterParams, productName: string | undefined): Promise<string> {
  return nextSetTitle(POSTER_FOLDER, root, storeName, params.platform, productName, getStructurePreset(params.structurePresetId).label);
}

export function manifestBase(args: Omit<ManifestBaseInputs, 'taskType' | 'extra' | 'params'> & { params: PosterParams; preset: StructurePreset }): SetManifestBase {
  return setManifestBase({ ...args, taskType: TASK_TYPE, extra: { creativeControls: args.params.creativeControls } });
}

/** The first image of a finished task: its URL, else its inline data as a PNG data URL. */
export const resultImageOf = taskImageOf;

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
  /** Why the file is saved but its set entry is not. */
  entryFailure?: string;
}

/** A direction's PNG text; the model by its shown name. */
export function posterMetadata(a: Pick<SaveResultArgs, 'ctx' | 'params' | 'model' | 'styleImageCount'>): Record<string, string> {
  const metadata = setMemberMetadata({ ...a, model: drawingModelName(a.model), taskType: TASK_TYPE });
  if (a.ctx.layout) metadata.layout = JSON.stringify(a.ctx.layout);
  return metadata;
}

/** Writes a shown direction's member file (saving to the works) and registers it in the manifest; a failed write answers null. */
export async function saveResult(a: SaveResultArgs): Promise<SavedResult | null> {
  const fileName = buildSetFileName(a.ctx.setTitle, a.ctx.positionLabel, a.ctx.imageSeq, detectImageExtension(a.image, a.bytes));
  const metadata = posterMetadata(a);
  const picture = a.bytes ? { imageData: a.bytes } : { imageUrl: a.image };
  const path = await writeSetMember({ folder: POSTER_FOLDER, root: a.root, storeName: a.storeName, ctx: a.ctx, fileName, picture, metadata });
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
  const entryFailure = await writeSetEntry({ root: a.root, folder: GALLERY_DIR, groupId: a.ctx.groupId, entry: slot, header: a.base }).then(
    () => undefined,
    (e: Error) => e.message,
  );
  return path ? { localPath: path, fileName: savedName, ...(entryFailure ? { entryFailure } : {}) } : null;
}

/** The physical path of a member file: root, the folder's physical name, the file. */
export const memberPath = (root: string, fileName: string) => setMemberPath(root, GALLERY_DIR, fileName);

export type { ProductFacts, DirectionBrief };
export { drawingImages, editedRegenerationPrompt, layoutOf, resolveCast, supplementOf } from '../../kits/generation/sets';
