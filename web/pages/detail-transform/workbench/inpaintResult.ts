// An inpainted page: the saver wrote it and its entry in the set file; it is taken only when it
// was saved in the set's own folder, then put in place of the page's current version.
import type { SetTarget } from '../../../services/saving';
import { toast } from '../../../kits/generation/toast';
import { checkInpaintFolder, currentVersionOf, savedFolderOf } from '../../../kits/generation/sets';
import { manifestBase, versionMode, type RunIO, type SetContext } from './generationRun';
import type { TransformVersion } from './slots';
import type { WorkbenchState } from './workbenchState';

export interface InpaintSaved {
  savedPath: string;
  fileName: string;
  saveSubDir?: string;
}

export interface InpaintWiring {
  io: RunIO;
  /** Closes the editor once its result is taken. */
  close: () => void;
}

export async function acceptInpaintResult(s: WorkbenchState, w: InpaintWiring, positionId: string, r: InpaintSaved): Promise<void> {
  const { config, root, groupId } = s;
  const check = checkInpaintFolder(r.saveSubDir || savedFolderOf(r.savedPath, root), config.galleryDir);
  if (!check.ok) {
    toast('error', `局部重绘结果落盘目录(${check.folder || '未知'})与套图目录(${config.galleryPath})不一致，未登记到套图，请在套图内已落盘图片上重绘`);
    return;
  }
  const url = /^https?:\/\//.test(r.savedPath) ? r.savedPath : `file://${r.savedPath}`;
  w.io.updateSlot(positionId, (x) => {
    const versions = [...x.versions];
    const old = versions[x.currentVersion];
    if (old) versions[x.currentVersion] = { ...old, url, localPath: r.savedPath, fileName: r.fileName };
    return { ...x, status: 'success', versions };
  });
  w.close();
  if (!root || !groupId) toast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
}

/**
 * Where the saver enters an inpaint of the page: its slot in the set file, whose header stays
 * (the header of the click serves only a set file not there yet).
 */
export function inpaintSetOf(s: WorkbenchState, context: () => SetContext, positionId: string): Omit<SetTarget, 'keepHeader'> | undefined {
  const { config, root, groupId, prompt } = s;
  if (!root || !groupId) return undefined;
  const slot = s.slotsRef.current.find((x) => x.positionId === positionId);
  const version = slot && (currentVersionOf(slot) as TransformVersion | undefined);
  const mode = versionMode(config, version, prompt);
  const base = manifestBase(context(), { groupId, title: s.setTitle || config.setTitle, createdAt: new Date().toISOString(), promptMode: mode });
  const header = { groupId, createdAt: base.createdAt, title: base.title, storeName: base.storeName, taskType: base.taskType, aspectRatio: base.aspectRatio, resolution: base.resolution, selectedDrawingModel: base.selectedDrawingModel, selectedLanguageModel: base.selectedLanguageModel, images: [] };
  return {
    folder: config.galleryDir,
    groupId,
    slot: { positionId, positionLabel: slot?.positionLabel, prompt: version?.prompt ?? slot?.prompt ?? '', taskId: String(slot?.taskId ?? ''), promptMode: mode },
    header,
    order: 'positionDigits',
  };
}
