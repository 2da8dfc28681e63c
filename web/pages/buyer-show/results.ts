// Following the page's cards to their results: a finished card shows the file the result saver
// saved of it, or its picture with the reason it is not saved yet; a failed one shows why. The
// saver saves the tasks of cards a reset took off the page all the same.
import { useEffect, useRef, useState } from 'react';
import { useStore } from '../../shell/store';
import { downloadForDisplay } from '../../services/files/downloadFile';
import { useGlobalTaskSync } from '../../services/tasks/useGlobalTaskSync';
import { useFollowPendingRows } from '../../services/tasks/useFollowPendingRows';
import { markShownByPage, tasksToRebind } from '../../services/tasks/pageTasks';
import { onResultSaved, settledSave, type ResultSave } from '../../services/saving';
import type { RunningTask } from '../../services/cloud/taskTypes';
import { toast } from '../../kits/generation/toast';
import { BUYER_PAGE, buyerResultImage, type BuyerCard } from './generation';
import type { BuyerCards } from './state';

export function useBuyerResults({ cards, patchCard }: Pick<BuyerCards, 'cards' | 'patchCard'>) {
  const [display, setDisplay] = useState<Record<string, string>>({});
  const { bind } = useGlobalTaskSync();
  const onSuccess = useRef<(card: BuyerCard, task: RunningTask) => Promise<void>>(async () => {});
  onSuccess.current = async (card, task) => {
    const now = (useStore.getState().buyerShowState.tasks as BuyerCard[]).find((c) => c.id === card.id);
    if (!now || now.localPath) return;
    const image = buyerResultImage(task);
    if (!image) return patchCard(card.id, { status: 'failed', error: '任务成功但未返回图片' });
    const save: ResultSave = task.savePlan ? await settledSave(task.id) : { state: 'pending', paths: [], reason: '未记录保存方式' };
    const saved = save.state === 'saved' ? save.paths[0] ?? '' : '';
    let shown = image;
    if (!saved && !image.startsWith('data:')) {
      try {
        shown = (await downloadForDisplay(image)).displayUrl;
        setDisplay((m) => ({ ...m, [card.id]: shown }));
      } catch (e) {
        console.warn('[买家秀] 结果图预下载失败:', e);
      }
    }
    if (!saved) toast('warning', save.reason === '未选择店铺' ? '已生成，但未选择店铺目录，未自动保存到图库' : '已生成，但自动保存失败：' + (save.reason || '未知错误'));
    patchCard(card.id, {
      status: 'success',
      imageUrl: shown.startsWith('blob:') ? '' : shown,
      localPath: saved || undefined,
      savedAt: saved ? new Date().toISOString() : undefined,
      error: saved ? undefined : `未保存：${save.reason || '等待保存'}`,
    });
    markShownByPage(task.id);
  };
  // A picture whose save was pending shows its file once a retry has written it.
  useEffect(
    () =>
      onResultSaved((task) => {
        const card = (useStore.getState().buyerShowState.tasks as BuyerCard[]).find((c) => String(c.taskId) === String(task.id) && !c.localPath);
        const path = task.save?.paths.find((p) => !!p);
        if (card && path) patchCard(card.id, { localPath: path, savedAt: new Date().toISOString(), error: undefined });
      }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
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

  /** Where a card's image is shown from: its downloaded copy, else its own address. */
  const shownUrl = (c: BuyerCard) => display[c.id] || c.imageUrl || '';
  const clearDisplay = () => setDisplay({});
  return { shownUrl, clearDisplay };
}
