// Client releases on the service: the running version, the newest published one, and the
// administrator's publishing of installers.
import { apiClient } from '../../shell/apiClient';

export const FALLBACK_CLIENT_VERSION = '0.1.0';

export interface UpdateCheck {
  version?: string;
  date?: string;
  body?: string;
  download_url?: string;
  history?: Array<{ version?: string; date?: string; download_url?: string }>;
}

export interface PublishedInstaller {
  key: string;
  name: string;
  size: number;
  source: 'cos' | string;
}

export interface PublishAnswer {
  success?: boolean;
  version?: string;
  download_url?: string;
  cloud_sync?: string;
  message?: string;
}

export async function getCurrentVersion(): Promise<string> {
  const a = await apiClient.get<{ current_version?: string }>('/ambercove/update/info');
  return a?.current_version || FALLBACK_CLIENT_VERSION;
}

export const checkForUpdate = () => apiClient.get<UpdateCheck>('/ambercove/update/check');

export async function listInstallers(): Promise<PublishedInstaller[]> {
  const a = await apiClient.get<{ files?: PublishedInstaller[] }>('/ambercove/update/files');
  return Array.isArray(a?.files) ? a.files : [];
}

export function publishUpdate(fields: { version: string; date: string; body: string; file?: File | null }) {
  const form = new FormData();
  form.append('version', fields.version);
  form.append('date', fields.date);
  form.append('body', fields.body);
  if (fields.file) form.append('file', fields.file, fields.file.name);
  return apiClient.post<PublishAnswer>('/ambercove/update/publish', form);
}

export function deleteInstaller(key: string, source: string) {
  const form = new FormData();
  form.append('key', key);
  form.append('source', source);
  return apiClient.post<{ success?: boolean; message?: string }>('/ambercove/update/files/delete', form);
}

export const clearPublishedVersion = () => apiClient.post('/ambercove/update/config/clear');

/** "<n>B", "<KB>KB" or "<MB>MB", one decimal. */
export function installerSize(bytes: number): string {
  if (bytes < 1024) return `${bytes}B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)}KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)}MB`;
}
