// Display addresses of a shot's keyframe and clip, resolved once per saved path.
import { useEffect, useState } from 'react';
import { ProjectFolderService, joinLocal } from '../../../services/files/ProjectFolderService';
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { isDesktopShell } from '../../../services/hostKit';
import { getLocalFileUrl } from '../../../services/files/displayUrl';
import { splitSavedPath } from '../studio/studioFiles';

const cache = new Map<string, string>();

/** A saved path as an address: the local file server's on the desktop, the shop file service's otherwise. */
export async function displayAddressOf(rootPath: string, path: string): Promise<string> {
  if (!path) return '';
  if (/^(https?:|data:|blob:)/i.test(path)) return path;
  const key = `${rootPath}|${path}`;
  const known = cache.get(key);
  if (known) return known;
  const { category, name } = splitSavedPath(path);
  let url = '';
  if (isDesktopShell()) {
    const absolute = path.startsWith('/') || /^[A-Za-z]:[\\/]/.test(path) ? path : joinLocal(rootPath, toPhysicalPath(category), name);
    url = await getLocalFileUrl(absolute);
  } else {
    url = await ProjectFolderService.getBrowserImageUrl(category, name);
  }
  if (url) cache.set(key, url);
  return url;
}

export function forgetDisplayAddress(rootPath: string, path: string): void {
  cache.delete(`${rootPath}|${path}`);
}

export function useDisplayAddress(rootPath: string, path: string | undefined, fallback?: string): string {
  const [url, setUrl] = useState('');
  useEffect(() => {
    let live = true;
    if (!path) {
      setUrl(fallback ?? '');
      return;
    }
    displayAddressOf(rootPath, path).then(
      (u) => live && setUrl(u || fallback || ''),
      () => live && setUrl(fallback ?? ''),
    );
    return () => {
      live = false;
    };
  }, [rootPath, path, fallback]);
  return url;
}
