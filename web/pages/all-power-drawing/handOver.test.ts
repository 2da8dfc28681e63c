import { beforeEach, describe, expect, it } from 'vitest';
import { MAX_ASSETS, handOverAsset, readAssets } from './state';

beforeEach(() => sessionStorage.clear());

describe('pictures handed to the free-drawing page', () => {
  it('join the references the page opens with, in order, up to its limit', () => {
    expect(handOverAsset('https://media.test/a.png')).toBe(true);
    expect(handOverAsset('https://media.test/b.png')).toBe(true);
    expect(readAssets().map((a) => [a.url, a.type])).toEqual([
      ['https://media.test/a.png', 'product'],
      ['https://media.test/b.png', 'product'],
    ]);
    for (let i = readAssets().length; i < MAX_ASSETS; i++) handOverAsset(`https://media.test/${i}.png`);
    expect(handOverAsset('https://media.test/over.png')).toBe(false);
    expect(readAssets()).toHaveLength(MAX_ASSETS);
  });
});
