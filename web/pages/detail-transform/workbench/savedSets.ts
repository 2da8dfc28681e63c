// Earlier sets of the mode's folder: the newest 30 listed for the history dialog, one loaded
// back onto the grid (also once per id from the "loadSet" query), a missing file shown as such.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import { listSetHistory, loadSetManifest, setFolderCategory } from '../../../services/gallery/setManifest';
import { getShopFiles, isSafeNamePart, lastSegment } from '../../../services/gallery/shopFiles';
import { toast } from '../../../kits/generation/toast';
import { MISSING_FILE_TEXT, acceptGroupId, bytesToBlobUrl, detectImageFormat, failureText, type SetHistoryRow } from '../../../kits/generation/sets';
import type { TransformModeConfig } from '../modes';
import { RUN_TRACKERS } from './generationRun';
import { blankSlot, pageKey, type TransformSlot, type TransformVersion } from './slots';
import type { WorkbenchState } from './workbenchState';

export interface SavedSet {
  title: string;
  slots: TransformSlot[];
}

/** The set's pages in manifest order; throws "加载失败" when the manifest is missing. */
export async function readSavedSet(root: string, config: TransformModeConfig, groupId: string, givenTitle?: string): Promise<SavedSet> {
  const manifest = await loadSetManifest(root, config.galleryDir, groupId);
  if (!manifest) throw new Error('加载失败');
  const title = manifest.title || givenTitle || config.setTitle;
  const slots: TransformSlot[] = [];
  for (const [i, entry] of (manifest.images ?? []).entries()) {
    const n = i + 1;
    const positionId = typeof entry?.positionId === 'string' && entry.positionId ? entry.positionId : pageKey(n);
    const positionLabel = typeof entry?.positionLabel === 'string' && entry.positionLabel ? entry.positionLabel : `第${n}页`;
    const name = lastSegment(String(entry?.fileName ?? ''));
    let slot: TransformSlot = { ...blankSlot(n, positionLabel, 'failed'), positionId, error: MISSING_FILE_TEXT };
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
    if (n % 3 === 0) await new Promise((r) => setTimeout(r, 0));
  }
  return { title, slots };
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
  const { config, root, setSlots, setGroupId, setSetTitle } = s;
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
        setOpen(false);
        toast('success', `已加载「${loaded.title}」(${loaded.slots.length} 张)`);
      } catch (e) {
        toast('error', failureText(e, '加载失败'));
      }
    },
    [root, config, setSlots, setGroupId, setSetTitle],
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
