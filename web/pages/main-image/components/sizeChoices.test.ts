import { describe, expect, it } from 'vitest';
import { toggleRatio } from './sizeChoices';

describe('batch sizes', () => {
  it.each([
    [['1:1'], '3:4', true, ['1:1', '3:4']],
    [['16:9', '1:1'], '3:4', true, ['1:1', '3:4', '16:9']],
    [['1:1', '3:4'], '1:1', false, ['3:4']],
    [['1:1', '2:3'], '9:16', true, ['1:1', '9:16', '2:3']],
    [['1:1', '3:4'], '3:4', true, ['1:1', '3:4']],
    [[], '4:3', false, []],
  ])('%j with %s %s gives %j', (list, ratio, on, next) => {
    expect(toggleRatio(list, ratio, on)).toEqual(next);
  });
});
