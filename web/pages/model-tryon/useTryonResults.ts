// The try-on result rows: each finished task's picture shown with the file the result saver saved
// of it (a save still pending shows its reason until a retry writes it), rows whose task failed or
// was stopped marked so, and the row actions of the result list.
import { useEffect, useRef } from 'react';
import { useStore } from '../../shell/store';
import { savedFileUrl } from '../../services/files/displayUrl';
import { useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { useTaskResultDisplay } from '../../services/tasks/useTaskResultDisplay';
import { useTaskCancelledEvent } from '../../services/tasks/taskCancelled';
import { markShownByPage } from '../../services/tasks/pageTasks';
import { onResultSaved, settledSave } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { toast } from '../../kits/generation/toast';
import { tryonResultBytes, tryonResultImage, type DrawingChoice } from './generation';
import { TRYON_DIR, patchTryonTask, setTryonTasks, tryonTasksNow, type TryonImage, type TryonTask } from './state';
import type { TryonPageContext } from './pageContext';

interface ResultsInput {
  tasks: TryonTask[];
  rootPath: string;
  drawing: DrawingChoice;
  products: TryonImage[];
  bind: TryonPageContext['bind'];
}

export function useTryonResults({ tasks, rootPath, drawing, products, bind }: ResultsInput) {
  const display = useTaskResultDisplay<TryonTask>({
    tasks,
    getLocalPath: (t) => t.savedPath,
    resolveLocalUrl: (path) => savedFileUrl(path, { rootPath, category: `gallery/${TRYON_DIR}` }),
    hasResult: (t) => Boolean(t.savedPath || t.resultUrl),
    namespace: 'model-tryon',
  });
  const urlOf = (t: TryonTask) => display.getTaskDisplayUrl(t) || (t.resultUrl && !t.resultUrl.startsWith('data:') ? t.resultUrl : '');

  const onResult = useRef<(row: TryonTask, task: RunningTask) => Promise<void>>(async () => {});
  onResult.current = async (row, task) => {
    const now = tryonTasksNow().find((t) => t.id === row.id);
    if (!now || now.savedPath) return;
    const image = tryonResultImage(task);
    if (!image) {
      patchTryonTask(row.id, { status: 'failed', error: '生成成功但没有返回图片' });
      return markShownByPage(task.id);
    }
    const bytes = await tryonResultBytes(image);
    if (bytes) display.setBlobUrl(task.id, bytes);
    const resultUrl = image.startsWith('data:') ? '' : image;
    useStore.getState().updateRunningTask(task.id, { status: 'success', resultUrl: resultUrl || task.resultUrl });
    const save = task.savePlan ? await settledSave(task.id) : { state: 'pending' as const, paths: [], reason: '未记录保存方式' };
    const saved = save.state === 'saved' ? save.paths[0] ?? '' : '';
    if (!saved) toast('warning', `${row.title} 生成成功，但自动保存失败：${save.reason || '未知错误'}`);
    patchTryonTask(row.id, { status: 'success', taskId: task.id, resultUrl, savedPath: saved || undefined, error: saved ? undefined : `未保存：${save.reason || '未知错误'}` });
    markShownByPage(task.id);
  };
  // A picture whose save was pending shows its file once a retry has written it.
  useEffect(
    () =>
      onResultSaved((task) => {
        const row = tryonTasksNow().find((t) => String(t.taskId) === String(task.id) && !t.savedPath);
        const path = task.save?.paths.find((p) => !!p);
        if (row && path) patchTryonTask(row.id, { savedPath: path, error: undefined });
      }),
    [],
  );
  useFollowPendingRows(tasks, bind, {
    taskType: 'model_tryon',
    taskNo: (t) => `TRY-${t.taskId}`,
    onSuccess: (t, task) => void onResult.current(t, task),
    onFail: (t, task) => {
      patchTryonTask(t.id, { status: 'failed', error: task.errorMessage || '生成失败' });
      markShownByPage(task.id);
    },
  });

  const watchedIds = useRef<Array<number | string>>([]);
  watchedIds.current = tasks.filter((t) => t.taskId !== undefined).map((t) => t.taskId!);
  useTaskCancelledEvent(watchedIds, (id) => {
    const row = tryonTasksNow().find((t) => String(t.taskId) === String(id) && (t.status === 'queued' || t.status === 'running'));
    if (row) patchTryonTask(row.id, { status: 'failed', error: '任务已停止或删除' });
  });

  const copyPrompt = (t: TryonTask) =>
    void (navigator.clipboard?.writeText(t.prompt) ?? Promise.reject(new Error('no clipboard'))).then(
      () => toast('success', '提示词已复制'),
      () => toast('error', '复制失败，请手动复制'),
    );
  const removeRow = (t: TryonTask) => setTryonTasks(tryonTasksNow().filter((x) => x.id !== t.id));
  const addRow = (row: TryonTask) => {
    setTryonTasks([...tryonTasksNow(), row]);
    toast('success', '已添加到生成结果区');
  };

  return { urlOf, copyPrompt, removeRow, addRow };
}
