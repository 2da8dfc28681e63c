// Whether a failure happened in the network (the service may still have received the request).
const NETWORK_WORDS = [
  'failed to fetch',
  'network error',
  'networkerror',
  'load failed',
  'connection reset',
  'connection closed',
  'connection refused',
  'socket hang up',
  'econnreset',
  'etimedout',
  'timeout of',
];

// The HTTP client's codes for a request that got no answer; its message is a Chinese text then.
const NETWORK_CODES = ['ERR_NETWORK', 'ECONNABORTED', 'ETIMEDOUT', 'ECONNRESET', 'ECONNREFUSED'];

export function isNetworkError(error: unknown): boolean {
  if (!error) return false;
  const e = error as { name?: string; message?: string; code?: unknown };
  if (typeof e.code === 'string' && NETWORK_CODES.includes(e.code)) return true;
  if (error instanceof TypeError) return true; // the fetch layer's own failure
  if (e.name === 'AbortError' || e.name === 'TimeoutError') return true;
  const text = (typeof error === 'string' ? error : e.message ?? '').toLowerCase();
  return NETWORK_WORDS.some((w) => text.includes(w));
}
