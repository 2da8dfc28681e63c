// One redraw of the masked part: the mask and the image brought to the size the service takes,
// the task submitted and waited for (the editor saves the result, not the poller), the answer
// blended into the untouched pixels and brought back to the image's own size.
import { announcedByPage } from '../../../services/tasks/pageAnnouncements';
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { drawImageWithExifCorrection } from '../../../services/files/imageExif';
import { pollTask } from '../../../services/tasks/pollTask';
import { markSavedByPage } from '../../../services/tasks/resultSaveClaims';
import { submitTask } from '../../../services/tasks/submitTask';
import { binarizeMask, blendMasked, inpaintSubmission, planInpaintSize } from './inpaintPlan';
import { canvasOf, type InpaintTool, type Rect } from './maskDrawing';

export interface RedrawInput {
  imageUrl: string;
  /** The painted mask canvas, with the image placed in it at `fit`. */
  mask: HTMLCanvasElement;
  fit: Rect;
  natural: { width: number; height: number } | null;
  prompt: string;
  tool: InpaintTool;
  /** Names the step under way. */
  step: (text: string) => void;
}

export type RedrawOutcome = { kind: 'no-mask' } | { kind: 'failed'; text: string } | { kind: 'done'; url: string; taskId: number };

async function bitmapOf(url: string): Promise<ImageBitmap> {
  const bytes = await downloadFile(url);
  return createImageBitmap(new Blob([bytes as BlobPart]));
}

export async function redrawMasked({ imageUrl, mask: painted, fit, natural, prompt, tool, step }: RedrawInput): Promise<RedrawOutcome> {
  const natW = natural?.width || 1024;
  const natH = natural?.height || 1024;
  const full = canvasOf(natW, natH, 'Canvas 2D 不可用，无法生成蒙版');
  full.ctx.imageSmoothingEnabled = false;
  full.ctx.drawImage(painted, fit.x, fit.y, fit.w, fit.h, 0, 0, natW, natH);
  const maskData = full.ctx.getImageData(0, 0, natW, natH);
  if (!binarizeMask(maskData.data)) return { kind: 'no-mask' };
  full.ctx.putImageData(maskData, 0, 0);
  const plan = planInpaintSize(natW, natH);
  const { width: sw, height: sh } = plan.submit;
  const resized = sw !== natW || sh !== natH;

  // The image as submitted: its pixels are the ones kept outside the mask.
  const source = URL.createObjectURL(new Blob([(await downloadFile(imageUrl)) as BlobPart]));
  const img = canvasOf(sw, sh, 'Canvas 2D 不可用，无法缩放图片');
  try {
    img.ctx.imageSmoothingEnabled = true;
    img.ctx.imageSmoothingQuality = 'high';
    await drawImageWithExifCorrection(img.ctx, source, sw, sh);
  } finally {
    URL.revokeObjectURL(source);
  }
  const mask = resized ? canvasOf(sw, sh, 'Canvas 2D 不可用，无法缩放蒙版') : full;
  if (resized) {
    mask.ctx.imageSmoothingEnabled = false;
    mask.ctx.drawImage(full.canvas, 0, 0, sw, sh);
  }

  step('正在提交局部重绘任务');
  const submitted = await submitTask(
    inpaintSubmission({ prompt, plan, mask: mask.canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, ''), image: img.canvas.toDataURL('image/png'), tool }),
  );
  // This editor saves the blended result itself; the poller must not save the raw one.
  const id = submitted.taskId;
  markSavedByPage(id);
  announcedByPage(id);
  const store = useStore.getState();
  const task = store.runningTasks.find((t) => t.id === id);
  store.updateRunningTask(id, { resultData: { ...(task?.resultData ?? {}), saved: true } });

  step('云端重绘中，完成后自动显示');
  const r = await pollTask(id, { intervalMs: 3000 });
  step('正在合成并保存结果');
  const resultUrl = r.imageUrls?.[0] ?? (r.base64Data?.[0] ? `data:image/png;base64,${r.base64Data[0]}` : '');
  useStore.getState().updateRunningTask(id, r.success ? { status: 'success', resultUrl } : { status: 'failed', errorMessage: r.error ?? '局部重绘失败' });
  const raw = r.base64Data?.[0] ? `data:image/png;base64,${r.base64Data[0]}` : r.imageUrls?.[0];
  if (!r.success || !raw) return { kind: 'failed', text: r.error || '局部重绘失败' };

  let finalUrl = raw;
  let work: HTMLCanvasElement | null = null;
  try {
    const bm = await bitmapOf(raw);
    const out = canvasOf(sw, sh, 'Canvas 2D 不可用');
    out.ctx.imageSmoothingQuality = 'high';
    out.ctx.drawImage(bm, 0, 0, sw, sh);
    bm.close?.();
    const px = out.ctx.getImageData(0, 0, sw, sh);
    blendMasked(px.data, img.ctx.getImageData(0, 0, sw, sh).data, mask.ctx.getImageData(0, 0, sw, sh).data);
    out.ctx.putImageData(px, 0, 0);
    work = out.canvas;
    finalUrl = work.toDataURL('image/png');
  } catch (e) {
    console.warn('[InpaintEditor] mask 外原图合成失败，保留原结果:', e);
  }
  if (resized) {
    try {
      const back = canvasOf(natW, natH, 'Canvas 2D 不可用');
      back.ctx.imageSmoothingQuality = 'high';
      if (work) back.ctx.drawImage(work, 0, 0, natW, natH);
      else {
        const bm = await bitmapOf(raw);
        back.ctx.drawImage(bm, 0, 0, natW, natH);
        bm.close?.();
      }
      finalUrl = back.canvas.toDataURL('image/png');
    } catch (e) {
      console.warn('[InpaintEditor] 结果回缩失败，保留原结果:', e);
    }
  }
  return { kind: 'done', url: finalUrl, taskId: id };
}
