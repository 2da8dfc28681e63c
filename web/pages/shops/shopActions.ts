// The page's actions on shops, apart from the page so that their rules can be tested alone.
import { isDesktopShell } from '../../shell/host';
import { invoke } from '../../shell/host';
import { useStore } from '../../shell/store';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import {
  buildShopRootPath,
  buildWebProjectMeta,
  createLocalProject,
  describeProjectMeta,
  type DetectedMeta,
  type Project,
} from './localProjects';
import { rejectionText } from '../../services/rejectionText';

export interface CreateShopForm {
  name: string;
  folder: string;
  description?: string;
  platform?: string;
  category?: string;
}

export type ShopResult = { ok: true; project: Project } | { ok: false; message: string };

export async function createShop(form: CreateShopForm): Promise<ShopResult> {
  const folder = (form.folder ?? '').trim();
  if (!folder) return { ok: false, message: '请先选择或输入店铺存储目录' };
  const rootPath = buildShopRootPath(folder, form.name, form.category || undefined);

  try {
    await ProjectFolderService.createProjectStructure(rootPath);
  } catch (error) {
    // In the host a shop without its folder tree is no shop: report it and add nothing.
    if (isDesktopShell()) return { ok: false, message: '创建失败: ' + rejectionText(error, String(error)) };
    console.warn('[createProjectStructure]', error);
  }

  let project: Project;
  try {
    project = await createLocalProject({
      name: form.name,
      description: form.description || '',
      platform: form.platform,
      category: form.category || '',
      rootPath,
    });
  } catch (error) {
    console.error('[handleCreate] 创建项目失败:', error);
    return { ok: false, message: '创建失败' };
  }

  try {
    await ProjectFolderService.saveUserData(rootPath, 'projectMeta.json', new TextEncoder().encode(buildWebProjectMeta(project)));
  } catch (error) {
    console.warn('[saveUserData]', error);
  }

  useStore.getState().setCurrentProject({ id: project.id, name: project.name, rootPath: project.rootPath });
  return { ok: true, project };
}

/** Read before adding an existing folder; null when no metadata is found (or in a browser). */
export async function detectShopMeta(folder: string): Promise<DetectedMeta | null> {
  if (!isDesktopShell()) return null;
  try {
    return describeProjectMeta(await ProjectFolderService.readProjectMeta(folder));
  } catch (error) {
    console.warn('[handleSelectLoadFolder] 预读失败:', error);
    return null;
  }
}

export type EnterResult = { ok: true } | { ok: false; message?: string };

/**
 * Selects a shop to work in. On the desktop the folder must still be a shop folder: an entry
 * whose folder was cleared, moved or emptied would otherwise open with every save failing
 * or landing in a tree that the program silently recreates.
 */
export async function enterShop(project: Pick<Project, 'id' | 'name' | 'rootPath'>): Promise<EnterResult> {
  const rootPath = project.rootPath || '';
  if (isDesktopShell()) {
    if (!rootPath.trim()) return { ok: false, message: '该店铺没有店铺目录，请先编辑店铺填写店铺根目录' };
    // "~" is expanded by the host's writing commands only, so such a path cannot be tested here.
    if (!rootPath.startsWith('~')) {
      let valid = true;
      try {
        valid = (await invoke<boolean>('is_valid_project_root', { path: rootPath })) === true;
      } catch (error) {
        console.warn('[enterShop] 无法检查店铺目录:', error);
      }
      if (!valid) return { ok: false, message: `店铺目录不存在或不是有效的店铺目录：${rootPath}` };
    }
  } else {
    let granted = false;
    try {
      granted = await ProjectFolderService.ensureBrowserHandle();
    } catch {
      granted = false;
    }
    if (!granted) return { ok: false };
  }
  useStore.getState().setCurrentProject({ id: project.id, name: project.name, rootPath });
  return { ok: true };
}
