// What the result saver made of the editor's latest redraw: once saved, its file is shown in
// place of the image, handed to `onSaved` and announced once; a save not written yet shows its
// reason with a retry that submits nothing.
import { App as AntApp } from 'antd';
import { useEffect, useRef, useState } from 'react';
import type { RunningTaskId } from '../../../services/cloud/taskTypes';
import { retryPendingSaves, useResultSave, type InpaintPlan } from '../../../services/saving';
import { useStore } from '../../../shell/store';
import { getGalleryFiles, lastName } from '../galleryFiles';

export interface InpaintSaveResult {
  savedPath: string;
  fileName: string;
  saveSubDir: string;
  originalFilePath?: string;
  mode: 'manual' | 'auto';
}

export function useInpaintSave(taskId: RunningTaskId | undefined, originalFilePath: string | undefined, onSaved?: (result: InpaintSaveResult) => Promise<void> | void) {
  const { message } = AntApp.useApp();
  const save = useResultSave(taskId);
  const plan = useStore((s) => s.runningTasks.find((t) => t.id === taskId)?.savePlan) as InpaintPlan | undefined;
  const [shown, setShown] = useState<{ taskId: RunningTaskId; url: string; record: InpaintSaveResult } | null>(null);
  const taken = useRef(new Set<RunningTaskId>());

  useEffect(() => {
    if (taskId === undefined || save.state !== 'saved' || !plan || taken.current.has(taskId)) return;
    taken.current.add(taskId);
    const savedPath = save.paths[0] ?? '';
    const record: InpaintSaveResult = { savedPath, fileName: lastName(savedPath) || plan.fileName, saveSubDir: plan.category, originalFilePath, mode: 'auto' };
    void (async () => {
      try {
        const bytes = await getGalleryFiles().readFile(plan.root, plan.category, record.fileName);
        setShown({ taskId, url: URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' })), record });
      } catch (e) {
        console.warn('[InpaintEditor] 读取已保存结果失败:', e);
      }
      message.success('局部重绘完成');
      await onSaved?.(record);
    })();
  }, [taskId, save.state, save.paths, plan, originalFilePath, onSaved, message]);

  /** The seller's "保存": the saved file named again, or the pending save tried again. */
  const current = shown && shown.taskId === taskId ? shown : null;
  const saveNow = () => {
    if (save.state === 'saved' && current) message.success(`已保存: ${current.record.fileName}`);
    else if (save.state === 'pending') retryPendingSaves();
  };

  return { save, shownUrl: current?.url ?? '', saveNow };
}
