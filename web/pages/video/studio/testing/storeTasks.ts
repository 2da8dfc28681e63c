// For studio tests that answer submitTask and pollTask themselves: each answer goes into the
// running-task store as the service's would (the submit's record with its save plan, the poll's
// result on it), so the result saver, started here, saves the results as it does in the shell.
import { useStore } from '../../../../shell/store';
import { frozenPlan, type SavePlan } from '../../../../services/saving/savePlan';
import { savesSettled, startResultSaver, __resetResultSaverForTests } from '../../../../services/saving/resultSaver';
import { setShopFiles, type ShopFiles } from '../../../../services/gallery/shopFiles';

interface Submission {
  taskType?: string;
  prompt?: string;
  page?: string;
  pageContext?: Record<string, unknown>;
  savePlan?: SavePlan;
}

/** A task record as submitTask leaves it. */
export function recordTask(id: number | string, sub: Submission): void {
  useStore.getState().addRunningTask({
    id,
    taskNo: `T-${id}`,
    taskType: sub.taskType ?? 'drawing',
    status: 'queued',
    prompt: sub.prompt ?? '',
    submittedAt: Date.now(),
    ...(sub.page ? { page: sub.page } : {}),
    ...(sub.pageContext ? { pageContext: sub.pageContext } : {}),
    ...(sub.savePlan ? { savePlan: frozenPlan(sub.savePlan) } : {}),
  });
}

/** submitTask's answer, recorded. */
export async function recordedSubmit(sub: Submission, answer: unknown): Promise<{ taskId: number }> {
  const a = (await answer) as { taskId: number };
  if (a && a.taskId !== undefined) recordTask(a.taskId, sub);
  return a;
}

interface Poll {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  error?: string;
}

/** pollTask's answer, brought into the store as the shell's poller does. */
export async function recordedPoll(id: number | string, answer: unknown): Promise<Poll> {
  const r = (await answer) as Poll;
  const store = useStore.getState();
  if (r?.success) store.updateRunningTask(id, { status: 'success', resultData: { imageUrls: r.imageUrls ?? [], base64Data: r.base64Data ?? [] } });
  else if (r) store.updateRunningTask(id, { status: 'failed', errorMessage: r.error ?? '' });
  return r;
}

/** A fresh store and saver writing into `files`. */
export function startSaverOn(files: ShopFiles, root: string): void {
  __resetResultSaverForTests();
  useStore.setState({ runningTasks: [], currentProject: { rootPath: root, name: '店铺A' } } as never);
  setShopFiles(files);
  startResultSaver();
}

export { savesSettled };
