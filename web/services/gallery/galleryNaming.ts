// One naming scheme for generated sets, so that a set's files sort together and a new
// set never reuses an old number.
import { getShopFiles, listEntries, readJsonFile, type ShopFiles } from './shopFiles';

const NAME_MAX = 60;

export function sanitizeNamePart(value: unknown, fallback = '未命名'): string {
  let text = value === undefined || value === null || value === '' ? fallback : String(value);
  text = text.replace(/[\\/:*?"<>|\r\n]+/g, '');
  text = text.replace(/\s+/g, '');
  if (!text) text = fallback;
  return text.slice(0, NAME_MAX);
}

export function formatSerial(n: number): string {
  const value = Math.max(Math.floor(Number(n) || 0), 1);
  return String(value).padStart(3, '0');
}

export interface SetBaseNameFields {
  feature?: string;
  storeName?: string;
  platformOrMode?: string;
  setName?: string;
  structureLabel?: string;
}

export function buildSetBaseName(fields: SetBaseNameFields): string {
  const parts = [
    sanitizeNamePart(fields.feature, '功能'),
    sanitizeNamePart(fields.storeName, '店铺'),
    sanitizeNamePart(fields.platformOrMode, '通用'),
    sanitizeNamePart(fields.setName, '套图'),
  ];
  if (fields.structureLabel !== undefined && fields.structureLabel !== null && fields.structureLabel !== '') {
    parts.push(sanitizeNamePart(fields.structureLabel, '结构版本'));
  }
  return parts.filter((p) => p !== '').join('-');
}

/**
 * A set title is "<stem>-<serial>"; when it is longer than a name part may be, the stem is
 * cut and the serial kept, so that two sets with long titles never share file names.
 */
function cleanTitle(title: unknown): string {
  const raw = title === undefined || title === null || title === '' ? '未命名' : String(title);
  const stripped = raw.replace(/[\\/:*?"<>|\r\n]+/g, '').replace(/\s+/g, '');
  const match = /^(.*)(-\d{3,})$/.exec(stripped);
  if (match && match[1]) {
    return sanitizeNamePart(match[1], '未命名') + match[2];
  }
  return sanitizeNamePart(raw, '未命名');
}

export function buildSetFileName(title: string, partLabel: string, serial: number, extension = '.png'): string {
  const ext = extension.startsWith('.') ? extension : `.${extension}`;
  return `${cleanTitle(title)}-${sanitizeNamePart(partLabel, '结构')}-${formatSerial(serial)}${ext}`;
}

export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export async function nextSetSerial(
  root: string | null | undefined,
  kindFolder: string,
  readCategory: string,
  stem: string,
  files: ShopFiles = getShopFiles(),
): Promise<number> {
  if (!root) return 1;
  const entries = await listEntries(files, root, `gallery/${kindFolder}`);
  // Three or more digits: serials go on past 999 instead of restarting at 1000.
  const pattern = new RegExp(`^${escapeRegExp(stem)}-(\\d{3,})$`);
  let max = 0;
  for (const entry of entries) {
    if (entry.is_dir || !entry.name.startsWith('_set_') || !entry.name.endsWith('.json')) continue;
    const manifest = await readJsonFile<{ title?: unknown }>(files, root, readCategory, entry.name);
    if (!manifest || typeof manifest !== 'object' || typeof manifest.title !== 'string') continue;
    const m = pattern.exec(manifest.title);
    if (m) max = Math.max(max, Number(m[1]));
  }
  return max + 1;
}

export async function nextFileSerial(
  root: string | null | undefined,
  kindFolder: string,
  stem: string,
  files: ShopFiles = getShopFiles(),
): Promise<number> {
  if (!root) return 1;
  const entries = await listEntries(files, root, `gallery/${kindFolder}`);
  const pattern = new RegExp(`^${escapeRegExp(sanitizeNamePart(stem))}-(\\d{3,})-`);
  let max = 0;
  for (const entry of entries) {
    if (entry.is_dir) continue;
    const m = pattern.exec(entry.name);
    if (m) max = Math.max(max, Number(m[1]));
  }
  return max + 1;
}

export function detectImageExtension(
  dataUrl?: string | null,
  bytes?: Uint8Array | ArrayBuffer | ArrayLike<number> | null,
): '.jpg' | '.png' {
  if (bytes) {
    const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
    if (view.length >= 2 && view[0] === 0xff && view[1] === 0xd8) return '.jpg';
  }
  if (typeof dataUrl === 'string' && /^data:image\/(jpeg|jpg)/i.test(dataUrl)) return '.jpg';
  return '.png';
}
