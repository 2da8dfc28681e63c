import { describe, expect, it, vi } from 'vitest';

vi.mock('../../../services/files/imageExif', () => ({
  fileToPngDataUrl: async (f: File) => {
    if (f.name.startsWith('broken')) throw new Error(`「${f.name}」无法读取图片：文件不是图片或已损坏`);
    return `data:image/png;base64,${btoa(f.name)}`;
  },
}));
vi.mock('../../../services/files/stagingImageStore', () => ({ normalizeToPersistableUrl: async (dataUrl: string) => dataUrl }));
const toasts = vi.hoisted(() => [] as string[]);
vi.mock('../../../kits/generation/toast', () => ({ toast: (_k: string, t: string) => toasts.push(t) }));

import { imageListActions } from './imageLists';
import { TRANSFORM_MODE_CONFIGS } from '../modes';
import type { WorkbenchState } from './workbenchState';

describe('adding product pictures', () => {
  it('one unreadable file of a multi-pick drops only itself and says which', async () => {
    vi.stubGlobal('fetch', async () => ({ blob: async () => new Blob(['x']) }));
    let list: string[] = [];
    const state = {
      config: TRANSFORM_MODE_CONFIGS.replace,
      root: '',
      productImages: [],
      referenceImages: [],
      setProductImages: (u: (l: string[]) => string[]) => (list = u(list)),
      setReferenceImages: () => {},
    } as unknown as WorkbenchState;
    const files = ['a.png', 'broken.jpg', 'c.png'].map((n) => new File(['x'], n));
    await imageListActions(state).addImages('product', files);
    vi.unstubAllGlobals();
    expect(list.map((u) => atob(u.split(',')[1]))).toEqual(['a.png', 'c.png']);
    expect(toasts).toEqual(['「broken.jpg」无法读取图片：文件不是图片或已损坏']);
  });
});
