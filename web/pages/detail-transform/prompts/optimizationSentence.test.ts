import { describe, expect, it } from 'vitest';
import { optimizationSentence } from './optimizationSentence';

describe('optimizationSentence', () => {
  it.each([
    ['target, category and place', '床头柜', '边几', '提升质感，完美融入卧室场景', '替换参考图中的床头柜为商品图中的边几商品。完美融入卧室。'],
    ['nothing known', '', '', '', '替换参考图中的目标旧商品为商品图中的新商品。'],
    ['category only, place cut at a comma', '', '台灯', '让商品融入北欧书房氛围，突出暖光', '将商品图中的台灯商品融入参考详情图中。完美融入北欧书房。'],
    ['target without category', '沙发上的抱枕', '', '适合客厅环境', '替换参考图中的沙发上的抱枕为商品图中的商品。完美融入客厅。'],
    ['earlier list word wins over an earlier position', '', '', '适配小户型；完美融入阳台', '替换参考图中的目标旧商品为商品图中的新商品。完美融入阳台。'],
    ['word with nothing after it is skipped', '', '', '完美融入。适应潮湿浴室', '替换参考图中的目标旧商品为商品图中的新商品。完美融入潮湿浴室。'],
    ['other goal text never enters', '', '', '提升转化率与高级感', '替换参考图中的目标旧商品为商品图中的新商品。'],
  ])('%s', (_label, target, category, goal, sentence) => {
    expect(optimizationSentence(category, target, goal)).toBe(sentence);
  });

  it('takes at most twenty characters of place', () => {
    const long = '一二三四五六七八九十一二三四五六七八九十超出';
    expect(optimizationSentence('', '', `融入${long}`)).toBe(`替换参考图中的目标旧商品为商品图中的新商品。完美融入${long.slice(0, 20)}。`);
  });
});
