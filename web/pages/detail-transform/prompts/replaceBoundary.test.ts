import { describe, expect, it } from 'vitest';
import { releaseReplaceBoundary } from './replaceBoundary';

const OPEN = '新商品按商品图自身真实比例与尺寸摆放，不受旧商品边界、外轮廓或投影范围限制';
const CLOSE = '；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。';

describe('releaseReplaceBoundary', () => {
  it('releases a confined boundary and keeps what must stay uncovered', () => {
    expect(releaseReplaceBoundary('严格限定在旧商品外轮廓及投影范围内，不得覆盖床头板')).toBe(
      '新商品按商品图自身真实比例与尺寸摆放，不受旧商品边界、外轮廓或投影范围限制，不得覆盖床头板；旧商品区域仅作位置参考，不得让新商品缩放、加宽、增高或变形去适配旧区域。',
    );
  });

  it.each([
    ['可在该区域内适度加宽及增高', OPEN + CLOSE],
    ['适度放大以贴合台面，保留台灯', OPEN + '，保留台灯' + CLOSE],
    ['等比缩放至旧区域大小；不可覆盖墙面挂画。其余不变', OPEN + '，不可覆盖墙面挂画' + CLOSE],
    ['匹配原商品的整体尺寸', OPEN + CLOSE],
    ['不受旧区域尺寸限制', OPEN + CLOSE],
    ['限定在画面左侧原柜体的投影范围内', OPEN + CLOSE],
    ['不得超出原家具的左右边界', OPEN + CLOSE],
    ['本商品只能被限定在地毯内', OPEN + CLOSE],
    ['以原物品轮廓为界', OPEN + CLOSE],
  ])('releases %s', (boundary, released) => {
    expect(releaseReplaceBoundary(boundary)).toBe(released);
  });

  it.each([
    ['保留床头板与墙面', '保留床头板与墙面'],
    ['  新商品立于床边，不遮挡绿植  ', '新商品立于床边，不遮挡绿植'],
    ['', ''],
    // a sentence break between the old object and its outline is not a confinement
    ['原商品已移除。画面右侧边界内保留绿植', '原商品已移除。画面右侧边界内保留绿植'],
  ])('keeps %s', (boundary, kept) => {
    expect(releaseReplaceBoundary(boundary)).toBe(kept);
  });
});
