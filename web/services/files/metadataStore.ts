// Metadata of saves that are not PNG lives in local storage, keyed by the gallery's own
// root-based path of the file ("<root>/gallery/<folder key>/<name>"), which is what a listed
// entry carries as originalFilePath; the physical path the save answers is not used as a key.
import { normalizeCategory } from './functionRegistry';
import type { PngImageMetadata } from './pngMetadata';

const KEY = 'qz_image_metadata';

export interface StoredImageMetadata extends PngImageMetadata {
  imagePath: string;
  savedAt: number;
}

/** The key of a gallery file: the root with "/" separators, "gallery/", the folder key (and sub-folders), the name. */
export function galleryMetadataKey(root: string, folder: string, fileName: string): string {
  const r = String(root ?? '').replace(/\\/g, '/').replace(/\/+$/, '');
  const f = normalizeCategory(folder);
  return `${r}/gallery/${f ? `${f}/` : ''}${fileName}`;
}

function readAll(): Record<string, StoredImageMetadata> {
  try {
    const parsed = JSON.parse(localStorage.getItem(KEY) || '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writeAll(all: Record<string, StoredImageMetadata>) {
  localStorage.setItem(KEY, JSON.stringify(all));
}

export function saveImageMetadata(path: string, metadata: PngImageMetadata): void {
  const all = readAll();
  all[path] = { ...metadata, imagePath: path, savedAt: Date.now() };
  writeAll(all);
}

export function readImageMetadata(path: string): StoredImageMetadata | null {
  return readAll()[path] ?? null;
}

export function deleteImageMetadata(path: string): void {
  const all = readAll();
  if (path in all) {
    delete all[path];
    writeAll(all);
  }
}

export function deleteMetadataByPrefix(prefix: string): void {
  const all = readAll();
  let changed = false;
  for (const k of Object.keys(all)) {
    if (k.startsWith(prefix)) {
      delete all[k];
      changed = true;
    }
  }
  if (changed) writeAll(all);
}

export interface PngMetadataView {
  prompt: string;
  negative_prompt: string;
  model: string;
  size: string;
  seed: string;
  steps: string;
  cfg_scale: string;
  sampler: string;
  software: string;
  description: string;
}

const txt = (v: unknown) => (v === null || v === undefined ? '' : typeof v === 'string' ? v : typeof v === 'object' ? JSON.stringify(v) : String(v));

/** One shape for the readers of PNG and non-PNG metadata. */
export function toPngMetadata(record: Record<string, unknown> | null | undefined): PngMetadataView {
  const r = record ?? {};
  return {
    prompt: txt(r.prompt),
    negative_prompt: txt(r.negative_prompt ?? r.negativePrompt),
    model: txt(r.model),
    size: txt(r.size),
    seed: txt(r.seed),
    steps: txt(r.steps),
    cfg_scale: txt(r.cfg_scale ?? r.cfgScale),
    sampler: txt(r.sampler),
    software: txt(r.software ?? r.Software),
    description: txt(r.description ?? r.Description),
  };
}
