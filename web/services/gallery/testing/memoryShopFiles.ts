// An in-memory shop folder for tests: logical category paths map straight to folders,
// and every call can be made to wait a random moment so that interleavings show.
import { uniqueProjectFileName } from '../../files/ProjectFolderService';
import type { RawFileEntry, ShopFiles } from '../shopFiles';

function norm(path: string): string {
  return path
    .replace(/\\/g, '/')
    .split('/')
    .filter((p) => p !== '' && p !== '.')
    .join('/');
}

export interface MemoryShopFilesOptions {
  /** Upper bound of the random wait before each read and write, in milliseconds. */
  jitterMs?: number;
  /** Saves as the shop's file service does: a media file never overwrites, it takes the next free name. */
  neverOverwrite?: boolean;
}

export class MemoryShopFiles implements ShopFiles {
  readonly files = new Map<string, Uint8Array>();
  readonly dirs = new Set<string>();
  readonly deleted: string[] = [];
  failRead = new Set<string>();
  failDelete = new Set<string>();
  private jitterMs: number;
  private neverOverwrite: boolean;

  constructor(options: MemoryShopFilesOptions = {}) {
    this.jitterMs = options.jitterMs ?? 0;
    this.neverOverwrite = options.neverOverwrite ?? false;
  }

  private async pause(): Promise<void> {
    if (this.jitterMs <= 0) return;
    await new Promise((r) => setTimeout(r, Math.random() * this.jitterMs));
  }

  key(root: string, category: string, name = ''): string {
    return norm([root, category, name].join('/'));
  }

  /** Puts a file in place, creating its folders. Text is stored as UTF-8. */
  put(root: string, category: string, name: string, content: string | Uint8Array = 'x'): void {
    const key = this.key(root, category, name);
    const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
    this.files.set(key, bytes);
    const parts = key.split('/');
    for (let i = 1; i < parts.length; i++) this.dirs.add(parts.slice(0, i).join('/'));
  }

  mkdir(root: string, category: string): void {
    const parts = this.key(root, category).split('/');
    for (let i = 1; i <= parts.length; i++) this.dirs.add(parts.slice(0, i).join('/'));
  }

  text(root: string, category: string, name: string): string | undefined {
    const bytes = this.files.get(this.key(root, category, name));
    return bytes ? new TextDecoder().decode(bytes) : undefined;
  }

  json(root: string, category: string, name: string): any {
    const t = this.text(root, category, name);
    return t === undefined ? undefined : JSON.parse(t);
  }

  private listKey(dir: string): RawFileEntry[] {
    const prefix = dir ? `${dir}/` : '';
    const out = new Map<string, RawFileEntry>();
    for (const [key, bytes] of this.files) {
      if (!key.startsWith(prefix)) continue;
      const rest = key.slice(prefix.length);
      if (!rest.includes('/')) out.set(rest, { name: rest, size: bytes.length, is_dir: false });
    }
    for (const d of this.dirs) {
      if (!d.startsWith(prefix)) continue;
      const rest = d.slice(prefix.length);
      if (rest && !rest.includes('/')) out.set(rest, { name: rest, size: 0, is_dir: true });
    }
    return [...out.values()].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  async listProjectFiles(root: string, category: string): Promise<RawFileEntry[]> {
    await this.pause();
    return this.listKey(this.key(root, category));
  }

  async listFilesFromExternalPath(folder: string, sub?: string): Promise<RawFileEntry[]> {
    await this.pause();
    return this.listKey(this.key(folder, sub ?? ''));
  }

  async readFile(root: string, category: string, name: string): Promise<Uint8Array> {
    await this.pause();
    const key = this.key(root, category, name);
    if (this.failRead.has(key)) throw '读取失败';
    const bytes = this.files.get(key);
    if (!bytes) throw `文件不存在: ${key}`;
    return bytes.slice();
  }

  async saveFile(root: string, category: string, name: string, bytes: Uint8Array): Promise<string> {
    await this.pause();
    const free = this.neverOverwrite ? await uniqueProjectFileName(name, async (n) => this.files.has(this.key(root, category, n))) : name;
    this.put(root, category, free, bytes.slice());
    return this.key(root, category, free);
  }

  async deleteFile(root: string, category: string, name: string): Promise<void> {
    await this.pause();
    const key = this.key(root, category, name);
    if (this.failDelete.has(key)) throw `删除失败: ${key}`;
    // As the host: deleting what is not there succeeds.
    if (!this.files.delete(key)) return;
    this.deleted.push(key);
  }

  async fileExists(root: string, category: string, name: string): Promise<boolean> {
    await this.pause();
    return this.files.has(this.key(root, category, name));
  }
}
