// The caller's task list with the query the pages pass (none, or a status filter).
import { apiClient } from '../../shell/apiClient';
import { normalizeAITask, type AITask } from '../cloud/taskTypes';

export async function listTasks(params?: { status_filter?: string; page?: number; page_size?: number }): Promise<AITask[]> {
  const raw = (await apiClient.get('/tasks/list', params ? { params } : undefined)) ?? {};
  const list = Array.isArray(raw.tasks) ? raw.tasks : Array.isArray(raw.data) ? raw.data : [];
  return list.map((t: Record<string, unknown>) => normalizeAITask(t));
}
