import { describe, expect, it } from 'vitest';
import type { FeatureTemplate } from '../../../services/templates/featureTemplateStore';
import {
  batchCostLabel,
  canAffordWhiteBg,
  composeWhiteBgPrompt,
  constrainCropBox,
  conversionFolder,
  conversionRect,
  convertedFileName,
  dragBox,
  initialCropBox,
  metadataView,
  preselectTemplate,
  silentTemplate,
  WHITE_BG_FALLBACK_PROMPT,
} from './imageTools';

describe('resolution conversion', () => {
  it('covers the canvas with keep-short-edge and letterboxes without it', () => {
    expect(conversionRect(1000, 500, 800, 800, true)).toEqual({ dx: -400, dy: 0, dw: 1600, dh: 800 });
    expect(conversionRect(1000, 500, 800, 800, false)).toEqual({ dx: 0, dy: 200, dw: 800, dh: 400 });
  });

  it('names the file after the size and keeps the extension', () => {
    expect(convertedFileName('photo.jpg', 800, 800)).toBe('photo_800x800.jpg');
    expect(convertedFileName('a.b.png', 2000, 2000)).toBe('a.b_2000x2000.png');
    expect(convertedFileName('noext', 750, 1000)).toBe('noext_750x1000.png');
  });

  it.each([
    [{ path: 'gallery/zhutu-haibao/sub/a.png', tab: 'gallery' }, 'gallery/zhutu-haibao/sub'],
    [{ path: 'works/主图/a.png', tab: 'works' }, 'works/主图'],
    [{ path: '', tab: 'materials', category: '白底图', subPath: 'x' }, 'materials/白底图/x'],
    [{ path: '', tab: 'materials', category: '全部' }, null],
    [{ path: 'a.png' }, null],
  ])('saves %o into %s', (entry, folder) => {
    expect(conversionFolder(entry)).toBe(folder);
  });
});

describe('crop box', () => {
  it('starts as the largest box of the output ratio, centred', () => {
    expect(initialCropBox(2000, 1000, 900, 1200)).toEqual({ x: 625, y: 0, w: 750, h: 1000 });
    expect(initialCropBox(1000, 2000, 1600, 900)).toEqual({ x: 0, y: 719, w: 1000, h: 563 });
  });

  it('keeps the locked ratio, the image bounds and the position inside', () => {
    expect(constrainCropBox({ x: 1900, y: 10, w: 600.4, h: 5 }, 2000, 1000, 3 / 4)).toEqual({ x: 1400, y: 10, w: 600, h: 800 });
    // Too tall for the image: height becomes the image's, width follows.
    expect(constrainCropBox({ x: 0, y: 0, w: 1000, h: 1 }, 2000, 1000, 3 / 4)).toEqual({ x: 0, y: 0, w: 750, h: 1000 });
    expect(constrainCropBox({ x: -5, y: -5, w: 0, h: 99999 }, 100, 50, null)).toEqual({ x: 0, y: 0, w: 1, h: 50 });
  });

  it('drags corners and edges from the opposite side', () => {
    const b = { x: 100, y: 100, w: 200, h: 100 };
    expect(dragBox(b, 'nw', -10, -20)).toEqual({ x: 90, y: 80, w: 210, h: 120 });
    expect(dragBox(b, 'e', 30, 99)).toEqual({ x: 100, y: 100, w: 230, h: 100 });
    expect(dragBox(b, 'move', 5, 6)).toEqual({ x: 105, y: 106, w: 200, h: 100 });
  });
});

const tpl = (id: string, source: 'system' | 'custom', isDefault = false, extra: Partial<FeatureTemplate> = {}): FeatureTemplate => ({
  id,
  featureKey: 'generate_white_bg',
  name: id,
  content: 'content ' + id,
  source,
  isDefault,
  createdAt: '',
  updatedAt: '',
  ...extra,
});

describe('white background', () => {
  it('puts the system prompt in front once', () => {
    expect(composeWhiteBgPrompt('body', { systemPrompt: 'SYS' })).toBe('SYS\nbody');
    expect(composeWhiteBgPrompt('SYS body', { systemPrompt: 'SYS' })).toBe('SYS body');
    expect(composeWhiteBgPrompt('  ', null)).toBe(WHITE_BG_FALLBACK_PROMPT);
  });

  it('chooses the templates of the dialog and of the silent mode', () => {
    const list = [tpl('c1', 'custom'), tpl('s1', 'system'), tpl('s2', 'system', true)];
    expect(preselectTemplate(list, 's1')?.id).toBe('s1');
    expect(preselectTemplate(list, 'c1')?.id).toBe('s2');
    expect(preselectTemplate([], undefined)).toBeUndefined();
    expect(silentTemplate(list, 'c1')?.id).toBe('c1');
    expect(silentTemplate(list, undefined)?.id).toBe('s2');
    expect(silentTemplate([tpl('c1', 'custom')], undefined)).toBeUndefined();
  });

  it('disables generating only when a known balance is too small', () => {
    expect(canAffordWhiteBg(5, 8)).toBe(false);
    expect(canAffordWhiteBg(0, 8)).toBe(true);
    expect(canAffordWhiteBg(8, 8)).toBe(true);
    expect(batchCostLabel(3, 4)).toBe('3 张 × 4 珀币 = 12 珀币');
  });
});

describe('metadata view', () => {
  it('places known keys, labels the rest and shows every value as text', () => {
    const v = metadataView({
      prompt: '<img src=x onerror=alert(1)>',
      negative_prompt: 'blur',
      model: 'm1',
      size: '1024x1024',
      Software: 'AmbercovePraven',
      taskType: 'main_poster',
      ref_images: ['a', 'b'],
      custom_key: 7,
      seed: '',
    })!;
    expect(v.prompt).toBe('<img src=x onerror=alert(1)>');
    expect(v.grid).toEqual([
      ['模型', 'm1'],
      ['尺寸', '1024x1024'],
      ['软件', 'AmbercovePraven'],
    ]);
    expect(v.others).toEqual([
      ['任务类型', 'main_poster'],
      ['参考图数量', '["a","b"]'],
      ['custom_key', '7'],
    ]);
    expect(metadataView({ seed: '' })).toBeNull();
  });
});
