// Follows every open task of the store: one batch poll every 5 s, statuses and results into
// the records, charge and refund toasts, and the reconciliation of placeholders whose submit
// receipt was lost. Saving is the result saver's, from the records this writes.
import dayjs from 'dayjs';
import { apiClient } from '../../shell/apiClient';
import { useStore } from '../../shell/store';
import {
  type RunningTask,
  type RunningTaskId,
  type TaskStatus,
  normalizeAITask,
  normalizeBase64List,
  normalizeResultPaths,
} from '../cloud/taskTypes';
import { batchPollTasks } from './taskApi';
import { takeFinishedAside } from './pollTask';
import { isSubmitInFlight } from './submitsInFlight';
import type { EngineTask } from './submitTask';

export const POLL_INTERVAL_MS = 5000;
export const TIMEOUT_MARK_MS = 120000;
export const RECONCILE_BEFORE_MS = 30000;
export const RECONCILE_AFTER_MS = 300000;
export const GIVE_UP_AGE_MS = 300000;
const TOAST_LIMIT = 5000;

const OPEN_STATUSES = new Set<TaskStatus>(['queued', 'running', 'pending', 'unconfirmed']);
export const GIVE_UP_MESSAGE = '后端未找到对应任务（提交回执丢失，任务可能仍在生成，建议到图库确认后再决定是否重试）';
/** How long after its request went out a submit the service holds no task for counts as never arrived. */
export const NEVER_ARRIVED_AFTER_MS = 30000;
/** The end of a submit whose request never reached the service: nothing of it was made or charged. */
export const NEVER_ARRIVED_MESSAGE = '已中断';

/** Service status words as the poller and reconciliation write them into a record. */
export function mapPollStatus(word: unknown): TaskStatus {
  switch (String(word ?? '').trim().toLowerCase()) {
    case 'success':
    case 'completed':
      return 'success';
    case 'failed':
    case 'error':
      return 'failed';
    case 'running':
    case 'processing':
      return 'running';
    case 'cancelled':
      return 'cancelled';
    default:
      return 'queued';
  }
}

const isFinal = (s: TaskStatus) => s === 'success' || s === 'failed' || s === 'cancelled';
const store = () => useStore.getState();
const findTask = (id: RunningTaskId) => store().runningTasks.find((t) => t.id === id) as EngineTask | undefined;

interface ToastApi {
  open?: (o: { type: string; content: string; key?: string; duration?: number }) => unknown;
  warning?: (t: string) => unknown;
  success?: (t: string) => unknown;
  info?: (t: string) => unknown;
}

function keyedToast(type: 'warning' | 'success' | 'info', content: string, key: string, seconds: number) {
  const api = store().messageApi as unknown as ToastApi | null;
  if (!api) return;
  try {
    if (typeof api.open === 'function') api.open({ type, content, key, duration: seconds });
    else api[type]?.(content);
  } catch {
    /* a broken toast must not stop the poller */
  }
}

// ---------- account figures ----------

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function applyAccount(account: {
  balance: number | null;
  pointsBalance: number | null;
  resourcePack: number | null;
  monthlyQuota: number | null;
  monthlyConsumed: number | null;
}) {
  const balanceRaw = account.balance ?? account.pointsBalance;
  if (balanceRaw === null || balanceRaw === undefined) return;
  const s = store();
  const old = {
    balance: s.pointsBalance as unknown,
    pack: num(s.resourcePack) ?? 0,
    quota: num(s.monthlyQuota) ?? 0,
    consumed: num(s.monthlyConsumed) ?? 0,
  };
  const next = {
    balance: num(balanceRaw) ?? 0,
    pack: num(account.resourcePack) ?? num(s.resourcePack) ?? 0,
    quota: num(account.monthlyQuota) ?? num(s.monthlyQuota) ?? 0,
    consumed: num(account.monthlyConsumed) ?? num(s.monthlyConsumed) ?? 0,
  };
  useStore.setState({ pointsBalance: next.balance, resourcePack: next.pack, monthlyQuota: next.quota, monthlyConsumed: next.consumed });
  try {
    localStorage.setItem('qz_points_balance', String(next.balance));
    localStorage.setItem('qz_resource_pack', String(next.pack));
  } catch {
    /* storage full */
  }
  const monthly = next.quota - next.consumed - (old.quota - old.consumed);
  const resource = next.pack - old.pack;
  const points = num(old.balance) === null ? 0 : next.balance - (old.balance as number);
  const [delta, target] = monthly !== 0 ? [monthly, 'monthly'] : resource !== 0 ? [resource, 'resource'] : [points, 'points'];
  if (delta === 0 || Math.abs(delta) >= TOAST_LIMIT) return;
  const n = Math.abs(delta);
  const refund = delta > 0;
  const reason = refund ? `退还 ${n} 珀币` : `消耗 ${n} 珀币`;
  store().addPointsChange({ delta, balance: next.balance, target, source: refund ? 'refund' : 'charge', reason, ts: Date.now() });
  if (refund) keyedToast('success', reason, 'points-toast', 3);
  // A charge is the expected cost of the work, told as information, not as something gone wrong.
  else keyedToast('info', reason, 'points-toast', 2);
}

// ---------- one cycle ----------

/** One task's poll answer into its record: status, times, and on success its results for the saver. */
export function applyPollResult(result: Record<string, unknown>) {
  const id = result.task_id as RunningTaskId;
  const task = findTask(id);
  if (!task) return;
  const status = mapPollStatus(result.status);
  const now = Date.now();
  const times: Partial<RunningTask> = {};
  if (status === 'running' && !task.processingStartedAt) times.processingStartedAt = now;
  if (isFinal(status) && !task.completedAt) times.completedAt = now;
  if (status === 'success') {
    const paths = normalizeResultPaths(result.resultLocalPaths ?? result.result_local_paths);
    const base64Data = normalizeBase64List(result.base64Data ?? result.base64_data);
    const resultData = {
      ...(task.resultData ?? {}),
      imageUrls: paths,
      base64Data,
      analysis: paths[0],
      directDownload: Boolean(result.directDownload ?? false),
    };
    // The result saver takes it from the record, by the plan it was submitted with.
    store().updateRunningTask(id, { ...times, status: 'success', resultData, resultUrl: paths[0] });
    return;
  }
  if (status === 'failed') {
    const message = String(result.errorMessage ?? result.error ?? '') || '任务失败';
    store().updateRunningTask(id, { ...times, status: 'failed', errorMessage: message });
    const points = Number(task.pointsConsumed ?? 0);
    if (points > 0) keyedToast('warning', `任务失败，已自动退还 ${points} 珀币（${message}）`, `refund-${String(id)}`, 5);
    return;
  }
  if (task.status !== status || Object.keys(times).length) store().updateRunningTask(id, { ...times, status });
}

let cycleInFlight = false;
const cycleListeners = new Set<() => void>();

/** Called at the end of every poller cycle (the result saver retries pending saves then). */
export function onPollCycle(listener: () => void): () => void {
  cycleListeners.add(listener);
  return () => void cycleListeners.delete(listener);
}

/** One poller cycle (exported for tests); overlapping calls are skipped. */
export async function runPollCycle(): Promise<void> {
  if (cycleInFlight) return;
  cycleInFlight = true;
  try {
    const open = store().runningTasks.filter((t) => OPEN_STATUSES.has(t.status) && t.taskType !== 'batch');
    void reconcile();
    const numeric = open.filter((t) => typeof t.id === 'number');
    // Asked for once only for the account figures of their answer: their results are recorded already.
    const aside = takeFinishedAside().filter((id) => typeof id === 'number' && !numeric.some((t) => t.id === id));
    if (!numeric.length && !aside.length) return;
    const now = Date.now();
    for (const t of numeric) {
      if (!t.timedout && t.submittedAt && now - t.submittedAt > TIMEOUT_MARK_MS) store().updateRunningTask(t.id, { timedout: true });
    }
    let answer: Awaited<ReturnType<typeof batchPollTasks>>;
    try {
      answer = await batchPollTasks([...numeric.map((t) => t.id), ...aside]);
    } catch (e) {
      console.warn('[TaskPoller] batch-poll 失败:', e instanceof Error ? e.message : String(e));
      return;
    }
    applyAccount(answer.account);
    const polled = new Set<unknown>(numeric.map((t) => t.id));
    for (const r of answer.results) if (polled.has(r.task_id)) applyPollResult(r);
  } finally {
    cycleInFlight = false;
    for (const l of cycleListeners) {
      try {
        l();
      } catch (e) {
        console.warn('[TaskPoller] 轮询周期回调失败:', e);
      }
    }
  }
}

let timer: ReturnType<typeof setInterval> | null = null;

export function startTaskPoller() {
  if (timer) return;
  void runPollCycle();
  timer = setInterval(() => void runPollCycle(), POLL_INTERVAL_MS);
}

export function stopTaskPoller() {
  if (timer) clearInterval(timer);
  timer = null;
}

// ---------- reconciliation ----------

let reconcileInFlight = false;
const givenUp = new Set<string>();

export function promptKey(prompt: unknown): string {
  const t = String(prompt ?? '').replace(/\s+/g, ' ').trim();
  return t.length < 20 ? '' : t.slice(0, 120);
}

/** Milliseconds of a service time, read as written and as local time without its zone. */
function readTimes(text: unknown): number[] {
  if (typeof text !== 'string' || !text.trim()) return [];
  const t = text.trim();
  const out: number[] = [];
  const asWritten = Date.parse(t.replace(/([+-]\d{2})(\d{2})$/, '$1:$2'));
  if (Number.isFinite(asWritten)) out.push(asWritten);
  const local = dayjs(t.replace(/(Z|[+-]\d{2}:?\d{2})$/i, ''));
  if (local.isValid()) out.push(local.valueOf());
  return out;
}

interface Candidate {
  orphan: EngineTask;
  server: ReturnType<typeof normalizeAITask>;
  distance: number;
  strong: boolean;
  /** The service task carries the orphan's idempotency key: it is that task, wherever in time. */
  exact: boolean;
}

const keyOfServerTask = (t: Record<string, unknown>) => {
  const k = t.idempotencyKey ?? t.idempotency_key;
  return typeof k === 'string' && k ? k : undefined;
};

export async function reconcile(): Promise<void> {
  if (reconcileInFlight) return;
  const orphans = store().runningTasks.filter(
    (t) =>
      typeof t.id === 'string' &&
      t.id.startsWith('pending-') &&
      !givenUp.has(t.id) &&
      (t.status === 'pending' || t.status === 'unconfirmed'),
  ) as EngineTask[];
  if (!orphans.length) return;
  reconcileInFlight = true;
  try {
    let list: ReturnType<typeof normalizeAITask>[];
    // Whether the service answered the orphans' keys: its tasks carry theirs (or it holds none).
    let keysAnswered = false;
    try {
      // The orphans' keys go along, so the service can answer their tasks beyond the first page.
      const keys = orphans.map((o) => o.idempotencyKey).filter((k): k is string => !!k);
      const params = { page: 1, page_size: 30, ...(keys.length ? { idempotency_keys: keys.join(',') } : {}) };
      const raw = (await apiClient.get('/tasks/list', { params })) ?? {};
      const rows = Array.isArray(raw.tasks) ? raw.tasks : Array.isArray(raw.data) ? raw.data : [];
      list = rows.map(normalizeAITask);
      keysAnswered = keys.length > 0 && (rows.length === 0 || rows.some((r: Record<string, unknown>) => r && ('idempotencyKey' in r || 'idempotency_key' in r)));
    } catch (e) {
      console.warn('[reconcile] 拉取最近任务失败:', e instanceof Error ? e.message : String(e));
      return;
    }
    const taken = new Set(store().runningTasks.filter((t) => typeof t.id === 'number').map((t) => t.id as number));
    const candidates: Candidate[] = [];
    for (const orphan of orphans) {
      const ref = orphan.submittedAt || Date.now();
      const oKey = promptKey(orphan.prompt);
      for (const server of list) {
        if (typeof server.id !== 'number' || taken.has(server.id)) continue;
        const serverKey = keyOfServerTask(server as unknown as Record<string, unknown>);
        if (orphan.idempotencyKey && serverKey) {
          // Both sides carry keys: only the same key is the same task.
          if (serverKey === orphan.idempotencyKey) candidates.push({ orphan, server, distance: 0, strong: true, exact: true });
          continue;
        }
        if (orphan.taskType && server.taskType && orphan.taskType !== server.taskType) continue;
        const readings = readTimes(server.createdAt).map((ms) => ms - ref);
        if (!readings.length) continue;
        const distance = readings.reduce((a, b) => (Math.abs(b) < Math.abs(a) ? b : a));
        if (distance < -RECONCILE_BEFORE_MS || distance > RECONCILE_AFTER_MS) continue;
        const sKey = promptKey(server.prompt);
        const strong = !!oKey && !!sKey && (oKey.startsWith(sKey) || sKey.startsWith(oKey));
        if (oKey && !strong) continue;
        candidates.push({ orphan, server, distance, strong, exact: false });
      }
    }
    candidates.sort(
      (a, b) => Number(b.exact) - Number(a.exact) || Number(b.strong) - Number(a.strong) || Math.abs(a.distance) - Math.abs(b.distance),
    );
    const usedOrphans = new Set<string>();
    const usedServer = new Set<number>();
    for (const c of candidates) {
      const pid = c.orphan.id as string;
      if (usedOrphans.has(pid) || usedServer.has(c.server.id)) continue;
      // The orphan may have changed since the list was asked for.
      const current = findTask(pid);
      if (!current || (current.status !== 'pending' && current.status !== 'unconfirmed')) continue;
      usedOrphans.add(pid);
      usedServer.add(c.server.id);
      const status = mapPollStatus(c.server.status);
      const paths = c.server.resultLocalPaths;
      const fields: Partial<RunningTask> = { id: c.server.id, reconciledFrom: String(pid), status };
      if (paths[0]) fields.resultUrl = paths[0];
      if (status === 'failed') fields.errorMessage = c.server.errorMessage || '任务失败';
      if (paths.length && !current.resultData) fields.resultData = { imageUrls: paths, analysis: paths[0] };
      if (isFinal(status)) fields.completedAt = Date.now();
      store().updateRunningTask(pid, fields);
      console.log(`[reconcile] 占位任务 ${pid} → 后端 #${c.server.id} (${status})，距离 ${(c.distance / 1000).toFixed(1)}s`);
    }
    const now = Date.now();
    const heldKeys = new Set(list.map((server) => keyOfServerTask(server as unknown as Record<string, unknown>)).filter(Boolean));
    for (const orphan of orphans) {
      const pid = orphan.id as string;
      if (usedOrphans.has(pid)) continue;
      // Asked by its key, the service holds no task for a request that went out a while ago and
      // that this window no longer waits on: it never arrived.
      if (keysAnswered && orphan.idempotencyKey && !heldKeys.has(orphan.idempotencyKey) && orphan.sentAt && now - orphan.sentAt > NEVER_ARRIVED_AFTER_MS && !isSubmitInFlight(pid)) {
        const current = findTask(pid);
        if (!current || (current.status !== 'pending' && current.status !== 'unconfirmed')) continue;
        givenUp.add(pid);
        store().updateRunningTask(pid, { status: 'failed', errorMessage: NEVER_ARRIVED_MESSAGE, completedAt: now });
        console.log(`[reconcile] 占位任务 ${pid} 的请求未到达后端，判定为已中断`);
        continue;
      }
      if (orphan.submittedAt && now - orphan.submittedAt > GIVE_UP_AGE_MS) {
        const current = findTask(pid);
        if (!current || (current.status !== 'pending' && current.status !== 'unconfirmed')) continue;
        givenUp.add(pid);
        store().updateRunningTask(pid, { status: 'failed', errorMessage: GIVE_UP_MESSAGE });
        console.log(`[reconcile] 占位任务 ${pid} 超过 300s 未在后端出现，判定为提交未成功`);
      }
    }
  } finally {
    reconcileInFlight = false;
  }
}

/** For tests: forget the poller's and reconciliation's state. */
export function __resetPollerForTests() {
  stopTaskPoller();
  cycleInFlight = false;
  reconcileInFlight = false;
  givenUp.clear();
  takeFinishedAside();
}
