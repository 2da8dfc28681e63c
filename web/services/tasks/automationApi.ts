// Automation runs: a run with steps and the tasks it started.
import { apiClient } from '../../shell/apiClient';

export type RunStatus = 'PENDING' | 'RUNNING' | 'SUCCESS' | 'FAILED' | 'CANCELLED';

export interface AutomationRun {
  id: number | string;
  name: string;
  status: RunStatus | string;
  triggerSource?: string;
  projectId?: number | string | null;
  createdAt?: string;
  steps?: Array<{ id?: number | string; stepName?: string; stepKey?: string; status?: string }>;
  tasks?: Array<Record<string, unknown>>;
}

export interface NewRun {
  name: string;
  trigger_source: string;
  project_id?: number;
  context: { goal: string; notes?: string };
}

const id = (v: number | string) => encodeURIComponent(String(v));

export const automationApi = {
  createRun: (body: NewRun) => apiClient.post('/automation/runs', body),
  listRuns: async (): Promise<AutomationRun[]> => {
    const raw = await apiClient.get('/automation/runs');
    const runs: Array<Record<string, any>> = Array.isArray(raw?.runs) ? raw.runs : [];
    // The service may name the run's fields as they were posted.
    return runs.map((r) => ({
      ...r,
      triggerSource: r.triggerSource ?? r.trigger_source,
      projectId: r.projectId ?? r.project_id,
      createdAt: r.createdAt ?? r.created_at,
    })) as AutomationRun[];
  },
  getRun: (runId: number | string) => apiClient.get(`/automation/runs/${id(runId)}`),
  addStep: (runId: number | string, body: Record<string, unknown>) => apiClient.post(`/automation/runs/${id(runId)}/steps`, body),
  updateRun: (runId: number | string, body: Record<string, unknown>) => apiClient.put(`/automation/runs/${id(runId)}`, body),
  updateStep: (runId: number | string, stepId: number | string, body: Record<string, unknown>) =>
    apiClient.put(`/automation/runs/${id(runId)}/steps/${id(stepId)}`, body),
  startRun: (runId: number | string) => apiClient.post(`/automation/runs/${id(runId)}/start`),
  cancelRun: (runId: number | string) => apiClient.post(`/automation/runs/${id(runId)}/cancel`),
};
