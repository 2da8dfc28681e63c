// What the inspiration page keeps of a shown set: saving it to the works, and an inpainted
// picture put in place of a screen's current one.
import { findSetBySlot, loadSetManifest, makeSetGroupId, SET_GROUP_PREFIXES } from '../../services/gallery/setManifest';
import type { InpaintSaveResult } from '../../kits/gallery/inpaint/InpaintEditor';
import { replaceSetFile, writeSetEntry, type SetTarget } from '../../services/saving';
import { toast } from '../../kits/generation/toast';
import { acceptGroupId, checkInpaintFolder, currentVersionOf, replacedVersionPatch, savedFolderOf, savedSlotsToSave } from '../../kits/generation/sets';
import { taskImageBytes, worksSlotContext } from '../../kits/generation/sets';
import { manifestBase, newSetTitle, saveResult } from './generation';
import type { InspirationPage } from './runs';
import { GALLERY_CATEGORY, GALLERY_DIR, TASK_TYPE, type InspirationSlot } from './state';

export function useInspirationWorks(page: InspirationPage) {
  const { rootPath, storeName, state, view } = page;
  const { sessionRef, patchSession, patchSlot } = state;
  const { drawingModel } = page.models;

  const saveToWorks = async () => {
    const s = sessionRef.current;
    const successes = savedSlotsToSave(view.viewOnly, rootPath, s.tasks);
    if (!successes) return;
    const hadGroup = !!acceptGroupId(s.taskGroupId);
    const groupId = hadGroup ? s.taskGroupId : makeSetGroupId(SET_GROUP_PREFIXES.inspiration);
    if (!hadGroup) patchSession({ taskGroupId: groupId });
    const p = page.runParamsNow();
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    const title = (typeof stored?.title === 'string' && stored.title) || (await newSetTitle(rootPath, storeName, p, s.structuredData?.productName));
    const createdAt = typeof stored?.createdAt === 'string' ? stored.createdAt : undefined;
    const base = { ...(stored ?? {}), ...manifestBase({ groupId, title, storeName, params: p, drawingModel, session: s, selected: s.tasks.map((t) => t.positionId), createdAt }) };
    if (hadGroup && stored && stored.images.length > 0) {
      const written = await replaceSetFile(rootPath, GALLERY_DIR, { ...base, groupId, images: stored.images }).catch((e: Error) => toast('error', e.message));
      if (!written) return;
      return toast('success', `已保存 ${stored.images.filter((i) => i.status === 'success').length} 张到作品库`);
    }
    let n = 0;
    let entryFailure = '';
    for (const [i, slot] of successes.entries()) {
      const v = currentVersionOf(slot) ?? slot.versions[0];
      if (!v) continue;
      let bytes: Uint8Array;
      try {
        bytes = await taskImageBytes({ resultUrl: v.originUrl || view.urlOf(slot, slot.currentVersion) || v.url });
      } catch (e) {
        console.warn('[灵感] 保存到作品库下载失败:', e);
        continue;
      }
      const ctx = worksSlotContext(groupId, title, slot, i);
      const saved = await saveResult({ root: rootPath, storeName, ctx, params: p, model: drawingModel, styleImageCount: s.styleImages.length, bytes, base, taskId: String(slot.taskId) });
      if (saved) n++;
      entryFailure ||= saved?.entryFailure ?? '';
    }
    if (!n) return toast('error', '保存失败');
    if (entryFailure) return toast('error', `图片文件已保存 ${n} 张，但未登记到作品库：${entryFailure}`);
    const written = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    if (!written || written.images.filter((e) => e.status === 'success').length < n) {
      return toast('warning', `图片文件已保存 ${n} 张，但 _set_ 套图登记文件写盘失败，未登记到作品库（标记失败，不误报成功）`);
    }
    toast('success', `已保存 ${n} 张到作品库`);
  };

  const onInpaintSaved = async (slot: InspirationSlot, r: InpaintSaveResult) => {
    const folder = r.saveSubDir || savedFolderOf(r.originalFilePath || r.savedPath, rootPath);
    const check = checkInpaintFolder(folder, GALLERY_DIR);
    view.setInpaintSlot(null);
    if (!check.ok) {
      return toast('warning', `局部重绘图片已保存到 ${check.folder}，与当前套图目录 ${GALLERY_CATEGORY} 不一致，未登记到套图（避免产生散图）`);
    }
    const old = currentVersionOf(slot);
    const url = /^https?:\/\//.test(r.savedPath) ? r.savedPath : 'file://' + r.savedPath;
    patchSlot(slot.positionId, replacedVersionPatch({ ...(old ?? {}), url, localPath: r.savedPath, fileName: r.fileName, createdAt: new Date().toISOString(), prompt: old?.prompt }));
    view.resetUrls();
    if (!rootPath) return;
    const s = sessionRef.current;
    // The saver entered it in the run's set file already.
    if (inpaintSet(slot)) return;
    const groupId = (await findSetBySlot(rootPath, GALLERY_DIR, slot.positionId).catch(() => null))?.groupId || '';
    if (!groupId) return toast('error', '局部重绘缺少套图上下文，新图未登记到套图，请联系管理员');
    const stored = await loadSetManifest(rootPath, GALLERY_DIR, groupId).catch(() => null);
    const entry = stored?.images.find((m) => m.positionId === slot.positionId);
    // A later member: the set file keeps its header.
    await writeSetEntry({
      root: rootPath,
      folder: GALLERY_DIR,
      groupId,
      entry: { positionId: slot.positionId, positionLabel: slot.positionLabel, fileName: r.fileName, prompt: old?.prompt ?? slot.prompt, imageSeq: entry?.imageSeq, setTitle: stored?.title, status: 'success', error: undefined },
      header: { groupId, taskType: TASK_TYPE },
      keepHeader: true,
    }).catch((e: Error) => toast('error', `局部重绘图片已保存，但${e.message}`));
  };

  /** Where an inpaint of the screen is entered: its slot in the run's set file, whose header stays. */
  const inpaintSet = (slot: InspirationSlot): Omit<SetTarget, 'keepHeader'> | undefined => {
    const groupId = sessionRef.current.taskGroupId;
    const old = currentVersionOf(slot);
    // A picture from another folder is saved beside it and not entered in this set.
    if (!rootPath || !groupId || !old?.localPath || !checkInpaintFolder(savedFolderOf(old.localPath, rootPath), GALLERY_DIR).ok) return undefined;
    return {
      folder: GALLERY_DIR,
      groupId,
      slot: { positionId: slot.positionId, positionLabel: slot.positionLabel, prompt: old?.prompt ?? slot.prompt, status: 'success', error: undefined },
      header: { groupId, taskType: TASK_TYPE },
      bare: true,
    };
  };

  return { onSave: saveToWorks, onInpaintSaved, inpaintSet };
}
