import { describe, expect, it } from 'vitest';
import { parseRefTags, resolveAssetReferences, resolveAtReferences } from './referenceTags';

describe('parseRefTags', () => {
  it('keeps the first tag of a URL, reports the repeat and strips every tag', () => {
    const r = parseRefTags(' 一只杯子 [商品图:https://x/a.png|0.9] 放在桌上 [ref:https://x/a.png] ');
    expect(r.text).toBe('一只杯子  放在桌上');
    expect(r.referenceImages).toHaveLength(1);
    expect(r.referenceImages[0]).toMatchObject({ url: 'https://x/a.png', type: 'product', weight: 0.9, match: '[商品图:https://x/a.png|0.9]' });
    expect(r.referenceImages[0].id).toMatch(/^ref_\d+_0$/);
    expect(r.errors).toEqual(['重复的参考图URL: https://x/a.png']);
  });

  it.each([
    ['[风格参考:u1|1.5]', 'style', 0.7, ['权重值无效: 1.5，使用默认值 0.7']],
    ['[构图参考: u2 ]', 'composition', 0.7, []],
    ['[REF:u3|0]', 'style', 0, []],
    ['[参考图:u4|1.2.3]', 'style', 0.7, ['权重值无效: 1.2.3，使用默认值 0.7']],
  ])('%s', (prompt, type, weight, errors) => {
    const r = parseRefTags(prompt);
    expect(r.referenceImages[0]).toMatchObject({ type, weight });
    expect(r.errors).toEqual(errors);
  });

  it('reports an empty URL by its position', () => {
    const r = parseRefTags('[ref:a][ref: ][ref:b]');
    expect(r.referenceImages.map((x) => x.url)).toEqual(['a', 'b']);
    expect(r.errors).toEqual(['第 2 个参考图URL为空']);
  });
});

describe('@N references', () => {
  it('replaces known numbers and reports the others with the count', () => {
    expect(resolveAtReferences('用 @1 和 @3', ['u1', 'u2'])).toEqual({
      prompt: '用 [ref:u1] 和 @3',
      errors: ['@3 引用无效：参考图列表中不存在第 3 张图片（共 2 张）'],
    });
    expect(resolveAtReferences('没有引用', ['u1'])).toEqual({ prompt: '没有引用', errors: [] });
  });

  it('replaces assets by number and returns the ids used; an asset without a URL stays an error', () => {
    const assets = [{ id: 'a', url: 'u1' }, { id: 'b', url: 'u2' }, { id: 'c', url: '' }];
    expect(resolveAssetReferences('@2 配 @2', assets)).toEqual({ prompt: '[ref:u2] 配 [ref:u2]', errors: [], assetIds: ['b'] });
    expect(resolveAssetReferences('@3 @5 @1', assets)).toEqual({
      prompt: '@3 @5 [ref:u1]',
      errors: ['@3 引用无效：素材列表中不存在第 3 个素材', '@5 引用无效：素材列表中不存在第 5 个素材'],
      assetIds: ['a'],
    });
  });
});
