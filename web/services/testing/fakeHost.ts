// An in-memory stand-in for the host's shop file commands, for tests of the desktop road.
import { toPhysicalPath } from '../files/functionRegistry';

export interface FakeHost {
  files: Map<string, Uint8Array>;
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  /** As the host's bridge: `bytes` is the binary body beside the arguments (save_file's content);
   *  read_file answers an ArrayBuffer. */
  invoke: (command: string, args?: Record<string, unknown>, bytes?: Uint8Array) => Promise<unknown>;
  /** Overrides for single commands (return a value or throw). */
  overrides: Record<string, (args: Record<string, unknown>) => unknown>;
  put(root: string, category: string, name: string, bytes?: Uint8Array): void;
  names(root: string, category: string): string[];
  /** The bytes of a file in the shop, or undefined. */
  read(root: string, category: string, name: string): Uint8Array | undefined;
}

const key = (root: string, category: string, name: string) =>
  [root.replace(/\/+$/, ''), toPhysicalPath(category), name].filter(Boolean).join('/');

export function createFakeHost(): FakeHost {
  const files = new Map<string, Uint8Array>();
  const calls: FakeHost['calls'] = [];
  const overrides: FakeHost['overrides'] = {};
  const host: FakeHost = {
    files,
    calls,
    overrides,
    put(root, category, name, bytes = new Uint8Array([1])) {
      files.set(key(root, category, name), bytes);
    },
    names(root, category) {
      const prefix = key(root, category, '') + '/';
      return [...files.keys()].filter((k) => k.startsWith(prefix) && !k.slice(prefix.length).includes('/')).map((k) => k.slice(prefix.length)).sort();
    },
    read(root, category, name) {
      return files.get(key(root, category, name));
    },
    async invoke(command, args = {}, bytes) {
      calls.push({ command, args });
      await Promise.resolve();
      if (overrides[command]) return overrides[command](args);
      const a = args as Record<string, string>;
      switch (command) {
        case 'file_exists':
          return files.has(key(a.root_path, a.category, a.file_name));
        case 'read_file': {
          const b = files.get(key(a.root_path, a.category, a.file_name));
          if (!b) throw '读取文件失败: No such file or directory (os error 2)';
          return b.slice().buffer;
        }
        case 'save_file': {
          const req = (args as { req: { root_path: string; category: string; file_name: string } }).req;
          if (!bytes) throw 'invalid args `req` for command `save_file`: missing field `data`';
          const k = key(req.root_path, req.category, req.file_name);
          files.set(k, bytes.slice());
          return k;
        }
        case 'delete_file':
          files.delete(key(a.root_path, a.category, a.file_name));
          return null;
        case 'list_files':
          return host.names(a.root_path, a.category).map((name) => ({ name, size: files.get(key(a.root_path, a.category, name))!.length, is_dir: false }));
        case 'resolve_file_path': {
          const k = key(a.root_path, a.category, a.file_name);
          if (!files.has(k)) throw '文件不存在: ' + k;
          return k;
        }
        case 'create_directory':
          return key(a.root_path, a.category, a.dir_name);
        case 'get_file_server_port':
          return 47531;
        case 'ensure_project_dirs':
        case 'create_project_structure':
          return null;
        default:
          throw `Command ${command} not found`;
      }
    },
  };
  return host;
}

/** Reads answered in this realm's typed arrays, as the bridge does (the fake's buffers come from another realm). */
export function answerReadsHere(host: FakeHost): void {
  host.overrides.read_file = (a) => {
    const b = host.files.get(key(String(a.root_path), String(a.category), String(a.file_name)));
    if (!b) throw '读取文件失败: No such file or directory (os error 2)';
    return Uint8Array.from(b);
  };
}
