// What the page's buttons and menus do: the analysis, a generation run, one screen's regeneration,
// video, deletion and inpainting, saving to works, and taking the page's tasks back after a reload.
// Each reads and changes the page's state through its port, so it goes on the same way whichever
// mount started it.
import { looksLikeStructuredAnalysis } from '../../shell/structuredText';
import { saveImage } from '../../services/files/saveImage';
import { requestGalleryReload } from '../../services/gallery/galleryEvents';
import { lastSegment } from '../../services/gallery/shopFiles';
import { toast } from '../../kits/generation/toast';
import { NO_PRODUCT_PHOTO_TEXT, checkInpaintFolder, currentVersionOf, deleteVersionFile, failureText, savedFolderOf, type ResultSlot } from '../../kits/generation/sets';
import { newGroupId, regenerateScreen, requestVideo, runAnalysis, runGeneration, runTracker } from './generation';
import { appliedFieldNames, deriveParamsFromAnalysis, parseSuperAnalysis, screenPrompt, type ScreenContext } from './prompts';
import { rebindScreenTasks, recordRestoredSlots, type ScreenEnd } from './screenTasks';
import { manifestBase, nowIso, saveMetadata, screenPlace, type SetRunIO } from './setFiles';
import { removeSetEntry, writeSetEntry, type SetTarget } from '../../services/saving';
import { GALLERY_FOLDER, PAGE_ROUTE, labelOf, persistFull, updateSlot, type DetailPort } from './state';

const DEFAULT_SUPPLEMENT = '围绕全面优化和效果提升，分析商品事实、品牌DNA和20个详情页方向。';

/** What the actions need besides the state: the shop, and what the page builds from its controls. */
export interface PageEnv {
  port: DetailPort;
  root: string;
  shopName: string;
  /** The prompt context of the screens of set `gid`, from the page's controls as they are now. */
  screenContext: (gid: string) => ScreenContext;
  /** The address a slot's version is shown at. */
  urlOf: (slot: ResultSlot, index: number) => string;
}

export function runIO(env: PageEnv): SetRunIO {
  const { port, root } = env;
  return {
    root,
    shopName: env.shopName,
    updateSlot: (positionId, change) => updateSlot(port, positionId, change),
    replaceSlots: (tasks) => port.set({ tasks }),
    persist: () => persistFull(port),
    reloadGallery: () => root && requestGalleryReload({ rootPath: root, tab: 'gallery', category: GALLERY_FOLDER, path: '' }),
    showing: (groupId) => port.get().taskGroupId === groupId,
  };
}

/**
 * After a reload: the page's tasks still open are taken back and shown in their slots as the saver saved them.
 * On a fresh start the restored slots' tasks are taken back too, should their records be gone.
 */
export function takeBackTasks(env: PageEnv, fresh: boolean): void {
  const s = env.port.get();
  if (fresh) recordRestoredSlots(s.taskGroupId, s.tasks);
  const run = runTracker.current();
  rebindScreenTasks(runIO(env), {
    wanted: () => runTracker.isCurrent(run),
    isFollowed: (id) => runTracker.isFollowed(id),
    follow: (id) => runTracker.follow(id),
    unfollow: (id) => runTracker.unfollow(id),
  });
}

const slotOf = (env: PageEnv, key: string) => env.port.get().tasks.find((s) => s.positionId === key);
const filledProducts = (env: PageEnv) => env.port.get().productImages.filter(Boolean);
/** A screen's place in the set shown: the grid holds the set's screens in screen order. */
const placeOf = (env: PageEnv, gid: string, key: string) => screenPlace(gid, env.port.get().tasks.map((s) => s.positionId), key);

// ---- analysis and generation ----

/** `template` is the chosen analysis template's text; without one the seller's own brief is sent. */
export async function analyse(env: PageEnv, template: string, model: string): Promise<void> {
  const { port } = env;
  const s = port.get();
  const products = filledProducts(env);
  if (products.length === 0) {
    toast('warning', '请先上传商品图');
    return;
  }
  let supplement = template;
  if (!supplement) {
    if (s.params.userPrompt && looksLikeStructuredAnalysis(s.params.userPrompt)) toast('warning', '已忽略非用户提示词或长度超1000字的内容');
    else supplement = s.params.userPrompt;
  }
  try {
    const text = await runAnalysis({ params: s.params, productImages: products, brandImageUrl: s.brandImageUrl, model, supplement: supplement || DEFAULT_SUPPLEMENT });
    port.set({ analysisText: text });
    const parsed = parseSuperAnalysis(text);
    if (!parsed) {
      port.set((now) => ({ superStructuredData: null, params: { ...now.params, userPrompt: text } }));
      toast('warning', 'AI 分析完成，但结构化解析失败，已写入原始文本');
      return;
    }
    const derived = deriveParamsFromAnalysis(parsed);
    port.set((now) => ({ superStructuredData: parsed, params: { ...now.params, ...derived } }));
    const { structure } = s.params;
    if (!structure.includes(s.activeStructurePromptKey) && structure[0]) port.set({ activeStructurePromptKey: structure[0] });
    const names = appliedFieldNames(derived);
    toast('success', names.length ? `AI 分析完成，已应用：${names.join('、')}` : 'AI 分析完成，已生成可编辑提示词、品牌DNA和20方向消费信息');
  } catch (e) {
    toast('error', failureText(e, 'AI 分析失败'));
  }
}

/** A generation run; `submitted` ends the button's busy state once the submissions are answered. */
export async function generate(env: PageEnv, submitted: () => void): Promise<void> {
  const { params } = env.port.get();
  if (params.structure.length === 0) {
    toast('warning', '请至少选择一个详情页结构');
    return;
  }
  if (filledProducts(env).length === 0) {
    toast('warning', '请先上传商品图');
    return;
  }
  const gid = newGroupId();
  env.port.set({ taskGroupId: gid });
  try {
    const outcome = await runGeneration(env.screenContext(gid), runIO(env), (text) => {
      submitted();
      toast('success', text);
    });
    if (outcome.current) toast(outcome.succeeded === outcome.total && !outcome.unsaved ? 'success' : 'warning', outcome.message);
  } catch (e) {
    toast('error', failureText(e, '提交失败'));
  }
}

// ---- one screen ----

export async function regenerate(env: PageEnv, key: string, edited?: string): Promise<void> {
  const { port } = env;
  const { params, taskGroupId: groupId, productImages } = port.get();
  if (!params.drawingModel && !edited) {
    toast('warning', '请选择绘图模型');
    return;
  }
  // A screen drawn without its product is paid for and useless.
  if (!productImages.some(Boolean)) {
    toast('warning', NO_PRODUCT_PHOTO_TEXT);
    return;
  }
  updateSlot(port, key, (s) => ({ ...s, status: 'running', regenerating: true, error: undefined }));
  let end: ScreenEnd;
  try {
    const ctx = env.screenContext(groupId);
    end = await regenerateScreen(ctx, runIO(env), key, edited || screenPrompt(ctx, key), placeOf(env, groupId, key).index);
  } catch (e) {
    end = { status: 'failed', error: failureText(e, '重新生成失败') };
    updateSlot(port, key, (s) => ({ ...s, status: 'failed', regenerating: false, error: end.error }));
  }
  if (end.status === 'success') toast('success', '重新生成完成');
  else if (end.status === 'save_failed') toast('warning', '重新生成完成，' + (end.error ?? '未保存'));
  else toast('error', end.error || '重新生成失败');
  persistFull(port);
}

export async function makeVideo(env: PageEnv, key: string): Promise<void> {
  const slot = slotOf(env, key);
  const version = slot && currentVersionOf(slot);
  if (!version?.url && !version?.localPath) {
    toast('warning', '请先生成图片');
    return;
  }
  updateSlot(env.port, key, (s) => ({ ...s, generatingVideo: true }));
  try {
    const source = { ...version, url: slot ? env.urlOf(slot, slot.currentVersion) || version.url : version.url };
    const videoUrl = await requestVideo(source, key, env.port.get().params.drawingModel);
    updateSlot(env.port, key, (s) => ({ ...s, generatingVideo: false, videoUrl, isVideoMode: true }));
    toast('success', '视频生成完成');
  } catch (e) {
    updateSlot(env.port, key, (s) => ({ ...s, generatingVideo: false }));
    toast('error', failureText(e, '视频生成失败'));
  }
}

export async function deleteSlot(env: PageEnv, key: string): Promise<void> {
  const { root, port } = env;
  const slot = slotOf(env, key);
  const version = slot && currentVersionOf(slot);
  if (version?.localPath && root) {
    try {
      await deleteVersionFile(version, { root, folder: GALLERY_FOLDER });
    } catch (e) {
      toast('error', `删除文件失败: ${failureText(e, String(e))}`);
      return;
    }
  }
  const groupId = port.get().taskGroupId;
  let failed = '';
  if (groupId && root) await removeSetEntry(root, GALLERY_FOLDER, groupId, key).catch((e) => (failed = failureText(e, '写入套图文件失败')));
  port.set((s) => ({ tasks: s.tasks.filter((t) => t.positionId !== key) }));
  runIO(env).reloadGallery();
  // The picture is gone either way; the set file still naming it is the seller's to know.
  if (failed) toast('error', `已删除图片，但套图未更新：${failed}`);
  else toast('success', '已删除');
}

/** Saves every finished screen again into the set, the set file created when missing. */
export async function saveToWorks(env: PageEnv): Promise<void> {
  const { root, port } = env;
  const done = port.get().tasks.filter((s) => s.status === 'success');
  if (done.length === 0) {
    toast('warning', '没有可保存的生成结果');
    return;
  }
  const gid = port.get().taskGroupId || newGroupId();
  if (!port.get().taskGroupId) port.set({ taskGroupId: gid });
  const { params, brandImageUrl } = port.get();
  const products = filledProducts(env);
  let saved = 0;
  let reason = '';
  for (const slot of done) {
    const version = currentVersionOf(slot) ?? slot.versions[0];
    if (!version || !root) continue;
    const prompt = slot.prompt || version.prompt || params.productTitle;
    try {
      const path = await saveImage({
        rootPath: root,
        imageUrl: env.urlOf(slot, slot.currentVersion) || version.url,
        route: PAGE_ROUTE,
        storeName: env.shopName,
        uniqueGroupPrefix: gid,
        pageIndex: placeOf(env, gid, slot.positionId).index,
        pageLabel: slot.positionLabel,
        metadata: saveMetadata(params, products, brandImageUrl, slot.positionId, prompt),
      });
      await writeSetEntry({
        root,
        folder: GALLERY_FOLDER,
        groupId: gid,
        header: manifestBase(gid, params, products, brandImageUrl, true),
        entry: {
          positionId: slot.positionId,
          positionLabel: slot.positionLabel,
          fileName: lastSegment(path),
          prompt,
          taskId: String(slot.taskId),
          status: 'success',
          error: undefined,
          updatedAt: nowIso(),
        },
        order: 'stored',
      });
      saved++;
    } catch (e) {
      reason ||= failureText(e, '保存失败');
    }
  }
  runIO(env).reloadGallery();
  const unsaved = done.length - saved;
  if (saved > 0 && !unsaved) toast('success', `详情页套图已保存到作品库（${saved} 张）`);
  else if (saved > 0) toast('warning', `详情页套图已保存 ${saved} 张，${unsaved} 张未保存：${reason || '项目目录不可用'}`);
  else toast('error', `保存到本地作品库失败：${reason || '请确认项目目录存在'}`);
}

export interface InpaintResult {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
}

/**
 * Where the saver enters an inpaint of the screen: its slot in the set file, whose header stays
 * (the page's header serves only a set file not there yet).
 */
export function inpaintSetOf(env: PageEnv, key: string): Omit<SetTarget, 'keepHeader'> | undefined {
  const { taskGroupId: groupId, params, brandImageUrl } = env.port.get();
  if (!groupId || !env.root) return undefined;
  const slot = slotOf(env, key);
  return {
    folder: GALLERY_FOLDER,
    groupId,
    slot: { positionId: key, positionLabel: labelOf(key), prompt: slot?.prompt ?? '', taskId: String(slot?.taskId ?? '') },
    header: manifestBase(groupId, params, filledProducts(env), brandImageUrl, true),
  };
}

/** Puts an inpainted picture the saver wrote in place of the screen's version; answers whether it was taken. */
export async function takeInpaint(env: PageEnv, key: string, result: InpaintResult): Promise<boolean> {
  const { root, port } = env;
  const check = checkInpaintFolder(result.saveSubDir || savedFolderOf(result.savedPath, root), GALLERY_FOLDER);
  if (!check.ok) {
    toast('error', `局部重绘结果保存目录「${check.folder}」与详情页套图目录不一致，已拒绝登记（避免断链散图）`);
    return false;
  }
  const { taskGroupId: groupId } = port.get();
  if (!groupId || !root) {
    toast('error', '局部重绘缺少套图任务组或项目目录，未保存到作品库（避免散图），请先打开详情页套图后再重绘保存');
    await deleteVersionFile({ url: '', localPath: result.savedPath, fileName: result.fileName, createdAt: '' }, { root, folder: GALLERY_FOLDER }).catch(() => undefined);
    return false;
  }
  const slot = slotOf(env, key);
  const prompt = slot?.prompt ?? '';
  const url = /^https?:\/\//.test(result.savedPath) ? result.savedPath : `file://${result.savedPath}`;
  updateSlot(port, key, (s) => {
    const versions = [...s.versions];
    versions[s.currentVersion] = { ...(versions[s.currentVersion] ?? { createdAt: nowIso() }), url, localPath: result.savedPath, fileName: result.fileName, prompt };
    return { ...s, status: 'success', versions };
  });
  runIO(env).reloadGallery();
  return true;
}
