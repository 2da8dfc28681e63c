// The try-on page's own runs: one run of all planned pictures, and one row drawn again. Pictures go
// one after another, so a reset in between submits no more of them.
import { leavePage } from '../../services/tasks/pageTasks';
import { openTaskIds } from '../../services/tasks/useFollowPendingRows';
import { toast } from '../../kits/generation/toast';
import { useOneRun } from '../../kits/generation/useOneRun';
import { sameRound } from '../../kits/generation/resetRounds';
import { buildTryonPrompt } from './prompts/tryonPrompt';
import { submitSummary, submitTryonPicture, tryonRowMetadata } from './generation';
import { submitUrlOf } from './folderScan';
import { TRYON_PAGE, assetsFor, patchTryonTask, planPictures, promptSettings, type TryonTask } from './state';
import type { TryonPageContext } from './pageContext';
import { failureText } from '../../kits/generation/sets/failureText';

export function useTryonRuns(c: TryonPageContext, tasks: TryonTask[]) {
  const { s, patch, products, models, M, drawing } = c;
  const generateRun = useOneRun(TRYON_PAGE, 'generate');
  const regenerateRun = useOneRun(TRYON_PAGE, 'regenerate');

  const generateNow = async () => {
    if (products.length === 0) return toast('error', '请先上传商品图');
    if (s.modelSource === 'uploaded' && models.length === 0) return toast('error', '已选择『使用模特图』，请先上传至少一张模特图；或切换到『不提供（AI 自动生成）』');
    if (s.modelSource === 'ai_reference' && models.length === 0) return toast('error', '参考模特需要先上传至少一张模特图，用于图片分析提取人物特征');
    if (s.modelSource === 'ai_reference' && !s.analysisText.trim()) return toast('error', '参考模特需要先点击图片分析，生成时只使用分析出的模特特征，不上传模特图');
    if (c.validation) return toast('error', c.validation);
    if (!drawing.modelId) return toast('error', '请选择绘图模型');
    const stillShown = sameRound(TRYON_PAGE);
    const list = planPictures(s, products, models, M);
    leavePage(openTaskIds(tasks));
    patch({ tasks: list });
    let ok = 0;
    for (const row of list) {
      if (!stillShown()) return;
      patchTryonTask(row.id, { status: 'running' });
      try {
        const id = await submitTryonPicture(row.prompt, assetsFor(row, s, products), drawing, tryonRowMetadata(row, s, drawing, products));
        if (!stillShown()) return leavePage([id]);
        ok += 1;
        patchTryonTask(row.id, { taskId: id });
      } catch (e) {
        patchTryonTask(row.id, { status: 'failed', error: failureText(e, '提交失败') });
      }
    }
    toast(ok === 0 ? 'error' : 'success', submitSummary(ok));
  };

  const regenerateNow = async (row: TryonTask, edited?: string) => {
    if (!drawing.modelId) return toast('error', '请选择绘图模型');
    if (!row.batch && products.length === 0) return toast('error', '请先上传商品图');
    if (s.modelSource === 'uploaded' && !row.modelImage.url && models.length === 0) return toast('error', '复用模特需要至少一张模特图');
    if (s.modelSource === 'ai_reference' && !s.analysisText.trim()) return toast('error', '参考模特需要先点击图片分析，重生成时只使用分析出的模特特征，不上传模特图');
    const prompt =
      edited ||
      row.prompt ||
      buildTryonPrompt(promptSettings(s, row.batch ? c.batchImages.length : products.length, M === 1 && (s.reuseScene || c.batchMode)), {
        modelIndex: row.modelIndex,
        sceneIndex: row.sceneIndex,
        sceneTotal: row.sceneCount,
        productIndex: row.productIndex >= 0 ? row.productIndex : undefined,
      });
    // what was saved or shown for the old task must go first, or the new picture counts as done
    patchTryonTask(row.id, { savedPath: undefined, resultUrl: undefined, error: undefined, status: 'running', prompt, batchEnabled: row.batch ? true : row.batchEnabled });
    try {
      const image = row.batch ? c.batchImages.find((img) => img.name === row.productName) : undefined;
      const productUrl = row.batch ? await submitUrlOf(image ?? { url: row.productUrl ?? '' }) : undefined;
      const assets = assetsFor({ ...row, productUrl }, s, products);
      const stillShown = sameRound(TRYON_PAGE);
      const id = await submitTryonPicture(prompt, assets, drawing, tryonRowMetadata({ ...row, prompt }, s, drawing, products));
      if (!stillShown()) return leavePage([id]);
      patchTryonTask(row.id, { taskId: id, status: 'running' });
    } catch (e) {
      const msg = failureText(e, '生成失败');
      patchTryonTask(row.id, { status: 'failed', error: msg });
      toast('error', msg);
    }
  };

  return {
    generate: () => generateRun.run(generateNow),
    generating: generateRun.busy,
    regenerate: (row: TryonTask, edited?: string) => regenerateRun.run(() => regenerateNow(row, edited), row.id),
  };
}
