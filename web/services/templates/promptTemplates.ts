// The standard prompt templates per function: the user calls and the administrator calls.
import { apiClient } from '../../shell/apiClient';

type Query = Record<string, unknown> | undefined;
const id = (value: string | number) => encodeURIComponent(String(value));

export const promptTemplateApi = {
  syncCheck: () => apiClient.get('/prompt-templates/sync-check'),
  sync: (body: unknown) => apiClient.post('/prompt-templates/sync', body),
  listFunctions: (query?: Query) => apiClient.get('/prompt-templates/functions', { params: query }),
  getFunctionByKey: (functionKey: string) => apiClient.get(`/prompt-templates/functions/${id(functionKey)}`),
  listTemplates: (query?: Query) => apiClient.get('/prompt-templates/templates', { params: query }),
  getTemplate: (templateId: string | number) => apiClient.get(`/prompt-templates/templates/${id(templateId)}`),
  renderTemplate: (templateId: string | number, body: unknown) =>
    apiClient.post(`/prompt-templates/templates/${id(templateId)}/render`, body),
  renderByKey: (key: string, body: unknown) => apiClient.post(`/prompt-templates/render-by-key/${id(key)}`, body),
};

const ADMIN = '/admin/prompt-templates';

export const adminPromptTemplateApi = {
  listFunctions: (query?: Query) => apiClient.get(`${ADMIN}/functions`, { params: query }),
  getFunction: (functionId: string | number) => apiClient.get(`${ADMIN}/functions/${id(functionId)}`),
  createFunction: (body: unknown) => apiClient.post(`${ADMIN}/functions`, body),
  updateFunction: (functionId: string | number, body: unknown) => apiClient.patch(`${ADMIN}/functions/${id(functionId)}`, body),
  deleteFunction: (functionId: string | number) => apiClient.delete(`${ADMIN}/functions/${id(functionId)}`),
  listTemplates: (query?: Query) => apiClient.get(`${ADMIN}/templates`, { params: query }),
  getTemplate: (templateId: string | number) => apiClient.get(`${ADMIN}/templates/${id(templateId)}`),
  createTemplate: (body: unknown) => apiClient.post(`${ADMIN}/templates`, body),
  updateTemplate: (templateId: string | number, body: unknown) => apiClient.patch(`${ADMIN}/templates/${id(templateId)}`, body),
  deleteTemplate: (templateId: string | number) => apiClient.delete(`${ADMIN}/templates/${id(templateId)}`),
  setDefaultTemplate: (templateId: string | number) => apiClient.post(`${ADMIN}/templates/${id(templateId)}/set-default`),
  cloneTemplate: (templateId: string | number) => apiClient.post(`${ADMIN}/templates/${id(templateId)}/clone`),
};
