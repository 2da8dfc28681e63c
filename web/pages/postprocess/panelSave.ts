// Writing the panel's outputs into the shop (works or materials), registering each with the
// service's material list, and the address the panel shows afterwards.

import { http } from '../../shell/apiClient';
import { ProjectFolderService } from '../../services/files/ProjectFolderService';
import { savedFileUrl, type SavedFilePlace } from '../../services/files/displayUrl';
import { isDesktopShell } from '../../services/hostKit';
import { gridCells, gridFileBase, type Rect } from './cropMath';

export const WORK_CATEGORIES = ['服装', '家居', '家电', '3C', '母婴', '其它', '详情页套图', '节日图', '海报图', '应用场景图', '主图'] as const;
export const DEFAULT_WORK_CATEGORY = '服装';

export interface PanelOutput {
  /** File name without extension; carries its own timestamp. */
  base: string;
  bytes: Uint8Array;
}

export interface PanelSaveDeps {
  /** Asks for the works category; null when the seller cancels. */
  confirmCategory: (count: number) => Promise<string | null>;
  saveFile?: (root: string, category: string, name: string, bytes: Uint8Array) => Promise<string>;
  register?: (body: Record<string, unknown>) => Promise<unknown>;
  desktop?: boolean;
  displayUrl?: (path: string, place: SavedFilePlace) => Promise<string>;
}

export interface PanelSaveResult {
  displayUrl: string;
  message: string;
  savedPaths: string[];
}

const baseName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function proxyReadUrl(root: string, category: string, fileName: string): string {
  const q = (v: string) => encodeURIComponent(v);
  return `/api/v1/proxy/read-image?root_path=${q(root)}&category=${q(category)}&file_name=${q(fileName)}`;
}

/** Saves every output; null when the seller cancelled the works confirmation. */
export async function savePanelOutputs(
  outputs: readonly PanelOutput[],
  target: { root: string | null | undefined; saveType: string },
  deps: PanelSaveDeps,
): Promise<PanelSaveResult | null> {
  if (!target.root) throw new Error('请先在项目中操作');
  const root = target.root;
  const toWorks = target.saveType === 'work';
  let category = 'materials';
  let label = '';
  if (toWorks) {
    const chosen = await deps.confirmCategory(outputs.length);
    if (chosen === null) return null;
    label = chosen || '其它';
    category = `works/${label}`;
  }
  const save = deps.saveFile ?? ProjectFolderService.saveFile;
  const register = deps.register ?? ((body: Record<string, unknown>) => http.post('/materials/create', body));
  const savedPaths: string[] = [];
  for (const out of outputs) {
    const name = `${out.base}.png`;
    const path = await save(root, category, name, out.bytes);
    savedPaths.push(path);
    await register({ name, originalName: name, fileType: 'image/png', fileSize: out.bytes.byteLength, localPath: path });
  }
  const desktop = deps.desktop ?? isDesktopShell();
  const first = savedPaths[0];
  const shown = await (deps.displayUrl ?? savedFileUrl)(first, { rootPath: root, category }).catch(() => '');
  // The service's proxy only reads shops on its own disk, and in the host it is not the page's origin.
  const displayUrl = shown || (desktop ? '' : proxyReadUrl(root, category, baseName(first)));
  const n = outputs.length;
  const message = toWorks
    ? n > 1
      ? `已保存 ${n} 张到作品库（${label}）`
      : `已保存到作品库（${label}）`
    : n > 1
      ? `已保存 ${n} 张到素材库`
      : '已保存到素材库';
  return { displayUrl, message, savedPaths };
}

/** Every chosen grid cell cut at natural size, all named with the same timestamp. */
export async function gridOutputs(
  natural: { w: number; h: number },
  grid: { cols: number; rows: number },
  only: ReadonlySet<string> | undefined,
  ms: number,
  cut: (rect: Rect) => Promise<Uint8Array>,
): Promise<PanelOutput[]> {
  const out: PanelOutput[] = [];
  for (const cell of gridCells(natural.w, natural.h, grid.cols, grid.rows, only))
    out.push({ base: gridFileBase(cell.col, cell.row, ms), bytes: await cut(cell.rect) });
  return out;
}
