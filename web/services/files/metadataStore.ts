// Metadata of saves that are not PNG lives in local storage, keyed by the saved path.
import type { PngImageMetadata } from './pngMetadata';

const KEY = 'qz_image_metadata';

export interface StoredImageMetadata extends PngImageMetadata {
  imagePath: string;
  savedAt: number;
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
