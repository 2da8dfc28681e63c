import { describe, expect, it } from 'vitest';
import { isBalanceError } from './balanceError';

describe('isBalanceError', () => {
  it.each([
    ['积分不足：本次需要 40 珀币，当前可用 0 珀币', true],
    ['Insufficient Balance', true],
    ['账户已欠费', true],
    ['CREDIT limit reached', true],
    ['请求超时，请稍后重试', false],
    ['', false],
    [undefined, false],
  ])('%s -> %s', (message, expected) => {
    expect(isBalanceError(message)).toBe(expected);
  });
});
