// The task endpoints, through the shared API client.
import { apiClient } from '../../shell/apiClient';
import {
  type AITask,
  type TaskBatch,
  normalizeAITask,
  normalizeBase64List,
  normalizeResultPaths,
  normalizeTaskStatus,
} from '../cloud/taskTypes';

export interface PollAnswer {
  status: ReturnType<typeof normalizeTaskStatus>;
  resultLocalPaths: string[];
  base64Data: string[];
  errorMessage?: string;
  directDownload?: boolean;
  [k: string]: unknown;
}

export async function pollTaskStatus(taskId: number | string): Promise<PollAnswer> {
  const raw = (await apiClient.post(`/tasks/${taskId}/poll`, undefined, { timeout: 30000 })) ?? {};
  return {
    ...raw,
    status: normalizeTaskStatus(raw.status),
    resultLocalPaths: normalizeResultPaths(raw.resultLocalPaths ?? raw.result_local_paths),
    base64Data: normalizeBase64List(raw.base64Data ?? raw.base64_data),
    errorMessage: raw.errorMessage ?? raw.error,
  };
}

export interface BatchPollAccount {
  pointsBalance: number | null;
  balance: number | null;
  resourcePack: number | null;
  monthlyQuota: number | null;
  monthlyConsumed: number | null;
}

export interface BatchPollAnswer {
  results: Array<Record<string, unknown>>;
  account: BatchPollAccount;
}

const orNull = (v: unknown) => (v === undefined || v === null ? null : (v as number));

export const BATCH_POLL_LIMIT = 500;

export async function batchPollTasks(ids: Array<number | string>): Promise<BatchPollAnswer> {
  if (!ids.length) {
    return { results: [], account: { pointsBalance: null, balance: null, resourcePack: null, monthlyQuota: null, monthlyConsumed: null } };
  }
  // The service answers at most BATCH_POLL_LIMIT ids per request: more go in several requests,
  // the account figures taken from the last answer.
  const results: Array<Record<string, unknown>> = [];
  let raw: Record<string, unknown> = {};
  for (let i = 0; i < ids.length; i += BATCH_POLL_LIMIT) {
    raw = (await apiClient.post('/tasks/batch-poll', { ids: ids.slice(i, i + BATCH_POLL_LIMIT) }, { timeout: 15000 })) ?? {};
    if (Array.isArray(raw.results)) results.push(...(raw.results as Array<Record<string, unknown>>));
  }
  return {
    results,
    account: {
      pointsBalance: orNull(raw.points_balance),
      balance: orNull(raw.balance ?? raw.points_balance),
      resourcePack: orNull(raw.resource_pack),
      monthlyQuota: orNull(raw.monthly_quota),
      monthlyConsumed: orNull(raw.monthly_consumed),
    },
  };
}

export async function getTasks(pageSize = 50): Promise<{ tasks: AITask[] }> {
  const raw = (await apiClient.get(`/tasks/list?page_size=${pageSize}`)) ?? {};
  const list = Array.isArray(raw.tasks) ? raw.tasks : Array.isArray(raw.data) ? raw.data : [];
  return { ...raw, tasks: list.map(normalizeAITask) };
}

export async function getTaskStatus(taskId: number | string): Promise<{ task: AITask | null }> {
  const raw = (await apiClient.get(`/tasks/${taskId}`)) ?? {};
  return { ...raw, task: raw.task ? normalizeAITask(raw.task) : null };
}

export async function getAdminRecentTasks(limit = 20): Promise<{ tasks: AITask[] }> {
  const raw = (await apiClient.get(`/tasks/admin/recent?limit=${limit}`)) ?? {};
  return { ...raw, tasks: (Array.isArray(raw.tasks) ? raw.tasks : []).map(normalizeAITask) };
}

export interface TaskRecordsQuery {
  page?: number;
  pageSize?: number;
  userId?: number | string;
  statusFilter?: string;
  taskName?: string;
}

export async function getTaskRecords(q: TaskRecordsQuery = {}) {
  const params: Record<string, unknown> = {};
  if (q.page !== undefined) params.page = q.page;
  if (q.pageSize !== undefined) params.page_size = q.pageSize;
  if (q.userId !== undefined) params.user_id = q.userId;
  if (q.statusFilter !== undefined) params.status_filter = q.statusFilter;
  if (q.taskName !== undefined) params.task_name = q.taskName;
  const raw = (await apiClient.get('/tasks/records', { params })) ?? {};
  return {
    records: Array.isArray(raw.records) ? raw.records : [],
    groups: raw.groups,
    total: raw.total ?? 0,
    page: raw.page ?? 1,
    pageSize: raw.page_size ?? 50,
  };
}

export const getBatchList = (page = 1, pageSize = 20) => apiClient.get(`/tasks/batch/list?page=${page}&page_size=${pageSize}`);
export const getBatchStatus = (batchId: string | number): Promise<TaskBatch> =>
  apiClient.get(`/tasks/batch/${encodeURIComponent(String(batchId))}/status`);
export const getBatchTasks = (batchId: string | number): Promise<{ tasks: unknown[] }> =>
  apiClient.get(`/tasks/batch/${encodeURIComponent(String(batchId))}/tasks`);
export const cancelTask = (taskId: number | string) => apiClient.post(`/tasks/${taskId}/cancel`);
export const retryTask = (taskId: number | string) => apiClient.post(`/tasks/${taskId}/retry`);
export const cancelAllPendingTasks = () => apiClient.post('/tasks/cancel-pending');

export const taskApi = {
  pollTaskStatus,
  batchPollTasks,
  getTasks,
  getTaskStatus,
  getAdminRecentTasks,
  getTaskRecords,
  getBatchList,
  getBatchStatus,
  getBatchTasks,
  cancelTask,
  retryTask,
  cancelAllPendingTasks,
};
