// Entry the shell loads when a shop is chosen: gallery folders, the browser restore and the
// per-shop file adapters.
export { attachBrowserFs, attachDesktopFs, ensureProjectFs, getProjectFs, detachProjectFs, clearStoredHandle } from './files/projectFs';
import { ProjectFolderService } from './files/ProjectFolderService';

export const ensureProjectGalleryDirs = (rootPath: string) => ProjectFolderService.ensureProjectGalleryDirs(rootPath);
export const ensureBrowserHandle = () => ProjectFolderService.ensureBrowserHandle();
