// Set ids become file names ("_set_<id>.json"), so ids from queries, manifests and the service
// are taken only in a narrow shape.
import { makeSetGroupId } from '../../../services/gallery/setManifest';

const GROUP_ID = /^[A-Za-z0-9_-]+$/;

export function isValidGroupId(id: unknown): id is string {
  return typeof id === 'string' && GROUP_ID.test(id);
}

/** The id when it is valid, else null with the console warning of the set loaders. */
export function acceptGroupId(id: unknown): string | null {
  if (isValidGroupId(id)) return id;
  console.warn('[loadSet] 非法套图编号已忽略', id);
  return null;
}

/** An outside id when valid, else a fresh id of the page's prefix. */
export function groupIdOrFresh(id: unknown, prefix: string): string {
  return isValidGroupId(id) ? id : makeSetGroupId(prefix);
}
