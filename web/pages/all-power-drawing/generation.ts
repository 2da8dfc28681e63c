// A free drawing run: its set naming, and the saving of each finished task's pictures as
// numbered members of the run's set, exactly once per task.

import { buildSetBaseName, buildSetFileName, nextFileSerial } from '../../services/gallery/galleryNaming';
import { saveImage, type SaveImageOptions } from '../../services/files/saveImage';
import { base64ToBytes, downloadForDisplay } from '../../services/files/downloadFile';
import { getDisplayUrl } from '../../services/files/displayUrl';
import { savePageResultOnce } from '../../services/tasks/pageTasks';
import { savedPathsOf } from '../../services/tasks/resultSaveClaims';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { FALLBACK_ROOT, GALLERY_DIR, PAGE_ROUTE, type GenCtx } from './state';

const base36 = (n: number) => n.toString(36);
const randomTail = () => Array.from({ length: 4 }, () => base36(Math.floor(Math.random() * 36))).join('');

export interface RunNamingInput {
  rootPath: string | null | undefined;
  storeName: string;
  model: string;
  /** "<w>x<h>" of the size the request names, or "auto". */
  sizeString: string;
  basePrompt: string;
  taskIds: Array<number | string>;
  now?: number;
  /** Serial lookup (the gallery folder's next number for the stem). */
  serialOf?: (root: string | null | undefined, stem: string) => Promise<number>;
}

export async function startRun(input: RunNamingInput): Promise<GenCtx> {
  const now = input.now ?? Date.now();
  const stem = buildSetBaseName({ feature: '超能', storeName: input.storeName, platformOrMode: input.model, setName: input.sizeString || '默认尺寸' });
  const serialOf = input.serialOf ?? ((root, s) => nextFileSerial(root, GALLERY_DIR, s));
  const serial = await serialOf(input.rootPath, stem);
  return {
    taskIds: [...input.taskIds],
    handledTaskIds: [],
    saveRootPath: input.rootPath || FALLBACK_ROOT,
    sizeString: input.sizeString,
    pngMetadata: { prompt: input.basePrompt, model: input.model, size: input.sizeString },
    groupPrefix: `draw-${base36(now)}-${randomTail()}`,
    setTitle: `${stem}-${String(serial).padStart(3, '0')}`,
    nextSerial: 1,
  };
}

export interface MaterializeDeps {
  /** The next serial of the run (taken in arrival order). */
  takeSerial: () => number;
  storeName: string;
  save?: (opts: SaveImageOptions) => Promise<string>;
  display?: (savedPath: string, root: string) => Promise<string>;
  fetchForDisplay?: (url: string) => Promise<{ displayUrl: string; imageData: Uint8Array }>;
}

const listOf = (v: unknown): string[] => (Array.isArray(v) ? v : v ? [v] : []).filter((x): x is string => typeof x === 'string' && x.trim() !== '');

const galleryDisplay = (path: string, root: string) =>
  getDisplayUrl({ rootPath: root, tab: 'gallery', category: GALLERY_DIR, fileName: path.split(/[\\/]/).pop() ?? path });

// A task is materialized once per page module, whatever delivers its success again.
const materialized = new Set<string>();

export interface Materialized {
  displayUrls: string[];
  savedPaths: string[];
}

/** Shows and saves one finished task's pictures; null when it was handled already. */
export async function materialize(task: RunningTask, ctx: GenCtx, deps: MaterializeDeps): Promise<Materialized | null> {
  const key = String(task.id);
  if (materialized.has(key)) return null;
  materialized.add(key);
  console.log(`[AllPower][materialize] task ${key} called, resultData=${JSON.stringify(task.resultData ?? {}).slice(0, 300)}`);
  const urls = listOf(task.resultData?.imageUrls);
  const b64 = listOf(task.resultData?.base64Data);
  const n = Math.max(urls.length, b64.length);
  const display = deps.display ?? galleryDisplay;
  const root = ctx.saveRootPath;

  // Saved before (the store outlives a reload): show what was saved, save nothing more.
  const recorded = savedPathsOf(task);
  if (recorded?.length) return { displayUrls: await Promise.all(recorded.map((p) => display(p, root))), savedPaths: recorded };
  if (n === 0) return { displayUrls: [], savedPaths: [] };

  const shown: string[] = [];
  const savedPaths = await savePageResultOnce(task, async () => {
    const out: string[] = [];
    for (let i = 0; i < n; i++) {
      const serial = deps.takeSerial();
      let bytes: Uint8Array | undefined;
      let shownUrl: string;
      let ext = '.png';
      if (b64[i]) {
        shownUrl = b64[i].startsWith('data:') ? b64[i] : `data:image/png;base64,${b64[i]}`;
        if (/^data:image\/jpe?g/i.test(shownUrl)) ext = '.jpg';
        bytes = base64ToBytes(shownUrl.slice(shownUrl.indexOf(',') + 1));
      } else {
        shownUrl = urls[i];
        try {
          const got = await (deps.fetchForDisplay ?? downloadForDisplay)(urls[i]);
          shownUrl = got.displayUrl;
          bytes = got.imageData;
        } catch (e) {
          console.warn('[AllPowerDrawing] 结果图预下载失败，回退原始 URL:', e);
        }
      }
      try {
        const path = await (deps.save ?? saveImage)({
          rootPath: root,
          ...(bytes ? { imageData: bytes } : { imageUrl: urls[i] }),
          route: PAGE_ROUTE,
          storeName: deps.storeName,
          uniqueGroupPrefix: ctx.groupPrefix,
          pageIndex: serial,
          pageLabel: '结果',
          fileName: buildSetFileName(ctx.setTitle, '结果', serial, ext),
          metadata: ctx.pngMetadata,
        });
        out.push(path);
        shown.push(await display(path, root).catch(() => shownUrl));
      } catch (e) {
        console.warn(`[AllPowerDrawing] 任务 ${key} 第 ${i + 1} 张自动保存失败（已显示，未落盘）:`, e);
        shown.push(shownUrl.startsWith('blob:') && urls[i] ? urls[i] : shownUrl);
      }
    }
    return out;
  });
  // The poller held the save: show its files.
  if (!shown.length && savedPaths.length) return { displayUrls: await Promise.all(savedPaths.map((p) => display(p, root))), savedPaths };
  return { displayUrls: shown, savedPaths };
}

export function __resetMaterializedForTests() {
  materialized.clear();
}
