import { describe, expect, it } from 'vitest';
import { proseOfAnswer, readFusionAnswer } from './analysisReader';

describe('readFusionAnswer', () => {
  it('repairs single quotes and trailing commas', () => {
    const r = readFusionAnswer("【STRUCTURED_DATA】{'product': {'productName': '摇椅',}, 'fusionControls': {'angle': 'lock_45',},}");
    expect(r).toEqual({ product: { productName: '摇椅' }, fusionControls: { angle: 'lock_45' } });
  });

  it('takes a valid answer as it is, apostrophes included', () => {
    const record = {
      product: { productName: "kid's chair", category: '儿童家具', sellingPoints: ['稳固', "easy 'fold'"] },
      fusionPlan: { recommendMode: 'style', reasons: "it's cosy" },
      styleDNA: {},
      fusionControls: { angle: 'lock_front', tone: 'warm' },
    };
    expect(readFusionAnswer('分析如下\n【STRUCTURED_DATA】' + JSON.stringify(record) + '\n完')).toEqual(record);
  });

  it.each([
    ['no marker, braces inside strings', 'x {"product": {"productName": "a}b"}} y', { product: { productName: 'a}b' } }],
    ['a marker without an object after it', '{"fusionPlan": {"recommendMode": "reuse"}} STRUCTURED_DATA 无', { fusionPlan: { recommendMode: 'reuse' } }],
    ['an unclosed object salvaged by the tolerant reader', '【STRUCTURED_DATA】{"product": {"productName": "灯"}, "fusionControls": {"tone": "warm"}', { product: { productName: '灯' }, fusionControls: { tone: 'warm' } }],
  ])('%s', (_name, text, expected) => {
    expect(readFusionAnswer(text)).toMatchObject(expected);
  });

  it('answers null for prose and keeps the prose before the marker', () => {
    expect(readFusionAnswer('只有文字，没有结构')).toBeNull();
    expect(proseOfAnswer('前言\n【STRUCTURED_DATA】{"a":1}')).toBe('前言');
  });
});
