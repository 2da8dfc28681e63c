// The image-set manifest "_set_<groupId>.json": which image fills which slot of a set.
// Every write of one manifest is a read-modify-write that spans awaits, so all writes of
// one file go through one queue shared by every writer and every page instance.
import { createKeyedQueue } from '../keyedQueue';
import { encodeText, getShopFiles, isSafeNamePart, lastSegment, listEntries, readJsonFile, type ShopFiles } from './shopFiles';

export type SetSlotStatus = 'queued' | 'failed' | 'success' | 'save_failed' | 'saving';

export interface SetSlot {
  positionId: string;
  positionLabel?: string;
  fileName?: string;
  prompt?: string;
  taskId?: string;
  status?: SetSlotStatus | string;
  error?: string;
  imageSeq?: number;
  setTitle?: string;
  layout?: Record<string, unknown>;
  localPath?: string;
  updatedAt?: string;
  inpaintFrom?: string;
  promptMode?: string;
  [key: string]: unknown;
}

export interface SourceImageRecord {
  role: 'product' | 'reference';
  index: number;
  type: 'data-url-upload' | 'blob-upload' | 'url';
  url: string;
  embedded?: boolean;
  note?: string;
}

export interface SetManifest {
  groupId: string;
  createdAt?: string;
  title?: string;
  productTitle?: string;
  storeName?: string;
  taskType?: string;
  platform?: string;
  fontStrategy?: string;
  outputLanguage?: string;
  aspectRatio?: string;
  resolution?: string;
  selectedDrawingModel?: string;
  selectedLanguageModel?: string;
  productImageCount?: number;
  styleImageCount?: number;
  styleImageMode?: string;
  referenceImageCount?: number;
  backgroundImageCount?: number;
  creativeControls?: Record<string, unknown>;
  enabledStructures?: string[];
  structurePresetId?: string;
  structurePresetLabel?: string;
  promptMode?: string;
  productImages?: Array<string | SourceImageRecord>;
  referenceImages?: SourceImageRecord[];
  sourceImages?: SourceImageRecord[];
  analysisSummary?: { shared?: string; pageCount?: number };
  brandImageUrl?: string;
  mode?: string;
  sceneTheme?: string;
  quantity?: number;
  fusionControls?: Record<string, unknown>;
  params?: Record<string, unknown>;
  images: SetSlot[];
  [key: string]: unknown;
}

/** Header fields a writer passes; `images` are the slots to start from when nothing is stored. */
export type SetManifestBase = Partial<SetManifest>;

/** How the merged slots are ordered: by `imageSeq`, by the digits of `positionId`, or as stored. */
export type SetSlotOrder = 'imageSeq' | 'positionDigits' | 'stored';

export const SET_MANIFEST_PREFIX = '_set_';

export const SET_GROUP_PREFIXES = {
  poster: 'insp-',
  inspiration: 'insp-',
  superDetail: 'dt-',
  replica: 'repl-',
  replace: 'replace-',
  fusion: 'fusion-',
} as const;

/** Group id: prefix, the current milliseconds, "-", up to 6 base-36 random characters. */
export function makeSetGroupId(prefix: string, now = Date.now()): string {
  const random = Math.random().toString(36).slice(2, 8) || '0';
  return `${prefix}${now}-${random}`;
}

export function setManifestFileName(groupId: string): string {
  return `${SET_MANIFEST_PREFIX}${groupId}.json`;
}

/** "zhutu-haibao" or "gallery/zhutu-haibao" -> "gallery/zhutu-haibao". */
export function setFolderCategory(folder: string): string {
  const trimmed = folder.replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  return trimmed === 'gallery' || trimmed.startsWith('gallery/') ? trimmed : `gallery/${trimmed}`;
}

// Group ids reach us from pages, from stored manifests and from query strings; they
// become a file name, so nothing that could leave the set's folder is accepted.
function invalidGroupId(groupId: unknown): Error {
  return new Error(`非法的套图 ID: ${String(groupId)}`);
}

/** Status as readers see it: a slot without one counts as success when it has a file. */
export function effectiveSlotStatus(slot: Pick<SetSlot, 'status' | 'fileName'>): string {
  if (typeof slot.status === 'string' && slot.status) return slot.status;
  return slot.fileName ? 'success' : 'empty';
}

// ---------------------------------------------------------------------------------------
// ordering

/** Natural order: runs of digits compare as numbers ("p2" before "p10"). */
export function naturalCompare(a: string, b: string): number {
  const re = /(\d+)|(\D+)/g;
  const pa = String(a).match(re) ?? [];
  const pb = String(b).match(re) ?? [];
  const n = Math.min(pa.length, pb.length);
  for (let i = 0; i < n; i++) {
    const x = pa[i];
    const y = pb[i];
    const xd = /^\d/.test(x);
    const yd = /^\d/.test(y);
    if (xd && yd) {
      const diff = Number(x) - Number(y);
      if (diff !== 0) return diff;
      if (x.length !== y.length) return x.length - y.length;
    } else if (x !== y) {
      return x < y ? -1 : 1;
    }
  }
  return pa.length - pb.length;
}

function seqOf(slot: SetSlot): number {
  const n = Number(slot.imageSeq);
  return Number.isFinite(n) ? n : 0;
}

function digitsOf(slot: SetSlot): number | null {
  const digits = String(slot.positionId ?? '').replace(/\D+/g, '');
  return digits ? Number(digits) : null;
}

export function sortSetSlots(slots: SetSlot[], order: SetSlotOrder): SetSlot[] {
  if (order === 'stored') return slots;
  const copy = slots.slice();
  if (order === 'imageSeq') {
    copy.sort((a, b) => {
      const sa = seqOf(a);
      const sb = seqOf(b);
      if (sa !== sb) return sa - sb;
      return naturalCompare(String(a.positionId ?? ''), String(b.positionId ?? ''));
    });
  } else {
    copy.sort((a, b) => {
      const da = digitsOf(a);
      const db = digitsOf(b);
      if (da !== null && db !== null && da !== db) return da - db;
      if (da !== null && db === null) return -1;
      if (da === null && db !== null) return 1;
      return naturalCompare(String(a.positionId ?? ''), String(b.positionId ?? ''));
    });
  }
  return copy;
}

/** The order each writer uses, told apart by the task type it writes. */
export function slotOrderForTaskType(taskType: unknown): SetSlotOrder {
  if (taskType === 'detail_page_replica' || taskType === 'detail_page_replace') return 'positionDigits';
  if (taskType === 'main_poster' || taskType === 'detail_page_inspiration' || taskType === 'product_fusion') {
    return 'imageSeq';
  }
  return 'stored';
}

// ---------------------------------------------------------------------------------------
// source images

export const EMBEDDED_UPLOAD_NOTE = '用户本地上传图片，未在元数据中写入base64内容';

/**
 * Uploaded bytes never go into a manifest: a data URL is recorded as embedded, without its content.
 * `kept` is the address the picture is found by later (a shop file by its path below the shop);
 * the given address by default.
 */
export function toSourceImageRecord(role: 'product' | 'reference', index: number, url: string, kept: string = url): SourceImageRecord {
  const text = typeof url === 'string' ? url : '';
  if (text.startsWith('data:')) {
    return { role, index, type: 'data-url-upload', url: '', embedded: true, note: EMBEDDED_UPLOAD_NOTE };
  }
  return { role, index, type: text.startsWith('blob:') ? 'blob-upload' : 'url', url: kept };
}

// ---------------------------------------------------------------------------------------
// the write queue

const inQueue = createKeyedQueue();

function queueKey(root: string, category: string, groupId: string): string {
  return `${root.replace(/\\/g, '/').replace(/\/+$/, '')}|${category}|${groupId}`;
}

/**
 * Runs `job` after every earlier job of the same manifest has settled, whatever its outcome.
 * Exposed so that writers that replace the whole file (the super detail end-of-run write)
 * stay ordered with the merging writes.
 */
export function enqueueSetManifestJob<T>(root: string, folder: string, groupId: string, job: () => Promise<T>): Promise<T> {
  return inQueue(queueKey(root, setFolderCategory(folder), groupId), job);
}

// ---------------------------------------------------------------------------------------
// reading and writing

export async function loadSetManifest(
  root: string,
  folder: string,
  groupId: string,
  files: Pick<ShopFiles, 'readFile'> = getShopFiles(),
): Promise<SetManifest | null> {
  if (!root || !isSafeNamePart(groupId)) return null;
  const parsed = await readJsonFile<SetManifest>(files, root, setFolderCategory(folder), setManifestFileName(groupId));
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  return parsed;
}

/** The file's record: the header's fields, then its group id, task type and entries. */
export function buildRecord(base: SetManifestBase, groupId: string, images: SetSlot[]): SetManifest {
  const record: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(base)) {
    if (key === 'groupId' || key === 'taskType' || key === 'images') continue;
    if (value !== undefined) record[key] = value;
  }
  record.groupId = groupId;
  if (typeof base.taskType === 'string' && base.taskType) record.taskType = base.taskType;
  record.images = images;
  return record as SetManifest;
}

async function writeRecord(files: ShopFiles, root: string, category: string, record: SetManifest): Promise<void> {
  await files.saveFile(root, category, setManifestFileName(record.groupId), encodeText(JSON.stringify(record)));
}

export interface UpdateSetManifestOptions {
  /** Slot order; by default it follows the base record's `taskType`. */
  order?: SetSlotOrder;
  files?: ShopFiles;
  /** A stored manifest keeps its own header; the base's header serves only a new file. */
  keepStoredHeader?: boolean;
  /** Slots in this order of their ids (others after them, as stored), over `order`. */
  positionOrder?: readonly string[];
}

function byPositionOrder(slots: SetSlot[], ids: readonly string[]): SetSlot[] {
  const rank = (s: SetSlot) => {
    const at = ids.indexOf(s.positionId);
    return at < 0 ? ids.length : at;
  };
  return slots.map((s, i) => [s, i] as const).sort((a, b) => rank(a[0]) - rank(b[0]) || a[1] - b[1]).map(([s]) => s);
}

/**
 * The one merging write: stored slots win over the base's, the given slot is overlaid on its
 * stored twin (or appended), and the header always comes from the writer's base record.
 */
export function updateSetManifest(
  root: string,
  folder: string,
  groupId: string,
  slot: Partial<SetSlot> & { positionId: string } | null | undefined,
  base: SetManifestBase,
  options: UpdateSetManifestOptions = {},
): Promise<SetManifest> {
  if (!isSafeNamePart(groupId)) return Promise.reject(invalidGroupId(groupId));
  if (!root) return Promise.reject(new Error('未选择店铺'));
  const files = options.files ?? getShopFiles();
  const category = setFolderCategory(folder);
  const order = options.order ?? slotOrderForTaskType(base.taskType);
  return enqueueSetManifestJob(root, folder, groupId, async () => {
    let images: SetSlot[] = Array.isArray(base.images) ? base.images.map((s) => ({ ...s })) : [];
    const stored = await readJsonFile<SetManifest>(files, root, category, setManifestFileName(groupId));
    const usable = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : null;
    if (usable && Array.isArray(usable.images)) {
      images = usable.images.filter((s) => s && typeof s === 'object').map((s) => ({ ...s }));
    }
    const header: SetManifestBase = options.keepStoredHeader && usable ? { ...usable, taskType: base.taskType ?? usable.taskType } : base;
    if (slot) {
      const index = images.findIndex((s) => s.positionId === slot.positionId);
      if (index >= 0) {
        const merged: SetSlot = { ...images[index] };
        for (const [key, value] of Object.entries(slot)) {
          // A field given as absent removes it (a slot that succeeds loses its old error).
          if (value === undefined) delete merged[key];
          else merged[key] = value;
        }
        images[index] = merged;
      } else {
        const added: SetSlot = { positionId: slot.positionId };
        for (const [key, value] of Object.entries(slot)) if (value !== undefined) added[key] = value;
        images.push(added);
      }
    }
    const sorted = options.positionOrder ? byPositionOrder(images, options.positionOrder) : sortSetSlots(images, order);
    const record = buildRecord(header, groupId, sorted);
    await writeRecord(files, root, category, record);
    return record;
  });
}

/** Replaces the whole file (header and slots as given), queued with the merging writes. */
export function replaceSetManifest(
  root: string,
  folder: string,
  manifest: SetManifestBase & { groupId: string },
  files: ShopFiles = getShopFiles(),
): Promise<SetManifest> {
  if (!isSafeNamePart(manifest.groupId)) return Promise.reject(invalidGroupId(manifest.groupId));
  if (!root) return Promise.reject(new Error('未选择店铺'));
  const category = setFolderCategory(folder);
  return enqueueSetManifestJob(root, folder, manifest.groupId, async () => {
    const record = buildRecord(manifest, manifest.groupId, Array.isArray(manifest.images) ? manifest.images : []);
    await writeRecord(files, root, category, record);
    return record;
  });
}

function isManifestName(name: string): boolean {
  return name.startsWith(SET_MANIFEST_PREFIX) && name.endsWith('.json');
}

/** The first manifest of the folder (listing order) whose slots contain the slot id. */
export async function findSetBySlot(
  root: string,
  folder: string,
  slotId: string,
  files: ShopFiles = getShopFiles(),
): Promise<SetManifest | null> {
  if (!root) return null;
  const category = setFolderCategory(folder);
  const entries = await listEntries(files, root, category);
  for (const entry of entries) {
    if (entry.is_dir || !isManifestName(entry.name)) continue;
    const manifest = await readJsonFile<SetManifest>(files, root, category, entry.name);
    if (manifest && Array.isArray(manifest.images) && manifest.images.some((s) => s?.positionId === slotId)) {
      return manifest;
    }
  }
  return null;
}

export interface SlotFile {
  fileName: string;
  /** Root-based path of the file: "<root>/gallery/<kind>/<name>". */
  path: string;
}

/** A slot's file while it can still be read; null when the slot, its name or its file is gone. */
export async function findSlotFile(
  root: string,
  folder: string,
  groupId: string,
  slotId: string,
  files: ShopFiles = getShopFiles(),
): Promise<SlotFile | null> {
  const manifest = await loadSetManifest(root, folder, groupId, files);
  if (!manifest || !Array.isArray(manifest.images)) return null;
  const slot = manifest.images.find((s) => s?.positionId === slotId);
  const fileName = lastSegment(slot?.fileName);
  if (!fileName || !isSafeNamePart(fileName)) return null;
  const category = setFolderCategory(folder);
  try {
    await files.readFile(root, category, fileName);
  } catch {
    return null;
  }
  return { fileName, path: `${root.replace(/\\/g, '/').replace(/\/+$/, '')}/${category}/${fileName}` };
}

/** The newest manifests of a folder (file names in descending order), for a page's set history. */
export async function listSetHistory(
  root: string,
  folder: string,
  limit = 30,
  files: ShopFiles = getShopFiles(),
): Promise<SetManifest[]> {
  if (!root) return [];
  const category = setFolderCategory(folder);
  const entries = await listEntries(files, root, category);
  const names = entries
    .filter((e) => !e.is_dir && isManifestName(e.name))
    .map((e) => e.name)
    .sort()
    .reverse()
    .slice(0, limit);
  const out: SetManifest[] = [];
  for (const name of names) {
    const manifest = await readJsonFile<SetManifest>(files, root, category, name);
    if (manifest && typeof manifest === 'object' && !Array.isArray(manifest)) out.push(manifest);
  }
  return out;
}
