// What the seller does with the folder batch on the page: pick or type a folder, switch images on
// and off, confirm the run and stop it. The run itself lives in folderBatch.ts.
import { useEffect, useMemo, useState } from 'react';
import { isDesktopShell } from '../../services/hostKit';
import { rejectionText } from '../../services/rejectionText';
import { getCanonicalModelName } from '../../services/models/modelsConfig';
import { TRYON_LIMITS } from '../../presets/tryon/options';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { applyScan, cancelBatch, interruptOrphanRows, previewRows, runFolderBatch, setBatchEnabled, setScanning, setSwitch, useTryonBatch } from './folderBatch';
import { browseBrowserFolder, browseDesktopFolder, scanFolderPath, scanMessage, type FolderScanResult } from './folderScan';
import { TRYON_PAGE, patchTryonTask, type TryonTask } from './state';
import type { TryonPageContext } from './pageContext';

interface ScanFailure {
  log: string;
  text: (e: unknown) => string;
}

/** Scans with the scanning flag up, then takes the result and tells what was left out. */
async function scanWith(find: () => Promise<FolderScanResult | null>, typed: boolean, fail: ScanFailure, onNone?: () => void) {
  setScanning(true);
  try {
    const r = await find();
    if (!r) return onNone?.();
    applyScan(r);
    const m = scanMessage(r, typed);
    if (m) toast(m.kind, m.text);
  } catch (e) {
    console.error(fail.log, e);
    toast('error', fail.text(e));
  } finally {
    setScanning(false);
  }
}

export function useFolderBatchActions(c: TryonPageContext, tasks: TryonTask[]) {
  const batch = useTryonBatch();
  const batchRun = useOneRun(TRYON_PAGE, 'folder-batch');
  const [confirming, setConfirming] = useState(false);
  useEffect(() => interruptOrphanRows(), []);

  const scanTyped = async (path: string) => {
    const folder = path.trim();
    if (!isDesktopShell()) return toast('warning', '网页版暂不支持直接输入路径，请使用「浏览」按钮选目录');
    if (!folder) return applyScan(null);
    await scanWith(
      () => scanFolderPath(folder).catch(() => ({ images: [], skipped: [], folderLabel: folder })),
      true,
      { log: '[换装展示·批量] 扫描路径失败:', text: () => '扫描路径失败' },
      () => toast('error', `路径无效或无权限访问: ${folder}`),
    );
  };
  const browse = () =>
    scanWith(() => (isDesktopShell() ? browseDesktopFolder() : browseBrowserFolder()), false, {
      log: '[换装展示·批量] 浏览并扫描文件夹失败:',
      text: (e) => rejectionText(e, '扫描文件夹失败'),
    });
  const switchBatch = (on: boolean) => {
    setBatchEnabled(on);
    if (on && batch.folderPath.trim() && isDesktopShell()) void scanTyped(batch.folderPath);
  };

  const batchImages = c.batchImages;
  const start = () => {
    if (batch.scanning) return toast('warning', '正在扫描文件夹，请稍候');
    if (c.validation) return toast('error', c.validation);
    if (!c.drawing.modelId) return toast('error', '请选择绘图模型');
    if (batch.runner) return toast('warning', '批量正在提交中，可点「停止」中止后续任务');
    if (batchImages.length === 0) return toast('error', '请先选择包含商品图片的文件夹');
    if (batchImages.length > TRYON_LIMITS.folderImages) return toast('error', '超过单次上限 500 张');
    setConfirming(true);
  };
  const run = () => {
    setConfirming(false);
    void batchRun.run(() =>
      runFolderBatch({
        models: c.models,
        drawing: c.drawing,
        languageModel: c.languageModel ? String(getCanonicalModelName(c.languageModel) ?? c.languageModel) : '',
        notify: toast,
      }),
    );
  };
  const stop = () => {
    cancelBatch();
    toast('info', '正在停止：当前这张提交完后不再提交后续任务');
  };

  const rows = useMemo(() => {
    const hasBatchRow = tasks.some((t) => t.batch && t.status !== 'draft');
    if (c.batchMode && batch.scan && !batch.runner && !hasBatchRow) return previewRows(batch.scan, batch.switches, c.s.productType);
    return tasks;
  }, [c.batchMode, batch.scan, batch.runner, batch.switches, tasks, c.s.productType]);
  const switchRow = (row: TryonTask, on: boolean) => {
    if (row.productName) setSwitch(row.productName, on);
    if (row.status !== 'draft') patchTryonTask(row.id, { batchEnabled: on });
  };

  return { batch, running: Boolean(batch.runner), confirming, cancelConfirm: () => setConfirming(false), scanTyped, browse, switchBatch, start, run, stop, rows, switchRow };
}

export type FolderBatchActions = ReturnType<typeof useFolderBatchActions>;
