// The shell starts a few file-service steps (gallery folders, the shop's file adapter, the
// staging sweep), the task poller and the result saver. Those modules are loaded on first use so that start-up does
// not wait for them and so that the store can start them although they import the store themselves.

export interface ProjectFsModule {
  ensureProjectGalleryDirs: (rootPath: string) => Promise<unknown>;
  ensureBrowserHandle: () => Promise<boolean>;
  attachDesktopFs: (id: string | number, rootPath: string) => unknown;
  attachBrowserFs: (id: string | number) => Promise<unknown>;
}

export interface StagingModule {
  sweepStaging: (rootPath: string, days?: number, options?: { pageKeys?: readonly string[] }) => Promise<number>;
  STAGING_PAGE_KEYS: readonly string[];
}

export interface TaskPollerModule {
  startTaskPoller: () => void;
  stopTaskPoller: () => void;
  /** Starts the saver of paid results, which follows the poller's cycles; answers its stop. */
  startResultSaver: () => () => void;
}

export async function loadTaskPollerModule(): Promise<TaskPollerModule> {
  const [poller, saving] = await Promise.all([import('../services/tasks/TaskPoller'), import('../services/saving/resultSaver')]);
  return { startTaskPoller: poller.startTaskPoller, stopTaskPoller: poller.stopTaskPoller, startResultSaver: saving.startResultSaver };
}

export async function loadProjectFsModule(): Promise<ProjectFsModule> {
  const [folder, adapters] = await Promise.all([import('../services/files/ProjectFolderService'), import('../services/files/projectFs')]);
  const service = folder.ProjectFolderService;
  return {
    ensureProjectGalleryDirs: (root) => service.ensureProjectGalleryDirs(root),
    ensureBrowserHandle: () => service.ensureBrowserHandle(),
    attachDesktopFs: (id, root) => adapters.attachDesktopFs(id, root),
    attachBrowserFs: (id) => adapters.attachBrowserFs(id),
  };
}

export async function loadStagingModule(): Promise<StagingModule> {
  const mod = await import('../services/staging');
  return { sweepStaging: mod.sweepStaging, STAGING_PAGE_KEYS: mod.STAGING_PAGE_KEYS };
}
