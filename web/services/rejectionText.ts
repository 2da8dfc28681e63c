// The words of a failure, whatever shape it was thrown in: the host's commands reject with a
// plain string, the page's own code with an Error, some kits with an object carrying a message
// (an Error made in another frame is one of those).

/** The text a rejection carries; `fallback` when it carries none. */
export function rejectionText(e: unknown, fallback = ''): string {
  const text = typeof e === 'string' ? e : e && typeof e === 'object' ? (e as { message?: unknown }).message : undefined;
  return (typeof text === 'string' && text.trim()) || fallback;
}
