// One redraw of the masked part: the mask and the image brought to the size the service takes,
// and the task submitted with the plan the result saver saves it by (the result blended into the
// untouched pixels, brought back to the image's own size, beside its source; a set member's entry
// in its set file, whose header stays). The editor waits for the task and shows that save.
import { announcedByPage } from '../../../services/tasks/pageAnnouncements';
import { useStore } from '../../../shell/store';
import { downloadFile } from '../../../services/files/downloadFile';
import { drawImageWithExifCorrection } from '../../../services/files/imageExif';
import { pollTask } from '../../../services/tasks/pollTask';
import { submitTask } from '../../../services/tasks/submitTask';
import type { InpaintPlan, SetTarget } from '../../../services/saving';
import { getGalleryFiles } from '../galleryFiles';
import { binarizeMask, inpaintSaveTarget, inpaintSubmission, nextInpaintNumber, planInpaintSize, type InpaintSizePlan } from './inpaintPlan';
import { canvasOf, type InpaintTool, type Rect } from './maskDrawing';

export interface RedrawInput {
  imageUrl: string;
  /** The painted mask canvas, with the image placed in it at `fit`. */
  mask: HTMLCanvasElement;
  fit: Rect;
  natural: { width: number; height: number } | null;
  prompt: string;
  tool: InpaintTool;
  /** The source's file path (or address): the result goes beside it. */
  sourcePath?: string;
  shopRoot: string;
  /** The set the image is a member of: its entry is written there, under the file's own header. */
  set?: Omit<SetTarget, 'keepHeader'>;
  /** Names the step under way. */
  step: (text: string) => void;
}

export type RedrawOutcome = { kind: 'no-mask' } | { kind: 'failed'; text: string } | { kind: 'done'; taskId: number };

/** The plan of the click: "<base>_inpaint_<n>.png", n the next number free in the source's folder. */
export async function inpaintSavePlan(sourcePath: string | undefined, shopRoot: string, plan: InpaintSizePlan, set?: RedrawInput['set']): Promise<InpaintPlan> {
  const target = inpaintSaveTarget(sourcePath, shopRoot);
  let names: string[] = [];
  try {
    names = (await getGalleryFiles().listProjectFiles(target.root, target.folder)).filter((e) => !e.is_dir).map((e) => e.name);
  } catch {
    names = [];
  }
  // Names taken by inpaints of this folder not written yet (still drawing, or pending).
  for (const t of useStore.getState().runningTasks) {
    const p = t.savePlan;
    if (p?.kind === 'inpaint' && p.root === target.root && p.category === target.folder) names.push(p.fileName);
  }
  return {
    kind: 'inpaint',
    root: target.root,
    category: target.folder,
    fileName: `${target.baseName}_inpaint_${nextInpaintNumber(names, target.baseName)}.png`,
    // The staged picture and mask are filled in by the submit.
    blend: { source: '', mask: '', submit: plan.submit, natural: plan.natural },
    ...(set ? { set: { ...set, keepHeader: true } } : {}),
  };
}

export async function redrawMasked({ imageUrl, mask: painted, fit, natural, prompt, tool, step, sourcePath, shopRoot, set }: RedrawInput): Promise<RedrawOutcome> {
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
  const savePlan = await inpaintSavePlan(sourcePath, shopRoot, plan, set);
  const submitted = await submitTask({
    ...inpaintSubmission({ prompt, plan, mask: mask.canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, ''), image: img.canvas.toDataURL('image/png'), tool }),
    savePlan,
  });
  const id = submitted.taskId;
  announcedByPage(id);

  step('云端重绘中，完成后自动显示');
  const r = await pollTask(id, { intervalMs: 3000 });
  step('正在合成并保存结果');
  const resultUrl = r.imageUrls?.[0] ?? (r.base64Data?.[0] ? `data:image/png;base64,${r.base64Data[0]}` : '');
  useStore.getState().updateRunningTask(id, r.success ? { status: 'success', resultUrl } : { status: 'failed', errorMessage: r.error ?? '局部重绘失败' });
  if (!r.success || !resultUrl) return { kind: 'failed', text: r.error || '局部重绘失败' };
  return { kind: 'done', taskId: id };
}
