// One task's results: which entries are shown, how each is addressed (display, open, copy),
// and the ZIP of a selection.
import JSZip from 'jszip';
import { API_BASE_URL } from '../../shell/apiClient';
import { sessionHeaders } from '../../shell/session';
import { base64ToBytes } from '../../services/files/downloadFile';
import { getLocalFileUrl } from '../../services/files/displayUrl';
import { isDesktopShell } from '../../services/hostKit';
import { normalizeBase64List, normalizeResultPaths, type AITask } from '../../services/cloud/taskTypes';

export interface ResultEntry {
  /** The text as the task holds it: an address, a path, or inline base64. */
  value: string;
  /** True for entries of the inline image list, which are base64 even without a data-URL prefix. */
  inline: boolean;
}

const isHttp = (v: string) => /^https?:\/\//i.test(v);
const isFileUrl = (v: string) => /^file:\/\//i.test(v);

/** The result list: direct downloads as paths, else the inline images, else the paths; then the
 *  local paths, without repeats. */
export function shownResults(task: AITask | null): ResultEntry[] {
  if (!task) return [];
  const paths = normalizeResultPaths(task.resultLocalPaths);
  const inline = task.directDownload ? [] : normalizeBase64List(task.resultBase64);
  const first: ResultEntry[] = task.directDownload || inline.length === 0 ? paths.map((value) => ({ value, inline: false })) : inline.map((value) => ({ value, inline: true }));
  const seen = new Set(first.map((e) => e.value));
  const out = [...first];
  for (const p of normalizeResultPaths((task as Record<string, unknown>).resultLocalPaths)) {
    if (seen.has(p)) continue;
    seen.add(p);
    out.push({ value: p, inline: false });
  }
  return out;
}

/** A path as a "file://" address: "/" separators, "file:///X:/..." for a drive path. */
export function toFileUrl(path: string): string {
  if (isHttp(path) || isFileUrl(path)) return path;
  const p = path.replace(/\\/g, '/');
  if (/^[A-Za-z]:\//.test(p)) return `file:///${p}`;
  return `file://${p.startsWith('/') ? p : '/' + p}`;
}

export const asDataUrl = (v: string) => (v.startsWith('data:') ? v : `data:image/png;base64,${v}`);

const isInlineImage = (e: ResultEntry) => e.inline || e.value.startsWith('data:');

/** Where an entry opens and copies from: the address, or the file URL of a path. */
export const openAddress = (e: ResultEntry) => (isInlineImage(e) ? asDataUrl(e.value) : toFileUrl(e.value));

/** A path without the "file://" prefix, as the host's open command takes it. */
export function plainPath(v: string): string {
  if (!isFileUrl(v)) return v;
  const rest = decodeURIComponent(v.replace(/^file:\/\//i, ''));
  return /^\/[A-Za-z]:\//.test(rest) ? rest.slice(1) : rest;
}

/** What an <img> shows: inline data, a remote address, or a local file through the local file
 *  server in the desktop host (the page cannot load "file://" images there). */
export async function displayAddress(e: ResultEntry): Promise<string> {
  if (isInlineImage(e)) return asDataUrl(e.value);
  if (isHttp(e.value)) return e.value;
  if (isDesktopShell()) {
    try {
      return await getLocalFileUrl(plainPath(e.value));
    } catch {
      return toFileUrl(e.value);
    }
  }
  return toFileUrl(e.value);
}

export const proxyAddress = (url: string) => `${API_BASE_URL}/proxy/proxy-image?url=${encodeURIComponent(url)}`;

export type ProxyFetch = (url: string) => Promise<Response>;
/** The service's image proxy, which answers a signed-in caller only. */
export const fetchViaProxy: ProxyFetch = (url) => fetch(proxyAddress(url), { headers: sessionHeaders() });

function lastSegment(path: string): string {
  const parts = path.replace(/\\/g, '/').split('/').filter(Boolean);
  return parts[parts.length - 1] || 'file';
}

const decodeBase64 = (v: string) => base64ToBytes(v.startsWith('data:') ? v.slice(v.indexOf(',') + 1) : v);

export function zipFolderName(task: Pick<AITask, 'id' | 'productName'> | null, taskId: string | number): string {
  const product = typeof task?.productName === 'string' ? task.productName.trim() : '';
  return product || `task_${task?.id ?? taskId}`;
}

/** The ZIP of the selected entries, in selection order; null when nothing could be added. */
export async function buildResultsZip(entries: ResultEntry[], folder: string, fetchRemote: ProxyFetch = fetchViaProxy): Promise<Blob | null> {
  const zip = new JSZip();
  const dir = zip.folder(folder)!;
  let added = 0;
  for (let i = 0; i < entries.length; i++) {
    const e = entries[i];
    const n = i + 1;
    if (isInlineImage(e)) {
      dir.file(`image_${n}.png`, decodeBase64(e.value));
      added++;
    } else if (isHttp(e.value)) {
      try {
        const res = await fetchRemote(e.value);
        if (!res.ok) continue;
        dir.file(`image_${n}.png`, new Uint8Array(await res.arrayBuffer()));
        added++;
      } catch {
        /* an image the proxy cannot fetch stays out of the archive */
      }
    } else {
      dir.file(`${lastSegment(plainPath(e.value))}.path.txt`, e.value);
      added++;
    }
  }
  if (!added) return null;
  return zip.generateAsync({ type: 'blob' });
}

export type MediaKind = '视频' | '角色' | '图片' | '通用媒体';
export function mediaKind(taskType: string | undefined): MediaKind {
  if (!taskType) return '通用媒体';
  if (taskType.includes('video')) return '视频';
  if (taskType.includes('character')) return '角色';
  return '图片';
}

/** Comparison pairs: this task's first result against each other task's first, else neighbours. */
export interface ComparePair {
  label: string;
  left: string;
  right: string;
}

export function comparePairs(current: AITask | null, currentResults: string[], others: Array<{ task: AITask; first: string }>): ComparePair[] {
  const mine = currentResults[0];
  if (mine && others.length) {
    return others.slice(0, 5).map((o) => ({ label: `#${current?.id} vs #${o.task.id}`, left: mine, right: o.first }));
  }
  const out: ComparePair[] = [];
  for (let i = 0; i + 1 < currentResults.length; i++) out.push({ label: `图${i + 1} vs 图${i + 2}`, left: currentResults[i], right: currentResults[i + 1] });
  return out;
}

/** The split position in percent of a pointer at clientX over a box. */
export function splitPercent(clientX: number, box: { left: number; width: number }): number {
  if (box.width <= 0) return 50;
  return Math.min(100, Math.max(0, Math.round(((clientX - box.left) / box.width) * 100)));
}
