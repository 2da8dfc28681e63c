// The submits whose request this window still waits on, by placeholder id. A placeholder not
// among them whose request went out was cut off (a reload, a lost answer): what the service holds
// under its key is all there is of it.
const waiting = new Set<string>();

/** Runs a submit's request, the placeholder counted as in flight until it settles. */
export async function whileInFlight<T>(placeholderId: string, request: () => Promise<T>): Promise<T> {
  waiting.add(placeholderId);
  try {
    return await request();
  } finally {
    waiting.delete(placeholderId);
  }
}

export const isSubmitInFlight = (placeholderId: string): boolean => waiting.has(placeholderId);
