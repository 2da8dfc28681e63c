// A seller's real double click on every paid button of the image pages of the menu, of the
// gallery panel's menu and of the video studio (both modes) in the desktop host, on a loaded
// machine: one run each, charged as shown; over the road the prices shown add up to what was
// charged and to the balance change, one file per paid picture. The detail, processing, batch and
// engine pages are the other half (oneclick_more_host), run beside this one.
import { HALVES, oneClickRoad } from './oneclick_road.mjs';

oneClickRoad('one click, one run, on a loaded machine: the image pages and the video studio', HALVES.images, { seller: 'oneclick' });
