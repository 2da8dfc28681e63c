// Picture addresses a page keeps in its stored memory. In a browser an object address (blob:)
// dies with the page; for a file of the shop the file's path below the shop is kept in its
// place, and the picture is read again from the shop's folder when the page is opened.
import { knownFileServerPort, savedFileUrl } from './displayUrl';
import { ProjectFolderService } from './ProjectFolderService';

/** An address names its scheme ("data:", "http:", "asset:" ...) or starts at the server's root. */
const ADDRESS = /^([a-z][a-z0-9+.-]+:|\/)/i;

/** What to store of a shown address: the shop file behind an object address, else the address; "" for an object address of nothing kept. */
export function keptAddress(url: string): string {
  return url.startsWith('blob:') ? (ProjectFolderService.browserFileOf(url) ?? '') : url;
}

/** The stored form of a list of shown addresses: object addresses of nothing kept are left out. */
export const keptList = (list: readonly string[]) => list.map(keptAddress).filter(Boolean);

// The host's file server shows a shop file at http://127.0.0.1:<port of the day>/<its absolute path>.
const FILE_SERVER_URL = /^https?:\/\/(?:127\.0\.0\.1|localhost):\d+\/([^?#]+)$/i;

/** The path below the shop of a file-server address of one of its files; null for any other address. */
export function shopPathOf(url: string, rootPath: string): string | null {
  const m = FILE_SERVER_URL.exec(url);
  const root = rootPath.replace(/\\/g, '/').replace(/\/+$/, '');
  if (!m || !root) return null;
  let abs: string;
  try {
    abs = decodeURIComponent(m[1]).replace(/\\/g, '/');
  } catch {
    return null;
  }
  // A shop under "~" is served by its expanded path, which ends in the part after "~".
  const home = root.startsWith('~/');
  const tail = home ? root.slice(1) : root;
  const at = abs.indexOf(tail + '/');
  if (at < 0 || (home ? at === 0 || !abs.startsWith('/') : at !== 0)) return null;
  const rel = abs.slice(at + tail.length + 1);
  return rel && !rel.split('/').includes('..') ? rel : null;
}

/** An address as a saved file's text records it: a shop file by its path below the shop, never by an address that dies with the page or the host. */
export function recordedAddress(url: string, rootPath: string): string {
  return shopPathOf(url, rootPath) ?? keptAddress(url);
}

/** Whether an address read back from storage can still show its picture: an object address is one of an earlier page. */
export const outlivesPage = (stored: unknown): stored is string => typeof stored === 'string' && stored !== '' && !stored.startsWith('blob:');

/** A stored address made showable again: a shop file's path becomes its display address ("" when it cannot be read). */
export async function shownAddress(kept: string, rootPath: string): Promise<string> {
  if (!kept || ADDRESS.test(kept)) return kept;
  const folder = kept.slice(0, Math.max(kept.lastIndexOf('/'), 0));
  const root = rootPath.replace(/\\/g, '/').replace(/\/+$/, '');
  try {
    return await savedFileUrl(root ? `${root}/${kept}` : kept, { rootPath: root, category: folder });
  } catch {
    return '';
  }
}

/** Whether a stored address must be read back before it can be shown. */
export const needsReading = (kept: string) => !!kept && !ADDRESS.test(kept);

/**
 * An address as it serves now: a shop file's path, or the file server's address of one of the
 * shop's files from an earlier start of the host (its port is another today), becomes the file's
 * display address of today ("" when it cannot be read); any other address stays as it is.
 */
export async function liveAddress(url: string, rootPath: string): Promise<string> {
  if (needsReading(url)) return shownAddress(url, rootPath);
  const path = shopPathOf(url, rootPath);
  if (!path) return url;
  const port = await knownFileServerPort();
  if (port === null || Number(new URL(url).port || 80) === port) return url;
  return shownAddress(path, rootPath);
}
