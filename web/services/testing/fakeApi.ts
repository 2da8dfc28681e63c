// A stand-in for the shared API client: routes requests to a handler the test supplies.
export type Handler = (method: string, path: string, body: unknown, params?: Record<string, unknown>) => unknown | Promise<unknown>;

export interface FakeApi {
  handler: Handler;
  calls: Array<{ method: string; path: string; body: unknown; params?: Record<string, unknown>; headers?: Record<string, unknown> }>;
}

export const fakeApi: FakeApi = { handler: () => ({}), calls: [] };

/** Error shaped like the client's refusal (status and body). */
export function refusal(status: number, data: unknown) {
  return Object.assign(new Error(`Request failed with status code ${status}`), { response: { status, data } });
}

async function route(method: string, path: string, body?: unknown, options?: { params?: Record<string, unknown>; headers?: Record<string, unknown> }) {
  fakeApi.calls.push({ method, path, body, params: options?.params, ...(options?.headers ? { headers: options.headers } : {}) });
  return fakeApi.handler(method, path, body, options?.params);
}

export const apiClientModule = {
  API_BASE_URL: '/api/v1',
  apiClient: {
    get: (p: string, o?: { params?: Record<string, unknown> }) => route('GET', p, undefined, o),
    post: (p: string, b?: unknown, o?: { params?: Record<string, unknown> }) => route('POST', p, b, o),
    put: (p: string, b?: unknown) => route('PUT', p, b),
    patch: (p: string, b?: unknown) => route('PATCH', p, b),
    delete: (p: string) => route('DELETE', p),
  },
  http: {
    post: async (p: string, b?: unknown, o?: { headers?: Record<string, unknown> }) => ({ data: await route('POST', p, b, o) }),
  },
  httpStatus: (e: unknown) => (e as { response?: { status?: number } })?.response?.status,
  errorDetail: (_e: unknown, f: string) => f,
  bindSession: () => {},
};
