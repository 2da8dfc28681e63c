import { describe, expect, it, vi } from 'vitest';
import { chargeBasisOf } from '../../services/tasks/pricing';
import type { GalleryFiles } from '../../kits/gallery/galleryFiles';
import { computeOutpaintPlan, type OutpaintSettings } from './outpaintPlan';
import { outpaintRequest, readImageState, saveOutpaintImage, writeImageState } from './generation';

const settings: OutpaintSettings = { mode: 'ratio', directions: ['right', 'down'], expandRatio: 25, targetWidth: 1280, targetHeight: 1024, presetKey: 'taobao_main_3to4', fixedSize: false };

describe('outpaint request', () => {
  it('sends and prices the aligned canvas, with the unscaled amounts and the directions in fixed order', () => {
    const plan = computeOutpaintPlan(1000, 800, settings);
    const { submission, size } = outpaintRequest({ imageUrl: 'data:image/png;base64,AA', plan, settings, userPrompt: '  ', originalWidth: 1000, originalHeight: 800 });
    expect([size.submitWidth, size.submitHeight]).toEqual([1264, 1008]);
    expect(submission).toMatchObject({ taskType: 'outpaint', billing_task_id: 'outpaint', width: 1264, height: 1008, prompt: '自然拓展,保持相同的主题', images: ['data:image/png;base64,AA'] });
    expect(submission.extra).toMatchObject({ top: 0, bottom: 200, left: 0, right: 250, maxWidth: 1264, maxHeight: 1008, directions: 'down,right', ratio: 25, originalWidth: 1000, originalHeight: 800, fixedSize: false });
    expect(submission.extra).not.toHaveProperty('presetKey');
    // what the button prices is the size the request names, not a fixed 1024 × 1024
    expect(chargeBasisOf(submission)).toMatchObject({ billingType: 'outpaint', width: 1264, height: 1008, tasks: 1 });
  });

  it('names the preset only in preset mode', () => {
    const preset = { ...settings, mode: 'preset' as const };
    const plan = computeOutpaintPlan(1000, 1000, preset);
    expect(outpaintRequest({ imageUrl: '', plan, settings: preset, userPrompt: '海边', originalWidth: 1000, originalHeight: 1000 }).submission.extra).toMatchObject({ presetKey: 'taobao_main_3to4', top: 167, bottom: 166 });
  });
});

describe('outpaint image state and save', () => {
  it('never stores blob addresses', () => {
    writeImageState({ imageUrl: 'blob:x', originalFilePath: 'a.png', originalSize: { width: 3, height: 2 }, resultImage: 'blob:y' });
    expect(readImageState()).toEqual({ imageUrl: '', originalFilePath: 'a.png', originalSize: { width: 3, height: 2 }, resultImage: null, resultTaskId: null });
  });

  it('writes the bytes unchanged as outpaint_<ms>.png in the page folder', async () => {
    const saveFile = vi.fn(async (_r: string, c: string, n: string, _b: Uint8Array) => `/shop/${c}/${n}`);
    const files = { saveFile } as unknown as GalleryFiles;
    const path = await saveOutpaintImage('/shop', 'data:image/png;base64,iVBORw0KGgo=', files, 1700000000000);
    expect(path).toBe('/shop/gallery/zhineng-tuotu/outpaint_1700000000000.png');
    expect(Array.from(saveFile.mock.calls[0][3])).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  });
});
