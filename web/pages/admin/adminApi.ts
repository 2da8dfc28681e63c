// The administrator API: every configuration and administration request, over the shared client.
// The service refuses all of these (except the reads every user needs) to non-administrators.
import { apiClient } from '../../shell/apiClient';
import { rejectionText } from '../../services/rejectionText';

type Params = Record<string, unknown> | undefined;
type Body = Record<string, unknown>;
type Id = number | string;

const enc = (id: Id) => encodeURIComponent(String(id));

/** A model record as it may be written to the console: no provider key, no header values. */
function loggable(record: Body): Body {
  const { api_key: _key, apiKey: _key2, api_headers: headers, ...rest } = record ?? {};
  return headers === undefined ? rest : { ...rest, api_headers: '[hidden]' };
}

export const adminApi = {
  // ---- provider keys ----
  getApiKeys: (group?: string) =>
    apiClient.get('/admin/api-keys' + (group ? '?groupId=' + encodeURIComponent(group) : '')),
  /** One key with its full value: the only road to an unmasked key. */
  getApiKey: (id: Id) => apiClient.get('/admin/api-keys/' + enc(id)),
  createApiKey: (body: { name: string; keyValue: string; groupId: string; isActive: boolean }) =>
    apiClient.post('/admin/api-keys', body),
  updateApiKey: (id: Id, body: Body) => apiClient.patch('/admin/api-keys/' + enc(id), body),
  deleteApiKey: (id: Id) => apiClient.delete('/admin/api-keys/' + enc(id)),
  getKeyGroups: () => apiClient.get('/admin/api-keys/groups'),

  // ---- models ----
  getModels: (params?: Params) => apiClient.get('/admin/models', { params }),
  getModel: (id: Id) => apiClient.get('/admin/models/' + enc(id)),
  getModelApiKey: (id: Id) => apiClient.get('/admin/models/' + enc(id) + '/api-key'),
  createModel: (record: Body) => {
    const shown = loggable(record);
    console.log('[ADMIN API] createModel called with:', JSON.stringify(shown, null, 2));
    console.log('[ADMIN API] Field names:', Object.keys(record ?? {}).filter((k) => k !== 'api_key' && k !== 'apiKey'));
    return apiClient.post('/admin/models', record);
  },
  updateModel: (id: Id, patch: Body) => apiClient.patch('/admin/models/' + enc(id), patch),
  deleteModel: (id: Id) => apiClient.delete('/admin/models/' + enc(id)),
  seedModels: () => apiClient.post('/admin/models/seed'),
  testModelConnectivity: (id: Id, body: Body = {}) => apiClient.post('/admin/models/' + enc(id) + '/test', body),
  queryModelCapabilities: (id: Id) => apiClient.post('/admin/models/' + enc(id) + '/query-capabilities'),
  autoConfigureModel: (body: Body) => apiClient.post('/admin/models/auto-configure', body),
  getPresetExamples: () => apiClient.get('/admin/models/presets/examples'),
  getParamTypes: () => apiClient.get('/admin/models/meta/param-types'),
  getModelTypes: () => apiClient.get('/admin/models/meta/model-types'),
  getProviders: () => apiClient.get('/admin/models/meta/providers'),
  systemInit: () => apiClient.get('/admin/models/system/init'),
  getCapabilityMatrix: () => apiClient.get('/admin/models/system/capabilities'),

  // ---- billing ----
  getBillingRules: () => apiClient.get('/admin/billing-rules'),
  updateBillingRules: (rules: Body) => apiClient.patch('/admin/billing-rules', rules),
  getBillingRecords: (params?: Params) => apiClient.get('/billing/records', { params }),

  // ---- task types ----
  getTaskTypeConfigs: (params?: Params) => apiClient.get('/admin/task-types', { params }),
  getPublicTaskTypeConfigs: (params?: Params) => apiClient.get('/task-types', { params }),
  getAvailableTaskTypes: () => apiClient.get('/task-types/available'),
  createTaskTypeConfig: (body: Body) => apiClient.post('/admin/task-types', body),
  updateTaskTypeConfig: (id: Id, body: Body) => apiClient.patch('/admin/task-types/' + enc(id), body),
  deleteTaskTypeConfig: (id: Id) => apiClient.delete('/admin/task-types/' + enc(id)),
  detectUnconfiguredCommands: () => apiClient.get('/admin/task-types/detect'),
  batchCreateTaskTypes: (taskIds: string[]) => apiClient.post('/admin/task-types/batch-create', { task_ids: taskIds }),

  // ---- subscription plans ----
  listSubscriptionPlans: (all = false) =>
    apiClient.get('/admin/subscription-plans', all ? undefined : { params: { is_active: true } }),
  createSubscriptionPlan: (body: Body) => apiClient.post('/admin/subscription-plans', body),
  updateSubscriptionPlan: (id: Id, body: Body) => apiClient.patch('/admin/subscription-plans/' + enc(id), body),
  deleteSubscriptionPlan: (id: Id, hard = false) =>
    apiClient.delete('/admin/subscription-plans/' + enc(id), { params: { hard } }),
  seedDefaultSubscriptionPlans: (force = false) =>
    apiClient.post('/admin/subscription-plans/seed-defaults', undefined, { params: { force } }),

  // ---- announcements ----
  getActiveAnnouncements: () => apiClient.get('/admin/announcements/active'),
  getAdminAlerts: () => apiClient.get('/admin/announcements/admin-alerts'),
  getAnnouncements: (params?: Params) => apiClient.get('/admin/announcements', { params }),
  createAnnouncement: (body: Body) => apiClient.post('/admin/announcements', body),
  updateAnnouncement: (id: Id, body: Body) => apiClient.put('/admin/announcements/' + enc(id), body),
  deleteAnnouncement: (id: Id) => apiClient.delete('/admin/announcements/' + enc(id)),

  // ---- points accounts ----
  getPointsStats: () => apiClient.get('/admin/points/stats'),
  getPointAccounts: (params?: Params) => apiClient.get('/admin/points/accounts', { params }),
  getPointAccount: (userId: Id) => apiClient.get('/admin/points/account/' + enc(userId)),
  adjustPoints: (body: { userId: Id; action: 'add' | 'subtract'; amount: number; remark: string }) =>
    apiClient.post('/admin/points/adjust', body),
  setSubscription: (body: { userId: Id; action: 'add'; amount: number; remark: string }) =>
    apiClient.post('/admin/points/set_subscription', body),
  getPointTransactions: (params?: Params) => apiClient.get('/admin/points/transactions', { params }),
  getConsumptionRecords: (params?: Params) => apiClient.get('/admin/points/consumption', { params }),
  updateUserStatus: (userId: Id, body: { status: string; reason: string }) =>
    apiClient.put('/admin/points/user/' + enc(userId) + '/status', body),
  archiveUser: (userId: Id, reason: string) => apiClient.post('/admin/points/user/' + enc(userId) + '/archive', { reason }),
  getArchivedUsers: (params?: Params) => apiClient.get('/admin/points/archived', { params }),
  permanentlyDeleteArchivedUser: (id: Id) => apiClient.delete('/admin/points/archived/' + enc(id)),
  hardDeleteUser: (userId: Id) => apiClient.delete('/admin/points/user/' + enc(userId)),

  // ---- function entries ----
  getFunctionEntries: (params?: Params) => apiClient.get('/admin/function-entries', { params }),
  getFunctionEntry: (id: Id) => apiClient.get('/admin/function-entries/' + enc(id)),
  createFunctionEntry: (body: Body) => apiClient.post('/admin/function-entries', body),
  updateFunctionEntry: (id: Id, body: Body) => apiClient.put('/admin/function-entries/' + enc(id), body),
  deleteFunctionEntry: (id: Id) => apiClient.delete('/admin/function-entries/' + enc(id)),
  batchCreateFunctionEntries: (entries: Body[]) => apiClient.post('/admin/function-entries/batch', entries),

  // ---- computed here ----
  modelSupports: (matrix: Record<string, string[]> | null | undefined, modelName: string, capability: string): boolean => {
    const list = matrix?.[modelName];
    return Array.isArray(list) && list.includes(capability);
  },
  checkModelCapabilities: (
    matrix: Record<string, string[]> | null | undefined,
    modelName: string,
    capabilities: string[],
  ): Record<string, boolean> => {
    const out: Record<string, boolean> = {};
    for (const c of capabilities) out[c] = adminApi.modelSupports(matrix, modelName, c);
    return out;
  },
};

export type AdminApi = typeof adminApi;

/** The list of an answer: `items`, else the named field, else an empty list. */
export function listOf<T = any>(answer: unknown, field = 'items'): T[] {
  const a = answer as Record<string, unknown> | null | undefined;
  if (Array.isArray(a)) return a as T[];
  if (Array.isArray(a?.[field])) return a![field] as T[];
  if (Array.isArray(a?.items)) return a!.items as T[];
  return [];
}

/** The service's reason of a refusal: `detail` text or its `msg` items joined by "; "; "" without one. */
export function serviceDetail(error: unknown): string {
  const detail = (error as { response?: { data?: { detail?: unknown } } } | null)?.response?.data?.detail;
  if (typeof detail === 'string' && detail) return detail;
  if (Array.isArray(detail)) {
    const msgs = detail.map((d) => (d as { msg?: unknown })?.msg).filter((m): m is string => typeof m === 'string' && !!m);
    if (msgs.length) return msgs.join('; ');
  }
  return '';
}

/** `detail`, else the error's own text, else the fallback. */
export function refusalText(error: unknown, fallback: string): string {
  return serviceDetail(error) || rejectionText(error, fallback);
}
