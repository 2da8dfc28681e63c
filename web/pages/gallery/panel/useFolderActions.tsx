// The panel's folders: creating one where the view is, renaming and deleting one (the open
// sub-folder follows), with the state of the create and rename dialogs.
import { App as AntApp } from 'antd';
import { useState } from 'react';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import { folderTileTarget } from '../../../kits/gallery/galleryActions';
import { ALL, VIDEO_SETS_VIEW, folderNameProblem, quoted } from '../../../kits/gallery/galleryConstants';
import { getGalleryFiles, trimPath } from '../../../kits/gallery/galleryFiles';
import type { MenuItems } from '../../../kits/gallery/floatingMenu';
import type { PanelView } from './usePanelView';
import { rejectionText } from '../../../services/rejectionText';

const folderRel = (f: GalleryEntry) => (f.subPath ? `${f.subPath}/${f.name}` : f.name);

export function useFolderActions(view: PanelView, root: string) {
  const { message, modal } = AntApp.useApp();
  const { tab, category, subPaths, setSubPaths, extraPaths, openSub, afterChange } = view;
  const [createOpen, setCreateOpen] = useState(false);
  const [createName, setCreateNameState] = useState('');
  const [createError, setCreateError] = useState('');
  const [renaming, setRenaming] = useState<{ folder: GalleryEntry; value: string; error: string } | null>(null);

  const folderParent = (f: GalleryEntry) => {
    if (f.tab === 'other') return { root: f.category, category: f.subPath ?? '' };
    const path = trimPath(f.path);
    return { root, category: path.slice(0, path.length - f.name.length).replace(/\/+$/, '') };
  };

  /** The folder a new folder goes into, or the reason there is none. */
  const createParent = (): { root: string; category: string } | string => {
    if (tab === 'other') {
      const open = Object.entries(subPaths).find(([k, v]) => extraPaths.includes(k) && v);
      if (open) return { root: open[0], category: open[1] };
      if (category !== ALL && extraPaths.includes(category)) return { root: category, category: '.' };
      if (extraPaths.length === 1) return { root: extraPaths[0], category: '.' };
      return '请先进入一个外部文件夹';
    }
    if (!root) return '请先选择店铺/项目';
    const sub = category !== ALL && openSub ? `/${openSub}` : '';
    if (tab === 'gallery') return { root, category: category === ALL || category === VIDEO_SETS_VIEW ? 'gallery' : `gallery/${category}${sub}` };
    if (tab === 'materials') return { root, category: category === ALL ? 'materials/主体素材' : `materials/${category}${sub}` };
    return { root, category: category === ALL ? 'works/主图' : `works/${category}${sub}` };
  };

  const openCreate = () => {
    setCreateNameState('');
    setCreateError('');
    setCreateOpen(true);
  };
  const setCreateName = (name: string) => {
    setCreateNameState(name);
    setCreateError('');
  };

  const createFolder = async () => {
    const problem = folderNameProblem(createName, '请输入文件夹名');
    if (problem) {
      setCreateError(problem);
      return;
    }
    const parent = createParent();
    if (typeof parent === 'string') {
      setCreateError(parent);
      message.warning(parent);
      return;
    }
    const name = createName.trim();
    try {
      await getGalleryFiles().createDirectory(parent.root, parent.category, name);
      message.success(`已创建文件夹 ${quoted(name)}`);
      setCreateOpen(false);
      afterChange(true);
    } catch (e) {
      setCreateError(rejectionText(e, String(e)));
      message.error(`创建失败: ${rejectionText(e, String(e))}`);
    }
  };

  const renameFolder = async () => {
    if (!renaming) return;
    const { folder, value } = renaming;
    const problem = folderNameProblem(value, '请输入新文件夹名');
    if (problem) return setRenaming({ ...renaming, error: problem });
    const next = value.trim();
    if (next === folder.name) return setRenaming({ ...renaming, error: '新名称与原名称相同' });
    const parent = folderParent(folder);
    try {
      await getGalleryFiles().renameDirectory(parent.root, parent.category, folder.name, next);
      const rel = folderRel(folder);
      const c = folder.category;
      const open = subPaths[c] ?? '';
      if (open === rel || open.startsWith(rel + '/')) {
        const renamedRel = (folder.subPath ? `${folder.subPath}/` : '') + next;
        setSubPaths((old) => ({ ...old, [c]: renamedRel + open.slice(rel.length) }));
      }
      message.success(`已将 ${quoted(folder.name)} 重命名为 ${quoted(next)}`);
      setRenaming(null);
      afterChange(true);
    } catch (e) {
      setRenaming({ ...renaming, error: rejectionText(e, String(e)) });
      message.error(`重命名失败: ${rejectionText(e, String(e))}`);
    }
  };

  const askDeleteFolder = (folder: GalleryEntry) => {
    modal.confirm({
      title: '删除文件夹',
      content: (
        <div>
          <div>{`确认删除文件夹 ${quoted(folder.name)} 及其所有内容（含子文件夹、文件、套图 manifest）？`}</div>
          <div style={{ color: '#ff4d4f', marginTop: 6 }}>此操作不可撤销！套图 manifest 删除后，对应套图卡片会消失。</div>
        </div>
      ),
      okText: '确认删除',
      okButtonProps: { danger: true },
      cancelText: '取消',
      onOk: async () => {
        const target = folderTileTarget(folder, root);
        try {
          await getGalleryFiles().deleteDirectoryRecursive(target.root, target.category);
          const rel = folderRel(folder);
          const c = folder.category;
          const open = subPaths[c] ?? '';
          if (open === rel || open.startsWith(rel + '/')) setSubPaths((old) => ({ ...old, [c]: folder.subPath ?? '' }));
          message.success(`已删除文件夹 ${quoted(folder.name)}`);
          afterChange(true);
        } catch (e) {
          message.error(`删除失败: ${rejectionText(e, String(e))}`);
        }
      },
    });
  };

  /** The menu of a folder tile. */
  const folderItems = (folder: GalleryEntry): MenuItems => [
    { key: 'rename', label: '重命名', onClick: () => setRenaming({ folder, value: folder.name, error: '' }) },
    { key: 'rmdir', label: '删除文件夹', danger: true, onClick: () => askDeleteFolder(folder) },
  ];

  return {
    createOpen,
    closeCreate: () => setCreateOpen(false),
    openCreate,
    createName,
    setCreateName,
    createError,
    createFolder,
    renaming,
    setRenaming,
    renameFolder,
    folderItems,
  };
}

export type FolderActions = ReturnType<typeof useFolderActions>;
