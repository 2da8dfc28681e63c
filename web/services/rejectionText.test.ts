import { describe, expect, it } from 'vitest';
import { rejectionText } from './rejectionText';

describe('rejectionText', () => {
  it.each([
    ['a host command rejecting with a plain string', 'ffmpeg 文件不存在: /bad/ffmpeg', 'ffmpeg 文件不存在: /bad/ffmpeg'],
    ['an Error', new Error('读取失败'), '读取失败'],
    ['an object with a message', { message: '目录不存在', code: 2 }, '目录不存在'],
    ['an Error subclass', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['white space around the text', '  权限不足 \n', '权限不足'],
    ['an empty string', '', '设置失败'],
    ['an Error without a message', new Error(''), '设置失败'],
    ['an object whose message is not text', { message: 42 }, '设置失败'],
    ['an object without a message', { detail: 'x' }, '设置失败'],
    ['a white-space-only string', ' \n', '设置失败'],
    ['an Error made in another frame', Object.assign(Object.create(null), { name: 'Error', message: '跨窗口' }), '跨窗口'],
    ['undefined', undefined, '设置失败'],
    ['null', null, '设置失败'],
    ['a number', 404, '设置失败'],
  ])('%s', (_, thrown, text) => {
    expect(rejectionText(thrown, '设置失败')).toBe(text);
  });

  it('answers "" without a fallback', () => {
    expect(rejectionText(undefined)).toBe('');
  });
});
