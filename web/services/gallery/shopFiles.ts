// The narrow slice of the shop file service that naming, manifests and listing need.
// By default it is ProjectFolderService; tests bind an in-memory folder.
import { ProjectFolderService } from '../files/ProjectFolderService';

export interface RawFileEntry {
  name: string;
  size: number;
  is_dir: boolean;
}

export interface ShopFiles {
  /** Entries of a logical category path ("gallery/zhutu-haibao"); [] when it cannot be listed. */
  listProjectFiles(root: string, category: string): Promise<RawFileEntry[]>;
  /** Entries of an outside folder (the gallery's "other" tab). */
  listFilesFromExternalPath(folder: string, sub?: string): Promise<RawFileEntry[]>;
  readFile(root: string, category: string, name: string): Promise<Uint8Array>;
  /** Writes the file; names without a media extension (our JSON manifests) are replaced in place. */
  saveFile(root: string, category: string, name: string, bytes: Uint8Array): Promise<string>;
  /** Succeeds also when nothing was there, as the host's command does. */
  deleteFile(root: string, category: string, name: string): Promise<void>;
  /** Whether a file or folder of that name is there. */
  fileExists(root: string, category: string, name: string): Promise<boolean>;
}

let bound: ShopFiles | null = null;

/** Replaces the file service used when callers pass none (tests); null restores the default. */
export function setShopFiles(files: ShopFiles | null): void {
  bound = files;
}

export function getShopFiles(): ShopFiles {
  return bound ?? ProjectFolderService;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

export function encodeText(text: string): Uint8Array {
  return encoder.encode(text);
}

export function decodeText(bytes: Uint8Array | ArrayBuffer | number[]): string {
  if (Array.isArray(bytes)) return decoder.decode(Uint8Array.from(bytes));
  return decoder.decode(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
}

/** Reads and parses a JSON file; null when it is missing, unreadable or not JSON. */
/** Entries of a category; a listing that fails counts as empty. */
export async function listEntries(files: ShopFiles, root: string, category: string): Promise<RawFileEntry[]> {
  try {
    return await files.listProjectFiles(root, category);
  } catch {
    return [];
  }
}

export async function readJsonFile<T = unknown>(
  files: Pick<ShopFiles, 'readFile'>,
  root: string,
  category: string,
  name: string,
): Promise<T | null> {
  let bytes: Uint8Array;
  try {
    bytes = await files.readFile(root, category, name);
  } catch {
    return null;
  }
  try {
    return JSON.parse(decodeText(bytes)) as T;
  } catch {
    return null;
  }
}

const UNSAFE_NAME_CHARS = /[\\/:*?"<>|\u0000-\u001f\u007f]/;

/**
 * A single file-name component that came from outside our own code (a manifest, the
 * service): refuse anything that could leave its folder or that the file system refuses.
 */
export function isSafeNamePart(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  if (value.length === 0 || value.length > 200) return false;
  if (value === '.' || value === '..') return false;
  if (value.trim() !== value || value.endsWith('.')) return false;
  return !UNSAFE_NAME_CHARS.test(value);
}

/** A relative folder path of safe components ("mass-banchengpin", "xiangqingye-fuke/sub"). */
export function isSafeRelativeFolder(value: unknown): value is string {
  if (typeof value !== 'string' || value.length === 0) return false;
  return value.split('/').every((part) => isSafeNamePart(part));
}

/** The last path segment of a name that may carry a folder part ("a/b\\c.png" -> "c.png"). */
export function lastSegment(name: unknown): string {
  if (typeof name !== 'string') return '';
  const parts = name.split(/[\\/]/);
  return parts[parts.length - 1] ?? '';
}
