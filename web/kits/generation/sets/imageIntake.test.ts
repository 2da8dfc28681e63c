import { describe, expect, it, vi } from 'vitest';

const pending = vi.hoisted(() => [] as Array<(url: string) => void>);
vi.mock('../../../services/files/imageExif', () => ({ fileToPngDataUrl: () => new Promise<string>((r) => pending.push(r)) }));
vi.mock('../../../services/files/stagingImageStore', () => ({ normalizeToPersistableUrl: async (dataUrl: string) => dataUrl }));
vi.mock('../toast', () => ({ toast: () => {} }));

import { preparationText } from '../../../services/tasks/submitProgress';
import { setImageIntake, type SetImageLists } from './imageIntake';

describe('photos read into a set page', () => {
  it('show the conversion step and count while large photos are converted', async () => {
    let lists: SetImageLists = { productImages: [], styleImages: [] };
    const intake = setImageIntake({ root: '', stagingKey: 'k', max: 4, current: () => lists, patch: (f: (s: SetImageLists) => Partial<SetImageLists>) => (lists = { ...lists, ...f(lists) }) } as never);
    const run = intake.takeFiles('product', [new File(['a'], 'a.jpg'), new File(['b'], 'b.jpg')]);
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    expect(preparationText()).toBe('正在转换图片 0/2');
    pending.shift()!('data:image/png;base64,QQ==');
    await vi.waitFor(() => expect(preparationText()).toBe('正在转换图片 1/2'));
    await vi.waitFor(() => expect(pending).toHaveLength(1));
    pending.shift()!('data:image/png;base64,Qg==');
    await run;
    expect(preparationText()).toBe('');
    expect(lists.productImages).toHaveLength(2);
  });
});
