import { describe, expect, it } from 'vitest';
import { placeInside } from './floatingMenu';

const view = { width: 1280, height: 800 };
const menu = { width: 200, height: 300 };

describe('the gallery menu stays inside the window', () => {
  it.each([
    ['room below and right: at the pointer', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['near the bottom: opens upwards', { x: 100, y: 700 }, { x: 100, y: 400 }],
    ['near the right edge: opens to the left', { x: 1200, y: 100 }, { x: 1000, y: 100 }],
    ['in the bottom right corner: up and left', { x: 1270, y: 790 }, { x: 1070, y: 490 }],
  ])('%s', (_name, at, expected) => {
    expect(placeInside(at, menu, view)).toEqual(expected);
  });

  it.each([
    [{ x: 100, y: 400 }, 700],
    [{ x: 100, y: 100 }, 790],
  ])('a menu taller than the room on either side of %o is held inside the edges', (at, height) => {
    const { y } = placeInside(at, { width: 200, height }, view);
    expect(y).toBeGreaterThanOrEqual(4);
    expect(y + height).toBeLessThanOrEqual(796);
  });
});
