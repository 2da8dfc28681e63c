// Workflow templates (nodes and edges), a family apart from the prompt templates.
import { apiClient } from '../../shell/apiClient';

export interface WorkflowTemplate {
  id: string | number;
  name: string;
  description?: string;
  category?: string;
  tags?: string[];
  isSystem?: boolean;
  nodes?: Array<{ id: string; label?: string; type?: string }>;
  edges?: Array<{ id: string; source: string; target: string; label?: string }>;
  usageCount?: number;
  [key: string]: unknown;
}

const id = (value: string | number) => encodeURIComponent(String(value));

export const getWorkflowTemplates = () => apiClient.get<WorkflowTemplate[]>('/templates');
export const getWorkflowTemplate = (templateId: string | number) => apiClient.get<WorkflowTemplate>(`/templates/${id(templateId)}`);
export const createWorkflowTemplate = (body: Partial<WorkflowTemplate>) => apiClient.post('/templates', body);
export const updateWorkflowTemplate = (templateId: string | number, body: Partial<WorkflowTemplate>) =>
  apiClient.put(`/templates/${id(templateId)}`, body);
export async function deleteWorkflowTemplate(templateId: string | number): Promise<void> {
  await apiClient.delete(`/templates/${id(templateId)}`);
}
