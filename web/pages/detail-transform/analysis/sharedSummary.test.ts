import { describe, expect, it } from 'vitest';
import { buildTransformSharedSummary } from './sharedSummary';

describe('buildTransformSharedSummary', () => {
  it('summarises the record and drops empty lines', () => {
    const record = {
      product: { cat: '边几', look: '深棕色圆几', mat: '胡桃木', points: ['静音', '防潮'] },
      style: { design: '北欧原木', light: '', bg: '' },
      visual_dna: { brand_tone: '自然温暖', color_system: { main: '棕' }, lighting_style: '侧光', shadow_style: '柔影', texture_style: '木纹' },
      layout_dna: { composition_style: '左图右文', hierarchy_style: '标题-卖点' },
      pages: [],
    };
    expect(buildTransformSharedSummary(record)).toBe(
      [
        '商品摘要：边几；深棕色圆几；胡桃木；静音、防潮',
        '设计风格：北欧原木。【复刻约束】严格遵循参考详情页的设计版式，不要增加或减少设计版式元素（如分区/装饰/留白节奏等）',
        '品牌气质：自然温暖',
        '参考页色彩系统（仅供设计方向，不可覆盖商品固有色）：{"main":"棕"}',
        '光影：侧光，柔影',
        '背景/质感：木纹',
        '版式节奏：左图右文，标题-卖点',
      ].join('\n'),
    );
  });

  it('is empty without a record and keeps only present lines', () => {
    expect(buildTransformSharedSummary(null)).toBe('');
    expect(buildTransformSharedSummary({ pages: [{ i: 1 }] })).toBe('');
  });
});
