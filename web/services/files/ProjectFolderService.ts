// Every read, write, list, create, rename and delete inside a shop folder. Inside the
// desktop host each operation is one named command; in a browser it works on a folder
// the user granted through the directory-handle interface.
import { convertFileSrc, invoke, isDesktopShell } from '../hostKit';
import { sessionHeaders } from '../../shell/session';
import { rejectionText } from '../rejectionText';
import {
  CATEGORY_FOLDER_NAMES,
  GALLERY_DIRS,
  GALLERY_DIR_TO_LABEL,
  MEDIA_EXTENSIONS,
  normalizeCategory,
  toPhysicalPath,
} from './functionRegistry';
import { loadHandle, removeHandle, saveHandle } from './handleStore';
import { type DirHandle, type FileHandle, ensurePermission, entryExists, showDirectoryPicker, walkDir } from './browserFs';

export interface ProjectFileEntry {
  name: string;
  size: number;
  is_dir: boolean;
}

export const BROWSER_BLOB_CACHE_LIMIT = 500;

// Browser-side state of the page.
let rootHandle: DirHandle | null = null;
let restoreAttempt: Promise<boolean> | null = null;
const dirHandleCache = new Map<string, DirHandle>();
const blobUrlCache = new Map<string, string>();
let warnedMissingEnsureDirs = false;
const rootWaiters: Array<() => void> = [];

const errorText = (e: unknown): string => rejectionText(e, String(e));
const asError = (e: unknown): Error => (e instanceof Error ? e : new Error(errorText(e)));

function setRootHandle(h: DirHandle | null) {
  rootHandle = h;
  if (h) rootWaiters.splice(0).forEach((w) => w());
}

// Typed arrays and buffers are recognised by their tag, not by instanceof: bytes made in another
// realm (a frame, a worker, a test environment) are just as good.
function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof Uint8Array) return answer;
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Object.prototype.toString.call(answer) === '[object ArrayBuffer]') return new Uint8Array(answer as ArrayBuffer);
  if (Array.isArray(answer)) return new Uint8Array(answer as number[]);
  throw new Error('read_file 返回了无法识别的类型');
}

// ---------- browser helpers ----------

/** Directory handle of a category: the physical spelling, else the logical one, else created. */
export async function getCategoryHandle(category: string): Promise<DirHandle | null> {
  const norm = normalizeCategory(category);
  const physical = toPhysicalPath(norm);
  const candidates = physical === norm ? [physical] : [physical, norm];
  if (!rootHandle) {
    if (restoreAttempt) await restoreAttempt.catch(() => false);
    if (!rootHandle) await ensureBrowserHandle().catch(() => false);
  }
  const root = rootHandle;
  if (!root) return null;
  for (const c of candidates) {
    const cached = dirHandleCache.get(c);
    if (cached) return cached;
    const h = await walkDir(root, c ? c.split('/') : [], false);
    if (h) {
      dirHandleCache.set(c, h);
      return h;
    }
  }
  const created = await walkDir(root, physical ? physical.split('/') : [], true);
  if (created) dirHandleCache.set(physical, created);
  return created;
}

async function writeBrowserFile(dir: DirHandle, name: string, bytes: Uint8Array) {
  const fh = await dir.getFileHandle(name, { create: true });
  const w = await fh.createWritable();
  await w.write(bytes as unknown as BufferSource);
  await w.close();
}

function forgetCachedHandlesUnder(path: string) {
  const norm = normalizeCategory(path);
  const phys = toPhysicalPath(norm);
  for (const key of [...dirHandleCache.keys()]) {
    if (key === norm || key === phys || key.startsWith(norm + '/') || key.startsWith(phys + '/')) dirHandleCache.delete(key);
  }
}

// ---------- free names ----------

const FORBIDDEN_RUNS = /[\\/:*?"<>|\r\n]+/g;

/** Splits at the last "." that is not the first character; the extension keeps its dot. */
export function splitName(name: string): [string, string] {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return [name, ''];
  return [name.slice(0, dot), name.slice(dot)];
}

export const serialSuffix = (n: number) => '-' + String(n).padStart(3, '0');

export interface SaveOptions {
  /** A free name whatever the extension: for results the seller paid for, such as text reports. */
  neverOverwrite?: boolean;
}

/** The name without the characters no file name may hold; a stamped name when nothing is left. */
export function cleanedProjectFileName(name: string): string {
  return String(name ?? '').replace(FORBIDDEN_RUNS, '').trim() || `file_${Date.now()}`;
}

/**
 * The name a save should use: the cleaned name when it is free or not a media file,
 * else the first free "-001" ... "-9999", else the current milliseconds.
 */
export async function uniqueProjectFileName(
  name: string,
  isTaken: (candidate: string) => Promise<boolean>,
  options: SaveOptions = {},
): Promise<string> {
  const cleaned = cleanedProjectFileName(name);
  const [base, ext] = splitName(cleaned);
  if (!options.neverOverwrite && !MEDIA_EXTENSIONS.has(ext.toLowerCase())) return cleaned;
  if (!(await isTaken(cleaned))) return cleaned;
  for (let n = 1; n <= 9999; n++) {
    const candidate = base + serialSuffix(n) + ext;
    if (!(await isTaken(candidate))) return candidate;
  }
  return `${base}-${Date.now()}${ext}`;
}

/** Whether anything (file or folder) of that name exists in the category, without reading it. */
export async function fileExistsInCategory(root: string, category: string, name: string): Promise<boolean> {
  if (isDesktopShell()) {
    try {
      return Boolean(await invoke<boolean>('file_exists', { root_path: root, category: toPhysicalPath(category), file_name: name }));
    } catch {
      return false;
    }
  }
  const dir = await getCategoryHandle(category);
  if (!dir) return false;
  return entryExists(dir, name);
}

// "Choose the free name, then write" runs one at a time per shop folder, so two saves of
// one name at the same moment get two names instead of overwriting each other.
const saveChains = new Map<string, Promise<unknown>>();

function serialised<T>(key: string, job: () => Promise<T>): Promise<T> {
  const prev = saveChains.get(key) ?? Promise.resolve();
  const run = prev.then(job, job);
  const tail = run.catch(() => undefined);
  saveChains.set(key, tail);
  tail.then(() => {
    if (saveChains.get(key) === tail) saveChains.delete(key);
  });
  return run;
}

// ---------- the service ----------

async function selectProjectFolder(): Promise<string | null> {
  if (isDesktopShell()) {
    try {
      const picked = await invoke<string | null>('pick_folder');
      return picked ?? null;
    } catch (e) {
      console.error('[selectProjectFolder] 选择目录失败:', errorText(e));
      return null;
    }
  }
  let handle: DirHandle;
  try {
    handle = await showDirectoryPicker({ mode: 'readwrite' });
  } catch {
    return null;
  }
  dirHandleCache.clear();
  setRootHandle(handle);
  await saveHandle('default', handle).catch(() => undefined);
  return handle.name;
}

async function tryStoredHandle(id: string): Promise<boolean> {
  const h = await loadHandle<DirHandle>(id);
  if (!h) return false;
  if (await ensurePermission(h, 'readwrite')) {
    dirHandleCache.clear();
    setRootHandle(h);
    return true;
  }
  return false;
}

async function restoreOnce(): Promise<boolean> {
  try {
    if (await tryStoredHandle('default')) return true;
  } catch {
    /* ignored: fall through to the shop's own handle */
  }
  try {
    const raw = localStorage.getItem('qz_current_project');
    const id = raw ? (JSON.parse(raw) as { id?: unknown } | null)?.id : undefined;
    if (id !== undefined && id !== null && id !== '' && (await tryStoredHandle(String(id)))) return true;
  } catch {
    /* ignored */
  }
  return (await selectProjectFolder()) !== null;
}

function ensureBrowserHandle(): Promise<boolean> {
  if (isDesktopShell() || rootHandle) return Promise.resolve(true);
  if (!restoreAttempt) {
    restoreAttempt = restoreOnce().finally(() => {
      restoreAttempt = null;
    });
  }
  return restoreAttempt;
}

const ROOT_FOLDERS = ['用户数据', '素材库', '作品库', '功能图', '视频', '草稿'];
const MATERIAL_FOLDERS = ['模特', '白底图', '背景素材', '主体素材'];
const WORK_FOLDERS = ['服装', '家居', '家电', '3C', '母婴', '其它', '详情页套图', '节日图', '海报图', '应用场景图', '主图'];

async function ensureProjectGalleryDirs(root: string): Promise<void> {
  if (!root) return;
  if (isDesktopShell()) {
    const dirs = GALLERY_DIRS.map((d) => `${CATEGORY_FOLDER_NAMES.gallery}/${GALLERY_DIR_TO_LABEL[d]}`);
    try {
      await invoke('ensure_project_dirs', { root_path: root, dirs });
    } catch (e) {
      const text = errorText(e);
      if (text.includes('Command ensure_project_dirs not found')) {
        if (!warnedMissingEnsureDirs) {
          warnedMissingEnsureDirs = true;
          console.warn('[ensureProjectGalleryDirs] 当前桌面端缺少 ensure_project_dirs 命令，请重新构建或重新安装客户端以自动修复功能图库目录');
        }
        return;
      }
      throw asError(e);
    }
    return;
  }
  if (!rootHandle) throw new Error('未选择目录');
  const gallery = await rootHandle.getDirectoryHandle(CATEGORY_FOLDER_NAMES.gallery, { create: true });
  for (const d of GALLERY_DIRS) await gallery.getDirectoryHandle(GALLERY_DIR_TO_LABEL[d], { create: true });
}

async function createProjectStructure(root: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await invoke('create_project_structure', { root_path: root });
    } catch (e) {
      throw asError(e);
    }
    await ensureProjectGalleryDirs(root);
    return;
  }
  if (!rootHandle) throw new Error('未选择目录');
  const r = rootHandle;
  for (const f of ROOT_FOLDERS) await r.getDirectoryHandle(f, { create: true });
  const materials = await r.getDirectoryHandle('素材库', { create: true });
  for (const f of MATERIAL_FOLDERS) await materials.getDirectoryHandle(f, { create: true });
  const works = await r.getDirectoryHandle('作品库', { create: true });
  for (const f of WORK_FOLDERS) await works.getDirectoryHandle(f, { create: true });
  await ensureProjectGalleryDirs(root);
  console.log('[createProjectStructure] 目录结构已创建');
}

/** Writes `bytes` under `name` (already free) into the category; answers the saved path. */
async function writeNamedFile(root: string, category: string, name: string, bytes: Uint8Array): Promise<string> {
  if (isDesktopShell()) {
    try {
      // The content travels as the binary body beside the other fields.
      return await invoke<string>('save_file', { req: { root_path: root, category, file_name: name } }, bytes);
    } catch (e) {
      throw asError(e);
    }
  }
  const dir = await getCategoryHandle(category);
  if (!dir) throw new Error('无法获取目录句柄');
  await writeBrowserFile(dir, name, bytes);
  return `${normalizeCategory(category)}/${name}`;
}

async function saveFile(root: string, category: string, name: string, bytes: Uint8Array, options?: SaveOptions): Promise<string> {
  const key = `${root}|${toPhysicalPath(category)}`;
  return serialised(key, async () => {
    const finalName = await uniqueProjectFileName(name, (c) => fileExistsInCategory(root, category, c), options);
    return writeNamedFile(root, category, finalName, bytes);
  });
}

export interface NamedBytes {
  name: string;
  bytes: Uint8Array;
}

/**
 * Several files into one category, named as the same saves one after another would name them
 * (a name given to an earlier file of the batch counts as taken). The existence probes of the
 * names start together and the writes go out together, so the batch waits for the host's
 * answers once instead of once per file. Each file succeeds or fails on its own.
 */
async function saveFiles(root: string, category: string, files: NamedBytes[]): Promise<Array<PromiseSettledResult<string>>> {
  const key = `${root}|${toPhysicalPath(category)}`;
  return serialised(key, async () => {
    const probes = new Map<string, Promise<boolean>>();
    const onDisk = (candidate: string) => {
      let p = probes.get(candidate);
      if (!p) {
        p = fileExistsInCategory(root, category, candidate);
        p.catch(() => {});
        probes.set(candidate, p);
      }
      return p;
    };
    for (const f of files) void onDisk(cleanedProjectFileName(f.name));
    const chosen = new Set<string>();
    const names: string[] = [];
    for (const f of files) {
      const name = await uniqueProjectFileName(f.name, async (c) => chosen.has(c) || (await onDisk(c)));
      chosen.add(name);
      names.push(name);
    }
    return Promise.allSettled(files.map((f, i) => writeNamedFile(root, category, names[i], f.bytes)));
  });
}

async function readFile(root: string, category: string, name: string): Promise<Uint8Array> {
  if (isDesktopShell()) {
    try {
      return toBytes(await invoke('read_file', { root_path: root, category, file_name: name }));
    } catch (e) {
      throw asError(e);
    }
  }
  const dir = await getCategoryHandle(category);
  if (!dir) throw new Error('无法获取目录句柄');
  const fh = await dir.getFileHandle(name);
  return new Uint8Array(await (await fh.getFile()).arrayBuffer());
}

function revokeBlobsWithPrefix(prefix: string) {
  for (const [key, url] of [...blobUrlCache.entries()]) {
    if (key.startsWith(prefix)) {
      try {
        URL.revokeObjectURL(url);
      } catch {
        /* ignore */
      }
      blobUrlCache.delete(key);
    }
  }
}

async function deleteFile(root: string, category: string, name: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await invoke('delete_file', { root_path: root, category, file_name: name });
    } catch (e) {
      throw asError(e);
    }
    return;
  }
  const dir = await getCategoryHandle(category);
  if (!dir) throw new Error('无法获取目录句柄');
  try {
    await dir.removeEntry(name);
  } catch (first) {
    console.warn('[deleteFile] removeEntry 失败，尝试后端 API 删除:', first);
    try {
      const headers: Record<string, string> = { 'Content-Type': 'application/json', ...sessionHeaders() };
      const filePath = `${root}/${category}/${name}`.replace(/\/{2,}/g, '/');
      const res = await fetch('/api/v1/media/delete-file', {
        method: 'POST',
        headers,
        body: JSON.stringify({ file_path: filePath }),
      });
      if (!res.ok) {
        let detail = '';
        try {
          detail = (await res.json())?.detail ?? '';
        } catch {
          /* not JSON */
        }
        throw new Error(typeof detail === 'string' && detail ? detail : '后端删除失败');
      }
    } catch (second) {
      console.warn('[deleteFile] 后端删除也失败:', second);
      throw asError(first);
    }
  }
  revokeBlobsWithPrefix(displayCachePrefix(category, name));
}

/** Cached display addresses a delete makes stale: those of the deleted file's own folder, that is
 *  "<category>|<name>" up to its last "/" (a name in a sub-folder keeps its folder part). */
export function displayCachePrefix(category: string, name: string): string {
  const folder = name.lastIndexOf('/');
  return `${normalizeCategory(category)}|${folder >= 0 ? name.slice(0, folder + 1) : ''}`;
}

/**
 * The host's order of names: by their UTF-8 bytes, which is the order of their code points (not
 * of UTF-16 units, where a character beyond U+FFFF sorts before U+E000-U+FFFF).
 */
export function hostNameOrder(a: string, b: string): number {
  const x = [...a];
  const y = [...b];
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = x[i].codePointAt(0)! - y[i].codePointAt(0)!;
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

async function listBrowserEntries(category: string): Promise<ProjectFileEntry[]> {
  const out: ProjectFileEntry[] = [];
  const dir = await getCategoryHandle(category);
  if (!dir) return out;
  try {
    for await (const [name, h] of dir.entries()) out.push({ name, size: 0, is_dir: h.kind === 'directory' });
  } catch (e) {
    console.warn('[listProjectFiles] 读取失败:', e);
  }
  // The browser hands a folder over in no set order; the host lists it by name.
  return out.sort((a, b) => hostNameOrder(a.name, b.name));
}

async function listProjectFiles(root: string, category: string): Promise<ProjectFileEntry[]> {
  if (isDesktopShell()) {
    if (root) {
      try {
        const list = await invoke<ProjectFileEntry[]>('list_files', { root_path: root, category });
        return Array.isArray(list) ? list : [];
      } catch (e) {
        console.warn('[listProjectFiles] list_files 失败:', errorText(e));
      }
    }
    // The browser road: inside the host there is no handle, which gives [].
    return rootHandle ? listBrowserEntries(category) : [];
  }
  return listBrowserEntries(category);
}

async function createDirectory(root: string, category: string, name: string): Promise<string> {
  if (isDesktopShell()) {
    try {
      return await invoke<string>('create_directory', { root_path: root, category, dir_name: name });
    } catch (e) {
      throw asError(e);
    }
  }
  const dir = await getCategoryHandle(category);
  if (!dir) throw new Error('无法访问项目目录，请先在浏览器中选择店铺目录');
  if (await entryExists(dir, name)) throw new Error('目录已存在: ' + name);
  await dir.getDirectoryHandle(name, { create: true });
  forgetCachedHandlesUnder(`${normalizeCategory(category)}/${name}`);
  return name;
}

async function copyTree(from: DirHandle, to: DirHandle): Promise<void> {
  for await (const [name, h] of from.entries()) {
    if (h.kind === 'directory') {
      await copyTree(h as DirHandle, await to.getDirectoryHandle(name, { create: true }));
    } else {
      const file = await (h as FileHandle).getFile();
      await writeBrowserFile(to, name, new Uint8Array(await file.arrayBuffer()));
    }
  }
}

async function renameDirectory(root: string, category: string, oldName: string, newName: string): Promise<string> {
  if (isDesktopShell()) {
    try {
      return await invoke<string>('rename_directory', {
        root_path: root,
        category,
        old_dir_name: oldName,
        new_dir_name: newName,
      });
    } catch (e) {
      throw asError(e);
    }
  }
  const dir = await getCategoryHandle(category);
  if (!dir) throw new Error('无法访问项目目录，请先在浏览器中选择店铺目录');
  const from = await dir.getDirectoryHandle(oldName);
  const to = await dir.getDirectoryHandle(newName, { create: true });
  await copyTree(from, to);
  await dir.removeEntry(oldName, { recursive: true });
  forgetCachedHandlesUnder(`${normalizeCategory(category)}/${oldName}`);
  return newName;
}

async function deleteDirectoryRecursive(root: string, category: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await invoke('delete_directory_recursive', { root_path: root, category });
    } catch (e) {
      throw asError(e);
    }
    return;
  }
  const norm = normalizeCategory(category);
  const segs = norm ? norm.split('/') : [];
  const last = segs.pop();
  if (!last) throw new Error('无效的目录路径');
  const parent = await getCategoryHandle(segs.join('/'));
  if (!parent) throw new Error('无法访问项目目录，请先在浏览器中选择店铺目录');
  await parent.removeEntry(last, { recursive: true });
  forgetCachedHandlesUnder(norm);
}

async function listSubdirs(root: string, category: string): Promise<string[]> {
  if (isDesktopShell()) {
    try {
      const list = await invoke<unknown>('list_subdirs', { root_path: root, category });
      return Array.isArray(list) ? (list as string[]) : [];
    } catch (e) {
      throw asError(e);
    }
  }
  const start = await getCategoryHandle(category);
  if (!start) return [];
  const out: string[] = [];
  const visit = async (h: DirHandle, prefix: string) => {
    for await (const [name, child] of h.entries()) {
      if (child.kind !== 'directory') continue;
      const rel = prefix ? `${prefix}/${name}` : name;
      out.push(rel);
      await visit(child as DirHandle, rel);
    }
  };
  await visit(start, '');
  return out.sort();
}

async function listFilesFromExternalPath(folder: string, sub?: string): Promise<ProjectFileEntry[]> {
  if (!isDesktopShell()) return [];
  try {
    const list = await invoke<ProjectFileEntry[]>('list_files', { root_path: folder, category: sub ?? '' });
    return Array.isArray(list) ? list : [];
  } catch (e) {
    throw asError(e);
  }
}

function mimeOf(name: string, fallback: string): string {
  const ext = splitName(name)[1].toLowerCase();
  const table: Record<string, string> = {
    '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif',
    '.bmp': 'image/bmp', '.mp4': 'video/mp4', '.webm': 'video/webm', '.mp3': 'audio/mpeg', '.wav': 'audio/wav',
  };
  return table[ext] ?? fallback;
}

async function getBrowserImageUrl(category: string, name: string): Promise<string> {
  if (isDesktopShell()) return '';
  const key = `${normalizeCategory(category)}|${name}`;
  const cached = blobUrlCache.get(key);
  if (cached) return cached;
  try {
    const dir = await getCategoryHandle(category);
    if (!dir) return '';
    const file = await (await dir.getFileHandle(name)).getFile();
    const url = URL.createObjectURL(new Blob([await file.arrayBuffer()], { type: file.type || mimeOf(name, 'image/png') }));
    while (blobUrlCache.size >= BROWSER_BLOB_CACHE_LIMIT) {
      const oldest = blobUrlCache.keys().next().value as string;
      try {
        URL.revokeObjectURL(blobUrlCache.get(oldest)!);
      } catch {
        /* ignore */
      }
      blobUrlCache.delete(oldest);
    }
    blobUrlCache.set(key, url);
    return url;
  } catch {
    return '';
  }
}

/** The shop file "<category>/<name>" an object address made by `getBrowserImageUrl` shows; null for any other address. */
function browserFileOf(url: string): string | null {
  for (const [key, shown] of blobUrlCache) {
    if (shown !== url) continue;
    const [category, name] = [key.slice(0, key.indexOf('|')), key.slice(key.indexOf('|') + 1)];
    return category ? `${category}/${name}` : name;
  }
  return null;
}

function clearBrowserBlobCache() {
  for (const url of blobUrlCache.values()) {
    try {
      URL.revokeObjectURL(url);
    } catch {
      /* ignore */
    }
  }
  blobUrlCache.clear();
}

async function clearBrowserHandle(): Promise<void> {
  rootHandle = null;
  dirHandleCache.clear();
  clearBrowserBlobCache();
  await removeHandle('default');
}

function waitBrowserHandle(): Promise<void> {
  if (rootHandle || isDesktopShell()) return Promise.resolve();
  return new Promise((resolve) => rootWaiters.push(resolve));
}

function joinLocal(root: string, ...parts: string[]): string {
  const sep = root.includes('\\') ? '\\' : '/';
  const trimmed = root.endsWith('/') || root.endsWith('\\') ? root.slice(0, -1) : root;
  const rest = parts
    .map((p) => String(p ?? '').replace(/\\/g, '/'))
    .join('/')
    .split('/')
    .filter(Boolean);
  return rest.length ? [trimmed, ...rest].join(sep) : trimmed;
}

async function buildLocalImageUrl(root: string, category: string, name: string): Promise<string> {
  if (!isDesktopShell()) return '';
  return convertFileSrc(joinLocal(root, toPhysicalPath(category), name));
}

async function readProjectMeta(root: string): Promise<Record<string, unknown> | null> {
  try {
    const bytes = await readFile(root, 'userData', 'projectMeta.json');
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return null;
  }
}

export const ProjectFolderService = {
  selectProjectFolder,
  ensureBrowserHandle,
  waitBrowserHandle,
  clearBrowserHandle,
  clearBrowserBlobCache,
  getBrowserRootHandle: (): DirHandle | null => rootHandle,
  createProjectStructure,
  ensureProjectGalleryDirs,
  saveFile,
  readFile,
  deleteFile,
  listProjectFiles,
  createDirectory,
  renameDirectory,
  deleteDirectoryRecursive,
  listSubdirs,
  listFilesFromExternalPath,
  getBrowserImageUrl,
  browserFileOf,
  buildLocalImageUrl,
  readProjectMeta,
  fileExists: fileExistsInCategory,
  saveGalleryFile: (root: string, dir: string, name: string, bytes: Uint8Array) => saveFile(root, `gallery/${dir}`, name, bytes),
  saveGalleryFiles: (root: string, dir: string, files: NamedBytes[]) => saveFiles(root, `gallery/${dir}`, files),
  saveMaterial: (root: string, category: string, name: string, bytes: Uint8Array) =>
    saveFile(root, `materials/${category}`, name, bytes),
  saveWork: (root: string, category: string, name: string, bytes: Uint8Array) => saveFile(root, `works/${category}`, name, bytes),
  saveUserData: (root: string, name: string, bytes: Uint8Array) => saveFile(root, 'userData', name, bytes),
  saveVideoFile: (root: string, name: string, bytes: Uint8Array) => saveFile(root, 'videos', name, bytes),
  listGalleryFiles: (root: string, dir?: string) => listProjectFiles(root, dir ? `gallery/${dir}` : 'gallery'),
  listWorks: (root: string, category?: string) => listProjectFiles(root, category ? `works/${category}` : 'works'),
  listMaterials: (root: string, category?: string) => listProjectFiles(root, category ? `materials/${category}` : 'materials'),
  listVideoFiles: (root: string) => listProjectFiles(root, 'videos'),
  listProjectFilesRecursive: async (root: string) => (isDesktopShell() ? listProjectFiles(root, '') : []),
};

export type ProjectFolderServiceType = typeof ProjectFolderService;

/** For tests: forget every browser handle and cache of this page. */
export function __resetProjectFolderStateForTests(handle: DirHandle | null = null) {
  rootHandle = handle;
  restoreAttempt = null;
  dirHandleCache.clear();
  blobUrlCache.clear();
  saveChains.clear();
}

export { joinLocal };
