import { describe, expect, it } from 'vitest';
import { recordedAddress, shopPathOf } from './keptAddress';

const served = (abs: string, port = 39921) => `http://127.0.0.1:${port}/${encodeURIComponent(abs)}`;

describe('addresses in a saved file text', () => {
  it.each([
    [served('/shops/s1/gallery/chaoneng-xiangqing/a.png'), '/shops/s1', 'gallery/chaoneng-xiangqing/a.png'],
    [served('/shops/s1/gallery/a.png', 41000), '/shops/s1/', 'gallery/a.png'],
    [served('/home/u/shops/s1/功能图/.staging/x.png'), '~/shops/s1', '功能图/.staging/x.png'],
    [served('/shops/s10/gallery/a.png'), '/shops/s1', null],
    [served('/elsewhere/a.png'), '/shops/s1', null],
    [served('/shops/s1/../s2/a.png'), '/shops/s1', null],
    ['http://127.0.0.1:47600/api/v1/media/a.png', '/shops/s1', null],
    ['https://cdn.example.com/shops/s1/a.png', '/shops/s1', null],
  ])('%s under %s is %j', (url, root, path) => {
    expect(shopPathOf(url, root)).toBe(path);
  });

  it('keeps a remote address, and a file-server address of another shop, as they are', () => {
    expect(recordedAddress('https://cdn.example.com/a.png', '/shops/s1')).toBe('https://cdn.example.com/a.png');
    expect(recordedAddress(served('/shops/s1/gallery/a.png'), '/shops/s1')).toBe('gallery/a.png');
    expect(recordedAddress(served('/shops/s2/gallery/a.png'), '/shops/s1')).toBe(served('/shops/s2/gallery/a.png'));
  });
});
