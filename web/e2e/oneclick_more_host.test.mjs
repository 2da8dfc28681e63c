// The second half of the one-click road (oneclick_road.mjs): the detail pages, outpaint, inpaint
// and post-processing for a seller, and the drawing engine, which only an administrator opens.
import { PAGES, oneClickRoad } from './oneclick_road.mjs';

const p = PAGES;
oneClickRoad('one click, one run, on a loaded machine: the detail and processing pages', [p.superDetail, p.inspiration, p.replica, p.replace, p.expand, p.inpaint, p.postProcess], {
  seller: 'oneclick2',
});
oneClickRoad('one click, one run, on a loaded machine: the drawing engine', [p.drawingEngine], { seller: 'admin' });
