// The file operations the gallery panel performs, bound to the shop file service by default;
// tests bind an in-memory folder.
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import type { RawFileEntry } from '../../services/gallery/shopFiles';

export interface GalleryFiles {
  readFile(root: string, category: string, name: string): Promise<Uint8Array>;
  /** Media names that are taken get a serial suffix; answers the path written. */
  saveFile(root: string, category: string, name: string, bytes: Uint8Array): Promise<string>;
  deleteFile(root: string, category: string, name: string): Promise<void>;
  listProjectFiles(root: string, category: string): Promise<RawFileEntry[]>;
  createDirectory(root: string, category: string, name: string): Promise<string>;
  renameDirectory(root: string, category: string, oldName: string, newName: string): Promise<string>;
  deleteDirectoryRecursive(root: string, category: string): Promise<void>;
  listSubdirs(root: string, category: string): Promise<string[]>;
}

let bound: GalleryFiles | null = null;

export function setGalleryFiles(files: GalleryFiles | null): void {
  bound = files;
}

export function getGalleryFiles(): GalleryFiles {
  return bound ?? ProjectFolderService;
}

/** Logical location of one file: the root it lives under and its category path. */
export interface FileRef {
  root: string;
  category: string;
  name: string;
}

export const sameFolder = (a: { root: string; category: string }, b: { root: string; category: string }) =>
  trimPath(a.root) === trimPath(b.root) && trimPath(a.category) === trimPath(b.category);

export function trimPath(p: string): string {
  return String(p ?? '')
    .replace(/\\/g, '/')
    .replace(/\/+$/, '')
    .replace(/^\.\/?$/, '');
}

export function lastName(path: string): string {
  const parts = String(path ?? '').split(/[\\/]/);
  return parts[parts.length - 1] ?? '';
}

/** "gallery/zhutu-haibao/sub/a.png" -> { category: "gallery/zhutu-haibao/sub", name: "a.png" }. */
export function splitLogicalPath(path: string): { category: string; name: string } | null {
  const norm = String(path ?? '').replace(/\\/g, '/').replace(/^\/+/, '');
  const cut = norm.lastIndexOf('/');
  if (cut <= 0) return null;
  return { category: norm.slice(0, cut), name: norm.slice(cut + 1) };
}
