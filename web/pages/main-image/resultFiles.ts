// The results as files: "下载" writes each shown picture through the host, "收藏/入库" saves
// the unsaved ones into the shop's function gallery (without a shop it downloads them).

import { rejectionText } from '../../services/rejectionText';
import { batchSaveImages } from '../../services/files/saveImage';
import { downloadFile } from '../../services/files/downloadFile';
import { saveDownload } from '../../services/hostKit';
import { openShopRoot, resultMetadata, saveContextOf, unsavedByPrompt } from './generation';
import { PAGE_ROUTE, type MainImageState, type ResultEntry, type SetMainImageState } from './state';
import { toast } from './toast';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const shownResults = (results: ResultEntry[]) => results.filter((r) => (r.status === 'success' || r.status === 'unsaved') && r.url);

export async function downloadResults(results: ResultEntry[]): Promise<void> {
  const list = shownResults(results);
  if (list.length === 0) {
    toast('warning', '没有可下载的结果');
    return;
  }
  let n = 0;
  let failure = '';
  for (const r of list) {
    try {
      const bytes = await downloadFile(r.url);
      const index = r.id.slice(String(r.taskId).length + 1) || '0';
      // Counted only once the file is written (the host answers after the write).
      await saveDownload(new Blob([bytes as BlobPart], { type: 'image/png' }), 'main-image-' + r.taskId + '-' + index + '.png');
      n++;
      await sleep(300);
    } catch (e) {
      console.warn('[MainImage] 下载失败:', r.url, e);
      failure ||= rejectionText(e, String(e));
    }
  }
  if (n > 0) toast('success', '已下载 ' + n + ' 张主图');
  if (n < list.length) toast('error', (list.length - n) + ' 张主图下载失败：' + failure);
}

/** Saves the unsaved results into the shop; the entries take their saved paths. */
export async function saveResults(s: MainImageState, setState: SetMainImageState): Promise<void> {
  const shown = shownResults(s.results);
  if (shown.length === 0) {
    toast('warning', '没有可保存的生成结果');
    return;
  }
  if (shown.every((r) => r.localPath)) {
    toast('info', '缓存中的 ' + shown.length + ' 张图片已在功能库中');
    return;
  }
  const root = openShopRoot();
  if (!root) {
    await downloadResults(s.results);
    return;
  }
  try {
    const ctx = saveContextOf(s);
    const savedById = new Map<string, string>();
    for (const [prompt, group] of unsavedByPrompt(s.results)) {
      for (const entry of group) {
        const [path] = await batchSaveImages({ rootPath: root, inputs: [entry.url], route: PAGE_ROUTE, metadata: resultMetadata(prompt, entry.size, ctx) });
        if (path) savedById.set(entry.id, path);
      }
    }
    setState((cur) => ({
      ...cur,
      results: cur.results.map((r) => (savedById.has(r.id) ? { ...r, localPath: savedById.get(r.id)!, sourcePath: savedById.get(r.id)! } : r)),
    }));
    toast('success', '已保存 ' + savedById.size + ' 张到功能库');
  } catch (e) {
    toast('error', rejectionText(e, '保存失败'));
  }
}
