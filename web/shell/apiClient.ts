// The one HTTP client of the cloud service: base address, time-out, bearer token from storage,
// expired sign-in handling. Callers receive the response body.
import axios, { AxiosError, type AxiosInstance, type AxiosRequestConfig } from 'axios';
import { getDesktopApiBase } from './settings';
import { readStoredToken } from './session';
import { rejectionText } from '../services/rejectionText';

export { readUserInfo, saveUserInfo, clearUserInfo } from './session';
export { getDesktopApiBase } from './settings';

export const API_TIMEOUT_MS = 180000;
export const EXPIRY_TOAST_TEXT = '登录已过期,请重新登录';

export interface RequestOptions {
  params?: Record<string, unknown>;
  timeout?: number;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

export type ApiError = AxiosError<{ detail?: unknown; message?: string } | undefined>;

interface ToastApi {
  warning?: (text: string) => unknown;
}

/** The store hands these in at creation, so the client needs no import of the store. */
export interface SessionBridge {
  getMessageApi: () => ToastApi | null | undefined;
  /** Drops the session signed in with `token`; a newer one stays. */
  clearSessionOn401: (token: string) => void;
}

let sessionBridge: SessionBridge | null = null;
let lastExpiryWarningAt = 0;

export function bindSession(bridge: SessionBridge | null): void {
  sessionBridge = bridge;
}

/** Decided once, when the entry module loads. */
export const API_BASE_URL: string = getDesktopApiBase() + '/api/v1';

function pathWithoutQuery(url: string | undefined): string {
  const text = url ?? '';
  const cut = text.search(/[?#]/);
  return cut >= 0 ? text.slice(0, cut) : text;
}

function handleExpiredSession(sentToken: string): void {
  try {
    const now = Date.now();
    if (now - lastExpiryWarningAt > 3000) {
      lastExpiryWarningAt = now;
      sessionBridge?.getMessageApi()?.warning?.(EXPIRY_TOAST_TEXT);
    }
    try {
      if (!sessionBridge) throw new Error('no session bridge');
      sessionBridge.clearSessionOn401(sentToken);
    } catch {
      if (readStoredToken() === sentToken) {
        localStorage.removeItem('qz_token');
        localStorage.removeItem('qz_user_info');
      }
    }
  } catch {
    /* never let the expiry handling hide the original failure */
  }
}

/** Test hook: forget when the last expiry warning was shown. */
export function resetExpiryWarningClock(): void {
  lastExpiryWarningAt = 0;
}

/**
 * The Chinese text of a request that failed below the service's own answer (no connection, time-out,
 * an error status without a reason), naming the request; null for anything else (a cancelled
 * request, an answer with its own reason). The HTTP layer's English ("Network Error", "timeout of
 * 180000ms exceeded", "Request failed with status code 502") never reaches the seller.
 */
export function transportFailureText(error: AxiosError): string | null {
  if (error.code === AxiosError.ERR_CANCELED) return null;
  const method = (error.config?.method ?? 'get').toUpperCase();
  const what = '请求 ' + method + ' ' + pathWithoutQuery(error.config?.url);
  const status = error.response?.status;
  if (status !== undefined) {
    const body = error.response?.data as { detail?: unknown; message?: unknown } | undefined;
    const hasReason = body && typeof body === 'object' && (body.detail !== undefined || typeof body.message === 'string');
    return hasReason ? null : '云端服务出错（HTTP ' + status + '，' + what + '），请稍后重试';
  }
  if (error.code === AxiosError.ECONNABORTED || error.code === AxiosError.ETIMEDOUT) {
    const seconds = Math.round((error.config?.timeout ?? API_TIMEOUT_MS) / 1000);
    return '请求超时：云端服务 ' + seconds + ' 秒内没有答复（' + what + '）';
  }
  return '网络错误：无法连接云端服务（' + what + '），请检查网络连接或服务是否已启动';
}

function createHttp(): AxiosInstance {
  const http = axios.create({ baseURL: API_BASE_URL, timeout: API_TIMEOUT_MS });
  http.interceptors.request.use((config) => {
    const token = readStoredToken();
    if (token) {
      config.headers.set('Authorization', 'Bearer ' + token);
      (config as { _sentToken?: string })._sentToken = token;
    }
    // Method and path only: bodies and query strings may hold secrets.
    console.log('[API REQUEST]', (config.method ?? 'get').toUpperCase(), pathWithoutQuery(config.url));
    return config;
  });
  http.interceptors.response.use(
    (response) => response,
    (error: AxiosError) => {
      // Only the session the request spoke for can expire: a 401 to a request sent without a
      // token (a refused sign-in) or with a token replaced since (a new sign-in, a password
      // change that issued a new one) leaves the current session alone.
      const sentToken = (error.config as { _sentToken?: string } | undefined)?._sentToken;
      if (error.response?.status === 401 && sentToken && sentToken === readStoredToken()) handleExpiredSession(sentToken);
      // The code (ERR_NETWORK, ECONNABORTED, …) stays for the callers that tell a lost answer
      // from a refusal.
      const text = transportFailureText(error);
      if (text) error.message = text;
      return Promise.reject(error);
    },
  );
  return http;
}

export const http: AxiosInstance = createHttp();

function toConfig(options?: RequestOptions): AxiosRequestConfig {
  if (!options) return {};
  const { params, timeout, headers, signal } = options;
  return { params, timeout, headers, signal };
}

export const apiClient = {
  async get<T = any>(path: string, options?: RequestOptions): Promise<T> {
    return (await http.get<T>(path, toConfig(options))).data;
  },
  async post<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return (await http.post<T>(path, body, toConfig(options))).data;
  },
  async put<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return (await http.put<T>(path, body, toConfig(options))).data;
  },
  async patch<T = any>(path: string, body?: unknown, options?: RequestOptions): Promise<T> {
    return (await http.patch<T>(path, body, toConfig(options))).data;
  },
  async delete<T = any>(path: string, options?: RequestOptions & { body?: unknown }): Promise<T> {
    return (await http.delete<T>(path, { ...toConfig(options), data: options?.body })).data;
  },
};

export type ApiClient = typeof apiClient;

/**
 * The service's reason from a failed request: `detail` as text, the first `msg` of a `detail`
 * list, or `message`; otherwise the fallback.
 */
export function errorDetail(error: unknown, fallback: string): string {
  const body = (error as ApiError)?.response?.data as { detail?: unknown; message?: unknown } | undefined;
  const detail = body?.detail;
  if (typeof detail === 'string' && detail) return detail;
  if (Array.isArray(detail)) {
    const msg = (detail[0] as { msg?: unknown } | undefined)?.msg;
    return typeof msg === 'string' && msg ? msg : fallback;
  }
  if (typeof body?.message === 'string' && body.message) return body.message;
  return fallback;
}

/** The `detail` of a failed request's body as sent, of any type; undefined when there is none. */
export function responseDetail(error: unknown): unknown {
  return ((error as ApiError)?.response?.data as { detail?: unknown } | null | undefined)?.detail;
}

/** A refused request's `detail` when it is text, else the words the rejection carries, else `fallback`. */
export function detailText(error: unknown, fallback: string): string {
  const detail = responseDetail(error);
  return (typeof detail === 'string' && detail) || rejectionText(error, fallback);
}

export function httpStatus(error: unknown): number | undefined {
  return (error as ApiError)?.response?.status;
}
