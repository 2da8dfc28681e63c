// An in-memory shop folder with the behaviour of the real file service that the gallery
// relies on: media names that are taken get "-001", "-002", ...; JSON is replaced in place.
// Reads, saves and deletes can be made to fail per file.
import type { RawFileEntry } from '../../../services/gallery/shopFiles';
import type { GalleryFiles } from '../galleryFiles';

const norm = (p: string) =>
  p
    .replace(/\\/g, '/')
    .split('/')
    .filter((s) => s !== '' && s !== '.')
    .join('/');

const MEDIA = /\.(png|jpe?g|webp|gif|bmp|mp4|mp3|wav)$/i;

export class FakeGalleryFiles implements GalleryFiles {
  readonly files = new Map<string, Uint8Array>();
  readonly dirs = new Set<string>();
  failRead = new Set<string>();
  failSave = new Set<string>();
  failDelete = new Set<string>();
  readonly log: string[] = [];

  key(root: string, category: string, name = ''): string {
    return norm([root, category, name].join('/'));
  }

  put(root: string, category: string, name: string, content: string | Uint8Array = 'x'): void {
    const key = this.key(root, category, name);
    this.files.set(key, typeof content === 'string' ? new TextEncoder().encode(content) : content);
    const parts = key.split('/');
    for (let i = 1; i < parts.length; i++) this.dirs.add(parts.slice(0, i).join('/'));
  }

  has(root: string, category: string, name: string): boolean {
    return this.files.has(this.key(root, category, name));
  }

  json(root: string, category: string, name: string): any {
    const b = this.files.get(this.key(root, category, name));
    return b ? JSON.parse(new TextDecoder().decode(b)) : undefined;
  }

  /** File names directly in a folder, sorted. */
  names(root: string, category: string): string[] {
    const prefix = this.key(root, category) + '/';
    return [...this.files.keys()]
      .filter((k) => k.startsWith(prefix) && !k.slice(prefix.length).includes('/'))
      .map((k) => k.slice(prefix.length))
      .sort();
  }

  async readFile(root: string, category: string, name: string): Promise<Uint8Array> {
    const key = this.key(root, category, name);
    if (this.failRead.has(key)) throw new Error('读取失败: ' + name);
    const b = this.files.get(key);
    if (!b) throw new Error('文件不存在: ' + key);
    return b.slice();
  }

  async saveFile(root: string, category: string, name: string, bytes: Uint8Array): Promise<string> {
    let finalName = name;
    if (MEDIA.test(name) && this.has(root, category, name)) {
      const dot = name.lastIndexOf('.');
      for (let n = 1; ; n++) {
        finalName = `${name.slice(0, dot)}-${String(n).padStart(3, '0')}${name.slice(dot)}`;
        if (!this.has(root, category, finalName)) break;
      }
    }
    const key = this.key(root, category, finalName);
    if (this.failSave.has(key) || this.failSave.has(this.key(root, category, name))) throw new Error('写入文件失败: ' + finalName);
    this.put(root, category, finalName, bytes.slice());
    this.log.push('save ' + key);
    return key;
  }

  async deleteFile(root: string, category: string, name: string): Promise<void> {
    const key = this.key(root, category, name);
    if (this.failDelete.has(key)) throw new Error('删除文件失败: ' + name);
    if (!this.files.delete(key)) throw new Error('文件不存在: ' + key);
    this.log.push('delete ' + key);
  }

  async fileExists(root: string, category: string, name: string): Promise<boolean> {
    const key = this.key(root, category, name);
    return this.files.has(key) || this.dirs.has(key);
  }

  async listProjectFiles(root: string, category: string): Promise<RawFileEntry[]> {
    const dir = this.key(root, category);
    const prefix = dir ? dir + '/' : '';
    const out = new Map<string, RawFileEntry>();
    for (const [k, b] of this.files) {
      if (!k.startsWith(prefix)) continue;
      const rest = k.slice(prefix.length);
      if (!rest.includes('/')) out.set(rest, { name: rest, size: b.length, is_dir: false });
    }
    for (const d of this.dirs) {
      if (!d.startsWith(prefix)) continue;
      const rest = d.slice(prefix.length);
      if (rest && !rest.includes('/')) out.set(rest, { name: rest, size: 0, is_dir: true });
    }
    return [...out.values()].sort((a, b) => (a.name < b.name ? -1 : 1));
  }

  async listFilesFromExternalPath(folder: string, sub?: string): Promise<RawFileEntry[]> {
    return this.listProjectFiles(folder, sub ?? '');
  }

  async createDirectory(root: string, category: string, name: string): Promise<string> {
    const key = this.key(root, category, name);
    if (this.dirs.has(key)) throw new Error('目录已存在: ' + name);
    const parts = key.split('/');
    for (let i = 1; i <= parts.length; i++) this.dirs.add(parts.slice(0, i).join('/'));
    return key;
  }

  async renameDirectory(root: string, category: string, oldName: string, newName: string): Promise<string> {
    const from = this.key(root, category, oldName);
    const to = this.key(root, category, newName);
    if (this.dirs.has(to)) throw new Error('目标已存在');
    for (const [k, b] of [...this.files]) {
      if (k.startsWith(from + '/')) {
        this.files.delete(k);
        this.files.set(to + k.slice(from.length), b);
      }
    }
    for (const d of [...this.dirs]) {
      if (d === from || d.startsWith(from + '/')) {
        this.dirs.delete(d);
        this.dirs.add(to + d.slice(from.length));
      }
    }
    return to;
  }

  async deleteDirectoryRecursive(root: string, category: string): Promise<void> {
    const dir = this.key(root, category);
    for (const k of [...this.files.keys()]) if (k.startsWith(dir + '/')) this.files.delete(k);
    for (const d of [...this.dirs]) if (d === dir || d.startsWith(dir + '/')) this.dirs.delete(d);
  }

  async listSubdirs(root: string, category: string): Promise<string[]> {
    const dir = this.key(root, category);
    return [...this.dirs]
      .filter((d) => d.startsWith(dir + '/'))
      .map((d) => d.slice(dir.length + 1))
      .sort();
  }
}
