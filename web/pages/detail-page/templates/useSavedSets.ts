// The service's saved sets of this page ("加载历史套图"): the list, and one set loaded into the
// page with its parameters and its screens as the service keeps them. The service keeps only some
// of a set's parameters; the set's file in the shop, when there is one, brings back the rest (the
// model and size it was drawn with, its photos), so a regenerated screen matches the set.
import { useState } from 'react';
import { toast } from '../../../kits/generation/toast';
import { groupIdOrFresh, type ResultSlot, type SetHistoryRow, type SlotVersion } from '../../../kits/generation/sets';
import { loadSetManifest } from '../../../services/gallery/setManifest';
import { GALLERY_FOLDER, inputsOfSetFile, labelOf, paramsOverCurrent, type DetailPort } from '../state';
import { detailTemplateApi, type SavedSet, type SavedSetTask } from './drawerApi';

function slotOfTask(t: SavedSetTask): ResultSlot {
  return {
    positionId: String(t.position_id),
    positionLabel: String(t.position_label || labelOf(String(t.position_id))),
    taskId: t.task_id,
    status: t.status === 'completed' || t.status === 'success' ? 'success' : t.status,
    versions: t.result_url ? [{ url: t.result_url, createdAt: new Date().toISOString() } as SlotVersion] : [],
    currentVersion: 0,
    ...(t.error ? { error: String(t.error) } : {}),
  };
}

function rowOf(h: SavedSet): SetHistoryRow {
  return {
    id: h.taskNo,
    title: h.productName || '未命名',
    shortId: h.taskNo ? h.taskNo.slice(-8) : '--',
    time: h.createdAt ? new Date(h.createdAt).toLocaleString('zh-CN') : '',
    tag: typeof h.params?.productType === 'string' ? h.params.productType : undefined,
  };
}

export function useSavedSets(port: DetailPort, root: string) {
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState(false);
  const [sets, setSets] = useState<SavedSet[]>([]);

  const openList = async () => {
    setOpen(true);
    setLoading(true);
    try {
      const answer = await detailTemplateApi.savedSets(30, 0);
      setSets(Array.isArray(answer?.sets) ? answer.sets : []);
    } catch {
      toast('error', '加载历史套图失败');
      setSets([]);
    } finally {
      setLoading(false);
    }
  };

  const load = async (taskNo: string) => {
    const set = sets.find((h) => h.taskNo === taskNo);
    setOpen(false);
    if (!set) return;
    const params = paramsOverCurrent(set.params, set.productName, port.get().params);
    port.set({ params, taskGroupId: groupIdOrFresh(set.taskNo, 'dt-') });
    try {
      const file = root ? await loadSetManifest(root, GALLERY_FOLDER, set.taskNo) : null;
      if (file) port.set(inputsOfSetFile(file, params));
    } catch (e) {
      console.warn('[DetailPage] 读取套图文件失败:', e);
    }
    try {
      const answer = await detailTemplateApi.setTasks(set.taskNo);
      port.set({ tasks: (Array.isArray(answer?.tasks) ? answer.tasks : []).map(slotOfTask) });
    } catch (e) {
      console.warn('[DetailPage] 加载套图任务失败:', e);
    }
    toast('success', `已加载「${set.productName || '未命名'}」`);
  };

  return { open, loading, rows: sets.map(rowOf), openList, load, close: () => setOpen(false) };
}
