// A folder of product photos as the source of a try-on batch: the host lists the folder on the
// desktop; in a browser a directory input gives the files.
import { convertFileSrc, invoke } from '../../services/hostKit';
import { blobToDataUrl } from '../../services/tasks/submitTask';

export const FOLDER_MAX_BYTES = 10485760;
export const FOLDER_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp', 'bmp'];
const BROWSER_DIALOG_TTL_MS = 300000;

export interface FolderImage {
  name: string;
  /** Thumbnail address: the local-file address on the desktop, a blob address in a browser. */
  url: string;
  size: number;
  filePath: string;
  /** Browser road: the file itself, read only when its picture is submitted. */
  file?: File;
}

export interface FolderScanResult {
  images: FolderImage[];
  skipped: Array<{ name: string; reason: 'not_image' | 'too_large' }>;
  folderLabel: string;
}

interface HostScan {
  images?: Array<{ name: string; path: string; size: number }>;
  skipped?: Array<{ name: string; reason: string }>;
}

const SKIP_REASONS = new Set(['not_image', 'too_large']);

/** Lists one folder through the host (desktop). */
export async function scanFolderPath(folder: string): Promise<FolderScanResult> {
  const r = await invoke<HostScan>('scan_folder_images', { folder, max_bytes: FOLDER_MAX_BYTES });
  return {
    images: (r.images ?? []).map((x) => ({ name: x.name, url: convertFileSrc(x.path), size: x.size, filePath: x.path })),
    skipped: (r.skipped ?? []).filter((x) => SKIP_REASONS.has(x.reason)) as FolderScanResult['skipped'],
    folderLabel: folder,
  };
}

/** Desktop: the folder dialog, then the listing; null when no folder was chosen. */
export async function browseDesktopFolder(): Promise<FolderScanResult | null> {
  const picked = await invoke<string | null>('pick_folder');
  if (!picked) return null;
  return scanFolderPath(picked);
}

const extensionOf = (name: string) => {
  const at = name.lastIndexOf('.');
  return at > 0 ? name.slice(at + 1).toLowerCase() : '';
};

/** Browser road: the files of a directory input, first level only. */
export function folderFromFiles(files: File[]): FolderScanResult {
  const first = files.filter((f) => (f.webkitRelativePath || '').split('/').length === 2);
  const images: FolderImage[] = [];
  const skipped: FolderScanResult['skipped'] = [];
  for (const f of first) {
    if (!FOLDER_EXTENSIONS.includes(extensionOf(f.name))) skipped.push({ name: f.name, reason: 'not_image' });
    else if (f.size > FOLDER_MAX_BYTES) skipped.push({ name: f.name, reason: 'too_large' });
    else images.push({ name: f.name, url: '', size: f.size, filePath: f.webkitRelativePath, file: f });
  }
  const collator = new Intl.Collator('zh-Hans-CN');
  images.sort((a, b) => collator.compare(a.name, b.name));
  for (const img of images) img.url = URL.createObjectURL(img.file!);
  const label = (files[0]?.webkitRelativePath || '').split('/')[0] || '已选文件夹';
  return { images, skipped, folderLabel: label };
}

/** Browser road: a hidden directory input; null when the user cancels. */
export function browseBrowserFolder(): Promise<FolderScanResult | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.setAttribute('webkitdirectory', '');
    input.style.display = 'none';
    let done = false;
    const finish = (r: FolderScanResult | null) => {
      if (done) return;
      done = true;
      input.remove();
      resolve(r);
    };
    input.addEventListener('change', () => finish(folderFromFiles(Array.from(input.files ?? []))));
    input.addEventListener('cancel', () => finish(null));
    setTimeout(() => finish(null), BROWSER_DIALOG_TTL_MS);
    document.body.appendChild(input);
    input.click();
  });
}

/** The address a folder image is submitted with: browser files are read only now. */
export async function submitUrlOf(img: Pick<FolderImage, 'url' | 'file'>): Promise<string> {
  if (!img.file) return img.url;
  try {
    return await blobToDataUrl(img.file);
  } catch {
    throw new Error('读取文件失败');
  }
}

/** The message after a scan, or '' when everything was taken. */
export function scanMessage(r: FolderScanResult, typed: boolean): { kind: 'warning' | 'info'; text: string } | null {
  const n = r.images.length;
  if (n === 0 && !typed) return { kind: 'warning', text: '该文件夹第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）' };
  if (n === 0 && typed && r.skipped.length === 0) return { kind: 'warning', text: `文件夹 "${r.folderLabel}" 第一层没有可用图片（支持 jpg/jpeg/png/webp/bmp，单张 ≤10MB）` };
  if (n > 500) return { kind: 'warning', text: `识别到 ${n} 张，超过单次上限 500 张，请分批处理` };
  if (r.skipped.length > 0) return { kind: 'info', text: `已识别 ${n} 张商品图，跳过 ${r.skipped.length} 个非图片/超大文件` };
  return null;
}
