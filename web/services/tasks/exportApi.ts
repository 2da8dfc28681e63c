// Export jobs on the service: the results of a task converted, renamed and packed there.
import { apiClient } from '../../shell/apiClient';

export interface ExportJob {
  id: number | string;
  fileName?: string;
  format?: string;
  size?: number;
  status?: 'pending' | 'exporting' | 'completed' | 'failed' | string;
  createdAt?: string;
  [key: string]: unknown;
}

export interface ExportRequest {
  task_id: number | string;
  file_paths: string[];
  format: 'png' | 'jpg' | 'webp';
  quality: number;
  resize: boolean;
  resize_width?: number;
  resize_height?: number;
  naming: string;
  output_path?: string;
}

export const listExports = async (): Promise<ExportJob[]> => {
  const raw = await apiClient.get('/exports/list');
  return Array.isArray(raw?.exports) ? raw.exports : [];
};
export const createExport = (body: ExportRequest) => apiClient.post('/exports/create', body);
export const deleteExport = (id: number | string) => apiClient.delete(`/exports/${encodeURIComponent(String(id))}`);
