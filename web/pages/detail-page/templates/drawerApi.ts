// The service's template and saved-set endpoints of the super detail page.
import { apiClient } from '../../../shell/apiClient';

export interface DrawerTemplate {
  id: number;
  templateKey: string;
  templateName: string;
  prompt: string;
  negativePrompt: string;
  description: string;
  optionKey: string;
  isDefault: boolean;
  isSystem: boolean;
  version: number;
  createdAt: string;
  updatedAt: string;
}

export interface DrawerFunction {
  functionKey: string;
  functionName: string;
}

export interface DrawerOption {
  optionKey: string;
  optionName: string;
}

export interface SavedSet {
  taskNo: string;
  productName: string;
  createdAt: string;
  params?: Record<string, unknown>;
}

export interface SavedSetTask {
  position_id: string;
  position_label: string;
  task_id: number | string;
  status: string;
  result_url?: string;
  error?: string;
}

const enc = encodeURIComponent;

export const detailTemplateApi = {
  functions: () => apiClient.get<{ success?: boolean; items?: DrawerFunction[] }>('/detail-page/templates/functions'),
  options: (functionKey: string) => apiClient.get<{ success?: boolean; options?: DrawerOption[] }>(`/detail-page/templates/options/${enc(functionKey)}`),
  templates: (functionKey: string, optionKey: string) =>
    apiClient.get<{ success?: boolean; templates?: DrawerTemplate[]; activeTemplateId?: number | string | null }>(
      `/detail-page/templates/option-templates?functionKey=${enc(functionKey)}&optionKey=${enc(optionKey)}`,
    ),
  savedSets: (limit: number, offset: number) => apiClient.get<{ success?: boolean; sets?: SavedSet[] }>(`/detail-page/saved-sets?limit=${limit}&offset=${offset}`),
  setTasks: (taskNo: string) => apiClient.get<{ tasks?: SavedSetTask[] }>(`/detail-page/tasks/${enc(taskNo)}`),
};
