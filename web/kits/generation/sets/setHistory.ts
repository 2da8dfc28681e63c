// The earlier sets a page can load back: the newest 30 of its folders, one row per group id.
import { useState } from 'react';
import { listSetHistory } from '../../../services/gallery/setManifest';
import type { ShopFiles } from '../../../services/gallery/shopFiles';
import { toast } from '../toast';
import { acceptGroupId } from './groupId';
import type { SetHistoryRow } from './SetHistoryDialog';

export interface FolderHistoryRow extends SetHistoryRow {
  folder: string;
}

/** Rows of the sets stored in the folders, newest first; a group found in two folders counts once. */
export async function readSetHistoryRows(root: string, folders: string[], limit = 30, files?: ShopFiles): Promise<FolderHistoryRow[]> {
  const rows: (FolderHistoryRow & { createdAt: string })[] = [];
  const seen = new Set<string>();
  for (const folder of folders) {
    for (const m of await listSetHistory(root, folder, limit, files)) {
      if (!acceptGroupId(m.groupId) || seen.has(m.groupId)) continue;
      seen.add(m.groupId);
      const createdAt = String(m.createdAt ?? '');
      rows.push({
        id: m.groupId,
        title: String(m.title || m.productTitle || '未命名'),
        shortId: m.groupId.slice(-6),
        time: createdAt ? new Date(createdAt).toLocaleString('zh-CN') : '',
        tag: `${m.images?.length ?? 0} 张`,
        folder,
        createdAt,
      });
    }
  }
  rows.sort((a, b) => (b.createdAt || b.id).localeCompare(a.createdAt || a.id));
  return rows.slice(0, limit);
}

/** The history dialog's state: opening it reads the rows again. */
export function useSetHistory(root: string, folders: string[]) {
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState(false);
  const [rows, setRows] = useState<FolderHistoryRow[]>([]);
  const openHistory = async () => {
    if (!root) return toast('error', '请先选择项目目录');
    setOpen(true);
    setLoading(true);
    try {
      setRows(await readSetHistoryRows(root, folders));
    } catch {
      toast('error', '加载历史套图失败');
    } finally {
      setLoading(false);
    }
  };
  /** The folder a row's set was read from. */
  const folderOf = (id: string, fallback: string) => rows.find((r) => r.id === id)?.folder ?? fallback;
  return { open, loading, rows, openHistory, close: () => setOpen(false), folderOf };
}
