// What the panel shows: the tab and category, the open sub-folder of each category, the search,
// the selection, the outside folders of the "other" tab, and the sub-folders the send menus offer.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { GALLERY_DIR_TO_LABEL } from '../../../services/files/functionRegistry';
import type { GalleryEntry } from '../../../services/gallery/listImages';
import {
  ALL,
  MATERIAL_CATEGORIES,
  VIDEO_SETS_VIEW,
  VIDEO_SET_CATEGORY_LABEL,
  WORK_CATEGORIES,
  categoryOptions,
  initialCategory,
  readExtraPaths,
  writeExtraPaths,
  type PanelTab,
} from '../../../kits/gallery/galleryConstants';
import { toggledSelection } from '../../../kits/gallery/GalleryGrid';
import { getGalleryFiles } from '../../../kits/gallery/galleryFiles';
import { useGalleryImages } from '../../../kits/gallery/useGalleryImages';

export interface PanelViewProps {
  activeTab?: PanelTab;
  lockedTab?: PanelTab;
  currentFunctionDir?: string;
  defaultCategory?: string;
  enableVideoSetVirtualCategory?: boolean;
}

function optionsFor(tab: PanelTab, defaultCategory: string | undefined, currentFunctionDir: string | undefined, withVideoSets: boolean): string {
  const values = categoryOptions(tab, withVideoSets).map((o) => o.value);
  const preferred = initialCategory(tab, defaultCategory, currentFunctionDir);
  return values.includes(preferred) || tab === 'other' ? preferred : tab === 'gallery' && currentFunctionDir && values.includes(currentFunctionDir) ? currentFunctionDir : ALL;
}

export function usePanelView(props: PanelViewProps, root: string) {
  const withVideoSets = !!props.enableVideoSetVirtualCategory;
  const [tab, setTab] = useState<PanelTab>(props.lockedTab ?? props.activeTab ?? 'gallery');
  const [category, setCategory] = useState(() => optionsFor(tab, props.defaultCategory, props.currentFunctionDir, withVideoSets));
  const [subPaths, setSubPaths] = useState<Record<string, string>>({});
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [search, setSearch] = useState('');
  const [extraPaths, setExtraPathsState] = useState<string[]>(readExtraPaths);
  const [materialSubdirs, setMaterialSubdirs] = useState<Record<string, string[]>>({});
  const [workSubdirs, setWorkSubdirs] = useState<Record<string, string[]>>({});

  // A library page that fixes the tab can change it.
  useEffect(() => {
    if (props.lockedTab && props.lockedTab !== tab) switchTab(props.lockedTab);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.lockedTab]);

  const listingExtra = tab === 'other' && category !== ALL ? [category] : extraPaths;
  const { entries, loading, reload } = useGalleryImages(root, tab, category, listingExtra, subPaths);

  const visible = useMemo(() => {
    const q = search.trim().toLowerCase();
    if (!q) return entries;
    return entries.filter((e) => e.name.toLowerCase().includes(q) || String(e.category ?? '').toLowerCase().includes(q));
  }, [entries, search]);
  const selectedEntries = useMemo(() => visible.filter((e) => selected.has(e.id) && !e.isDir), [visible, selected]);

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const reloadSubdirs = useCallback(async () => {
    if (!root) return;
    const files = getGalleryFiles();
    const load = async (tabRoot: string, cats: readonly string[]) => {
      const out: Record<string, string[]> = {};
      for (const c of cats) {
        try {
          out[c] = await files.listSubdirs(root, `${tabRoot}/${c}`);
        } catch {
          out[c] = [];
        }
      }
      return out;
    };
    const materials = await load('materials', MATERIAL_CATEGORIES);
    const works = await load('works', WORK_CATEGORIES);
    if (!mounted.current) return;
    setMaterialSubdirs(materials);
    setWorkSubdirs(works);
  }, [root]);

  useEffect(() => {
    void reloadSubdirs();
  }, [reloadSubdirs]);

  /** After files changed: the selection is let go and the listing (and the folder lists) read again. */
  const afterChange = (folders = false) => {
    setSelected(new Set());
    reload();
    if (folders) void reloadSubdirs();
  };

  function switchTab(next: PanelTab) {
    if (props.lockedTab && next !== props.lockedTab) return;
    setTab(next);
    setCategory(optionsFor(next, props.defaultCategory, props.currentFunctionDir, withVideoSets));
    setSelected(new Set());
    setSubPaths({});
  }

  const chooseCategory = (next: string) => {
    setCategory(next);
    setSelected(new Set());
  };

  const toggle = (e: GalleryEntry) => setSelected((old) => toggledSelection(old, e));
  const selectAll = () => setSelected(new Set(visible.filter((e) => !e.isDir).map((e) => e.id)));
  const invertSelection = () => setSelected((old) => new Set(visible.filter((e) => !e.isDir && !old.has(e.id)).map((e) => e.id)));

  const categoryLabel = (c: string) => (c === VIDEO_SETS_VIEW ? VIDEO_SET_CATEGORY_LABEL : tab === 'gallery' ? GALLERY_DIR_TO_LABEL[c] ?? c : c);
  const openSub = subPaths[category] ?? '';

  const enterFolder = (folder: GalleryEntry) => {
    const c = folder.category;
    const rel = folder.subPath ? `${folder.subPath}/${folder.name}` : folder.name;
    setSubPaths((old) => ({ ...old, [c]: rel }));
    if (category === ALL) setCategory(c);
    setSelected(new Set());
  };

  const goUp = () => {
    const parts = openSub.split('/').filter(Boolean);
    parts.pop();
    setSubPaths((old) => ({ ...old, [category]: parts.join('/') }));
    setSelected(new Set());
  };

  const setExtraPaths = (paths: string[]) => {
    setExtraPathsState(paths);
    writeExtraPaths(paths);
  };

  const catOptions = tab === 'other' ? [{ label: ALL, value: ALL }, ...extraPaths.map((p) => ({ label: p, value: p }))] : categoryOptions(tab, withVideoSets);

  return {
    tab,
    switchTab,
    category,
    chooseCategory,
    catOptions,
    categoryLabel,
    subPaths,
    setSubPaths,
    openSub,
    enterFolder,
    goUp,
    search,
    setSearch,
    selected,
    toggle,
    selectAll,
    invertSelection,
    extraPaths,
    setExtraPaths,
    materialSubdirs,
    workSubdirs,
    entries,
    visible,
    selectedEntries,
    loading,
    reload,
    afterChange,
  };
}

export type PanelView = ReturnType<typeof usePanelView>;
