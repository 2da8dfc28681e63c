// An in-memory directory handle with the parts of the directory-handle interface we use.
import type { DirHandle, FileHandle } from '../files/browserFs';

class FakeFile implements FileHandle {
  kind = 'file' as const;
  data: Uint8Array = new Uint8Array(0);
  constructor(public name: string) {}
  async getFile(): Promise<File> {
    return new File([this.data as BlobPart], this.name, { type: this.name.endsWith('.png') ? 'image/png' : '' });
  }
  async createWritable() {
    const chunks: Uint8Array[] = [];
    return {
      write: async (d: BufferSource | Blob | string) => {
        if (d instanceof Blob) chunks.push(new Uint8Array(await d.arrayBuffer()));
        else if (typeof d === 'string') chunks.push(new TextEncoder().encode(d));
        else chunks.push(new Uint8Array(ArrayBuffer.isView(d) ? d.buffer.slice(d.byteOffset, d.byteOffset + d.byteLength) : d));
      },
      close: async () => {
        const total = chunks.reduce((n, c) => n + c.length, 0);
        const out = new Uint8Array(total);
        let p = 0;
        for (const c of chunks) { out.set(c, p); p += c.length; }
        this.data = out;
      },
    };
  }
}

export class FakeDir implements DirHandle {
  kind = 'directory' as const;
  children = new Map<string, FakeDir | FakeFile>();
  failRemove = false;
  constructor(public name: string) {}

  async getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<DirHandle> {
    const c = this.children.get(name);
    if (c instanceof FakeDir) return c;
    if (c) throw new DOMException('type mismatch', 'TypeMismatchError');
    if (!options?.create) throw new DOMException('not found', 'NotFoundError');
    const d = new FakeDir(name);
    this.children.set(name, d);
    return d;
  }

  async getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle> {
    const c = this.children.get(name);
    if (c instanceof FakeFile) return c;
    if (c) throw new DOMException('type mismatch', 'TypeMismatchError');
    if (!options?.create) throw new DOMException('not found', 'NotFoundError');
    const f = new FakeFile(name);
    this.children.set(name, f);
    return f;
  }

  async removeEntry(name: string): Promise<void> {
    if (this.failRemove) throw new DOMException('refused', 'NotAllowedError');
    if (!this.children.delete(name)) throw new DOMException('not found', 'NotFoundError');
  }

  async *entries(): AsyncIterableIterator<[string, DirHandle | FileHandle]> {
    for (const e of [...this.children.entries()]) yield e;
  }

  async queryPermission() {
    return 'granted' as const;
  }

  /** Test helper: the handle at a "/"-separated path, or undefined. */
  at(path: string): FakeDir | FakeFile | undefined {
    let h: FakeDir | FakeFile | undefined = this;
    for (const seg of path.split('/').filter(Boolean)) {
      if (!(h instanceof FakeDir)) return undefined;
      h = h.children.get(seg);
    }
    return h;
  }

  put(path: string, data: Uint8Array = new Uint8Array([1])) {
    const segs = path.split('/').filter(Boolean);
    const name = segs.pop()!;
    let d: FakeDir = this;
    for (const s of segs) {
      let next = d.children.get(s);
      if (!(next instanceof FakeDir)) {
        next = new FakeDir(s);
        d.children.set(s, next);
      }
      d = next;
    }
    const f = new FakeFile(name);
    f.data = data;
    d.children.set(name, f);
  }
}
