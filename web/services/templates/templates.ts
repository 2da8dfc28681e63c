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

// ---- workflows started from a template ----

export type WorkflowStatus = 'DRAFT' | 'RUNNING' | 'PAUSED' | 'COMPLETED' | 'FAILED' | 'CANCELLED';
export type NodeStatus = 'PENDING' | 'RUNNING' | 'SUCCESS' | 'FAILED' | 'SKIPPED';

export interface Workflow {
  id: number | string;
  name?: string;
  status: WorkflowStatus | string;
  taskNo?: string;
  progress?: number;
  currentNodeId?: string | null;
  templateId?: number | string | null;
  createdAt?: string;
  startedAt?: string;
  finishedAt?: string;
  errorMessage?: string;
}

export interface WorkflowNodeState {
  nodeId: string;
  status: NodeStatus | string;
  startedAt?: string;
  finishedAt?: string;
  errorMessage?: string;
}

export interface WorkflowStatusAnswer {
  workflow?: { currentNodeId?: string | null };
  nodes?: WorkflowNodeState[];
}

export const getWorkflows = () => apiClient.get<Workflow[]>('/workflows');
export const getWorkflow = (workflowId: string | number) => apiClient.get<Workflow>(`/workflows/${id(workflowId)}`);
export const getWorkflowStatus = (workflowId: string | number) => apiClient.get<WorkflowStatusAnswer>(`/workflows/${id(workflowId)}/status`);
export const createWorkflowFromTemplate = (templateId: string | number, name = '新工作流') =>
  apiClient.post<Workflow>(`/workflows/from-template/${id(templateId)}`, { name });
export const startWorkflow = (workflowId: string | number) => apiClient.post(`/workflows/${id(workflowId)}/start`);
export const completeWorkflowNode = (workflowId: string | number, nodeId: string, outputData?: unknown) =>
  apiClient.post(`/workflows/${id(workflowId)}/nodes/${id(nodeId)}/complete`, outputData === undefined ? {} : { outputData });

// ---- style presets for generation ----

export interface StylePreset {
  id: number | string;
  name: string;
  copyStructure?: string;
  layout?: string;
  colorScheme?: string;
  lighting?: string;
  forbiddenElements?: string;
  specs?: string;
  promptTemplate?: string;
  negativePrompt?: string;
  width?: number;
  height?: number;
  enabled?: boolean;
  isSystem?: boolean;
}

export async function listStylePresets(): Promise<StylePreset[]> {
  const raw = await apiClient.get('/presets/list');
  return Array.isArray(raw?.presets) ? raw.presets : [];
}
export const createStylePreset = (body: Omit<StylePreset, 'id'>) => apiClient.post('/presets', body);
export const updateStylePreset = (presetId: string | number, body: Partial<StylePreset>) => apiClient.put(`/presets/${id(presetId)}`, body);
export const deleteStylePreset = (presetId: string | number) => apiClient.delete(`/presets/${id(presetId)}`);
