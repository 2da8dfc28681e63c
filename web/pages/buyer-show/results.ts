// Following the page's cards to their results: a finished card's image is downloaded for display,
// saved once into the shop's gallery and shown; a failed one shows why. Tasks of cards a reset took
// off the page are saved all the same.
import { useEffect, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { downloadForDisplay } from '../../services/files/downloadFile';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { markShownByPage, saveLeftTasks, savePageResultOnce, submittedMetadata, tasksToRebind } from '../../services/tasks/pageTasks';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { toast } from '../generation/toast';
import { BUYER_PAGE, buyerResultImage, saveBuyerResult, saveLeftBuyerTask, type BuyerCard } from './generation';
import type { BuyerCards } from './state';
import { rejectionText } from '../../services/rejectionText';

export function useBuyerResults({ cards, patchCard }: Pick<BuyerCards, 'cards' | 'patchCard'>, metadataOf: (card: BuyerCard) => Record<string, string>) {
  const [display, setDisplay] = useState<Record<string, string>>({});
  const { bind } = useGlobalTaskSync();
  const onSuccess = useRef<(card: BuyerCard, task: RunningTask) => Promise<void>>(async () => {});
  onSuccess.current = async (card, task) => {
    const now = (useStore.getState().buyerShowState.tasks as BuyerCard[]).find((c) => c.id === card.id);
    // a card a reset took away is saved with the other left tasks
    if (!now || now.localPath) return;
    const image = buyerResultImage(task);
    if (!image) return patchCard(card.id, { status: 'failed', error: '任务成功但未返回图片' });
    let bytes: Uint8Array | null = null;
    let shown = image;
    if (!image.startsWith('data:')) {
      try {
        const d = await downloadForDisplay(image);
        bytes = d.imageData;
        shown = d.displayUrl;
        setDisplay((m) => ({ ...m, [card.id]: d.displayUrl }));
      } catch (e) {
        console.warn('[买家秀] 结果图预下载失败，已跳过二进制保存:', e);
        toast('warning', '图片下载失败，已生成但可能无法自动保存');
      }
    }
    const root = useStore.getState().currentProject?.rootPath ?? '';
    const shop = useStore.getState().currentProject?.name ?? '';
    let saved = '';
    let error: string | undefined;
    if (root) {
      try {
        const metadata = { ...(submittedMetadata(task) ?? metadataOf(card)), created_at: new Date().toISOString() };
        const paths = await savePageResultOnce(task, async () => [await saveBuyerResult({ root, storeName: shop, image, bytes, metadata })]);
        saved = paths[0] ?? '';
      } catch (e) {
        toast('warning', '已生成，但自动保存失败：' + rejectionText(e, String(e)));
      }
    } else {
      toast('warning', '已生成，但未选择店铺目录，未自动保存到图库');
    }
    if (!saved) error = '生成成功，未自动保存';
    patchCard(card.id, {
      status: 'success',
      imageUrl: shown.startsWith('blob:') ? image.startsWith('data:') ? image : '' : shown,
      localPath: saved || undefined,
      savedAt: saved ? new Date().toISOString() : undefined,
      error,
    });
    markShownByPage(task.id);
  };
  useFollowPendingRows(cards, bind, {
    taskType: 'feature_image',
    taskNo: (card) => 'BUYER-' + card.id,
    onSuccess: (card, t) => void onSuccess.current(card, t),
    onFail: (card, t) => {
      patchCard(card.id, { status: 'failed', error: t.errorMessage || '生成失败' });
      markShownByPage(t.id);
    },
  });
  // tasks of this page that a reload left unshown keep their cards: nothing else to do here
  useEffect(() => void tasksToRebind(BUYER_PAGE), []);
  // Results of cards a reset took off the page are saved all the same.
  useEffect(() => saveLeftTasks(BUYER_PAGE, saveLeftBuyerTask), []);

  /** Where a card's image is shown from: its downloaded copy, else its own address. */
  const shownUrl = (c: BuyerCard) => display[c.id] || c.imageUrl || '';
  const clearDisplay = () => setDisplay({});
  return { shownUrl, clearDisplay };
}
