// The entries of the panel's current view, reloaded when its inputs change and when some
// page announces new gallery files.
import { useCallback, useEffect, useRef, useState } from 'react';
import { clearBlobUrlCache } from '../../services/files/displayUrl';
import { isDesktopShell } from '../../services/hostKit';
import { GALLERY_UPDATED_EVENT, type GalleryUpdatedDetail } from '../../services/gallery/galleryEvents';
import { listImages, type GalleryEntry } from '../../services/gallery/listImages';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { ALL } from './galleryConstants';

export const RELOAD_COALESCE_MS = 120;

type Lister = typeof listImages;
let lister: Lister = listImages;

/** Tests bind a listing of their own; null restores the file service's. */
export function setGalleryLister(fn: Lister | null): void {
  lister = fn ?? listImages;
}

export interface GalleryImagesState {
  entries: GalleryEntry[];
  loading: boolean;
  reload: () => void;
}

export function useGalleryImages(
  rootPath: string | undefined,
  tab: string,
  selectedCategory: string,
  extraPaths: string[],
  subPaths: Record<string, string>,
): GalleryImagesState {
  const [entries, setEntries] = useState<GalleryEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const seq = useRef(0);
  // A listing that ends after the view is gone changes nothing.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      seq.current++;
    };
  }, []);
  const extraKey = JSON.stringify(extraPaths);
  const subKey = JSON.stringify(subPaths);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    const current = () => mounted.current && mine === seq.current;
    setLoading(true);
    try {
      clearBlobUrlCache();
      const list = await lister({ rootPath: rootPath ?? '', tab, selectedCategory, extraPaths: JSON.parse(extraKey), subPaths: JSON.parse(subKey) });
      if (current()) setEntries(list);
    } catch (e) {
      if (!isDesktopShell() && !ProjectFolderService.getBrowserRootHandle()) console.warn('[useGalleryImages] 浏览器需要先选择店铺目录:', e);
      else console.error('[useGalleryImages] 加载失败:', e);
      if (current()) setEntries([]);
    } finally {
      if (current()) setLoading(false);
    }
  }, [rootPath, tab, selectedCategory, extraKey, subKey]);

  useEffect(() => {
    void load();
  }, [load]);

  // Several announcements close together (a set being saved) cause one reload.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onUpdated = (ev: Event) => {
      const d = ((ev as CustomEvent).detail ?? {}) as Partial<GalleryUpdatedDetail>;
      if (d.rootPath && d.rootPath !== rootPath) return;
      if (d.tab !== 'gallery' || tab !== 'gallery') return;
      if (selectedCategory !== ALL && selectedCategory !== d.category) return;
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void load();
      }, RELOAD_COALESCE_MS);
    };
    window.addEventListener(GALLERY_UPDATED_EVENT, onUpdated);
    return () => {
      window.removeEventListener(GALLERY_UPDATED_EVENT, onUpdated);
      if (timer) clearTimeout(timer);
    };
  }, [load, rootPath, tab, selectedCategory]);

  const reload = useCallback(() => void load(), [load]);
  return { entries, loading, reload };
}
