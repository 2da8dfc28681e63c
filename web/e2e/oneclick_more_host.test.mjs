// The second half of the one-click road (oneclick_road.mjs): the detail pages, outpaint, inpaint,
// post-processing and the drawing batch for a seller, and the drawing engine, which only an
// administrator opens. With the first half, every paid page once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HALVES, oneClickRoad, paidPaths } from './oneclick_road.mjs';

test('the two halves of the road open every paid page', () => {
  const opened = new Set(Object.values(HALVES).flatMap((half) => half.map((p) => p.path)));
  const paid = paidPaths();
  assert.ok(paid.length >= 19, 'the paid pages read from the route table: ' + paid.join(', '));
  assert.deepEqual(paid.filter((path) => !opened.has(path)), [], 'paid pages the road does not open');
});

oneClickRoad('one click, one run, on a loaded machine: the detail and processing pages', HALVES.detail, { seller: 'oneclick2' });
oneClickRoad('one click, one run, on a loaded machine: the drawing engine', HALVES.engine, { seller: 'admin' });
