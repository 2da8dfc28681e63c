// The shell starts a few file-service steps (gallery folders, the shop's file adapter, the
// staging sweep). Those modules are loaded on first use so that start-up does not wait for them
// and so that they may import the store themselves.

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

type AnyModule = Record<string, any>;

const folderServiceLoaders = import.meta.glob<AnyModule>('../services/files/ProjectFolderService.ts');
const adapterLoaders = import.meta.glob<AnyModule>('../services/files/projectFs.ts');
const stagingLoaders = import.meta.glob<AnyModule>([
  '../services/files/staging.ts',
  '../services/files/uploadStaging.ts',
  '../services/staging.ts',
  '../services/uploadStaging.ts',
]);

async function loadFirst(loaders: Record<string, () => Promise<AnyModule>>, what: string): Promise<AnyModule> {
  const first = Object.values(loaders)[0];
  if (!first) throw new Error(what + ' is not part of this build');
  return first();
}

export async function loadProjectFsModule(): Promise<ProjectFsModule> {
  const [folder, adapters] = await Promise.all([
    loadFirst(folderServiceLoaders, 'the project folder service'),
    loadFirst(adapterLoaders, 'the project file adapters'),
  ]);
  const service = folder.ProjectFolderService ?? folder;
  return {
    ensureProjectGalleryDirs: (root) => service.ensureProjectGalleryDirs(root),
    ensureBrowserHandle: () => service.ensureBrowserHandle(),
    attachDesktopFs: (id, root) => adapters.attachDesktopFs(id, root),
    attachBrowserFs: (id) => adapters.attachBrowserFs(id),
  };
}

export async function loadStagingModule(): Promise<StagingModule> {
  const mod = await loadFirst(stagingLoaders, 'the upload staging service');
  return { sweepStaging: mod.sweepStaging, STAGING_PAGE_KEYS: mod.STAGING_PAGE_KEYS };
}
