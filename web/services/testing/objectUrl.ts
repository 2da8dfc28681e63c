// jsdom has no object addresses; this keeps the blobs by address so tests can read them back.
import { vi } from 'vitest';

export function installObjectUrls() {
  const blobs = new Map<string, Blob>();
  let n = 0;
  const create = vi.fn((b: Blob) => {
    const url = `blob:test/${++n}`;
    blobs.set(url, b);
    return url;
  });
  const revoke = vi.fn((url: string) => void blobs.delete(url));
  Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
  return { blobs, create, revoke };
}
