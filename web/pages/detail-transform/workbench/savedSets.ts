// Earlier sets of the mode's folder: the newest 30 listed for the history dialog, one loaded
// back onto the grid with the photos of its click (also once per id from the "loadSet" query),
// a page never drawn shown empty and one whose file is gone shown as missing.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { liveAddress, needsReading } from '../../../services/files/keptAddress';
import { listSetHistory, loadSetManifest, setFolderCategory, type SetSlot } from '../../../services/gallery/setManifest';
import { getShopFiles, isSafeNamePart, isSafeRelativeFolder, lastSegment } from '../../../services/gallery/shopFiles';
import { toast } from '../../../kits/generation/toast';
import { acceptGroupId, bytesToBlobUrl, detectImageFormat, failureText, unreadEntrySlot, type SetHistoryRow } from '../../../kits/generation/sets';
import type { TransformModeConfig } from '../modes';
import { RUN_TRACKERS } from './generationRun';
import { pageKey, pageNumberOf, type TransformSlot, type TransformVersion } from './slots';
import type { WorkbenchState } from './workbenchState';

export interface SavedSet {
  title: string;
  slots: TransformSlot[];
  /** The photos of the set's click, shown as they serve now; empty when the set records none. */
  productImages: string[];
  referenceImages: string[];
}

/**
 * The addresses a set header records of one photo list, made showable now; a photo it cannot
 * show is left out, and so is a shop path that would leave the shop (a copied set file).
 */
async function recordedPhotos(list: unknown, root: string): Promise<string[]> {
  const kept = (Array.isArray(list) ? list : [])
    .map((r) => (typeof r === 'string' ? r : typeof r?.url === 'string' ? r.url : ''))
    .filter((u) => u && (!needsReading(u) || isSafeRelativeFolder(u)));
  return (await Promise.all(kept.map((u) => liveAddress(u, root)))).filter(Boolean);
}

/** One entry per page, in page order; of two entries of one page the one naming a file counts. */
function pageEntries(images: unknown): Array<{ entry: Partial<SetSlot>; positionId: string; n: number }> {
  const byPage = new Map<string, { entry: Partial<SetSlot>; positionId: string; n: number }>();
  (Array.isArray(images) ? images : []).forEach((raw, i) => {
    const entry: Partial<SetSlot> = raw && typeof raw === 'object' ? raw : {};
    const positionId = typeof entry.positionId === 'string' && entry.positionId ? entry.positionId : pageKey(i + 1);
    const had = byPage.get(positionId);
    if (had && (had.entry.fileName || !entry.fileName)) return;
    byPage.set(positionId, { entry, positionId, n: had?.n ?? i + 1 });
  });
  return [...byPage.values()].sort((a, b) => pageNumberOf(a.positionId) - pageNumberOf(b.positionId) || a.n - b.n);
}

/** The set's pages in screen order with the photos of its click; throws "加载失败" when the manifest is missing. */
export async function readSavedSet(root: string, config: TransformModeConfig, groupId: string, givenTitle?: string): Promise<SavedSet> {
  const manifest = await loadSetManifest(root, config.galleryDir, groupId);
  if (!manifest) throw new Error('加载失败');
  const title = manifest.title || givenTitle || config.setTitle;
  const slots: TransformSlot[] = [];
  for (const [i, { entry, positionId }] of pageEntries(manifest.images).entries()) {
    const positionLabel = typeof entry.positionLabel === 'string' && entry.positionLabel ? entry.positionLabel : `第${pageNumberOf(positionId)}页`;
    const name = lastSegment(String(entry.fileName ?? ''));
    // Never drawn, or its file gone: shown as the set kit shows such an entry.
    let slot: TransformSlot = unreadEntrySlot(entry, positionId, positionLabel);
    if (name && isSafeNamePart(name)) {
      try {
        const bytes = await getShopFiles().readFile(root, setFolderCategory(config.galleryDir), name);
        const version: TransformVersion = {
          url: bytesToBlobUrl(bytes, detectImageFormat(bytes, 'png')),
          localPath: `${root}/${config.galleryPath}/${name}`,
          fileName: name,
          createdAt: new Date().toISOString(),
          prompt: typeof entry.prompt === 'string' ? entry.prompt : undefined,
          metadata: { promptMode: typeof entry.promptMode === 'string' ? entry.promptMode : manifest.promptMode },
        };
        slot = { ...slot, status: 'success', error: undefined, versions: [version], currentVersion: 0, prompt: version.prompt, taskId: entry.taskId ?? 0 };
      } catch {
        /* the entry stays a missing picture */
      }
    }
    slots.push(slot);
    // Let the page paint between reads of a long set.
    if ((i + 1) % 3 === 0) await new Promise((r) => setTimeout(r, 0));
  }
  const [productImages, referenceImages] = await Promise.all([recordedPhotos(manifest.productImages, root), recordedPhotos(manifest.referenceImages, root)]);
  return { title, slots, productImages, referenceImages };
}

async function historyRows(root: string, config: TransformModeConfig): Promise<SetHistoryRow[]> {
  const list = await listSetHistory(root, config.galleryDir, 30);
  return list.map((m) => ({
    id: m.groupId,
    title: m.title || config.setTitle,
    shortId: String(m.groupId).slice(-8),
    time: m.createdAt ? new Date(m.createdAt).toLocaleString('zh-CN') : '',
    tag: `${Array.isArray(m.images) ? m.images.length : 0} 张`,
  }));
}

export function useSavedSets(s: WorkbenchState) {
  const { config, root, setSlots, setGroupId, setSetTitle, setProductImages, setReferenceImages } = s;
  const [search, setSearch] = useSearchParams();
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState(false);
  const [rows, setRows] = useState<SetHistoryRow[]>([]);

  const openHistory = async () => {
    if (!root) return toast('warning', '请先选择项目目录');
    setOpen(true);
    setLoading(true);
    try {
      setRows(await historyRows(root, config));
    } catch {
      setRows([]);
    } finally {
      setLoading(false);
    }
  };

  const loadSet = useCallback(
    async (id: string, givenTitle?: string) => {
      const gid = acceptGroupId(id);
      if (!gid || !root) return;
      try {
        const loaded = await readSavedSet(root, config, gid, givenTitle);
        RUN_TRACKERS[config.mode].start();
        setSlots(loaded.slots);
        setGroupId(gid);
        setSetTitle(loaded.title);
        // The photos of the set's click, which a regeneration of one of its pages draws with.
        if (loaded.productImages.length) setProductImages(loaded.productImages);
        if (loaded.referenceImages.length) setReferenceImages(loaded.referenceImages);
        setOpen(false);
        toast('success', `已加载「${loaded.title}」(${loaded.slots.length} 张)`);
      } catch (e) {
        toast('error', failureText(e, '加载失败'));
      }
    },
    [root, config, setSlots, setGroupId, setSetTitle, setProductImages, setReferenceImages],
  );

  const loadOnce = useRef(new Set<string>());
  useEffect(() => {
    const wanted = search.get('loadSet');
    if (!wanted || !root || loadOnce.current.has(wanted)) return;
    loadOnce.current.add(wanted);
    const next = new URLSearchParams(search);
    next.delete('loadSet');
    setSearch(next, { replace: true });
    void loadSet(wanted, config.setTitle);
  }, [search, root, loadSet, setSearch, config.setTitle]);

  /** Forgets the listed rows and closes the dialog, as a page reset does. */
  const resetHistory = () => {
    setRows([]);
    setOpen(false);
  };
  return { open, loading, rows, openHistory, loadSet, close: () => setOpen(false), resetHistory };
}

export type SavedSets = ReturnType<typeof useSavedSets>;
