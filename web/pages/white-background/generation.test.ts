import { describe, expect, it } from 'vitest';
import { chargeBasisOf } from '../../services/tasks/pricing';
import { makeItems, pricedSubmission, resultAddressOf, sourceNameOf } from './generation';

describe('white-background items', () => {
  it('one queued item per source, named by the last path segment or by its place', () => {
    const items = makeItems(['http://127.0.0.1:5/x/%E6%9D%AF.png?v=1', 'data:image/png;base64,AA'], 'P', 1700000000000);
    expect(items.map((i) => [i.sourceName, i.status, i.prompt])).toEqual([
      ['杯.png', 'queued', 'P'],
      ['待处理图2', 'queued', 'P'],
    ]);
    expect(items[1].id).toMatch(/^wb-1700000000000-1-[0-9a-z]{4}$/);
    expect(sourceNameOf('blob:http://a/b', 4)).toBe('待处理图5');
    expect(sourceNameOf('http://127.0.0.1:9/%2Fhome%2Fa%2F%E7%94%A8%E6%88%B7%E6%95%B0%E6%8D%AE%2Fstaging%2Fwhite-bg%2Fm1-abc123.png', 0)).toBe('m1-abc123.png');
  });

  it('names a staged upload by the file the seller chose, not by its random staging name', () => {
    const staged = 'http://127.0.0.1:9/%2Fhome%2Fa%2Fstaging%2Fwhite-bg%2Fm1-abc123.png';
    const items = makeItems([staged, 'blob:http://a/b', 'http://127.0.0.1:9/%2Fg%2F杯.png'], 'P', 1, { [staged]: '保温杯.jpg', 'blob:http://a/b': '水壶.png' });
    expect(items.map((i) => i.sourceName)).toEqual(['保温杯.jpg', '水壶.png', '杯.png']);
  });

  it('prices the submission each picture makes: no size named, so the 1K tier whatever the source', () => {
    const basis = chargeBasisOf(pricedSubmission());
    expect(basis).toMatchObject({ billingType: 'white_background', tasks: 1 });
    expect(basis.width).toBeUndefined();
    expect(basis.resolution).toBeUndefined();
  });

  it('reads the result address from a URL or inline data', () => {
    expect(resultAddressOf({ resultData: { imageUrls: ['http://s/a.png'] } } as never)).toBe('http://s/a.png');
    expect(resultAddressOf({ resultData: { base64Data: ['QUJD'] } } as never)).toBe('data:image/png;base64,QUJD');
    expect(resultAddressOf({ resultData: {} } as never)).toBe('');
  });
});
