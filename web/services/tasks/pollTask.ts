// Waiting for one task's answer: the task channel first, REST polling after 5 s.
import { useStore } from '../../shell/store';
import { normalizeBase64List, normalizeResultPaths } from '../cloud/taskTypes';
import { httpStatus } from '../../shell/apiClient';
import { pollTaskStatus } from './taskApi';
import { taskStream, type TaskStreamMessage } from './TaskStream';
import { channelGrace } from './channelGrace';

export interface PollResult {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  resultText?: string;
  error?: string;
}

export interface PollOptions {
  timeoutMs?: number;
  intervalMs?: number;
  preferWebSocket?: boolean;
}

export const HARD_LIMIT_MS = 7200000;
export const HARD_LIMIT_TEXT = '后端任务轮询服务长时间无响应，请检查服务状态后重新提交';
const IMAGE_PREFIXES = ['http://', 'https://', 'data:', 'blob:', '/api/', 'api/', '/gallery/', 'gallery/'];

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Splits result paths into image addresses and the first text answer. */
export function normalizePollPaths(paths: unknown, inline: unknown): Omit<PollResult, 'success' | 'error'> {
  const list = normalizeResultPaths(paths).filter((p) => p.trim() !== '');
  const imageUrls = list.filter((p) => IMAGE_PREFIXES.some((pre) => p.startsWith(pre)));
  const resultText = list.find((p) => !IMAGE_PREFIXES.some((pre) => p.startsWith(pre)));
  const base64Data = normalizeBase64List(inline);
  const out: Omit<PollResult, 'success' | 'error'> = {};
  if (imageUrls.length) out.imageUrls = imageUrls;
  if (base64Data.length) out.base64Data = base64Data;
  if (resultText !== undefined) out.resultText = resultText;
  return out;
}

const failureText = (status: string, message: unknown) =>
  (typeof message === 'string' && message) || (status === 'cancelled' ? '任务已被中止' : '生成失败');

/**
 * A success seen here reaches a planned task's record at once, as the poller would write it, so
 * the result saver takes it up without waiting for the poller's next cycle. Failures stay with the
 * poller, which tells the refund.
 */
const finishedAside = new Set<number | string>();

/**
 * Planned tasks that a page's own wait saw finish, since the last call. The poller still asks for
 * them once: the account figures come with a poll's answer, and without them the charge toast and
 * the header's balance would wait for the next account refresh.
 */
export function takeFinishedAside(): Array<number | string> {
  const ids = [...finishedAside];
  finishedAside.clear();
  return ids;
}

function recordSuccess(taskId: number | string, r: PollResult): void {
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === taskId);
  // Only planned tasks: the others are saved by the poller's own success handling, which must see it.
  if (!task?.savePlan || task.status === 'success' || task.status === 'failed' || task.status === 'cancelled') return;
  const imageUrls = r.imageUrls ?? [];
  store.updateRunningTask(taskId, {
    status: 'success',
    completedAt: Date.now(),
    resultUrl: imageUrls[0] ?? r.resultText,
    resultData: { ...(task.resultData ?? {}), imageUrls, base64Data: r.base64Data ?? [], analysis: r.resultText ?? imageUrls[0] },
  });
  finishedAside.add(taskId);
}

/** Waits for a task's answer; never fails. */
export function pollTask(taskId: number | string, options: PollOptions = {}): Promise<PollResult> {
  const { timeoutMs = 300000, intervalMs = 3000, preferWebSocket = true } = options;
  const started = Date.now();
  return new Promise<PollResult>((resolve) => {
    let done = false;
    let unsubscribe: (() => void) | null = null;
    const finish = (r: PollResult, fromChannel: boolean) => {
      if (done) return;
      done = true;
      if (unsubscribe) unsubscribe();
      unsubscribe = null;
      if (fromChannel) taskStream.disconnect();
      if (r.success) recordSuccess(taskId, r);
      resolve(r);
    };

    if (preferWebSocket) {
      unsubscribe = taskStream.subscribe((msg: TaskStreamMessage) => {
        if (msg.task_id !== taskId) return;
        const status = String(msg.status ?? '').toLowerCase();
        if (status === 'success' || status === 'completed') {
          finish({ success: true, ...normalizePollPaths(msg.resultLocalPaths, msg.resultBase64) }, true);
        } else if (status === 'failed' || status === 'error' || status === 'cancelled') {
          finish({ success: false, error: failureText(status, msg.errorMessage) }, true);
        }
      });
      taskStream.connect(taskId);
    }

    const rest = async () => {
      if (done) return;
      if (unsubscribe) unsubscribe();
      unsubscribe = null;
      let warned = false;
      while (!done) {
        const elapsed = Date.now() - started;
        if (elapsed > HARD_LIMIT_MS) return finish({ success: false, error: HARD_LIMIT_TEXT }, false);
        if (elapsed > timeoutMs && !warned) {
          warned = true;
          console.warn(`[PollTask] 任务 ${taskId} 超过预期时间(${timeoutMs}ms)，继续等待中...`);
        }
        try {
          const a = await pollTaskStatus(taskId);
          if (a.status === 'success') return finish({ success: true, ...normalizePollPaths(a.resultLocalPaths, a.base64Data) }, false);
          if (a.status === 'failed' || a.status === 'cancelled') return finish({ success: false, error: failureText(a.status, a.errorMessage) }, false);
        } catch (e) {
          if (httpStatus(e) === 404) return finish({ success: false, error: '任务不存在（可能已被清理）' }, false);
        }
        await sleep(intervalMs);
      }
    };
    if (preferWebSocket) setTimeout(() => void rest(), channelGrace.ms);
    else void rest();
  });
}

export interface WaitResult {
  success: boolean;
  imageUrls?: string[];
  base64Data?: string[];
  analysis?: string;
  error?: string;
}

function storeHas(taskId: number | string): boolean {
  try {
    return useStore.getState().runningTasks.some((t) => t.id === taskId);
  } catch {
    return true;
  }
}

export async function pollWithRetry(taskId: number | string, _attempts = 60, intervalMs = 3000, warnAgeMs = 300000): Promise<WaitResult> {
  const started = Date.now();
  let warned = false;
  for (;;) {
    if (!storeHas(taskId)) {
      console.log(`[pollWithRetry] 任务 ${taskId} 已被清除，停止轮询`);
      return { success: false };
    }
    const elapsed = Date.now() - started;
    if (elapsed > HARD_LIMIT_MS) return { success: false, error: HARD_LIMIT_TEXT };
    if (elapsed > warnAgeMs && !warned) {
      warned = true;
      console.warn(`[pollWithRetry] 任务 ${taskId} 超过 ${warnAgeMs}ms 仍未完成，继续等待中...`);
    }
    try {
      const a = await pollTaskStatus(taskId);
      if (a.status === 'success') {
        return { success: true, imageUrls: a.resultLocalPaths, base64Data: a.base64Data, analysis: a.resultLocalPaths[0] };
      }
      if (a.status === 'failed') return { success: false, error: a.errorMessage || '生成失败' };
      if (a.status === 'cancelled') return { success: false, error: '任务已被中止' };
    } catch (e) {
      if (httpStatus(e) === 404) {
        console.log(`[pollWithRetry] 任务 ${taskId} 已被后端删除（404），停止轮询`);
        return { success: false };
      }
      return { success: false, error: (e instanceof Error && e.message) || '轮询失败' };
    }
    await sleep(intervalMs);
  }
}

export function waitTask(taskId: number | string, attempts = 60, intervalMs = 3000): Promise<WaitResult> {
  return new Promise((settle) => {
    const resolve = (r: WaitResult) => {
      if (r.success) recordSuccess(taskId, { success: true, imageUrls: r.imageUrls, base64Data: r.base64Data });
      settle(r);
    };
    let done = false;
    const unsubscribe = taskStream.subscribe((msg) => {
      if (done || msg.task_id !== taskId || msg.status === 'DISCONNECTED') return;
      const paths = normalizeResultPaths(msg.resultLocalPaths);
      if (msg.status === 'success') {
        done = true;
        unsubscribe();
        taskStream.disconnect();
        resolve({ success: true, imageUrls: paths, base64Data: normalizeBase64List(msg.resultBase64), analysis: paths[0] });
      } else if (msg.status === 'failed' || msg.status === 'cancelled') {
        done = true;
        unsubscribe();
        taskStream.disconnect();
        resolve({ success: false, error: msg.status === 'cancelled' ? '任务已被中止' : msg.errorMessage || '生成失败' });
      }
    });
    taskStream.connect(taskId);
    setTimeout(() => {
      if (done) return;
      done = true;
      unsubscribe();
      void pollWithRetry(taskId, attempts, intervalMs).then(resolve);
    }, channelGrace.ms);
  });
}
