// A set read back from its manifest: each entry's file is read from the set's folder and shown
// as a blob; PNG metadata is remembered under the file's gallery key for the metadata dialog.
import { toPhysicalPath } from '../../../services/files/functionRegistry';
import { saveImageMetadata } from '../../../services/files/metadataStore';
import { readPngMetadata } from '../../../services/files/pngMetadata';
import { getShopFiles, isSafeNamePart, lastSegment, type ShopFiles } from '../../../services/gallery/shopFiles';
import { loadSetManifest, setFolderCategory, type SetManifest, type SetSlot } from '../../../services/gallery/setManifest';
import { planLayouts, type LayoutPlan } from './setLayoutPlan';
import { acceptGroupId } from './groupId';
import { bytesToBlobUrl, detectImageFormat } from './imageFormat';
import { EMPTY_SLOT_TEXT, MISSING_FILE_TEXT, type ResultSlot } from './types';

export interface LoadedSet {
  groupId: string;
  manifest: SetManifest;
  slots: ResultSlot[];
}

export interface LoadSetOptions {
  root: string;
  folder: string;
  groupId: unknown;
  files?: ShopFiles;
  /** Label of an entry without one; index from 0. */
  fallbackLabel?: (index: number) => string;
}

const defaultLabel = (index: number) => `位置 ${index + 1}`;

/** null when the id is refused or the manifest is missing or holds no entry. */
export async function loadSetFromManifest(opts: LoadSetOptions): Promise<LoadedSet | null> {
  const groupId = acceptGroupId(opts.groupId);
  if (!groupId || !opts.root) return null;
  const files = opts.files ?? getShopFiles();
  const manifest = await loadSetManifest(opts.root, opts.folder, groupId, files);
  if (!manifest || !Array.isArray(manifest.images) || manifest.images.length === 0) return null;
  const category = setFolderCategory(opts.folder);
  const root = opts.root.replace(/\\/g, '/').replace(/\/+$/, '');
  const label = opts.fallbackLabel ?? defaultLabel;
  const slots: ResultSlot[] = [];
  const now = new Date().toISOString();
  for (const [index, entry] of manifest.images.entries()) {
    if (!entry || typeof entry !== 'object') continue;
    // Only the last path part counts: a copied manifest must not reach other files of the shop.
    const fileName = lastSegment(entry.fileName);
    if (!fileName || !isSafeNamePart(fileName)) {
      console.warn('[loadSet] 套图条目缺少文件名，已跳过', entry.positionId);
      continue;
    }
    let bytes: Uint8Array;
    try {
      bytes = await files.readFile(opts.root, category, fileName);
    } catch (e) {
      console.warn('[loadSet] 读取套图文件失败，已跳过', fileName, e);
      continue;
    }
    const format = detectImageFormat(bytes, 'png');
    // The file on disk sits under the physical folder name; metadata is keyed by the gallery path.
    const localPath = `${root}/${toPhysicalPath(category)}/${fileName}`;
    if (format === 'png') {
      try {
        const meta = readPngMetadata(bytes);
        if (Object.keys(meta).length > 0) saveImageMetadata(`${root}/${category}/${fileName}`, meta);
      } catch {
        /* a PNG without readable text chunks simply has no metadata */
      }
    }
    const positionId = typeof entry.positionId === 'string' && entry.positionId ? entry.positionId : `pos-${index}`;
    const positionLabel = typeof entry.positionLabel === 'string' && entry.positionLabel ? entry.positionLabel : label(index);
    const prompt = typeof entry.prompt === 'string' ? entry.prompt : undefined;
    slots.push({
      positionId,
      positionLabel,
      taskId: 0,
      status: 'success',
      versions: [{ url: bytesToBlobUrl(bytes, format), localPath, createdAt: now, prompt, fileName }],
      currentVersion: 0,
      prompt,
    });
  }
  return { groupId, manifest, slots };
}

/**
 * A set entry with no picture to show, as a failed slot that says why: its own error, else a
 * file it names that is gone, else empty (never drawn).
 */
export function unreadEntrySlot(entry: Partial<SetSlot>, positionId: string, positionLabel: string): ResultSlot {
  return {
    positionId,
    positionLabel,
    taskId: entry.taskId ?? '',
    status: 'failed',
    versions: [],
    currentVersion: 0,
    prompt: entry.prompt,
    error: entry.error || (entry.fileName ? MISSING_FILE_TEXT : EMPTY_SLOT_TEXT),
  };
}

/**
 * Every manifest entry of a loaded set as a slot, in manifest order: the read ones as they are,
 * the others failed (or still queued) with why, each with its stored or re-planned layout.
 */
export function slotsOfLoadedSet(loaded: LoadedSet): (ResultSlot & { layout?: LayoutPlan })[] {
  const presetId = String(loaded.manifest.structurePresetId || 'classic');
  return loaded.manifest.images.map((entry, index) => {
    const positionId = entry.positionId || 'pos-' + index;
    const found = loaded.slots.find((s) => s.positionId === positionId);
    const layout = (entry.layout as unknown as LayoutPlan | undefined) ?? planLayouts([positionId], presetId, loaded.groupId)[positionId];
    if (found) return { ...found, taskId: entry.taskId ?? '', layout };
    const unread = unreadEntrySlot(entry, positionId, entry.positionLabel || `位置 ${index + 1}`);
    return { ...unread, status: entry.status === 'queued' || entry.status === 'running' ? 'queued' : 'failed', layout };
  });
}

/**
 * A set shown again from its open regenerations alone (its first pass made in an earlier sitting),
 * with the screens its set file records: each in the file's order, a screen the grid holds keeping
 * its state, and one still being redrawn with no picture of its own showing the file's picture
 * under it.
 */
export function withSetFileScreens<T extends ResultSlot>(grid: T[], fromFile: T[]): T[] {
  const held = new Map(grid.map((slot) => [slot.positionId, slot]));
  const merged = fromFile.map((file) => {
    const mine = held.get(file.positionId);
    if (!mine) return file;
    if (mine.versions.length) return mine;
    return { ...mine, versions: file.versions, currentVersion: file.currentVersion };
  });
  const inFile = new Set(fromFile.map((slot) => slot.positionId));
  return [...merged, ...grid.filter((slot) => !inFile.has(slot.positionId))];
}
