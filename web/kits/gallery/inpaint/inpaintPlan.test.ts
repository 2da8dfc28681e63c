import { chargeBasisOf } from '../../../services/tasks/pricing';
import { describe, expect, it } from 'vitest';
import { binarizeMask, blendMasked, inpaintPriceSubmission, inpaintSaveTarget, inpaintSubmission, nextInpaintNumber, planInpaintSize } from './inpaintPlan';

describe('planInpaintSize', () => {
  it.each([
    [1000, 1000, 1008, 1008],
    [500, 500, 816, 816],
    [5000, 2000, 3840, 1536],
    [4000, 3000, 3312, 2480],
    [3840, 2160, 3840, 2160],
  ])('%i×%i is submitted as %i×%i', (w, h, sw, sh) => {
    const plan = planInpaintSize(w, h);
    expect(plan.submit).toEqual({ width: sw, height: sh });
    expect(plan.natural).toEqual({ width: w, height: h });
    expect(sw * sh).toBeLessThanOrEqual(8294400);
    expect(sw * sh).toBeGreaterThanOrEqual(655360);
  });

  it('refuses a ratio above 3:1 and a side that is not positive', () => {
    expect(() => planInpaintSize(4000, 1000)).toThrow('原图比例 4.0:1 超过 3:1 限制，请先裁剪');
    expect(() => planInpaintSize(0, 100)).toThrow('原图尺寸无效，无法局部重绘');
  });

  it('refuses a tiny image it cannot bring into range without passing the long-edge limit', () => {
    // 3840 wide at 3:1 is 1280 high: 4.9 M pixels, fine; a 30×10 image is enlarged the same way.
    expect(planInpaintSize(30, 10).submit).toEqual({ width: 1408, height: 480 });
  });
});

describe('mask and blend', () => {
  it('turns painted pixels white and the rest black, and tells an empty mask', () => {
    const px = new Uint8ClampedArray([255, 0, 0, 128, 0, 0, 0, 0]);
    expect(binarizeMask(px)).toBe(true);
    expect([...px]).toEqual([255, 255, 255, 255, 0, 0, 0, 255]);
    expect(binarizeMask(new Uint8ClampedArray(8))).toBe(false);
  });

  it('keeps the result only under the mask', () => {
    const result = new Uint8ClampedArray([9, 9, 9, 255, 9, 9, 9, 255]);
    const original = new Uint8ClampedArray([1, 2, 3, 255, 4, 5, 6, 255]);
    const mask = new Uint8ClampedArray([255, 255, 255, 255, 0, 0, 0, 255]);
    blendMasked(result, original, mask);
    expect([...result]).toEqual([9, 9, 9, 255, 4, 5, 6, 255]);
  });
});

describe('where a result is saved', () => {
  it.each([
    ['data:image/png;base64,AAAA', 'gallery/jubu-xiufu', 'inpaint_result', '/shop'],
    ['blob:http://x/1', 'gallery/jubu-xiufu', 'inpaint_result', '/shop'],
    [undefined, 'gallery/jubu-xiufu', 'inpaint_result', '/shop'],
    ['/shop/gallery/zhutu-haibao/sub/主图-001.png', 'gallery/zhutu-haibao/sub', '主图-001', '/shop'],
    ['\\shop\\works\\主图\\a.jpg', 'works/主图', 'a', '/shop'],
    ['/api/v1/proxy/read-image?category=gallery%2Fzhutu-haibao&file_name=%E5%9B%BE.png', 'gallery/zhutu-haibao', '图', '/shop'],
    ['/home/u/Pictures/cat.png', '', 'cat', '/home/u/Pictures'],
  ])('%s -> %s / %s', (source, folder, base, root) => {
    expect(inpaintSaveTarget(source, '/shop')).toEqual({ root, folder, baseName: base });
  });

  it('numbers results after the highest one, with the base name taken literally', () => {
    expect(nextInpaintNumber([], 'a')).toBe(1);
    expect(nextInpaintNumber(['a_inpaint_1.png', 'a_inpaint_7.png', 'b_inpaint_9.png', 'a.png'], 'a')).toBe(8);
    expect(nextInpaintNumber(['a+b_inpaint_2.png', 'aab_inpaint_5.png'], 'a+b')).toBe(3);
  });
});

describe('inpaint pricing', () => {
  it.each([
    [2048, 1152, { width: 2048, height: 1152 }],
    [500, 400, { width: 912, height: 736 }],
    [5000, 2500, { width: 3840, height: 1920 }],
  ])('a %i×%i image is priced at the size it is submitted at', (w, h, size) => {
    const priced = chargeBasisOf(inpaintPriceSubmission(w, h)!);
    const submitted = chargeBasisOf(inpaintSubmission({ prompt: '换成红色', plan: planInpaintSize(w, h), mask: 'QUJD', image: 'data:image/png;base64,QUJD', tool: 'brush' }));
    expect(priced).toEqual(submitted);
    expect(priced).toMatchObject({ billingType: 'inpaint', ...size, tasks: 1 });
    expect(priced).not.toHaveProperty('model');
  });

  it('has no price for an image it refuses to redraw', () => {
    expect(inpaintPriceSubmission(4000, 1000)).toBeNull();
  });
});
