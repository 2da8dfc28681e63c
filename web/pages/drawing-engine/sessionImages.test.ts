import { afterEach, describe, expect, it } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { EDIT_IMAGE_KEY, POST_IMAGE_KEY, readSessionImage, useSessionImage, writeSessionImage } from './sessionImages';

afterEach(() => sessionStorage.clear());

describe('engine pictures kept for the session', () => {
  it.each([
    ['http://127.0.0.1:4100/shop/gallery/a.png', true],
    ['https://cdn.example.com/r/1.png', true],
    ['asset:staging/drawing-engine/x.png', true],
    ['data:image/png;base64,iVBORw0KGgo=', false],
    ['blob:app://localhost/5f2c', false],
    ['', false],
  ])('%s kept: %s', (url, kept) => {
    writeSessionImage(EDIT_IMAGE_KEY, 'http://old/a.png');
    writeSessionImage(EDIT_IMAGE_KEY, url);
    expect(readSessionImage(EDIT_IMAGE_KEY)).toBe(kept ? url : '');
    expect(sessionStorage.getItem(EDIT_IMAGE_KEY)).toBe(kept ? JSON.stringify(url) : null);
  });

  it('a stored value that is not a kept address reads as nothing', () => {
    sessionStorage.setItem(POST_IMAGE_KEY, 'not json');
    expect(readSessionImage(POST_IMAGE_KEY)).toBe('');
    sessionStorage.setItem(POST_IMAGE_KEY, JSON.stringify('data:image/png;base64,AA'));
    expect(readSessionImage(POST_IMAGE_KEY)).toBe('');
  });

  it('the page state comes back after a reload', () => {
    const first = renderHook(() => useSessionImage(POST_IMAGE_KEY));
    act(() => first.result.current[1]('http://127.0.0.1:4100/shop/works/裁切_1.png'));
    first.unmount();
    const again = renderHook(() => useSessionImage(POST_IMAGE_KEY));
    expect(again.result.current[0]).toBe('http://127.0.0.1:4100/shop/works/裁切_1.png');
  });
});
