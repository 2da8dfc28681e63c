// The public task-type table and the active model list, read fresh from the service.
import { apiClient } from '../../shell/apiClient';
import type { ModelConfig, TaskTypeConfig } from './taskTypes';

interface ListAnswer<T> {
  success?: boolean;
  items?: T[];
}

export async function getPublicTaskTypeConfigs(): Promise<TaskTypeConfig[]> {
  const answer = await apiClient.get<ListAnswer<TaskTypeConfig>>('/task-types');
  if (!answer?.success || !Array.isArray(answer.items)) throw new Error('任务类型配置拉取失败');
  return answer.items;
}

/** Active models only: the list a user page may show. */
export async function getModels(): Promise<ModelConfig[]> {
  const answer = await apiClient.get<ListAnswer<ModelConfig>>('/admin/models', { params: { is_active: true } });
  if (!answer?.success || !Array.isArray(answer.items)) throw new Error('模型配置拉取失败');
  return answer.items.filter((m) => m.is_active !== false);
}
