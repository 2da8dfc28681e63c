// What the poster page keeps of a shown set: saving it to the works, and an inpainted picture
// put in place of a direction's current one.
import { loadSetManifest, makeSetGroupId, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import { replaceSetFile, type SetTarget } from '../../services/saving';
import { getStructurePreset } from '../../presets/poster';
import type { InpaintSaveResult } from '../../kits/gallery/inpaint/InpaintEditor';
import { toast } from '../../kits/generation/toast';
import { acceptGroupId, currentVersionOf, deleteVersionFile, replacedVersionPatch, savedSlotsToSave, worksSlotContext } from '../../kits/generation/sets';
import { manifestBase, newSetTitle, resultBytes, saveResult } from './generation';
import type { PosterPage } from './runs';
import { GALLERY_DIR, TASK_TYPE, type PosterSlot } from './state';

export function usePosterWorks(page: PosterPage) {
  const { rootPath, storeName, state, view } = page;
  const { sessionRef, patchSlot } = state;
  const { drawingModel } = page.models;

  const saveToWorks = async () => {
    const s = sessionRef.current;
    const successes = savedSlotsToSave(view.viewOnly, rootPath, s.tasks);
    if (!successes) return;
    const params = state.params;
    const groupId = acceptGroupId(s.taskGroupId) ?? makeSetGroupId(SET_GROUP_PREFIXES.poster);
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    if (stored && stored.images.length > 0) {
      const written = await replaceSetFile(rootPath, GALLERY_DIR, { ...stored, groupId }).catch((e: Error) => toast('error', e.message));
      if (!written) return;
      return toast('success', `已保存 ${stored.images.filter((i) => i.status === 'success').length} 张到作品库`);
    }
    let n = 0;
    let entryFailure = '';
    const title = await newSetTitle(rootPath, storeName, params, s.structuredData?.productName);
    const preset = getStructurePreset(params.structurePresetId);
    const base = manifestBase({ groupId, title, storeName, params, drawingModel, session: s, preset, selected: successes.map((t) => t.positionId) });
    for (const [i, slot] of successes.entries()) {
      const v = currentVersionOf(slot);
      if (!v) continue;
      if (v.localPath) {
        n++;
        continue;
      }
      const image = view.urlOf(slot, slot.currentVersion) || v.url;
      const bytes = await resultBytes(image);
      const ctx = worksSlotContext(groupId, title, slot, i);
      const saved = await saveResult({ root: rootPath, storeName, ctx, params, model: drawingModel, styleImageCount: s.styleImages.length, image, bytes, base, taskId: String(slot.taskId) });
      if (saved) n++;
      entryFailure ||= saved?.entryFailure ?? '';
    }
    if (n && entryFailure) return toast('error', `图片文件已保存 ${n} 张，但未登记到作品库：${entryFailure}`);
    toast(n ? 'success' : 'error', n ? `已保存 ${n} 张到作品库` : '保存失败');
  };

  /** Where an inpaint of the card is entered: its slot in the run's set file, whose header stays. */
  const inpaintSet = (slot: PosterSlot): Omit<SetTarget, 'keepHeader'> | undefined => {
    const groupId = sessionRef.current.taskGroupId;
    if (!rootPath || !groupId) return undefined;
    const old = currentVersionOf(slot);
    return { folder: GALLERY_DIR, groupId, slot: { positionId: slot.positionId, inpaintFrom: old?.localPath || '' }, header: { taskType: TASK_TYPE }, withPath: true };
  };

  // The saver wrote the file and its entry in the set file; the card shows it.
  const onInpaintSaved = async (slot: PosterSlot, r: InpaintSaveResult) => {
    const old = currentVersionOf(slot);
    if (!rootPath || !sessionRef.current.taskGroupId) {
      await deleteVersionFile({ url: '', localPath: r.savedPath, fileName: r.fileName, createdAt: '' }, { root: rootPath, folder: r.saveSubDir || GALLERY_DIR }).catch(() => false);
      return toast('error', '局部重绘缺少套图上下文，已删除未登记的新图，请联系管理员');
    }
    patchSlot(slot.positionId, replacedVersionPatch({ url: '', localPath: r.savedPath, fileName: r.fileName, createdAt: new Date().toISOString(), prompt: old?.prompt }));
    view.resetUrls();
    view.setInpaintSlot(null);
  };

  return { onSave: saveToWorks, onInpaintSaved, inpaintSet };
}
