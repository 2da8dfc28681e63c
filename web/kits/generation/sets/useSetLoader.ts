// Loading an earlier set back into a set page: from the history list, or once from the page
// link's `loadSet` parameter.
import { useCallback, useEffect, useRef } from 'react';
import { useSearchParams } from 'react-router-dom';
import { toast } from '../toast';
import { acceptGroupId } from './groupId';
import { loadSetFromManifest, slotsOfLoadedSet } from './loadSet';
import { photosOfSetHeader } from './setRun';
import type { LayoutSlot } from './setState';

export type SetPhotos = { productImages: string[]; styleImages: string[] };
import type { SetView } from './useSetView';

export interface SetLoaderOptions<T extends LayoutSlot> {
  rootPath: string;
  view: SetView<T>;
  /** Shows the loaded set's slots, and the photos its header recorded (null when it records none). */
  show: (groupId: string, slots: LayoutSlot[], photos: SetPhotos | null) => void;
  /** The name a set loaded from the link is announced by when its manifest has no title. */
  linkTitle?: string;
}

export function useSetLoader<T extends LayoutSlot>(o: SetLoaderOptions<T>) {
  const latest = useRef(o);
  latest.current = o;
  const { rootPath } = o;
  const loadSet = useCallback(
    async (id: string, folder: string, fallbackTitle?: string) => {
      const { view, show } = latest.current;
      try {
        const loaded = await loadSetFromManifest({ root: rootPath, folder, groupId: id });
        if (!loaded) return toast('error', '该套图没有图片数据');
        view.setLoadedFolder(folder);
        view.resetUrls();
        show(loaded.groupId, slotsOfLoadedSet(loaded), photosOfSetHeader(loaded.manifest));
        view.history.close();
        toast('success', `已加载「${loaded.manifest.title || fallbackTitle || loaded.groupId}」(${loaded.slots.length} 张)`);
      } catch (e) {
        toast('error', '加载失败: ' + (e instanceof Error && e.message ? e.message : '未知错误'));
      }
    },
    [rootPath],
  );

  const [search] = useSearchParams();
  const loadedOnce = useRef(new Set<string>());
  useEffect(() => {
    const raw = search.get('loadSet');
    if (!raw || !rootPath || loadedOnce.current.has(raw)) return;
    loadedOnce.current.add(raw);
    const id = acceptGroupId(raw);
    if (!id) return console.warn('[loadSet] 非法套图编号已忽略');
    void loadSet(id, latest.current.view.dir, latest.current.linkTitle);
  }, [search, rootPath, loadSet]);

  return loadSet;
}
