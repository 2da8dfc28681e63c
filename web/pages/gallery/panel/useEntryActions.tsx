// What the panel does to its entries: dropping onto a folder, sending into a gallery folder,
// deleting one entry or the selection, importing files or a URL into the materials, and the
// context menu of an entry and of the background.
import { App as AntApp } from 'antd';
import type { ReactNode, RefObject } from 'react';
import { useNavigate } from 'react-router-dom';
import { downloadFile } from '../../../services/files/downloadFile';
import { openGalleryFileLocation } from '../../../services/files/fileLocation';
import { GALLERY_DIR_TO_LABEL } from '../../../services/files/functionRegistry';
import { detectImageFormat } from '../../../services/files/mediaSignature';
import { saveToWork, sendToMaterials } from '../../../services/files/saveImage';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { deleteEntry, deleteMessage, folderTileTarget, imageSetNoun, placeEntries, placeMessage, type PanelEntry } from '../../../kits/gallery/galleryActions';
import { ALL, setLoadRoute } from '../../../kits/gallery/galleryConstants';
import type { GalleryMenuOptions } from '../../../kits/gallery/galleryContextMenu';
import { getGalleryFiles } from '../../../kits/gallery/galleryFiles';
import type { MenuItems } from '../../../kits/gallery/floatingMenu';
import { costLabel } from '../../../kits/gallery/tools/imageTools';
import type { GlobalGalleryPanelProps } from '../GlobalGalleryPanel';
import type { FolderActions } from './useFolderActions';
import type { PanelDialogState } from './usePanelDialogs';
import { coverOf, urlOf, type EntryTools } from './useEntryTools';
import type { PanelView } from './usePanelView';
import { rejectionText } from '../../../services/rejectionText';

export interface EntryActionDeps {
  root: string;
  view: PanelView;
  dialogs: PanelDialogState;
  tools: EntryTools;
  folders: FolderActions;
  fileInput: RefObject<HTMLInputElement>;
  props: GlobalGalleryPanelProps;
}

export function useEntryActions({ root, view, dialogs, tools, folders, fileInput, props }: EntryActionDeps) {
  const { message, modal } = AntApp.useApp();
  const navigate = useNavigate();
  const { tab, category, selected, selectedEntries, reload, afterChange } = view;

  // ---------------------------------------------------------------- moving

  const dropOnFolder = async (folder: GalleryEntry, dragged: GalleryEntry) => {
    const group = selected.has(dragged.id) && selectedEntries.length > 1 ? selectedEntries : [dragged];
    const mode = dragged.tab === folder.tab ? 'move' : 'copy';
    const s = await placeEntries(group, root, folderTileTarget(folder, root), mode);
    if (s.skipped) message.warning(`${s.skipped} 个文件源与目标相同，已跳过`);
    if (s.failed) message.error(`${s.failed} 个文件移动失败${s.errors.length ? `：${s.errors[0]}` : ''}`);
    const ok = placeMessage(s, mode, folder.name);
    if (ok) message.success(ok);
    afterChange(true);
  };

  const sendToGallery = async (targets: GalleryEntry[], kind: string) => {
    const label = GALLERY_DIR_TO_LABEL[kind] ?? kind;
    let ok = 0;
    let lastError = '';
    for (const e of targets) {
      const s = await placeEntries([e], root, { root, category: `gallery/${kind}` }, 'move');
      if (s.sets + s.plainFiles > 0 && s.failed === 0) ok++;
      else lastError = s.errors[0] ?? (s.skipped ? '源与目标相同' : '未知错误');
    }
    if (targets.length > 1) message.info(`已完成转移 ${ok}/${targets.length} 到 ${label}`);
    else if (ok) message.success(`已转移到 ${label}`);
    else message.error(`转移失败：${lastError}`);
    afterChange();
  };

  // ---------------------------------------------------------------- deleting

  const runDelete = async (entry: PanelEntry) => {
    const o = await deleteEntry(entry, root);
    if (o.ok) message.success(deleteMessage(o));
    else message.error(deleteMessage(o));
    afterChange();
  };

  const askDelete = (entry: PanelEntry) => {
    let title = '确认删除？';
    let content: ReactNode = entry.name;
    if (!entry.memberOf && entry.setKind === 'video_set') {
      title = '确认删除整套视频套装？';
      content = (
        <div>
          <div>{entry.name}</div>
          <div>将逐个删除套装中的所有文件，并最后删除套装索引。此操作不可恢复。</div>
        </div>
      );
    } else if (!entry.memberOf && entry.setKind) {
      title = '确认删除整套' + imageSetNoun(entry.category) + '？';
      content = (
        <div>
          <div>{entry.name}</div>
          <div>将逐个删除套图中的所有图片，并最后删除 _set_ 索引。此操作不可恢复。</div>
        </div>
      );
    } else if (entry.memberOf) {
      title = '确认从套图中移除？';
    }
    modal.confirm({ title, content, okText: '删除', okButtonProps: { danger: true }, cancelText: '取消', onOk: () => runDelete(entry) });
  };

  const askBatchDelete = () => {
    const list = selectedEntries;
    if (list.length === 0) return;
    modal.confirm({
      title: `确认删除 ${list.length} 张图片？`,
      content: '删除后无法恢复，是否继续？',
      okText: '删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        let deleted = 0;
        const errors: string[] = [];
        for (const e of list) {
          const o = await deleteEntry(e, root);
          if (o.ok) deleted++;
          else errors.push(`${e.name}: ${o.error ?? ''}`);
        }
        if (deleted) message.success(`已删除 ${deleted} 张图片`);
        if (errors.length) message.error(`删除失败: ${errors.join('；')}`);
        afterChange();
      },
    });
  };

  // ---------------------------------------------------------------- imports

  const importTarget = () => (tab === 'materials' && category !== ALL ? category : '主体素材');

  const importFiles = async (list: FileList | null) => {
    if (!list || list.length === 0) return;
    if (!root) return message.warning('请先选择店铺/项目');
    for (const file of Array.from(list)) {
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        await getGalleryFiles().saveFile(root, `materials/${importTarget()}`, `${Date.now()}_${file.name}`, bytes);
        message.success('已导入');
      } catch (e) {
        message.error(`导入失败: ${rejectionText(e, String(e))}`);
      }
    }
    afterChange();
  };

  const importUrl = async (url: string) => {
    if (!root) return message.warning('请先选择店铺/项目');
    try {
      const bytes = await downloadFile(url.trim());
      const subtype = detectImageFormat(bytes) || 'png';
      await getGalleryFiles().saveFile(root, `materials/${importTarget()}`, `${Date.now()}_import.${subtype}`, bytes);
      message.success('已从 URL 导入');
      dialogs.setUrlImport(null);
      afterChange();
    } catch (e) {
      message.error(`导入失败: ${rejectionText(e, String(e))}`);
    }
  };

  // ---------------------------------------------------------------- menus

  const openLocation = async (e: GalleryEntry) => {
    const target = e.setKind === 'video_set' ? { tab: 'gallery', path: `gallery/${e.videoSetManifestCategory || e.category}` } : e;
    try {
      await openGalleryFileLocation(root, target);
    } catch (err) {
      message.error(rejectionText(err, '打开文件位置失败'));
    }
  };

  /** Sends an entry's picture into a library folder; that library's own tab reloads. */
  const sendInto = async (e: GalleryEntry, library: 'materials' | 'works', path: string, save: (url: string) => Promise<unknown>) => {
    try {
      await save(await urlOf(e));
      message.success(`已发送到${library === 'materials' ? '素材库' : '作品库'} - ${path}`);
      if (tab === library) reload();
    } catch (err) {
      message.error(`发送失败: ${rejectionText(err, String(err))}`);
    }
  };
  const pathOf = (cat: string, sub?: string) => (sub ? `${cat}/${sub}` : cat);

  const menuOptions = (entry: GalleryEntry): GalleryMenuOptions => ({
    tab,
    selectedCategory: category,
    hasShop: !!root,
    selectedEntries: selected.has(entry.id) ? selectedEntries : [],
    materialSubdirs: view.materialSubdirs,
    workSubdirs: view.workSubdirs,
    inpaintEnabled: tools.switches.inpaint,
    whiteBgEnabled: tools.switches.whiteBg,
    whiteBgCost: costLabel(tools.whiteBgUnit),
    whiteBgUnitCost: tools.whiteBgUnit,
    silentMode: tools.silent,
    keepShortEdge: tools.keepShortEdge,
    onView: dialogs.view,
    onOpenLocation: openLocation,
    onSendToVideoEditor: props.onSendToVideoEditor,
    onSendMaterial: (e, cat, sub) => sendInto(e, 'materials', pathOf(cat, sub), (url) => sendToMaterials(root, url, pathOf(cat, sub))),
    onSendWork: (e, cat, sub) => sendInto(e, 'works', pathOf(cat, sub), (url) => saveToWork(root, url, cat, sub)),
    onSendToGallery: (targets, kind) => void sendToGallery(targets, kind),
    onSendToReference: props.onSendToReference ? async (e) => props.onSendToReference!(await urlOf(e)) : undefined,
    onSendToBrandRef: props.onSendToBrandRef ? (e) => void tools.sendToBrandRef(e) : undefined,
    onConvert: (e, w, h) => void tools.convert(e, w, h),
    onConvertCustom: (e) => dialogs.setCustomConvert(coverOf(e)),
    onToggleKeepShortEdge: tools.toggleKeepShortEdge,
    onEditImage: props.onEditImage ? async (e) => props.onEditImage!(await urlOf(e), e.originalFilePath) : undefined,
    onInpaint: tools.openInpaint,
    onInpaintDisabled: () => message.warning('局部重绘功能未启用，请在任务类型配置中开启'),
    onWhiteBg: tools.whiteBg,
    onSendToPostProcess: props.onSendToPostProcess ? async (e) => props.onSendToPostProcess!(await urlOf(e)) : undefined,
    onLoadToEditor: (e) => navigate(`${setLoadRoute(e.category)}?loadSet=${encodeURIComponent(e.setGroupId ?? '')}`),
    onLoadVideoSet: props.onLoadVideoSet,
    // the set itself: its page opens with it, and its cover's text is read
    onEditPrompt: (e) => dialogs.setEditPromptEntry(e),
    onDelete: (e) => askDelete(e as PanelEntry),
  });
  /** The menu's options once the entry's redraw price is known (its picture's size read). */
  const pricedMenuOptions = async (entry: GalleryEntry): Promise<GalleryMenuOptions> => {
    const price = await tools.inpaintPriceOfEntry(entry);
    return { ...menuOptions(entry), inpaintCost: costLabel(price.error ? 0 : price.total) };
  };

  const backgroundItems: MenuItems = [
    { key: 'import', label: '导入图片', onClick: () => fileInput.current?.click() },
    { key: 'import-url', label: '从 URL 导入', onClick: () => dialogs.setUrlImport({ value: '' }) },
    { key: 'mkdir', label: '添加文件夹', onClick: folders.openCreate },
  ];

  return { dropOnFolder, askDelete, askBatchDelete, importFiles, importUrl, openLocation, menuOptions, pricedMenuOptions, backgroundItems };
}
